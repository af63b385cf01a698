// The program's longest texts fit their places on the 640 x 480 screen in the carried fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "platform/bgi/bgi.h"
#include "platform/console/console.h"
#include "platform/cp437/cp437.h"
#include "platform/machine/machine.h"

namespace {

int R(double v) { return static_cast<int>(std::lround(v)); }

struct Box {
  int left = 1 << 30, top = 1 << 30, right = -(1 << 30), bottom = -(1 << 30);
};

// Draws the text in colour 15 on a black screen and returns where its pixels went.
Box Drawn(int x, int y, const std::string& utf8) {
  pc::Video& v = pc::GetVideo();
  std::fill(v.pixels.begin(), v.pixels.end(), uint8_t{0});
  bgi::SetColor(15);
  bgi::OutTextXY(x, y, pc::Utf8ToCp437(utf8));
  Box b;
  for (int py = 0; py < v.height; ++py)
    for (int px = 0; px < v.width; ++px)
      if (v.pixels[static_cast<size_t>(py) * static_cast<size_t>(v.width) +
                   static_cast<size_t>(px)]) {
        b.left = std::min(b.left, px);
        b.right = std::max(b.right, px);
        b.top = std::min(b.top, py);
        b.bottom = std::max(b.bottom, py);
      }
  return b;
}

int Width(const std::string& utf8) { return bgi::TextWidth(pc::Utf8ToCp437(utf8)); }

class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::InitMachine({});
    con::InitConsole();
    bgi::ResetLibrary();
    graphics::InitGraphics();
    ASSERT_EQ(pc::RunProgram([] { graphics::StartGraphics(0, 0); }), 0);
    ASSERT_EQ(bgi::GetMaxX(), 639);
    ASSERT_EQ(bgi::GetMaxY(), 479);
    graphics::DefineViewport(0, 0, 0, 639, 479);
    graphics::DefineViewport(2, 0, D(R(0.6 * my_)), D(mx_), D(R(0.7 * my_)));
    graphics::DefineViewport(3, 0, D(R(0.7 * my_)), D(mx_), D(R(0.9 * my_)));
    graphics::DefineViewport(4, 0, D(R(0.9 * my_)), D(mx_), D(my_));
    graphics::DefineViewport(5, 0, D(R(0.29 * my_)), D(mx_), D(R(0.7 * my_)));
  }
  static int16_t D(int v) { return static_cast<int16_t>(v); }
  const int mx_ = 639, my_ = 479;
};

TEST_F(LayoutTest, QuestionsAndTypedDigitsSitInTheAnswerBand) {
  const int band_top = R(0.38 * my_), band_bottom = R(0.48 * my_);
  EXPECT_EQ(band_bottom - band_top, 48);
  const int cell = R(0.03 * mx_);
  EXPECT_EQ(cell, 19);
  graphics::SelectViewport(5);
  graphics::SelectSansFont(4, 0);
  for (const std::string question :
       {"(18 - 9) x 7 = ", "3 x (4 + 5) = ", "Wenn a + 6 = 27, so a = ", "163 - 87 = ",
        "2 x 10 + 5 x 10 = ", "29 - 6  ?  22", "10 x 9 - 10 x 3 = "}) {
    const int w = Width(question);
    const int x = mx_ / 2 - w / 2 - R(0.05 * mx_);
    const Box b = Drawn(x, R(0.1 * my_), question);
    EXPECT_GE(b.left, 0) << question;
    EXPECT_GE(b.top, band_top) << question;
    EXPECT_LE(b.bottom, band_bottom) << question;
  }
  for (const char* digit : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "_"}) {
    const int x = 400;
    const Box b = Drawn(x, R(0.1 * my_), digit);
    EXPECT_GE(b.left, x) << digit;
    EXPECT_LE(b.right, x + cell - 1) << digit;
    EXPECT_GE(b.top, band_top) << digit;
    EXPECT_LE(b.bottom, band_bottom) << digit;
  }
}

TEST_F(LayoutTest, HelpLinesFitOneLineAndStandFifteenPixelsApart) {
  const int x = R(0.02 * mx_), second_y = R(0.032 * my_);
  EXPECT_EQ(second_y, 15);
  graphics::SelectViewport(3);
  graphics::SelectSmallFont(5, 0);
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"Gib richtig ein und drücke dann <Enter>.    Drücke 'P' für Druck des Protokolls.",
       "Verbessere mit <Backspace> oder <F10>.     Drücke 'R' für Druck des Rechenblatts."},
      {"Drücke eine Taste für die nächste Aufgabe.", "Drücke die Esc-Taste für ein neues Thema."},
  };
  for (const auto& [first, second] : pairs) {
    EXPECT_LE(x + Width(first), 640) << first;
    EXPECT_LE(x + Width(second), 640) << second;
    const Box a = Drawn(x, 0, first);
    const Box b = Drawn(x, second_y, second);
    EXPECT_LE(a.right, mx_);
    EXPECT_LE(b.right, mx_);
    EXPECT_LT(a.bottom, b.top) << "the two help lines touch";
    EXPECT_GE(a.top, R(0.7 * my_));
    EXPECT_LE(b.bottom, R(0.9 * my_));
  }
}

TEST_F(LayoutTest, PraisePhrasesFitTheScreenWidth) {
  graphics::SelectViewport(5);
  graphics::SelectTriplexFont(4, 0);
  bgi::SetTextJustify(bgi::CenterText, bgi::TopText);
  // The widest phrases of the praise and encouragement tables in this font.
  for (const std::string phrase :
       {"Wer nicht rechnen kann,wird nicht reich", "Beim nächsten Mal wird es noch besser.",
        "Nächstes Mal schaffst du es auf Anhieb.", "Nun,dir ist wohl ein Licht aufgegangen?",
        "Nun hast du die Lösung doch gefunden.", "Das macht dir so leicht keiner nach !",
        "KÜSS   Umarm  SCHMATZ  Drück  ! ! !", "P H A N T A S T I S C H   ! ! !"}) {
    EXPECT_LE(Width(phrase), 640) << phrase;
    const Box b = Drawn(mx_ / 2, R(0.2 * my_), phrase);
    EXPECT_GT(b.left, 0) << phrase;
    EXPECT_LT(b.right, mx_) << phrase;
    EXPECT_LE(b.bottom, R(0.7 * my_)) << phrase;
  }
}

TEST_F(LayoutTest, MessagesAndCountersFitTheirBands) {
  bgi::SetTextJustify(bgi::CenterText, bgi::TopText);
  graphics::SelectViewport(2);
  graphics::SelectSansFont(4, 0);
  for (const std::string message : {"Das ist leider falsch.   Wiederhole bitte.",
                                    "Das ist auch falsch.   Richtig ist : 1000"}) {
    const Box b = Drawn(mx_ / 2, 0, message);
    EXPECT_GT(b.left, 0) << message;
    EXPECT_LT(b.right, mx_) << message;
    EXPECT_LE(b.bottom, R(0.7 * my_)) << message;
  }
  graphics::SelectViewport(4);
  graphics::SelectSansFont(0, 0);
  const Box b = Drawn(mx_ / 2, R(0.01 * my_), "32767 Aufgaben                32767 Fehler");
  EXPECT_GT(b.left, 0);
  EXPECT_LT(b.right, mx_);
  EXPECT_GE(b.top, R(0.9 * my_));
  EXPECT_LE(b.bottom, my_);
}

TEST_F(LayoutTest, TopicLinesAndClockWordsFitTheWidth) {
  graphics::SelectViewport(2);
  graphics::SelectSmallFont(7, 0);
  for (const std::string topic : {" Zum Beispiel:  30 + 6 = 36, 4 + 56 = 60, ohne Übertrag",
                                  " Zum Beispiel:  38 + 5 = 43, 43 - 7 = 36, mit Übertrag",
                                  " Zum Beispiel:  2 x 10 + 5 x 10 = 20 + 50 = 70",
                                  " Zum Beispiel:  5 x 6 - 3 x 4 = 30 - 12 = 18"}) {
    const Box b = Drawn(R(0.02 * mx_), R(0.05 * my_), topic);
    EXPECT_LT(b.right, mx_) << topic;
    EXPECT_LE(b.bottom, R(0.7 * my_)) << topic;
  }
  graphics::SelectViewport(0);
  graphics::SelectSmallFont(6, 0);
  for (const std::string hour : {"dreiundzwanzig", "zweiundzwanzig", "siebzehn"})
    for (const std::string minute :
         {"siebenundfünfzig", "siebenundvierzig", "siebenunddreißig", "achtundfünfzig"}) {
      const std::string line = " Die Uhr zeigt jetzt: " + hour + " Uhr und " + minute + " Minuten.";
      EXPECT_LE(Width(line), 640) << line;
    }
}

TEST_F(LayoutTest, LogosFitTheTitleScreenAndTheHeader) {
  graphics::SelectViewport(0);
  graphics::SelectTriplexFont(6, 0);
  Box b = Drawn(R(0.07 * mx_) + 3, R(0.0104 * my_) + 3, "Dr. Tavo  -  SoftWare");
  EXPECT_LT(b.right, mx_);
  graphics::SelectSansFont(8, 0);
  bgi::SetUserCharSize(7, 3, 5, 2);
  b = Drawn(R(0.15 * mx_) + 4, R(0.572 * my_) + 4, "MATHE-Ziffel");
  EXPECT_LT(b.right, mx_);
  EXPECT_LT(b.bottom, R(0.8 * my_));  // above the credits band
  bgi::SetUserCharSize(1, 1, 1, 1);
  graphics::SelectTriplexFont(0, 0);
  b = Drawn(R(0.8 * mx_), 0, "Dr. Tavo");
  EXPECT_LE(b.right, mx_);
  graphics::SelectSansFont(0, 0);
  b = Drawn(R(0.83 * mx_), R(0.21 * my_), "Ziffel");
  EXPECT_LE(b.right, mx_);
  EXPECT_LE(b.bottom, R(0.29 * my_));  // within the header band
}

}  // namespace

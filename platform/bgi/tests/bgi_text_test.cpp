#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bgi/bgi.h"
#include "platform/bgi/tests/screen.h"
#include "platform/machine/machine.h"

namespace {

using bgi_test::Box;
using bgi_test::Clear;
using bgi_test::Ink;
using bgi_test::Px;

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override { bgi_test::StartScreen(); }
};

struct Style {
  int font, size;
};

const Style kStyles[] = {
    {bgi::TriplexFont, 0},   {bgi::TriplexFont, 4},   {bgi::TriplexFont, 6},
    {bgi::SmallFont, 5},     {bgi::SmallFont, 6},     {bgi::SmallFont, 7},
    {bgi::SansSerifFont, 0}, {bgi::SansSerifFont, 4}, {bgi::SansSerifFont, 8},
    {bgi::TriplexFont, 1},   {bgi::SmallFont, 10},    {bgi::DefaultFont, 1},
    {bgi::DefaultFont, 2},
};

// Code page 437: "Übung", "Größe", "Äpfel ß".
const std::string kTexts[] = {
    "HxH",
    "Das ist leider falsch.",
    "(18 - 9) x 7 = 63",
    "\x9A"
    "bung Gr\x94\xE1"
    "e",
    "\x8E"
    "pfel \xE1",
    "jy;_",
    "W",
};

TEST_F(TextTest, TextWidthIsTheDrawnWidth) {
  for (const Style s : kStyles)
    for (const std::string& text : kTexts) {
      Clear();
      bgi::SetTextStyle(s.font, bgi::HorizDir, s.size);
      ASSERT_EQ(bgi::GraphResult(), bgi::grOk);
      const int w = bgi::TextWidth(text);
      const int h = bgi::TextHeight(text);
      if (w > 620) continue;
      bgi::OutTextXY(10, 100, text);
      const Box ink = Ink();
      ASSERT_FALSE(ink.Empty());
      const std::string what = std::to_string(s.font) + "/" + std::to_string(s.size) + " " + text;
      EXPECT_GE(ink.left, 10) << what;
      EXPECT_LE(ink.right, 10 + w - 1) << what;
      if (s.font != bgi::DefaultFont) {
        // Side bearings are a few font units: the ink reaches close to both ends.
        EXPECT_LE(ink.left - 10, 2 + h / 6) << what;
        EXPECT_GE(ink.right, 10 + w - 2 - h / 6) << what;
      }
      // Capitals start at the top; accents and brackets may rise a little above it.
      EXPECT_GE(ink.top, 100 - h / 5 - 1) << what;
      EXPECT_LE(ink.bottom, 100 + h) << what;
    }
}

TEST_F(TextTest, OutTextContinuesWhereTheTextEnded) {
  for (const Style s : kStyles) {
    bgi::SetTextStyle(s.font, bgi::HorizDir, s.size);
    const std::string a = "Das ist ", b = "gr\x94\xE1"
                                          "er: 45";
    EXPECT_EQ(bgi::TextWidth(a + b), bgi::TextWidth(a) + bgi::TextWidth(b));
    Clear();
    bgi::OutTextXY(20, 50, a + b);
    const std::vector<uint8_t> whole = pc::GetVideo().pixels;
    Clear();
    bgi::MoveTo(20, 50);
    bgi::OutText(a);
    EXPECT_EQ(bgi::GetX(), 20 + bgi::TextWidth(a));
    EXPECT_EQ(bgi::GetY(), 50);
    bgi::OutText(b);
    EXPECT_EQ(bgi::GetX(), 20 + bgi::TextWidth(a + b));
    EXPECT_EQ(pc::GetVideo().pixels, whole) << s.font << "/" << s.size;
  }
}

TEST_F(TextTest, JustificationPlacesTheTextAroundThePoint) {
  bgi::SetTextStyle(bgi::SansSerifFont, bgi::HorizDir, 4);
  const std::string text = "Das ist auch falsch.   Richtig ist : 100";
  const int w = bgi::TextWidth(text), h = bgi::TextHeight(text);
  struct Case {
    int horiz, vert;
    int dx, dy;  // where the left/top text's corner goes
    bool moves;  // OutText moves the position
  };
  const Case cases[] = {
      {bgi::LeftText, bgi::TopText, 0, 0, true},
      {bgi::CenterText, bgi::TopText, -w / 2, 0, false},
      {bgi::RightText, bgi::TopText, -w, 0, false},
      {bgi::LeftText, bgi::CenterText, 0, -h / 2, true},
      {bgi::CenterText, bgi::BottomText, -w / 2, -h, false},
  };
  for (const Case& c : cases) {
    Clear();
    bgi::SetTextJustify(bgi::LeftText, bgi::TopText);
    bgi::OutTextXY(320 + c.dx, 200 + c.dy, text);
    const std::vector<uint8_t> expected = pc::GetVideo().pixels;
    Clear();
    bgi::SetTextJustify(c.horiz, c.vert);
    bgi::MoveTo(320, 200);
    bgi::OutText(text);
    EXPECT_EQ(pc::GetVideo().pixels, expected) << c.horiz << "," << c.vert;
    EXPECT_EQ(bgi::GetX(), c.moves ? 320 + w : 320);
  }
  bgi::SetTextJustify(3, bgi::TopText);
  EXPECT_EQ(bgi::GraphResult(), bgi::grError);
  EXPECT_EQ(bgi::GetTextSettings().horiz, bgi::CenterText);  // unchanged
}

TEST_F(TextTest, UserCharSizeScalesTheNaturalSize) {
  const std::string text = "MATHE-Ziffel";
  for (int font : {bgi::TriplexFont, bgi::SmallFont, bgi::SansSerifFont}) {
    bgi::SetTextStyle(font, bgi::HorizDir, 4);
    const int w4 = bgi::TextWidth(text), h4 = bgi::TextHeight(text);
    Clear();
    bgi::OutTextXY(10, 10, text);
    const std::vector<uint8_t> natural = pc::GetVideo().pixels;
    bgi::SetUserCharSize(1, 1, 1, 1);
    EXPECT_EQ(bgi::GetTextSettings().char_size, bgi::UserCharSize);
    EXPECT_EQ(bgi::TextWidth(text), w4);
    Clear();
    bgi::OutTextXY(10, 10, text);
    EXPECT_EQ(pc::GetVideo().pixels, natural);

    bgi::SetTextStyle(font, bgi::HorizDir, 8);
    bgi::SetUserCharSize(7, 3, 5, 2);  // replaces size 8
    const int n = static_cast<int>(text.size());
    EXPECT_NEAR(bgi::TextWidth(text), w4 * 7.0 / 3.0, n);
    EXPECT_NEAR(bgi::TextHeight(text), h4 * 5.0 / 2.0, 3);
    bgi::SetTextStyle(font, bgi::HorizDir, 8);
    EXPECT_NEAR(bgi::TextWidth(text), 2 * w4, n);
    bgi::SetTextStyle(font, bgi::HorizDir, 0);  // the user scale is kept
    EXPECT_NEAR(bgi::TextWidth(text), w4 * 7.0 / 3.0, n);
    bgi::SetUserCharSize(1, 1, 1, 1);
  }
  bgi::SetUserCharSize(1, 0, 1, 1);
  EXPECT_EQ(bgi::GraphResult(), bgi::grError);
}

TEST_F(TextTest, GermanLettersAreDrawnInEveryFont) {
  const std::pair<char, char> letters[] = {{'\x84', 'a'}, {'\x94', 'o'}, {'\x81', 'u'},
                                           {'\x8E', 'A'}, {'\x99', 'O'}, {'\x9A', 'U'},
                                           {'\xE1', 'B'}};
  for (int font : {bgi::TriplexFont, bgi::SmallFont, bgi::SansSerifFont}) {
    bgi::SetTextStyle(font, bgi::HorizDir, 4);
    for (const auto& [letter, base] : letters) {
      Clear();
      bgi::OutTextXY(50, 50, std::string(1, base));
      const Box plain = Ink();
      Clear();
      bgi::OutTextXY(50, 50, std::string(1, letter));
      const Box with = Ink();
      ASSERT_FALSE(with.Empty()) << font << " " << static_cast<int>(letter & 0xFF);
      if (letter != '\xE1') {  // the umlaut's dots stand above its letter
        EXPECT_LT(with.top, plain.top) << font << " " << base;
        EXPECT_EQ(with.bottom, plain.bottom) << font << " " << base;
      }
    }
  }
}

TEST_F(TextTest, BlockCharactersCoverTheWholeLine) {
  bgi::SetTextStyle(bgi::SansSerifFont, bgi::HorizDir, 4);
  bgi::SetColor(4);
  const std::string blocks(58, '\xDB');
  EXPECT_GE(bgi::TextWidth(blocks), 640);
  bgi::OutTextXY(0, 100, blocks);
  const int h = bgi::TextHeight(blocks);
  for (int y = 100; y < 100 + h; ++y)
    for (int x = 0; x < 640; ++x) ASSERT_EQ(Px(x, y), 4) << x << "," << y;
}

TEST_F(TextTest, TextIsClippedAtTheViewport) {
  bgi::SetTextStyle(bgi::TriplexFont, bgi::HorizDir, 4);
  bgi::SetViewPort(100, 100, 199, 149, true);
  bgi::OutTextXY(-30, -5, "Wer nicht rechnen kann");
  const Box ink = Ink();
  EXPECT_FALSE(ink.Empty());
  EXPECT_GE(ink.left, 100);
  EXPECT_LE(ink.right, 199);
  EXPECT_GE(ink.top, 100);
  EXPECT_LE(ink.bottom, 149);
}

TEST_F(TextTest, FontsMustBeRegisteredAndValid) {
  bgi::ResetLibrary();
  int driver = bgi::Detect, mode = 0;
  ASSERT_GE(bgi::RegisterBGIdriver(bgi::EgaVgaDriverImage()), 0);
  bgi::InitGraph(driver, mode, "");
  bgi::SetTextStyle(bgi::SmallFont, bgi::HorizDir, 5);
  EXPECT_EQ(bgi::GraphResult(), bgi::grFontNotFound);
  EXPECT_EQ(bgi::GetTextSettings().font, bgi::DefaultFont);

  struct Case {
    std::span<const uint8_t> image;
    int result;
  };
  std::vector<uint8_t> bad_magic(bgi::TriplexFontImage().begin(), bgi::TriplexFontImage().end());
  bad_magic[0] = 'X';
  std::vector<uint8_t> bad_number(bgi::SmallFontImage().begin(), bgi::SmallFontImage().end());
  bad_number[4] = 11;
  std::vector<uint8_t> truncated(bgi::SansFontImage().begin(), bgi::SansFontImage().begin() + 400);
  const Case cases[] = {
      {bgi::TriplexFontImage(), bgi::TriplexFont},
      {bgi::SmallFontImage(), bgi::SmallFont},
      {bgi::SansFontImage(), bgi::SansSerifFont},
      {bad_magic, bgi::grInvalidFont},
      {bad_number, bgi::grInvalidFontNum},
      {truncated, bgi::grInvalidFont},
      {{}, bgi::grInvalidFont},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bgi::RegisterBGIfont(c.image), c.result);
    if (c.result < 0) {
      EXPECT_EQ(bgi::GraphResult(), c.result);
    }
  }
  EXPECT_EQ(bgi::RegisterBGIfont(bgi::SmallFontImage()), bgi::SmallFont);  // again: harmless

  // A registered font stays known across graphics starts.
  bgi::CloseGraph();
  driver = bgi::Detect;
  bgi::InitGraph(driver, mode, "");
  bgi::SetTextStyle(bgi::SmallFont, bgi::HorizDir, 6);
  EXPECT_EQ(bgi::GraphResult(), bgi::grOk);
  EXPECT_EQ(bgi::GetTextSettings().font, bgi::SmallFont);
  bgi::SetTextStyle(11, bgi::HorizDir, 4);
  EXPECT_EQ(bgi::GraphResult(), bgi::grInvalidFontNum);
}

TEST_F(TextTest, VerticalTextRunsUpwards) {
  bgi::SetTextStyle(bgi::SmallFont, bgi::VertDir, 6);
  const std::string text = "Minuten";
  const int w = bgi::TextWidth(text), h = bgi::TextHeight(text);
  bgi::OutTextXY(300, 300, text);
  const Box ink = Ink();
  EXPECT_GE(ink.left, 300 - h / 5 - 1);
  EXPECT_LE(ink.right, 300 + h);
  EXPECT_LE(ink.bottom, 300);
  EXPECT_GE(ink.top, 300 - w);
  bgi::MoveTo(300, 300);
  bgi::OutText(text);
  EXPECT_EQ(bgi::GetX(), 300);  // only horizontal text moves the position
}

}  // namespace

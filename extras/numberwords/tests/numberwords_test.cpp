/*
 * Checks the number words first as plain text and then as pixels on an emulated screen. The text
 * cases need no machine at all, while the drawing case must set up machine, library and graphics
 * in that order before it can measure anything.
 */
#include "extras/numberwords/numberwords.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "graphics/graphics.h"
#include "platform/bgi/bgi.h"
#include "platform/cp437/cp437.h"
#include "platform/machine/machine.h"

namespace extras {
namespace {

struct Case {
  const char* digits;
  const char* words;  // UTF-8
};

// The cases cover the irregular words, the joints between groups, singular and plural scale names,
// skipped zero groups, leading zeros and the longest text allowed. The result is converted from
// code page 437 so that the expected words can stand here in UTF-8.
TEST(NumberWordsText, ComposesTheWords) {
  const Case cases[] = {
      {"0", "null"},
      {"1", "ein"},
      {"2", "zwei"},
      {"10", "zehn"},
      {"11", "elf"},
      {"12", "zwölf"},
      {"13", "dreizehn"},
      {"15", "fünfzehn"},
      {"16", "sechzehn"},
      {"17", "siebzehn"},
      {"18", "achtzehn"},
      {"19", "neunzehn"},
      {"20", "zwanzig"},
      {"21", "einundzwanzig"},
      {"30", "dreißig"},
      {"45", "fünfundvierzig"},
      {"59", "neunundfünfzig"},
      {"60", "sechzig"},
      {"77", "siebenundsiebzig"},
      {"80", "achtzig"},
      {"99", "neunundneunzig"},
      {"100", "einhundert"},
      {"101", "einhundertein"},
      {"110", "einhundertzehn"},
      {"345", "dreihundertfünfundvierzig"},
      {"999", "neunhundertneunundneunzig"},
      {"1000", "eintausend"},
      {"1001", "eintausendein"},
      {"2000", "zweitausend"},
      {"1000000", "einmillion"},
      {"2000000", "zweimillionen"},
      {"11000000", "elfmillion"},
      {"21000000", "einundzwanzigmillion"},
      {"101000000", "einhunderteinmillion"},
      {"1000001", "einmillionein"},
      {"3000000000", "dreimilliarden"},
      {"1000000000", "einmilliarde"},
      {"1000000000000", "einbillion"},
      {"5000000000000", "fünfbillionen"},
      {"1000000000000000", "einbilliarde"},
      {"7000000000000000", "siebenbilliarden"},
      {"007", "sieben"},
      {"000000000000000000", "null"},
      {"", "null"},
      {"999999999999999999",
       "neunhundertneunundneunzigbilliarden"
       "neunhundertneunundneunzigbillionen"
       "neunhundertneunundneunzigmilliarden"
       "neunhundertneunundneunzigmillionen"
       "neunhundertneunundneunzigtausend"
       "neunhundertneunundneunzig"},
      {"123456789012345678",
       "einhundertdreiundzwanzigbilliarden"
       "vierhundertsechsundfünfzigbillionen"
       "siebenhundertneunundachtzigmilliarden"
       "zwölfmillionen"
       "dreihundertfünfundvierzigtausend"
       "sechshundertachtundsiebzig"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pc::Cp437ToUtf8(NumberWordsText(c.digits)), c.words) << c.digits;
}

// The first three texts fail on a character that is no digit; the last has digits only but is 19
// long, one over the limit.
TEST(NumberWordsText, RefusesWhatIsNoDigitText) {
  for (const char* bad : {"-1", "1 2", "12a", "1234567890123456789"})
    EXPECT_THROW(NumberWordsText(bad), std::out_of_range) << bad;
}

// Drawn at the current position, continuing text written there before.
TEST(NumberWords, DrawsYellowSmallTextAndMovesThePosition) {
  pc::InitMachine({});
  bgi::ResetLibrary();
  graphics::InitGraphics();
  graphics::StartGraphics(0, 0);
  // Offers the small font, which NumberWords selects but does not offer itself. The triplex font
  // and colour 1 are then set so that the checks below can tell that NumberWords changed both.
  graphics::SelectSmallFont(1, bgi::HorizDir);
  graphics::SelectTriplexFont(1, bgi::HorizDir);
  bgi::SetColor(1);
  bgi::MoveTo(10, 20);
  NumberWords("23");
  const std::string words = NumberWordsText("23");
  const bgi::TextSettingsType t = bgi::GetTextSettings();
  EXPECT_EQ(t.font, bgi::SmallFont);
  EXPECT_EQ(t.char_size, 6);
  EXPECT_EQ(bgi::GetColor(), 14);
  // TextWidth measures with the style in force, so this holds only while the small font at size 6
  // is still selected.
  EXPECT_EQ(bgi::GetX(), 10 + bgi::TextWidth(words));
  EXPECT_EQ(bgi::GetY(), 20);
  // Counts yellow pixels in the box from the starting point to the new position. The loose bound
  // shows that strokes were drawn without fixing their exact shape.
  int yellow = 0;
  for (int y = 20; y < 20 + bgi::TextHeight(words); ++y)
    for (int x = 10; x < bgi::GetX(); ++x) yellow += bgi::GetPixel(x, y) == 14;
  EXPECT_GT(yellow, 50);
  graphics::CloseGraphics();
}

}  // namespace
}  // namespace extras

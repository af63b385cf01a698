#include "platform/cp437/cp437.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp437, EveryByteRoundTripsThroughUtf8) {
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(pc::Utf8ToCp437(pc::Cp437ToUtf8(one)), one) << b;
    EXPECT_EQ(pc::Utf8ToCp437(pc::Cp437ScreenToUtf8(one)), b == 0 ? std::string(" ") : one) << b;
  }
}

TEST(Cp437, GermanLettersAndBoxCharacters) {
  // clang-format off
  const struct { const char* utf8; const char* cp437; } cases[] = {
      {"ä", "\x84"}, {"ö", "\x94"}, {"ü", "\x81"}, {"Ä", "\x8E"}, {"Ö", "\x99"},
      {"Ü", "\x9A"}, {"ß", "\xE1"}, {"│", "\xB3"}, {"═", "\xCD"}, {"█", "\xDB"},
      {"Grüße", "Gr\x81\xE1" "e"},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(pc::Utf8ToCp437(c.utf8), c.cp437) << c.utf8;
    EXPECT_EQ(pc::Cp437ToUtf8(c.cp437), c.utf8) << c.utf8;
  }
}

TEST(Cp437, ControlsStayControlsAsTextButShowAsGlyphsOnScreen) {
  EXPECT_EQ(pc::Cp437ToUtf8("a\r\n"), "a\r\n");
  EXPECT_EQ(pc::Cp437ScreenToUtf8("\x01\x1A"), "☺→");
}

TEST(Cp437, UnknownAndMalformedInputBecomesTheFallback) {
  EXPECT_EQ(pc::Utf8ToCp437("€x"), "?x");
  // clang-format off
  EXPECT_EQ(pc::Utf8ToCp437("\xC3"), "?");              // cut short
  EXPECT_EQ(pc::Utf8ToCp437("\xC0\xAF" "a"), "?a");       // overlong form
  // clang-format on
  EXPECT_EQ(pc::Utf8ToCp437("\xED\xA0\x80", '_'), "_");  // surrogate
}

TEST(Utf8, WellFormedOnlyAsAWhole) {
  for (const char* good : {"", "Anna", "Jörg", "Zoë 😀", "\xF4\x8F\xBF\xBF"})
    EXPECT_TRUE(pc::IsUtf8(good)) << good;
  // clang-format off
  for (const char* bad : {"J\xF6rg", "Anna\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                          "\x80" "abc"})
    EXPECT_FALSE(pc::IsUtf8(bad)) << bad;
  // clang-format on
}

}  // namespace

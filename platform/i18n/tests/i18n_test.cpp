/*
 * Checks how Fill matches holes to values when the counts agree, when either side has more, and
 * when a value itself contains a hole; the catalogue plays no part, so no locale is set up.
 */
#include "platform/i18n/i18n.h"

#include <gtest/gtest.h>

namespace {

TEST(Messages, FillPutsTheValuesInOrder) {
  const struct {
    const char* pattern;
    std::initializer_list<std::string_view> values;
    const char* filled;
  } cases[] = {
      {"option %s needs %s", {"--count", "--worksheet"}, "option --count needs --worksheet"},
      {"%s: '%s' is not %s", {"--scale", "0", "a number"}, "--scale: '0' is not a number"},
      {"no holes", {"x"}, "no holes"},
      {"one %s, two %s", {"value"}, "one value, two %s"},  // a missing value leaves its hole
      {"%s%s", {"%s", "b"}, "%sb"},                        // values are not searched again
  };
  for (const auto& c : cases) EXPECT_EQ(pc::Fill(c.pattern, c.values), c.filled) << c.pattern;
}

}  // namespace

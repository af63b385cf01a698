// The fact behind a task, whatever form the task took.
#include "shell/report/facts.h"

#include <gtest/gtest.h>

namespace {

// Compares exact strings: a question and its solution go in, and the sum behind them comes out
// with its unknown filled in, x written as · and the hyphen as −; a second test covers how a
// question is shown.
TEST(Facts, OfEveryFormOfTask) {
  const struct {
    const char* question;
    const char* solution;
    const char* fact;
  } cases[] = {
      {"8 x 3 = ", "24", "8 · 3 = 24"},
      {"Wenn a x 3 = 24,  so a =", "8", "8 · 3 = 24"},
      {"Wenn 32 - b = 26,  so b =", "6", "32 − 6 = 26"},
      {"Wenn x + 2 = 7,  so x =", "5", "5 + 2 = 7"},
      {"64 - 5  ?  55", ">", "64 − 5 = 59"},
      {"Gilt 34 + 55 > 89 ?", "N", "34 + 55 = 89"},
      {"( 3 + 6 ) x 6 = ", "54", "(3 + 6) · 6 = 54"},
      {"24 : (13 - 5) = ", "3", "24 : (13 − 5) = 3"},
      {"48 : 8 + 4 x 5 = ", "26", "48 : 8 + 4 · 5 = 26"},
      // Forms it does not know keep the task with its solution.
      {"Wenn a + 6 = 27,  so a =", "20", "Wenn a + 6 = 27,  so a = 20"},
      {"7 : 0 = ", "0", "7 : 0 = 0"},
      {"Zeige die Uhrzeit", "12", "Zeige die Uhrzeit 12"},
  };
  for (const auto& c : cases) EXPECT_EQ(report::FactOf(c.question, c.solution), c.fact) << c.question;
}

// The question mark is added after a trailing equals sign, with one space whether or not the
// question ended in one. A sign task already holds its own mark and comes back unchanged.
TEST(Facts, TheTaskAsShown) {
  EXPECT_EQ(report::ShownTask("8 x 3 = "), "8 x 3 = ?");
  EXPECT_EQ(report::ShownTask("Wenn a + 7 = 100,  so a ="), "Wenn a + 7 = 100,  so a = ?");
  EXPECT_EQ(report::ShownTask("64 - 5  ?  55"), "64 - 5  ?  55");
}

}  // namespace

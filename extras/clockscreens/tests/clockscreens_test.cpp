/*
 * Checks the two time calculations alone, with made-up times of day in place of the running clock.
 * Each test walks a table of cases and passes the result and the expected values to ExpectTime,
 * whose text names the case that failed.
 */
#include "extras/clockscreens/clockscreens.h"

#include <gtest/gtest.h>

namespace extras {
namespace {

struct Shown {
  int hour, minute, second;
};

void ExpectTime(const ClockTime& t, const Shown& s, const char* what) {
  EXPECT_EQ(t.hour, s.hour) << what;
  EXPECT_EQ(t.minute, s.minute) << what;
  EXPECT_EQ(t.second, s.second) << what;
}

TEST(OffsetClockTime, MinutesWrapWithoutCarryAndHoursWrapAt24) {
  struct Case {
    con::TimeOfDay clock;
    uint16_t hours, minutes;
    Shown shown;
    const char* what;
  };
  // With both offsets at their largest, 23 + 23 = 46 wraps to 22 and 59 + 59 = 118 to 58, so one
  // subtraction suffices.
  const Case cases[] = {
      {{10, 45, 3, 99}, 0, 30, {10, 15, 3}, "minutes wrap, the hour stays"},
      {{11, 0, 0, 0}, 0, 30, {11, 30, 0}, "11:00 + 30 min"},
      {{10, 0, 0, 0}, 20, 0, {6, 0, 0}, "30 h less 24"},
      {{23, 59, 59, 0}, 23, 59, {22, 58, 59}, "both offsets at their largest"},
      {{0, 0, 0, 0}, 0, 0, {0, 0, 0}, "no offsets"},
  };
  for (const Case& c : cases)
    ExpectTime(OffsetClockTime(c.clock, c.hours, c.minutes), c.shown, c.what);
}

TEST(SetClockTime, CarriesAndBorrowsOnATwelveHourDial) {
  struct Case {
    uint16_t set_hour, set_minute;
    int start_hour, start_minute;
    con::TimeOfDay clock;
    Shown shown;
    const char* what;
  };
  // In the case before the start, 5 + 0 - 10 = -5 becomes 55, and the hour 0 less the borrow ends
  // as 11.
  const Case cases[] = {
      {11, 55, 10, 0, {10, 5, 12, 0}, {0, 0, 12}, "11:55 five minutes later: carry, 12 is 0"},
      {11, 10, 10, 50, {11, 0, 0, 0}, {11, 20, 0}, "11:10 at 10:50, seen at 11:00: borrow"},
      {0, 0, 23, 59, {0, 0, 5, 0}, {0, 1, 5}, "across midnight"},
      {0, 5, 14, 10, {14, 0, 0, 0}, {11, 55, 0}, "back before the start: -1 is 11"},
      {7, 30, 9, 15, {9, 15, 42, 0}, {7, 30, 42}, "at the start"},
  };
  for (const Case& c : cases)
    ExpectTime(SetClockTime(c.set_hour, c.set_minute, c.start_hour, c.start_minute, c.clock),
               c.shown, c.what);
}

}  // namespace
}  // namespace extras

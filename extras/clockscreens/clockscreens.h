// The two clock screens: the explanation of the two kinds of clock followed by the running clock
// at the time of day (Enter jumps to a random time), and the clock set to a time the child types.
#pragma once

#include <cstdint>
#include <optional>

#include "extras/clock/clock.h"
#include "platform/console/console.h"

namespace extras {

struct ClockScreensState {
  // RunShowTime: added to the time of day.
  uint16_t hour_offset = 0, minute_offset = 0;
  // RunSetClock: the last accepted input (none before the first) and the time of day when
  // the running clock was last drawn in full.
  std::optional<uint16_t> set_hour, set_minute;
  int start_hour = 0, start_minute = 0;
  bool start_pending = true;  // the next reading of the clock becomes the start
};

// A new screen: no offsets, nothing set.
void InitClockScreens();
const ClockScreensState& GetClockScreensState();

// The time of day moved on by the offsets; minutes wrap without carrying into the hour.
ClockTime OffsetClockTime(const con::TimeOfDay& clock, uint16_t hour_offset,
                          uint16_t minute_offset);
// The set time moved on by the time passed since the start, on a 12-hour dial.
ClockTime SetClockTime(uint16_t set_hour, uint16_t set_minute, int start_hour, int start_minute,
                       const con::TimeOfDay& clock);

// The text screen about the two kinds of clock; returns on Space.
void ClockExplanation();
// The text screen that asks for the hour (0..11) and the minute (0..59) and confirms them;
// returns on Space with both in GetClockScreensState().
void ClockTimeInput();

// The screens from the cleared text screen on: what runs between leaving the main screen and
// building it again (the command table does both). Both end in text mode after Esc.
void RunShowTime();
void RunSetClock();

}  // namespace extras

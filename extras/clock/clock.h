// The running clock: an analog face with three hands in the upper part of the graphics screen,
// the digital reading in the lower left corner, the time in words above it and two key hints,
// redrawn pass after pass until a key is waiting, with a tick on the speaker every new second.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace extras {

struct ClockTime {
  uint16_t hour = 0, minute = 0, second = 0;
};

// What the calling screen shows "now"; asked once a pass.
using ClockTimeSource = std::function<ClockTime()>;

struct ScreenPoint {
  int16_t x = 0, y = 0;
};

// Viewport entries of the display.
constexpr int16_t kClockScreenViewport = 0;
constexpr int16_t kDigitalViewport = 1;
constexpr int16_t kWordsViewport = 2;

constexpr uint32_t kTickFreqHz = 999;

struct ClockState {
  // Face layout, from the screen size and aspect ratio at the last full drawing.
  int16_t cx = 0, cy = 0;  // centre
  double aspect = 1.0;     // Xasp / Yasp
  int16_t rx = 0, ry = 0;  // horizontal and vertical radius
  int16_t hand_length = 0;
  // Where the hour, minute and second hands end; the centre after a full drawing.
  std::array<ScreenPoint, 3> hands{};
  // The previous pass's minute and second; empty until the screen's first pass.
  std::optional<uint16_t> minute, second;
};

// A new screen: nothing remembered. The clock screens call it when they begin.
void InitClock();
const ClockState& GetClockState();

// Entries 0 (whole screen), 1 (digital reading) and 2 (words line) for the current screen size.
void DefineClockViewports();

// 7 gives "07"; two or more digits stay as they are.
std::string TwoDigitText(int value);

// The hands from the centre to their ends: hour and minute in colour 22 when the minute is
// unchanged, in the face colour when it changed; the second hand yellow or in the face colour
// alike. A changed second starts the tick tone.
void DrawHands(bool minute_changed, bool second_changed);

// The full drawing: background, hints, face, marks and numbers, the empty digital area; the
// hands go back to the centre.
void DrawClockFace(std::string_view hint1, std::string_view hint2);

// One pass: hands drawn and erased where they moved, the areas of changed values cleared, the
// digital reading and the words line written, the new hand ends computed. True when the minute
// or the second changed.
bool ClockPass(const ClockTimeSource& now);

// The full drawing, then a pass at every new second until a key is waiting (sleeping between
// them); the key is left for the caller. The viewports must be defined.
void ClockDisplay(std::string_view hint1, std::string_view hint2, const ClockTimeSource& now);

}  // namespace extras

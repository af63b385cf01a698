#include "extras/clock/clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "graphics/graphics.h"
#include "platform/bgi/bgi.h"
#include "platform/machine/machine.h"

namespace extras {
namespace {

class ClockTest : public ::testing::Test {
 protected:
  void Start(pc::Adapter adapter) {
    pc::InitMachine({.adapter = adapter});
    bgi::ResetLibrary();
    graphics::InitGraphics();
    graphics::StartGraphics(0, 0);
    DefineClockViewports();
    InitClock();
  }
  void TearDown() override { graphics::CloseGraphics(); }

  // Runs the display over the times given, one a pass; a key ends it after the last one.
  // `between` runs at each time after the first, before the pass draws.
  void Run(const std::vector<ClockTime>& times, const std::function<void()>& between = {}) {
    size_t next = 0;
    ClockDisplay("hint one", "hint two", [&] {
      if (next > 0 && between) between();
      const ClockTime t = times[next];
      if (++next == times.size()) pc::PushKey({'x', 0x2D});
      return t;
    });
  }

  static int Pixel(int x, int y) {
    return pc::GetVideo().pixels[static_cast<size_t>(y * pc::GetVideo().width + x)];
  }
  static ScreenPoint Along(ScreenPoint end, double f) {
    const ClockState& c = GetClockState();
    return {static_cast<int16_t>(std::lround(c.cx + (end.x - c.cx) * f)),
            static_cast<int16_t>(std::lround(c.cy + (end.y - c.cy) * f))};
  }
};

TEST_F(ClockTest, LayoutFollowsScreenSizeAndAspect) {
  struct Layout {
    pc::Adapter adapter;
    int cx, cy, rx, ry, h;
  };
  // VGA has square pixels; EGA's are taller than wide, so the face is wider in pixels than
  // high; at 200 rows the centre is at 49 and the top of the face is cut off.
  for (const Layout& l : {Layout{pc::Adapter::Vga, 319, 196, 159, 159, 119},
                          Layout{pc::Adapter::Ega, 319, 147, 159, 116, 119},
                          Layout{pc::Adapter::Cga, 319, 49, 158, 66, 119},
                          Layout{pc::Adapter::Att, 319, 147, 160, 133, 119}}) {
    Start(l.adapter);
    DrawClockFace("", "");
    const ClockState& c = GetClockState();
    EXPECT_EQ(c.cx, l.cx) << pc::AdapterName(l.adapter);
    EXPECT_EQ(c.cy, l.cy) << pc::AdapterName(l.adapter);
    EXPECT_EQ(c.rx, l.rx) << pc::AdapterName(l.adapter);
    EXPECT_EQ(c.ry, l.ry) << pc::AdapterName(l.adapter);
    EXPECT_EQ(c.hand_length, l.h) << pc::AdapterName(l.adapter);
    for (const ScreenPoint& p : c.hands) EXPECT_TRUE(p.x == c.cx && p.y == c.cy);
    graphics::CloseGraphics();
  }
}

TEST(TwoDigitText, PadsOneDigit) {
  EXPECT_EQ(TwoDigitText(0), "00");
  EXPECT_EQ(TwoDigitText(7), "07");
  EXPECT_EQ(TwoDigitText(12), "12");
  EXPECT_EQ(TwoDigitText(123), "123");
}

// Only a changed value clears its area: a pixel put into the words line and the digital area
// survives a pass at the same minute and second, and goes when the value changes.
TEST_F(ClockTest, OnlyChangedValuesRefreshTheirArea) {
  Start(pc::Adapter::Vga);
  const graphics::Viewport words = graphics::GetGraphicsState().viewports[2];
  const graphics::Viewport digital = graphics::GetGraphicsState().viewports[1];
  // Corners that no text reaches.
  const int wx = words.right, wy = words.bottom;
  const int dx = digital.right, dy = digital.bottom;
  std::vector<std::pair<int, int>> seen;  // (words, digital) pixel before each pass
  Run({{9, 5, 7}, {9, 5, 7}, {9, 5, 8}, {9, 6, 8}}, [&] {
    seen.emplace_back(Pixel(wx, wy), Pixel(dx, dy));
    pc::GetVideo().pixels[static_cast<size_t>(wy * 640 + wx)] = 1;
    pc::GetVideo().pixels[static_cast<size_t>(dy * 640 + dx)] = 1;
  });
  // The first pass cleared both areas brown, whatever it showed.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], std::make_pair(6, 6));
  EXPECT_EQ(seen[1], std::make_pair(1, 1));  // same minute and second: nothing cleared
  EXPECT_EQ(seen[2], std::make_pair(1, 6));  // new second: only the digital area
  EXPECT_EQ(Pixel(wx, wy), 6);               // new minute: the words line too
}

// Each pass draws the hands where the previous one computed them and erases them in the face
// colour before they move; 22 shows as brown.
TEST_F(ClockTest, HandsMoveByEraseAndRedraw) {
  Start(pc::Adapter::Vga);
  Run({{3, 30, 0}, {3, 30, 0}, {3, 30, 15}, {3, 30, 15}});
  const ClockState& c = GetClockState();
  // 3:30: the hour hand halfway between the 3 and the 4, 0.6 h long.
  const double len = 0.6 * c.hand_length;
  const double angle = 3.5 / 6 * std::numbers::pi;
  EXPECT_EQ(c.hands[0].x, c.cx + std::lround(len * std::sin(angle)));
  EXPECT_EQ(c.hands[0].y, c.cy - std::lround(len * std::cos(angle)));
  EXPECT_EQ(c.hands[1].x, c.cx);  // minute hand straight down
  EXPECT_EQ(c.hands[1].y, c.cy + c.hand_length);
  EXPECT_EQ(c.hands[2].x, c.cx + c.hand_length);  // 15 seconds: to the right
  EXPECT_EQ(c.hands[2].y, c.cy);

  const ScreenPoint hour = Along(c.hands[0], 0.8);
  const ScreenPoint minute = Along(c.hands[1], 0.8);
  const ScreenPoint second = Along(c.hands[2], 0.8);
  const ScreenPoint old_second = Along({c.cx, static_cast<int16_t>(c.cy - c.hand_length)}, 0.8);
  EXPECT_EQ(Pixel(hour.x, hour.y), 6);
  EXPECT_EQ(Pixel(minute.x, minute.y), 6);
  EXPECT_EQ(Pixel(second.x, second.y), 14);
  EXPECT_EQ(Pixel(old_second.x, old_second.y), 7);  // the second hand at 0 was erased
  // The 3 o'clock direction holds only the second hand: no hour hand there.
  EXPECT_EQ(Pixel(c.cx + 40, c.cy - 3), 7);
}

// A changed minute erases hour and minute hands in the face colour.
TEST_F(ClockTest, ANewMinuteErasesTheOldHourAndMinuteHands) {
  Start(pc::Adapter::Ega);
  Run({{10, 0, 0}, {10, 0, 0}, {10, 15, 0}, {10, 15, 0}});
  const ClockState& c = GetClockState();
  const ScreenPoint old_minute =
      Along({c.cx, static_cast<int16_t>(c.cy - std::lround(c.hand_length * c.aspect))}, 0.8);
  const ScreenPoint minute = Along(c.hands[1], 0.8);
  EXPECT_EQ(Pixel(old_minute.x, old_minute.y), 14);  // the second hand at 0 lies over it
  EXPECT_EQ(Pixel(old_minute.x + 2, old_minute.y), 7);
  EXPECT_EQ(Pixel(minute.x, minute.y), 6);
  EXPECT_EQ(c.hands[1].x, c.cx + c.hand_length);
  EXPECT_EQ(c.hands[1].y, c.cy);
}

}  // namespace
}  // namespace extras

// The title sequence and the session header's decorations end to end.
#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "../../../praise/tests/e2e/headless_run.h"

namespace {

using namespace rewards_e2e;

struct Report {
  int mode = -1;
  int mouse = -1;
  std::string keys;
  long long ms = -1;
  std::string viewports;  // entries 1 and 2 of the viewport table
};

Report Parse(const std::string& out) {
  Report r;
  std::istringstream in(out);
  for (std::string field; in >> field;) {
    const size_t eq = field.find('=');
    const std::string name = field.substr(0, eq), value = field.substr(eq + 1);
    if (name == "mode") r.mode = std::stoi(value);
    if (name == "mouse") r.mouse = std::stoi(value);
    if (name == "keys") r.keys = value;
    if (name == "ms") r.ms = std::stoll(value);
    if (name == "vp1" || name == "vp2") r.viewports += (r.viewports.empty() ? "" : " ") + value;
  }
  return r;
}

std::vector<int64_t> Clicks(const std::vector<Tone>& log) {
  std::vector<int64_t> at;
  for (const Tone& t : log)
    if (t.freq_hz == 999) at.push_back(t.at_ms);
  return at;
}

class Title : public HeadlessTest {
 protected:
  Outcome Run(const std::string& script, const std::string& options = "",
              const std::string& args = "titel") {
    return Start(TITLE_PROGRAM, script, args, options);
  }
};

constexpr int kPairMs = 304 + 300 + 304;  // chirp, 300 ms, chirp
constexpr int kStepMs = 44;

TEST_F(Title, WithoutInputTwoSpiralPassesThenTheClockUntilAKey) {
  const Outcome o = Run("wait 20000\nshot uhr\ntype a\n", "--clock '2026-12-22 10:08:00'");
  ASSERT_EQ(o.code, 0) << o.out;
  const Report r = Parse(o.out);
  EXPECT_EQ(r.mode, 3);  // text mode again
  EXPECT_EQ(r.mouse, 0);
  EXPECT_EQ(r.keys, "");  // the key was taken
  EXPECT_NEAR(static_cast<double>(r.ms), 20200, 10);
  EXPECT_EQ(r.viewports, "0,0,639,479 0,383,639,479");  // the whole screen and its bottom fifth

  // A pair of chirps before each pass of 126 steps and one after the second.
  const std::vector<int64_t> chirps = ChirpStarts(o.speaker);
  ASSERT_EQ(chirps.size(), 6u);
  for (size_t pair = 0; pair < 3; ++pair)
    EXPECT_EQ(chirps[2 * pair + 1] - chirps[2 * pair], 604) << pair;
  for (size_t pass = 0; pass < 2; ++pass) {
    const int64_t steps_ms = chirps[2 * pass + 2] - chirps[2 * pass] - kPairMs;
    EXPECT_GE(steps_ms, 126 * kStepMs) << pass;
    EXPECT_LT(steps_ms, 126 * (kStepMs + 3)) << pass;
  }

  // The clock clicks at its first pass and then at every new second.
  const std::vector<int64_t> clicks = Clicks(o.speaker);
  ASSERT_GE(clicks.size(), 7u);
  EXPECT_LT(clicks.front() - (chirps[5] + 304), 10);
  for (size_t i = 2; i < clicks.size(); ++i)
    EXPECT_NEAR(static_cast<double>(clicks[i] - clicks[i - 1]), 1000, 2) << clicks[i];
  EXPECT_LE(clicks[1] % 1000, 2);
  EXPECT_LT(r.ms - clicks.back(), 1000);

  // Light grey screen, brown bottom fifth, and at 10:08:20 the clock in the band's corner:
  // face 29 pixels round, hands in colour 22 (shown as 6) and the second hand in yellow.
  const Shot s = Load("uhr");
  EXPECT_EQ(s.At(5, 200), 7);
  EXPECT_EQ(s.At(5, 382), 7);
  EXPECT_EQ(s.At(5, 383), 6);
  EXPECT_EQ(s.At(5, 479), 6);
  const int cx = 575, cy = 426;
  EXPECT_EQ(s.At(cx + 29, cy), 14);
  EXPECT_EQ(s.At(cx - 29, cy), 14);
  EXPECT_EQ(s.At(cx, cy - 29), 14);
  EXPECT_EQ(s.At(cx, cy + 29), 14);
  EXPECT_EQ(s.At(cx + 31, cy), 6);
  const auto along = [&](double angle, double radius) {
    return s.At(cx + static_cast<int>(std::lround(radius * std::sin(angle))),
                cy - static_cast<int>(std::lround(radius * std::cos(angle))));
  };
  using std::numbers::pi;
  EXPECT_EQ(along(8 * pi / 30, 18), 6);               // minute hand, 21 long
  EXPECT_EQ(along((10 + 8 / 60.0) * pi / 6, 10), 6);  // hour hand, 0.6 of it
  EXPECT_EQ(along((10 + 8 / 60.0) * pi / 6, 16), 7);
  EXPECT_EQ(along(20 * pi / 30, 19), 14);      // second hand
  EXPECT_EQ(along(20 * pi / 30 + pi, 4), 14);  // and its short tail
  EXPECT_EQ(s.Count(cx - 30, cy - 30, cx + 30, cy + 30, 14) > 150, true);

  // The logo and the credits.
  EXPECT_GT(s.Count(44, 6, 560, 50, 15), 500);     // maker's name, white over brown
  EXPECT_GT(s.Count(90, 270, 540, 330, 6), 3000);  // title, brown over white
  EXPECT_GT(s.Count(85, 384, 560, 420, 14), 200);  // copyright in yellow
  EXPECT_GT(s.Count(85, 400, 560, 420, 15), 200);  // version in white
}

TEST_F(Title, KeyDuringTheSpiralEndsItSoon) {
  const Outcome o = Run("wait 2000\ntype x\n", "--linger 5000");
  ASSERT_EQ(o.code, 0) << o.out;
  const Report r = Parse(o.out);
  EXPECT_EQ(r.keys, "");
  EXPECT_EQ(r.mode, 3);
  EXPECT_EQ(r.mouse, 0);
  // One step, the second pass's chirps and one step, the closing chirps, one clock pass.
  EXPECT_GT(r.ms, 2100 + 2 * kPairMs);
  EXPECT_LT(r.ms, 2100 + 2 * kPairMs + 3 * (kStepMs + 3));
  EXPECT_EQ(ChirpStarts(o.speaker).size(), 6u);
}

TEST_F(Title, MouseMovementEndsItUnlessThereIsNoMouse) {
  Outcome o = Run("wait 15000\nmouse 10 10\n");
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_NEAR(static_cast<double>(Parse(o.out).ms), 15100, 10);

  o = Run("wait 15000\nmouse 10 10\nwait 2000\ntype a\n", "--no-mouse");
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_NEAR(static_cast<double>(Parse(o.out).ms), 17200, 10);
}

TEST_F(Title, ClockClicksWithTheSoundSettingOff) {
  const Outcome o = Run("wait 16000\ntype a\n", "", "titel stumm");
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_TRUE(ChirpStarts(o.speaker).empty());
  const std::vector<int64_t> clicks = Clicks(o.speaker);
  ASSERT_GE(clicks.size(), 3u);
  for (size_t i = 2; i < clicks.size(); ++i)
    EXPECT_NEAR(static_cast<double>(clicks[i] - clicks[i - 1]), 1000, 2);
}

// Pixels taller than wide: the face is wider in pixels than high, and round on the screen.
TEST_F(Title, ClockFaceIsRoundOnTallPixels) {
  const Outcome o = Run("wait 15000\nshot ega\ntype a\n", "--adapter ega");
  ASSERT_EQ(o.code, 0) << o.out;
  const Shot s = Load("ega");
  ASSERT_EQ(s.height, 350);
  const int cx = 575, cy = 311;
  // Out from the centre to the band's brown, right and down, where no hand lies at 10:08:45.
  int rx = 5, ry = 5;
  while (s.At(cx + rx + 1, cy) != 6) ++rx;
  while (s.At(cx, cy + ry + 1) != 6) ++ry;
  EXPECT_EQ(ry, 21);  // GetMaxY div 16
  EXPECT_GT(rx, ry);
}

// The opening spiral and the small logo stay in the right part of the header band, which the
// session saves from x = 447 on, and chirp twice before and twice after the spiral.
TEST_F(Title, HeaderDecorationInTheBandsRightPart) {
  const Outcome o = Run("wait 3000\n", "", "kopf");
  ASSERT_EQ(o.code, 0) << o.out;
  const std::vector<int64_t> chirps = ChirpStarts(o.speaker);
  ASSERT_EQ(chirps.size(), 4u);
  EXPECT_EQ(chirps[1] - chirps[0], 604);
  EXPECT_EQ(chirps[3] - chirps[2], 604);
  const Shot s = Load("final");
  int outside = 0;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if (s.At(x, y) != 7 && (x < 447 || y > 139)) ++outside;
  EXPECT_EQ(outside, 0);
  EXPECT_GT(s.Count(447, 0, 639, 139, 4), 500);   // red rings
  EXPECT_GT(s.Count(447, 0, 639, 139, 14), 200);  // yellow rings
  EXPECT_GT(s.Count(511, 0, 639, 25, 6), 100);    // "Dr. Tavo"
  EXPECT_GT(s.Count(531, 101, 639, 139, 6), 50);  // "Ziffel"
}

}  // namespace

// The kaleidoscope pause end to end: the pattern, its end by a key or by running out, the rest's
// chirps and what is left for the next task.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "../../../praise/tests/e2e/headless_run.h"

namespace {

using namespace rewards_e2e;

struct Report {
  long long ms = -1;
  int bk = -1;
  int left = -1, top = -1, right = -1, bottom = -1, clip = -1;
  std::string keys;
};

Report Parse(const std::string& out) {
  Report r;
  char keys[64] = {};
  std::sscanf(out.c_str(), "ms=%lld bk=%d vp=%d,%d,%d,%d,%d keys=%63s", &r.ms, &r.bk, &r.left,
              &r.top, &r.right, &r.bottom, &r.clip, keys);
  r.keys = keys;
  return r;
}

class Kaleidoscope : public HeadlessTest {
 protected:
  Outcome Pause(const std::string& script, const std::string& options = "",
                const std::string& args = "") {
    return Start(KALEIDOSCOPE_PROGRAM, script, args, "--linger 90000 " + options);
  }
};

TEST_F(Kaleidoscope, RunsOutWithoutAKey) {
  const Outcome o = Pause("wait 8000\nshot muster\n");
  ASSERT_EQ(o.code, 0) << o.out;
  const Report r = Parse(o.out);
  // Background 14 afterwards, the origin at the centre, no clipping, the keyboard untouched.
  EXPECT_EQ(r.bk, 14);
  EXPECT_EQ(r.left, 319);
  EXPECT_EQ(r.top, 239);
  EXPECT_EQ(r.clip, 0);
  EXPECT_EQ(r.keys, "");

  // 1200 steps of 15 ms at least, one chirp, about 20 s of rest, then nine pairs of chirps
  // 300 ms apart with 600 ms after each pair.
  const std::vector<int64_t> chirps = ChirpStarts(o.speaker);
  ASSERT_EQ(chirps.size(), 19u);
  EXPECT_GE(chirps[0], 1200 * 15);
  EXPECT_LT(chirps[0], 1200 * 17);
  EXPECT_GE(chirps[1] - chirps[0], 304 + 1999 * 10);
  EXPECT_LT(chirps[1] - chirps[0], 304 + 1999 * 12);
  for (size_t pass = 0; pass < 9; ++pass) {
    const int64_t first = chirps[1 + 2 * pass];
    EXPECT_NEAR(static_cast<double>(chirps[2 + 2 * pass] - first), 304 + 300, 2) << pass;
    if (pass < 8) {
      EXPECT_NEAR(static_cast<double>(chirps[3 + 2 * pass] - first), 2 * 304 + 900, 3) << pass;
    }
  }
  EXPECT_NEAR(static_cast<double>(r.ms), static_cast<double>(chirps[18] + 304 + 600), 3);

  // Four-fold mirror symmetry about the centre (319, 239), in many colours.
  const Shot s = Load("muster");
  int drawn = 0, mirrored = 0;
  std::set<int> colours;
  const int bk = s.At(0, 0);
  for (int y = -239; y <= 239; ++y)
    for (int x = -319; x <= 319; ++x) {
      const int c = s.At(319 + x, 239 + y);
      colours.insert(c);
      if (c == bk) continue;
      ++drawn;
      mirrored +=
          s.At(319 - x, 239 + y) == c && s.At(319 + x, 239 - y) == c && s.At(319 - x, 239 - y) == c;
    }
  EXPECT_GT(drawn, 20000);
  EXPECT_GT(mirrored, drawn * 9 / 10);
  EXPECT_GE(colours.size(), 3u);
}

// A key during the drawing stops it at the next step; one chirp and one pair follow, and the
// key is read whole and discarded: nothing of an arrow key is left for the next task.
TEST_F(Kaleidoscope, KeyEndsThePause) {
  struct Case {
    const char* key;
    const char* left;  // what remains for the next task
  };
  for (const Case& c : {Case{"type a", ""}, Case{"key Down", ""}, Case{"key Esc", ""}}) {
    SCOPED_TRACE(c.key);
    const Outcome o = Pause(std::string("wait 3000\n") + c.key + "\n");
    ASSERT_EQ(o.code, 0) << o.out;
    const Report r = Parse(o.out);
    EXPECT_EQ(r.keys, c.left);
    EXPECT_EQ(r.bk, 14);
    const std::vector<int64_t> chirps = ChirpStarts(o.speaker);
    ASSERT_EQ(chirps.size(), 3u);
    // The key comes at 3100 ms; the drawing stops within a step, the rest after one poll.
    EXPECT_NEAR(static_cast<double>(chirps[0]), 3100, 17);
    EXPECT_NEAR(static_cast<double>(chirps[1] - chirps[0]), 304 + 10, 2);
    EXPECT_NEAR(static_cast<double>(r.ms), static_cast<double>(chirps[2] + 304 + 600), 3);
  }
}

// A key pressed during the eighth pair of chirps is read; one during the ninth is left.
TEST_F(Kaleidoscope, KeyInTheLastPassIsLeftForTheNextTask) {
  const std::vector<int64_t> chirps = ChirpStarts(Pause("").speaker);
  ASSERT_EQ(chirps.size(), 19u);
  struct Case {
    int64_t at_ms;
    const char* left;
    size_t chirps;
  };
  // Scripted keys come 100 ms after the wait.
  for (const Case& c :
       {Case{chirps[15] + 400 - 100, "", 17}, Case{chirps[17] + 400 - 100, "97", 19}}) {
    SCOPED_TRACE(c.at_ms);
    const Outcome o = Pause("wait " + std::to_string(c.at_ms) + "\ntype a\n");
    ASSERT_EQ(o.code, 0) << o.out;
    EXPECT_EQ(Parse(o.out).keys, c.left);
    EXPECT_EQ(ChirpStarts(o.speaker).size(), c.chirps);
  }
}

TEST_F(Kaleidoscope, WithoutSoundTheRestIsShorter) {
  const Outcome o = Pause("", "", "stumm");
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_TRUE(o.speaker.empty());
  // Drawing, 20 s of rest and nine silent passes of 0.9 s.
  const Report r = Parse(o.out);
  EXPECT_GT(r.ms, 1200 * 15 + 1999 * 10 + 9 * 900);
  EXPECT_LT(r.ms, 1200 * 17 + 1999 * 12 + 9 * 900 + 100);
}

TEST_F(Kaleidoscope, TwoColourScreenDrawsInColourOne) {
  struct Case {
    const char* adapter;
    int height;
  };
  for (const Case c : {Case{"cga", 200}, Case{"att", 400}, Case{"herc", 348}}) {
    SCOPED_TRACE(c.adapter);
    const Outcome o =
        Pause("wait 6000\nshot zwei\ntype a\n", std::string("--adapter ") + c.adapter);
    ASSERT_EQ(o.code, 0) << o.out;
    const Shot s = Load("zwei");
    std::set<int> colours(s.colour.begin(), s.colour.end());
    EXPECT_LE(colours.size(), 2u);
    EXPECT_EQ(s.height, c.height);
  }
}

}  // namespace

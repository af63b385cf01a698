#include "platform/sdl/tone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace pc {
namespace {

constexpr int kRate = 48000;
constexpr double kUsPerSample = 1e6 / kRate;

std::vector<int16_t> Render(ToneGenerator& g, double start_us, size_t n) {
  std::vector<int16_t> out(n);
  ToneRender(g, start_us, out.data(), n);
  return out;
}

int SignChanges(const std::vector<int16_t>& s, size_t from, size_t to) {
  int n = 0, last = 0;
  for (size_t i = from; i < to; ++i) {
    const int sign = (s[i] > 0) - (s[i] < 0);
    if (sign == 0) continue;
    if (last != 0 && sign != last) ++n;
    last = sign;
  }
  return n;
}

int MaxStep(const std::vector<int16_t>& s, size_t from, size_t to) {
  int m = 0;
  for (size_t i = from + 1; i < to; ++i) m = std::max(m, std::abs(s[i] - s[i - 1]));
  return m;
}

TEST(Tone, SoundsAtTheFrequencyFromTheMomentOfTheChange) {
  ToneGenerator g;
  ToneInit(g, kRate, 0);
  ToneChangeAt(g, 10'000, 1000);  // on at 10 ms
  const auto s = Render(g, 0, kRate + 480);
  for (size_t i = 0; i < 480; ++i) ASSERT_EQ(s[i], 0) << i;
  EXPECT_NE(s[481], 0);
  EXPECT_NEAR(SignChanges(s, 480, 480 + kRate), 2000, 2);  // one second of 1000 Hz
  int peak = 0;
  for (size_t i = 1000; i < s.size(); ++i) peak = std::max(peak, std::abs(int{s[i]}));
  EXPECT_NEAR(peak, 0.18 * 32767, 0.05 * 32767);  // a moderate volume
}

TEST(Tone, SwitchingOnAndOffFades) {
  ToneGenerator g;
  ToneInit(g, kRate, 0);
  ToneChangeAt(g, 0, 440);
  ToneChangeAt(g, 100'000, 0);
  const auto s = Render(g, 0, 9600);
  const size_t fade = static_cast<size_t>(kToneFadeMs * kRate / 1000);
  const double full = g.amplitude * 32767;
  for (size_t i = 0; i < fade; ++i)  // rising, never a full step at once
    EXPECT_LE(std::abs(s[i]), full * static_cast<double>(i + 1) / fade + 1) << i;
  const size_t off = 4800;
  for (size_t i = off; i < off + fade; ++i)
    EXPECT_LE(std::abs(s[i]), full * static_cast<double>(off + fade - i) / fade + 1) << i;
  for (size_t i = off + fade + 1; i < s.size(); ++i) ASSERT_EQ(s[i], 0) << i;
  EXPECT_TRUE(ToneIdle(g));
}

TEST(Tone, ChangeOfPitchKeepsThePhase) {
  ToneGenerator g;
  ToneInit(g, kRate, 0);
  ToneChangeAt(g, 0, 1000);
  ToneChangeAt(g, 50'700, 1500);  // at sample 2434, 0.71 into a period: in its low half
  const auto s = Render(g, 0, 4800);
  // The low half goes on at the new pitch for (1 - 0.71) * 32 samples more.
  for (size_t i = 2430; i < 2440; ++i) EXPECT_LT(s[i], 0) << i;
  const int steady = std::max(MaxStep(s, 500, 2300), MaxStep(s, 2600, 4800));
  EXPECT_LE(MaxStep(s, 2300, 2600), steady);
  EXPECT_NEAR(SignChanges(s, 2400, 4800), 150, 2);  // 50 ms of 1500 Hz
}

TEST(Tone, PitchesAboveWhatTheCardCarriesStaySilent) {
  ToneGenerator g;
  ToneInit(g, kRate, 0);
  ToneChangeAt(g, 0, 30'000);
  const auto s = Render(g, 0, 1000);
  for (int16_t v : s) ASSERT_EQ(v, 0);
}

// The sound card takes blocks at uneven moments; a 50 ms tone still lasts 50 ms.
TEST(Tone, ToneLengthSurvivesJitteryBlocks) {
  ToneGenerator g;
  ToneInit(g, kRate, 25'000);
  const int64_t t0 = 1'000'000;
  ToneChangeAt(g, t0, 800);
  ToneChangeAt(g, t0 + 50'000, 0);
  std::vector<int16_t> all;
  const size_t block = 512;
  const double block_us = block * kUsPerSample;
  const int jitter_us[] = {0, 3000, -2000, 1500, -3500, 2500, 0, -1000};
  for (int i = 0; i < 24; ++i) {
    std::vector<int16_t> out(block);
    const int64_t now = t0 - 20'000 + static_cast<int64_t>(i * block_us) + jitter_us[i % 8];
    ToneFill(g, now, out.data(), block);
    all.insert(all.end(), out.begin(), out.end());
  }
  size_t first = all.size(), last = 0;
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i] != 0) {
      first = std::min(first, i);
      last = i;
    }
  ASSERT_LT(first, last);
  const double length_ms = (last - first + 1) * kUsPerSample / 1000.0;
  EXPECT_NEAR(length_ms, 50.0 + kToneFadeMs, 1.0);
}

TEST(Tone, BlocksAfterAPauseStartAtTheLatency) {
  ToneGenerator g;
  ToneInit(g, kRate, 25'000);
  std::vector<int16_t> out(256);
  ToneFill(g, 1'000'000, out.data(), out.size());
  ToneChangeAt(g, 5'000'000, 500);  // long after: the card was paused meanwhile
  ToneFill(g, 5'025'000, out.data(), out.size());
  EXPECT_NE(out[10], 0);  // starts right away, not four seconds of backlog later
}

}  // namespace
}  // namespace pc

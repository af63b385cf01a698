#include "platform/sdl/tone.h"

#include <algorithm>
#include <cmath>

namespace pc {

namespace {

// Band-limited step correction (polyBLEP) at a discontinuity, t and dt in periods.
double PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

// Pulls the block start this far towards the target per block; jumps when further off.
constexpr double kSlew = 0.05;
constexpr double kResyncUs = 60'000;

}  // namespace

void ToneInit(ToneGenerator& g, int sample_rate, int64_t latency_us) {
  g = ToneGenerator{};
  g.sample_rate = sample_rate;
  g.latency_us = latency_us;
}

void ToneChangeAt(ToneGenerator& g, int64_t time_us, uint32_t freq_hz) {
  if (!g.changes.empty() && g.changes.back().time_us > time_us) time_us = g.changes.back().time_us;
  g.changes.push_back({time_us, freq_hz});
}

void ToneRender(ToneGenerator& g, double start_us, int16_t* out, size_t n) {
  const double us_per_sample = 1e6 / g.sample_rate;
  const double fade_step = 1.0 / (kToneFadeMs * g.sample_rate / 1000.0);
  for (size_t i = 0; i < n; ++i) {
    const double t_us = start_us + static_cast<double>(i) * us_per_sample;
    while (!g.changes.empty() && static_cast<double>(g.changes.front().time_us) <= t_us) {
      g.freq_hz = g.changes.front().freq_hz;
      g.changes.pop_front();
      if (g.freq_hz != 0) {
        if (g.gain == 0) g.phase = 0;  // a fresh tone starts at the beginning of a period
        g.osc_hz = g.freq_hz;
      }
    }
    // Pitches the sound card cannot carry stay silent.
    const double dt = static_cast<double>(g.osc_hz) / g.sample_rate;
    const bool audible = g.freq_hz != 0 && dt < 0.5;
    g.gain = audible ? std::min(1.0, g.gain + fade_step) : std::max(0.0, g.gain - fade_step);
    double value = 0.0;
    if (g.gain > 0 && dt > 0 && dt < 0.5) {
      value = g.phase < 0.5 ? 1.0 : -1.0;
      value += PolyBlep(g.phase, dt);
      value -= PolyBlep(std::fmod(g.phase + 0.5, 1.0), dt);
      g.phase += dt;
      if (g.phase >= 1.0) g.phase -= 1.0;
    }
    out[i] = static_cast<int16_t>(std::lround(value * g.gain * g.amplitude * 32767.0));
  }
}

void ToneFill(ToneGenerator& g, int64_t now_us, int16_t* out, size_t n) {
  const double target = static_cast<double>(now_us - g.latency_us);
  if (!g.synced || std::abs(g.next_us - target) > kResyncUs) {
    g.next_us = target;
    g.synced = true;
  } else {
    g.next_us += (target - g.next_us) * kSlew;
  }
  const double start = g.next_us;
  ToneRender(g, start, out, n);
  g.next_us = start + static_cast<double>(n) * 1e6 / g.sample_rate;
}

bool ToneIdle(const ToneGenerator& g) { return g.changes.empty() && g.freq_hz == 0 && g.gain == 0; }

}  // namespace pc

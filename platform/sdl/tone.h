// The PC speaker as a square wave. Every change of frequency is stamped with the time it was
// made and played a fixed latency later, so the lengths of tones and pauses stay exact however
// the sound card takes its blocks; switching on and off fades over a few milliseconds and a
// change of pitch keeps the phase, so nothing clicks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace pc {

struct ToneChange {
  int64_t time_us = 0;
  uint32_t freq_hz = 0;  // 0 = silent
};

struct ToneGenerator {
  int sample_rate = 48000;
  double amplitude = 0.18;  // of full scale: clearly audible, never harsh
  int64_t latency_us = 25'000;
  std::deque<ToneChange> changes;  // in time order

  uint32_t freq_hz = 0;  // what should sound now
  uint32_t osc_hz = 0;   // the oscillator's pitch (kept while a tone fades out)
  double phase = 0;      // 0..1 within a period
  double gain = 0;       // fade envelope 0..1
  double next_us = 0;    // time of the next sample to make
  bool synced = false;
};

constexpr double kToneFadeMs = 3.0;

void ToneInit(ToneGenerator& g, int sample_rate, int64_t latency_us);
void ToneChangeAt(ToneGenerator& g, int64_t time_us, uint32_t freq_hz);
// Makes n samples, the first at start_us, one every 1e6 / sample_rate microseconds.
void ToneRender(ToneGenerator& g, double start_us, int16_t* out, size_t n);
// For a sound card asking for n samples at now_us: blocks follow on one another without gaps,
// pulled gently towards now_us - latency (and set there after a pause or at the start).
void ToneFill(ToneGenerator& g, int64_t now_us, int16_t* out, size_t n);
// True when the generator is silent and nothing is waiting to sound.
bool ToneIdle(const ToneGenerator& g);

}  // namespace pc

// The one interface with several implementations: what the machine asks of a front end.
#pragma once

#include <cstdint>

namespace pc {

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // Local time, microseconds since 1970-01-01 00:00 local. A virtual clock moves on by a
  // microsecond at every read.
  virtual int64_t NowMicroseconds() = 0;

  // Deliver pending input to the machine without waiting (called by every input read).
  virtual void Pump() = 0;

  // The program polled for a key and found none: let a little time pass (a virtual clock moves
  // on; a real front end sleeps briefly once polls come in a tight loop), delivering input.
  virtual void Idle() = 0;

  // Let delay_ms milliseconds pass, delivering input meanwhile.
  virtual void Sleep(uint32_t delay_ms) = 0;

  // The speaker changed: frequency in hertz, 0 = silent.
  virtual void SpeakerChanged(uint32_t freq_hz) = 0;

  // The video mode was set (a window may open now; the screen was cleared).
  virtual void VideoModeChanged() {}

  // A print job is complete (a worksheet, or the protocol switched off): a front end that
  // gathers printed documents takes what was printed since the last one.
  virtual void PrintJobEnded() {}

  // The program has ended with this exit code (after its exit routines).
  virtual void ProgramEnded(int /*exit_code*/) {}
};

}  // namespace pc

// The one interface with several implementations: what the machine asks of a front end.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

// A desktop notification: what happened, and a folder to open from it ("" for none).
struct DesktopNote {
  std::string app_name;
  std::string summary;
  std::string body;
  std::string folder;
  std::string open_label;     // the action that opens the folder
  std::string desktop_entry;  // the program's desktop entry, without ".desktop"
};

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

  // The program waits for input (a key, a key's release, a mouse change): return once new
  // input was delivered or the clock (NowMicroseconds) reaches deadline_us, whichever comes
  // first; INT64_MAX (kNoDeadline) waits for input alone. Returning early is allowed: the
  // machine looks at its state and calls again. The default, one Idle a call, suits a front
  // end that cannot sleep on its input.
  virtual void WaitForInput(int64_t /*deadline_us*/) { Idle(); }

  // The speaker changed: frequency in hertz, 0 = silent.
  virtual void SpeakerChanged(uint32_t freq_hz) = 0;

  // The video mode was set (a window may open now; the screen was cleared).
  virtual void VideoModeChanged() {}

  // The program has ended with this exit code (after its exit routines).
  virtual void ProgramEnded(int /*exit_code*/) {}

  // Tells the desktop (a window front end; the others show nothing). Any thread may call it.
  virtual void Notify(const DesktopNote& /*note*/) {}
};

}  // namespace pc

// The window front end. This header includes no SDL header; only the implementation does.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/machine/frontend.h"

namespace pc {

struct SdlOptions {
  std::string title;  // window title, e.g. "MATHE-Ziffel"
  int scale = 0;      // whole scale factor of the 640 x 480 frame; 0 = the largest that fits
  bool fullscreen = false;
  bool mute = false;               // no sound at all
  bool display_on_demand = false;  // look for a display only when the window must open
};

// There is no display to open a window on (no X11 or Wayland).
struct NoDisplay : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Creates the front end; the window opens at the first video mode set (or the first wait for a
// key), so that a program that only writes to the terminal never shows one. Throws NoDisplay when
// there is no display, at once or, with display_on_demand, when the window must open.
std::unique_ptr<FrontEnd> MakeSdlFrontEnd(const SdlOptions& options);

}  // namespace pc

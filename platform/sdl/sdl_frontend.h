// The window front end. This header includes no SDL header; only the implementation does.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/machine/frontend.h"

namespace pc {

struct SdlOptions {
  std::string title;       // window title, e.g. "MATHE-Ziffel"
  int scale = 0;           // whole scale factor of the 640 x 480 frame; 0 = the largest that fits
  bool fullscreen = false;
  bool mute = false;       // no sound at all
};

// There is no display to open a window on (no X11 or Wayland).
struct NoDisplay : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Creates the front end; the window itself may open lazily, at the first video mode set, so that
// a program that only writes to the terminal never shows one. Throws NoDisplay.
std::unique_ptr<FrontEnd> MakeSdlFrontEnd(const SdlOptions& options);

}  // namespace pc

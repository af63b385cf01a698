// The screen as a person sees it, drawn from the machine's video memory.
#pragma once

#include "platform/png/png_writer.h"

namespace pc {

struct RenderOptions {
  bool blink_visible = true;   // phase of blinking characters (attribute bit 7)
  bool cursor_visible = true;  // phase of the hardware cursor
  bool mouse_cursor = true;    // draw the mouse driver's cursor while the program shows it
};

// Text modes: 640 x 400 with the 8 x 16 code page 437 font (mode 7 with monochrome attributes);
// graphics modes: their own size, palette-mapped. The mouse cursor is an inverted cell in text
// mode and an arrow in graphics mode.
RgbImage RenderScreen(const RenderOptions& options = {});

}  // namespace pc

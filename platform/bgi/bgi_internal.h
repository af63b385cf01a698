// The graphics library's state and the pixel routines its parts share.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/bgi/bgi.h"

namespace bgi::detail {

struct ModeEntry {
  uint8_t driver = 0;
  uint8_t mode = 0;
  uint8_t bios_mode = 0;  // the machine's video mode
};

struct DriverInfo {
  std::string name;  // "EGAVGA"
  int number = 0;    // what RegisterBGIdriver returns
  std::vector<ModeEntry> modes;
};

struct FontOp {
  uint8_t op = 0;
  int8_t x = 0, y = 0;
};

struct FontGlyph {
  bool present = false;
  int left = 0, right = 0;
  std::vector<FontOp> ops;
};

struct FontData {
  int number = 0;
  std::string name;
  int top = 0, baseline = 0, bottom = 0;
  int sx_num = 1, sx_den = 1, sy_num = 1, sy_den = 1;
  std::array<FontGlyph, 256> glyphs;
};

struct ClipRect {
  int left = 0, top = 0, right = -1, bottom = -1;  // absolute, inclusive; empty when inverted
};

// What InitGraph sets up and GraphDefaults resets.
struct GraphState {
  bool active = false;
  int driver = 0;
  int mode = 0;
  uint8_t saved_text_mode = 3;
  ViewPortType viewport;
  uint8_t colour = 15;
  uint8_t bk_colour = 0;  // kept also where the screen cannot show it
  int fill_pattern = SolidFill;
  uint8_t fill_colour = 15;
  int line_style = SolidLn;
  uint16_t line_pattern = 0xFFFF;
  int thickness = NormWidth;
  int cp_x = 0, cp_y = 0;  // relative to the viewport
  TextSettingsType text;
};

struct Library {
  std::vector<DriverInfo> drivers;                // registered
  std::array<std::optional<FontData>, 11> fonts;  // registered, by font number
  int user_mult_x = 1, user_div_x = 1, user_mult_y = 1, user_div_y = 1;
  int result = grOk;
  GraphState g;
};

Library& L();
void SetResult(int code);

// 16-bit coordinates, as the library takes them.
int Clamp16(int v);
// A colour number as the screen shows it.
uint8_t ScreenColour(int colour);
ClipRect CurrentClip();
void PlotAbs(int x, int y, uint8_t colour, const ClipRect& clip);
// A one-pixel line in absolute coordinates, cut at the clip rectangle; `pattern` bits pick
// the pixels along the line (0xFFFF solid).
void LineAbs(int x1, int y1, int x2, int y2, uint8_t colour, const ClipRect& clip,
             uint16_t pattern = 0xFFFF);
// A horizontal run from x1 to x2 (inclusive) in the fill style.
void FillSpanAbs(int x1, int x2, int y, const ClipRect& clip);
// Fills the polygon (absolute corners) in the colour, even-odd rule, pixel centres inside.
void FillPolygonAbs(std::span<const std::array<int, 2>> corners, uint8_t colour,
                    const ClipRect& clip);

const FontData* BuiltinSmallFont();

}  // namespace bgi::detail

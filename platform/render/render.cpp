#include "platform/render/render.h"

#include <algorithm>

#include "platform/machine/machine.h"
#include "platform/render/text_font.h"

namespace pc {
namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kUnderlineRow = 14;  // scan line of the monochrome underline

constexpr uint32_t kMonoNormal = 0xAAAAAA;
constexpr uint32_t kMonoIntense = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

struct CellLook {
  uint32_t fg = 0;
  uint32_t bg = 0;
  bool underline = false;
  bool show_glyph = true;
};

// Colour text: foreground bits 0-3, background bits 4-6, bit 7 blinks the character.
CellLook ColourLook(uint8_t attr, bool blink_visible) {
  CellLook look;
  look.fg = kStandardRgb[attr & 0x0F];
  look.bg = kStandardRgb[(attr >> 4) & 0x07];
  if ((attr & 0x80) && !blink_visible) look.show_glyph = false;
  return look;
}

// Monochrome text: 0x00/0x08 invisible, 0x70 reverse, foreground 1 underlined, bit 3 intense,
// bit 7 blinks the character.
CellLook MonoLook(uint8_t attr, bool blink_visible) {
  CellLook look;
  const uint8_t fore = attr & 0x07;
  const uint8_t back = (attr >> 4) & 0x07;
  const uint32_t bright = (attr & 0x08) ? kMonoIntense : kMonoNormal;
  if (fore == 0 && back == 7) {
    look.fg = kBlack;
    look.bg = kMonoNormal;
  } else if (fore == 0 && back == 0) {
    look.fg = kBlack;
    look.bg = kBlack;
    look.show_glyph = false;
  } else {
    look.fg = bright;
    look.bg = kBlack;
    look.underline = fore == 1;
  }
  if ((attr & 0x80) && !blink_visible) {
    look.show_glyph = false;
    look.underline = false;
  }
  return look;
}

// The scan lines the cursor covers in a 16-line cell. Shapes given for an 8-line cell (end
// line below 8) are scaled as the video BIOS does when it emulates them; start with bit 5 set
// hides the cursor; start after end shows none.
bool CursorLines(uint8_t start, uint8_t end, int& first, int& last) {
  if (start & 0x20) return false;
  int s = start & 0x1F;
  int e = end & 0x1F;
  if (e < 8) {
    if (e == s + 1) {
      s = (e + 1) * kCellHeight / 8 - 2;
    } else if (s > 0) {
      s = (s + 1) * kCellHeight / 8 - 1;
    }
    e = (e + 1) * kCellHeight / 8 - 1;
  }
  if (s > e || s >= kCellHeight) return false;
  first = s;
  last = std::min(e, kCellHeight - 1);
  return true;
}

RgbImage RenderText(const Video& v, const RenderOptions& options) {
  RgbImage image;
  image.width = kTextColumns * kCellWidth;
  image.height = kTextRows * kCellHeight;
  image.pixels.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), 0);
  const bool mono = v.mode == mode::kText80Mono;
  const uint8_t* page = v.text.data() + static_cast<size_t>(v.active_page) * kTextPageBytes;

  int mouse_col = -1, mouse_row = -1;
  if (options.mouse_cursor && MouseCursorShown()) {
    const Mouse& m = GetMouse();
    mouse_col = m.x / 8;
    mouse_row = m.y / 8;
  }
  const CursorPosition cursor = v.cursor[v.active_page];
  int cursor_first = 0, cursor_last = -1;
  const bool cursor_on = options.cursor_visible &&
                         CursorLines(v.cursor_start, v.cursor_end, cursor_first, cursor_last);

  for (int row = 0; row < kTextRows; ++row) {
    for (int col = 0; col < kTextColumns; ++col) {
      const uint8_t* cell = page + (row * kTextColumns + col) * 2;
      uint8_t attr = cell[1];
      // The driver's default text cursor: screen mask 0x77FF, cursor mask 0x7700, so the cell
      // under it loses blink and intensity and shows its colours swapped.
      if (col == mouse_col && row == mouse_row) attr = (attr & 0x77) ^ 0x77;
      const CellLook look =
          mono ? MonoLook(attr, options.blink_visible) : ColourLook(attr, options.blink_visible);
      const auto& glyph = kTextFont[cell[0]];
      const bool has_cursor = cursor_on && cursor.column == col && cursor.row == row;
      for (int y = 0; y < kCellHeight; ++y) {
        uint8_t bits = look.show_glyph ? glyph[static_cast<size_t>(y)] : 0;
        if (look.underline && y == kUnderlineRow) bits = 0xFF;
        if (has_cursor && y >= cursor_first && y <= cursor_last) bits = 0xFF;
        uint32_t* out = image.pixels.data() +
                        static_cast<size_t>(row * kCellHeight + y) * image.width +
                        static_cast<size_t>(col * kCellWidth);
        for (int x = 0; x < kCellWidth; ++x) out[x] = (bits & (0x80 >> x)) ? look.fg : look.bg;
      }
    }
  }
  return image;
}

// The graphics mouse cursor: an arrow, its tip at the hot spot ('X' edge, '.' inside).
constexpr const char* kArrow[] = {
    // clang-format off
    "X",          "XX",         "X.X",        "X..X",       "X...X",      "X....X",
    "X.....X",    "X......X",   "X.......X",  "X........X", "X.....XXXXX", "X..X..X",
    "X.X X..X",   "XX  X..X",   "X    X..X",  "     X..X",  "      X..X", "      X..X",
    "       XX",
    // clang-format on
};

RgbImage RenderGraphics(const Video& v, const RenderOptions& options) {
  RgbImage image;
  image.width = v.width;
  image.height = v.height;
  const size_t n = static_cast<size_t>(v.width) * static_cast<size_t>(v.height);
  image.pixels.resize(n);
  for (size_t i = 0; i < n && i < v.pixels.size(); ++i)
    image.pixels[i] = kStandardRgb[v.palette[v.pixels[i] & 0x0F] & 0x0F];
  if (options.mouse_cursor && MouseCursorShown()) {
    // The driver draws the arrow in the screen's own pixel values: its edge 0, its inside the
    // highest colour, so that it shows in the colours the mode has.
    const uint32_t edge = kStandardRgb[v.palette[0] & 0x0F];
    const uint32_t inside = kStandardRgb[v.palette[(v.colours == 2 ? 1 : 15)] & 0x0F];
    const Mouse& m = GetMouse();
    int dy = 0;
    for (const char* line : kArrow) {
      for (int dx = 0; line[dx]; ++dx) {
        const int x = m.x + dx, y = m.y + dy;
        if (line[dx] == ' ' || x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
        image.pixels[static_cast<size_t>(y) * image.width + x] = line[dx] == 'X' ? edge : inside;
      }
      ++dy;
    }
  }
  return image;
}

}  // namespace

RgbImage RenderScreen(const RenderOptions& options) {
  const Video& v = GetVideo();
  if (IsGraphicsMode(v.mode) && v.width > 0 && v.height > 0) return RenderGraphics(v, options);
  return RenderText(v, options);
}

}  // namespace pc

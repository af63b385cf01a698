// Stroked fonts and text output.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/bgi/bgi.h"
#include "platform/bgi/bgi_internal.h"
#include "platform/bgi/font_format.h"
#include "platform/bgi/generated_fonts.h"

namespace bgi {

namespace ff = font_format;
using detail::FontData;
using detail::FontGlyph;
using detail::L;
using detail::SetResult;

namespace {

int Read16(std::span<const uint8_t> b, size_t at) { return b[at] | (b[at + 1] << 8); }

// Parses a font image; on failure gives the registration's error code.
int ParseFont(std::span<const uint8_t> image, FontData& font) {
  if (image.size() < ff::kHeaderSize || std::memcmp(image.data(), ff::kMagic, 4) != 0)
    return grInvalidFont;
  font.number = image[4];
  if (font.number < 1 || font.number > 10) return grInvalidFontNum;
  font.name.assign(reinterpret_cast<const char*>(image.data()) + 5, 4);
  font.top = static_cast<int8_t>(image[9]);
  font.baseline = static_cast<int8_t>(image[10]);
  font.bottom = static_cast<int8_t>(image[11]);
  font.sx_num = image[12];
  font.sx_den = image[13];
  font.sy_num = image[14];
  font.sy_den = image[15];
  if (font.top >= font.bottom || font.sx_num == 0 || font.sx_den == 0 || font.sy_num == 0 ||
      font.sy_den == 0)
    return grInvalidFont;
  const size_t count = static_cast<size_t>(Read16(image, 16));
  const size_t ops_at = ff::kHeaderSize + count * ff::kGlyphEntrySize;
  if (count > 256 || image.size() < ops_at || (image.size() - ops_at) % ff::kOpSize != 0)
    return grInvalidFont;
  const size_t op_count = (image.size() - ops_at) / ff::kOpSize;
  for (size_t i = 0; i < count; ++i) {
    const size_t e = ff::kHeaderSize + i * ff::kGlyphEntrySize;
    FontGlyph& g = font.glyphs[image[e]];
    g.present = true;
    g.left = static_cast<int8_t>(image[e + 1]);
    g.right = static_cast<int8_t>(image[e + 2]);
    const size_t first = static_cast<size_t>(Read16(image, e + 3));
    const size_t n = static_cast<size_t>(Read16(image, e + 5));
    if (g.right < g.left || first + n > op_count) return grInvalidFont;
    g.ops.clear();
    for (size_t k = first; k < first + n; ++k) {
      const size_t at = ops_at + k * ff::kOpSize;
      const uint8_t op = image[at];
      if (op < ff::kMoveTo || op > ff::kPolygonPoint) return grInvalidFont;
      g.ops.push_back({op, static_cast<int8_t>(image[at + 1]), static_cast<int8_t>(image[at + 2])});
    }
  }
  return grOk;
}

int RoundHalfAway(double v) { return static_cast<int>(std::lround(v)); }

// How the current style maps font units to pixels.
struct Scale {
  const FontData* font = nullptr;
  double sx = 1, sy = 1;
  int cell = 0;  // the default font: every character in a square cell of this many pixels
};

Scale CurrentScale() {
  const TextSettingsType& t = L().g.text;
  Scale s;
  if (t.font == DefaultFont) {
    s.font = detail::BuiltinSmallFont();
    s.cell = 8 * std::max(t.char_size, 1);
    s.sx = s.sy = s.cell / static_cast<double>(s.font->bottom - s.font->top);
    return s;
  }
  const auto& slot = L().fonts[static_cast<size_t>(t.font)];
  s.font = &*slot;
  double fx = t.char_size / 4.0, fy = fx;
  if (t.char_size == UserCharSize) {
    fx = static_cast<double>(L().user_mult_x) / L().user_div_x;
    fy = static_cast<double>(L().user_mult_y) / L().user_div_y;
  }
  // Heights follow the pixels' aspect ratio, so that a text looks the same on every screen
  // and a layout made of fractions of the screen serves every resolution.
  int xasp = 10000, yasp = 10000;
  GetAspectRatio(xasp, yasp);
  s.sx = fx * s.font->sx_num / s.font->sx_den;
  s.sy = fy * s.font->sy_num / s.font->sy_den * xasp / yasp;
  return s;
}

const FontGlyph& GlyphOf(const FontData& font, uint8_t code) {
  const FontGlyph& g = font.glyphs[code];
  return g.present ? g : font.glyphs[' '];
}

int AdvanceOf(const Scale& s, const FontGlyph& g) {
  return s.cell > 0 ? s.cell : RoundHalfAway((g.right - g.left) * s.sx);
}

// Draws the text with its top-left corner at the absolute point (x0, y0); vertical text runs
// upwards from there.
void DrawText(int x0, int y0, std::string_view text) {
  const Scale s = CurrentScale();
  const detail::ClipRect clip = detail::CurrentClip();
  if (clip.left > clip.right) return;
  const bool vertical = L().g.text.direction == VertDir;
  const uint8_t colour = L().g.colour;
  auto to_screen = [&](int u, int v) -> std::array<int, 2> {
    return vertical ? std::array<int, 2>{x0 + v, y0 - u} : std::array<int, 2>{x0 + u, y0 + v};
  };
  int pen = 0;
  std::vector<std::array<int, 2>> polygon;
  for (char ch : text) {
    const FontGlyph& g = GlyphOf(*s.font, static_cast<uint8_t>(ch));
    const int advance = AdvanceOf(s, g);
    const int pad = s.cell > 0 ? (s.cell - RoundHalfAway((g.right - g.left) * s.sx)) / 2 : 0;
    // Strokes stay within the character's advance, so that a text's pixels lie within its
    // width whatever the rounding (a filled polygon's right edge is not its own).
    auto point = [&](const detail::FontOp& op) {
      const bool filled = op.op == ff::kPolygon || op.op == ff::kPolygonPoint;
      const int limit = filled ? advance : std::max(advance - 1, 0);
      const int u = std::clamp(pad + RoundHalfAway((op.x - g.left) * s.sx), 0, limit);
      return to_screen(pen + u, RoundHalfAway((op.y - s.font->top) * s.sy));
    };
    std::array<int, 2> at{};
    auto flush_polygon = [&]() {
      if (!polygon.empty()) detail::FillPolygonAbs(polygon, colour, clip);
      polygon.clear();
    };
    for (const detail::FontOp& op : g.ops) {
      const std::array<int, 2> p = point(op);
      switch (op.op) {
        // clang-format off
        case ff::kMoveTo: flush_polygon(); break;
        case ff::kLineTo: detail::LineAbs(at[0], at[1], p[0], p[1], colour, clip); break;
        case ff::kPolygon:
          flush_polygon();
          polygon.push_back(p);
          break;
        case ff::kPolygonPoint: polygon.push_back(p); break;
        default: break;
          // clang-format on
      }
      at = p;
    }
    flush_polygon();
    pen += advance;
  }
}

// The top-left corner of a text anchored at the viewport point (x, y) by the justification.
void Anchor(int x, int y, std::string_view text, int& ax, int& ay) {
  const TextSettingsType& t = L().g.text;
  const int w = TextWidth(text);
  const int h = TextHeight(text);
  const int du = t.horiz == CenterText ? w / 2 : t.horiz == RightText ? w : 0;
  const int dv = t.vert == CenterText ? h / 2 : t.vert == BottomText ? h : 0;
  const int px = L().g.viewport.left + detail::Clamp16(x);
  const int py = L().g.viewport.top + detail::Clamp16(y);
  if (t.direction == VertDir) {
    ax = px - dv;
    ay = py + du;
  } else {
    ax = px - du;
    ay = py - dv;
  }
}

}  // namespace

namespace detail {

const FontData* BuiltinSmallFont() {
  static const FontData font = [] {
    FontData f;
    ParseFont({generated::kSmallFont, generated::kSmallFontSize}, f);
    return f;
  }();
  return &font;
}

}  // namespace detail

std::span<const uint8_t> TriplexFontImage() {
  return {generated::kTriplexFont, generated::kTriplexFontSize};
}
std::span<const uint8_t> SmallFontImage() {
  return {generated::kSmallFont, generated::kSmallFontSize};
}
std::span<const uint8_t> SansFontImage() {
  return {generated::kSansFont, generated::kSansFontSize};
}

int RegisterBGIfont(std::span<const uint8_t> image) {
  FontData font;
  const int code = ParseFont(image, font);
  if (code != grOk) {
    SetResult(code);
    return code;
  }
  const int number = font.number;
  L().fonts[static_cast<size_t>(number)] = std::move(font);
  return number;
}

void SetTextStyle(int font, int direction, int char_size) {
  if (font < DefaultFont || font > 10) return SetResult(grInvalidFontNum);
  if (direction != HorizDir && direction != VertDir) return SetResult(grError);
  if (font != DefaultFont && !L().fonts[static_cast<size_t>(font)])
    return SetResult(grFontNotFound);
  TextSettingsType& t = L().g.text;
  t.font = font;
  t.direction = direction;
  t.char_size = std::clamp(char_size, 0, 10);
}

void SetUserCharSize(int multx, int divx, int multy, int divy) {
  if (multx <= 0 || divx <= 0 || multy <= 0 || divy <= 0) return SetResult(grError);
  detail::Library& lib = L();
  lib.user_mult_x = multx;
  lib.user_div_x = divx;
  lib.user_mult_y = multy;
  lib.user_div_y = divy;
  if (lib.g.text.font != DefaultFont) lib.g.text.char_size = UserCharSize;
}

void SetTextJustify(int horiz, int vert) {
  if (horiz < LeftText || horiz > RightText || vert < BottomText || vert > TopText)
    return SetResult(grError);
  L().g.text.horiz = horiz;
  L().g.text.vert = vert;
}

TextSettingsType GetTextSettings() { return L().g.text; }

int TextWidth(std::string_view text) {
  const Scale s = CurrentScale();
  int w = 0;
  for (char ch : text) w += AdvanceOf(s, GlyphOf(*s.font, static_cast<uint8_t>(ch)));
  return w;
}

int TextHeight(std::string_view /*text*/) {
  const Scale s = CurrentScale();
  if (s.cell > 0) return s.cell;
  return RoundHalfAway((s.font->bottom - s.font->top) * s.sy);
}

void OutTextXY(int x, int y, std::string_view text) {
  if (!L().g.active) return;
  int ax = 0, ay = 0;
  Anchor(x, y, text, ax, ay);
  DrawText(ax, ay, text);
}

void OutText(std::string_view text) {
  if (!L().g.active) return;
  OutTextXY(L().g.cp_x, L().g.cp_y, text);
  const TextSettingsType& t = L().g.text;
  if (t.direction == HorizDir && t.horiz == LeftText)
    L().g.cp_x = detail::Clamp16(L().g.cp_x + TextWidth(text));
}

}  // namespace bgi

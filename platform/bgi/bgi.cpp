#include "platform/bgi/bgi.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/bgi/bgi_internal.h"
#include "platform/machine/machine.h"

namespace bgi {

namespace detail {

Library& L() {
  static Library library;
  return library;
}

void SetResult(int code) { L().result = code; }

int Clamp16(int v) { return std::clamp(v, -32768, 32767); }

uint8_t ScreenColour(int colour) {
  return static_cast<uint8_t>(colour & (pc::GetVideo().colours == 2 ? 1 : 15));
}

ClipRect CurrentClip() {
  const pc::Video& v = pc::GetVideo();
  if (!L().g.active ||
      v.pixels.size() != static_cast<size_t>(v.width) * static_cast<size_t>(v.height))
    return {};  // no graphics memory: nothing is drawn
  ClipRect r{0, 0, v.width - 1, v.height - 1};
  const ViewPortType& vp = L().g.viewport;
  if (vp.clip) {
    r.left = std::max(r.left, vp.left);
    r.top = std::max(r.top, vp.top);
    r.right = std::min(r.right, vp.right);
    r.bottom = std::min(r.bottom, vp.bottom);
  }
  return r;
}

void PlotAbs(int x, int y, uint8_t colour, const ClipRect& clip) {
  if (x < clip.left || x > clip.right || y < clip.top || y > clip.bottom) return;
  pc::Video& v = pc::GetVideo();
  v.pixels[static_cast<size_t>(y) * static_cast<size_t>(v.width) + static_cast<size_t>(x)] = colour;
}

void LineAbs(int x1, int y1, int x2, int y2, uint8_t colour, const ClipRect& clip,
             uint16_t pattern) {
  if (clip.left > clip.right || clip.top > clip.bottom) return;
  const int64_t dx = std::llabs(int64_t{x2} - x1);
  const int64_t dy = std::llabs(int64_t{y2} - y1);
  // Walk along the major axis in increasing order; the minor coordinate of step i is the
  // nearest one to the ideal line. Only the steps inside the clip rectangle are visited.
  const bool x_major = dx >= dy;
  if (x_major ? x1 > x2 : y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int64_t major = x_major ? dx : dy;
  const int64_t minor = x_major ? dy : dx;
  const int64_t start = x_major ? x1 : y1;
  const int64_t minor_start = x_major ? y1 : x1;
  const int64_t minor_step = x_major ? (y2 >= y1 ? 1 : -1) : (x2 >= x1 ? 1 : -1);
  const int64_t lo = x_major ? clip.left : clip.top;
  const int64_t hi = x_major ? clip.right : clip.bottom;
  const int64_t first = std::max<int64_t>(0, lo - start);
  const int64_t last = std::min<int64_t>(major, hi - start);
  for (int64_t i = first; i <= last; ++i) {
    if (!(pattern & (0x8000u >> (i % 16)))) continue;
    const int64_t offset = major == 0 ? 0 : (2 * i * minor + major) / (2 * major);
    const int64_t a = start + i;
    const int64_t b = minor_start + minor_step * offset;
    if (x_major)
      PlotAbs(static_cast<int>(a), static_cast<int>(b), colour, clip);
    else
      PlotAbs(static_cast<int>(b), static_cast<int>(a), colour, clip);
  }
}

namespace {

constexpr uint8_t kFillPatterns[12][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},                          // empty
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // solid
    {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0},              // lines
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // light slashes
    {0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x81},  // slashes
    {0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03, 0x81},  // backslashes
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // light backslashes
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // hatch
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // cross hatch
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},  // interleaved
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},  // wide dots
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // close dots
};

}  // namespace

void FillSpanAbs(int x1, int x2, int y, const ClipRect& clip) {
  if (y < clip.top || y > clip.bottom) return;
  const int from = std::max(std::min(x1, x2), clip.left);
  const int to = std::min(std::max(x1, x2), clip.right);
  const GraphState& g = L().g;
  const uint8_t row = kFillPatterns[g.fill_pattern][y & 7];
  for (int x = from; x <= to; ++x)
    PlotAbs(x, y, (row & (0x80 >> (x & 7))) ? g.fill_colour : 0, clip);
}

void FillPolygonAbs(std::span<const std::array<int, 2>> corners, uint8_t colour,
                    const ClipRect& clip) {
  if (corners.size() < 3) return;
  int ymin = corners[0][1], ymax = corners[0][1];
  for (const auto& c : corners) {
    ymin = std::min(ymin, c[1]);
    ymax = std::max(ymax, c[1]);
  }
  ymin = std::max(ymin, clip.top);
  ymax = std::min(ymax, clip.bottom);
  std::vector<double> xs;
  for (int y = ymin; y <= ymax; ++y) {
    const double cy = y + 0.5;
    xs.clear();
    for (size_t i = 0; i < corners.size(); ++i) {
      const auto& a = corners[i];
      const auto& b = corners[(i + 1) % corners.size()];
      if ((a[1] <= cy) == (b[1] <= cy)) continue;
      xs.push_back(a[0] + (cy - a[1]) * (b[0] - a[0]) / static_cast<double>(b[1] - a[1]));
    }
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      // pixels whose centre lies between the two crossings
      const int from = std::max(static_cast<int>(std::ceil(xs[i] - 0.5)), clip.left);
      const int to = std::min(static_cast<int>(std::ceil(xs[i + 1] - 0.5)) - 1, clip.right);
      for (int x = from; x <= to; ++x) PlotAbs(x, y, colour, clip);
    }
  }
}

}  // namespace detail

using detail::L;
using detail::SetResult;

namespace {

struct Detected {
  int driver;
  int mode;
};

std::optional<Detected> DetectFor(pc::Adapter a) {
  switch (a) {
    // clang-format off
    case pc::Adapter::Vga: return Detected{VGA, VGAHi};
    case pc::Adapter::Ega: return Detected{EGA, EGAHi};
    case pc::Adapter::Mcga: return Detected{MCGA, MCGAHi};
    case pc::Adapter::Cga: return Detected{CGA, CGAHi};
    case pc::Adapter::Herc: return Detected{HercMono, HercMonoHi};
    case pc::Adapter::Att: return Detected{ATT400, ATT400Hi};
    case pc::Adapter::Mda: return std::nullopt;
      // clang-format on
  }
  return std::nullopt;
}

// Whether the adapter can show what the driver programs.
bool AdapterShows(pc::Adapter a, int driver) {
  switch (a) {
    // clang-format off
    case pc::Adapter::Vga: return driver == VGA || driver == EGA || driver == MCGA || driver == CGA;
    case pc::Adapter::Ega: return driver == EGA || driver == CGA;
    case pc::Adapter::Mcga: return driver == MCGA || driver == CGA;
    case pc::Adapter::Cga: return driver == CGA;
    case pc::Adapter::Herc: return driver == HercMono;
    case pc::Adapter::Att: return driver == ATT400 || driver == CGA;
    case pc::Adapter::Mda: return false;
      // clang-format on
  }
  return false;
}

// Each of the machine's graphics modes has square pixels on a 4:3 screen when its aspect
// ratio is applied: Xasp = 10000 * (4 * height) / (3 * width).
int XAspect() {
  const pc::Video& v = pc::GetVideo();
  if (v.width <= 0 || v.height <= 0) return 10000;
  return static_cast<int>(std::lround(10000.0 * 4.0 * v.height / (3.0 * v.width)));
}

void Fail(int& driver, int code) {
  driver = code;
  SetResult(code);
}

// The ellipse's half-width for each row 0..ry away from the centre: the pixels whose centres
// lie within the ellipse grown by half a pixel.
std::vector<int> HalfWidths(int rx, int ry) {
  std::vector<int> hw(static_cast<size_t>(ry) + 1);
  const double a = rx + 0.5, b = ry + 0.5;
  for (int dy = 0; dy <= ry; ++dy) {
    const double t = dy / b;
    hw[static_cast<size_t>(dy)] = static_cast<int>(std::floor(a * std::sqrt(1.0 - t * t)));
  }
  return hw;
}

void EllipseOutlineAbs(int cx, int cy, int rx, int ry, uint8_t colour,
                       const detail::ClipRect& clip) {
  if (clip.left > clip.right) return;
  const std::vector<int> hw = HalfWidths(rx, ry);
  for (int dy = 0; dy <= ry; ++dy) {
    const int w = hw[static_cast<size_t>(dy)];
    // In each row the outline runs from just beyond the next row's end to this row's end, so
    // that it stays closed where the curve is flat.
    const int from = dy == ry ? 0 : std::min(w, hw[static_cast<size_t>(dy) + 1] + 1);
    for (int x = from; x <= w; ++x) {
      detail::PlotAbs(cx + x, cy + dy, colour, clip);
      detail::PlotAbs(cx - x, cy + dy, colour, clip);
      detail::PlotAbs(cx + x, cy - dy, colour, clip);
      detail::PlotAbs(cx - x, cy - dy, colour, clip);
    }
  }
}

int AbsX(int x) { return L().g.viewport.left + detail::Clamp16(x); }
int AbsY(int y) { return L().g.viewport.top + detail::Clamp16(y); }

}  // namespace

// ------------------------------------------------------------------ mode

void InitGraph(int& driver, int& mode, std::string_view /*path: drivers are never loaded*/) {
  const pc::Adapter adapter = pc::GetVideo().adapter;
  if (driver == Detect) {
    const std::optional<Detected> d = DetectFor(adapter);
    if (!d) return Fail(driver, grNotDetected);
    driver = d->driver;
    mode = d->mode;
  } else if (driver < 1 || driver > PC3270) {
    return Fail(driver, grInvalidDriver);
  } else if (!AdapterShows(adapter, driver)) {
    return Fail(driver, grNotDetected);
  }
  const detail::DriverInfo* info = nullptr;
  for (const detail::DriverInfo& d : L().drivers)
    for (const detail::ModeEntry& m : d.modes)
      if (m.driver == driver) info = &d;
  if (!info) return Fail(driver, grFileNotFound);
  const detail::ModeEntry* entry = nullptr;
  for (const detail::ModeEntry& m : info->modes)
    if (m.driver == driver && m.mode == mode) entry = &m;
  if (!entry) return Fail(driver, grInvalidMode);

  detail::GraphState& g = L().g;
  if (!g.active) {
    const uint8_t byte = pc::BiosGetVideoMode();
    g.saved_text_mode = pc::IsTextMode(byte)                  ? byte
                        : pc::IsTextMode(pc::GetVideo().mode) ? pc::GetVideo().mode
                                                              : pc::mode::kText80Colour;
  }
  const uint8_t bios_byte = pc::BiosGetVideoMode();
  pc::BiosSetVideoMode(entry->bios_mode);
  // The BIOS knows no Hercules graphics: its mode byte keeps what it held.
  if (driver == HercMono) pc::GetVideo().bios_mode_byte = bios_byte;
  g.active = true;
  g.driver = driver;
  g.mode = mode;
  GraphDefaults();
  SetResult(grOk);
}

int GraphResult() {
  const int r = L().result;
  L().result = grOk;
  return r;
}

void CloseGraph() {
  detail::GraphState& g = L().g;
  if (!g.active) return;
  g.active = false;
  pc::BiosSetVideoMode(g.saved_text_mode);
}

bool GraphicsActive() { return L().g.active; }

void ResetLibrary() { L() = detail::Library{}; }

void GraphDefaults() {
  detail::GraphState& g = L().g;
  const pc::Video& v = pc::GetVideo();
  g.viewport = {0, 0, std::max(v.width - 1, 0), std::max(v.height - 1, 0), true};
  g.colour = static_cast<uint8_t>(GetMaxColor());
  g.fill_pattern = SolidFill;
  g.fill_colour = g.colour;
  g.line_style = SolidLn;
  g.line_pattern = 0xFFFF;
  g.thickness = NormWidth;
  g.cp_x = g.cp_y = 0;
  g.text = TextSettingsType{};
  SetBkColor(0);
}

// ------------------------------------------------------------------ screen

int GetMaxX() { return L().g.active ? pc::GetVideo().width - 1 : 0; }
int GetMaxY() { return L().g.active ? pc::GetVideo().height - 1 : 0; }
int GetMaxColor() { return pc::GetVideo().colours == 2 ? 1 : 15; }

void GetAspectRatio(int& xasp, int& yasp) {
  xasp = XAspect();
  yasp = 10000;
}

void SetBkColor(int colour) {
  L().g.bk_colour = static_cast<uint8_t>(colour & 15);
  pc::SetPaletteEntry(0, L().g.bk_colour);
}
int GetBkColor() { return L().g.bk_colour; }

void ClearDevice() {
  if (!L().g.active) return;
  std::fill(pc::GetVideo().pixels.begin(), pc::GetVideo().pixels.end(), uint8_t{0});
  L().g.cp_x = L().g.cp_y = 0;
}

// ------------------------------------------------------------------ viewport

void SetViewPort(int left, int top, int right, int bottom, bool clip) {
  if (left < 0 || top < 0 || right > GetMaxX() || bottom > GetMaxY() || left > right ||
      top > bottom)
    return SetResult(grError);
  L().g.viewport = {left, top, right, bottom, clip};
  L().g.cp_x = L().g.cp_y = 0;
}

ViewPortType GetViewSettings() { return L().g.viewport; }

// ------------------------------------------------------------------ drawing

void SetColor(int colour) { L().g.colour = detail::ScreenColour(colour); }
int GetColor() { return L().g.colour; }

void SetLineStyle(int style, uint16_t pattern, int thickness) {
  if (style < SolidLn || style > UserBitLn || (thickness != NormWidth && thickness != ThickWidth))
    return SetResult(grError);
  static constexpr uint16_t kPatterns[] = {0xFFFF, 0xCCCC, 0xF8F8, 0xF0F0};
  detail::GraphState& g = L().g;
  g.line_style = style;
  g.line_pattern = style == UserBitLn ? pattern : kPatterns[style];
  g.thickness = thickness;
}

void SetFillStyle(int pattern, int colour) {
  if (pattern < EmptyFill || pattern > CloseDotFill) return SetResult(grError);
  L().g.fill_pattern = pattern;
  L().g.fill_colour = detail::ScreenColour(colour);
}

void MoveTo(int x, int y) {
  L().g.cp_x = detail::Clamp16(x);
  L().g.cp_y = detail::Clamp16(y);
}

int GetX() { return L().g.cp_x; }
int GetY() { return L().g.cp_y; }

void Line(int x1, int y1, int x2, int y2) {
  const detail::GraphState& g = L().g;
  const detail::ClipRect clip = detail::CurrentClip();
  const int ax1 = AbsX(x1), ay1 = AbsY(y1), ax2 = AbsX(x2), ay2 = AbsY(y2);
  if (g.thickness == ThickWidth) {
    // Three lines side by side, across the line's major direction.
    const bool x_major = std::abs(ax2 - ax1) >= std::abs(ay2 - ay1);
    for (int d : {-1, 0, 1}) {
      if (x_major)
        detail::LineAbs(ax1, ay1 + d, ax2, ay2 + d, g.colour, clip, g.line_pattern);
      else
        detail::LineAbs(ax1 + d, ay1, ax2 + d, ay2, g.colour, clip, g.line_pattern);
    }
  } else {
    detail::LineAbs(ax1, ay1, ax2, ay2, g.colour, clip, g.line_pattern);
  }
}

void PutPixel(int x, int y, int colour) {
  detail::PlotAbs(AbsX(x), AbsY(y), detail::ScreenColour(colour), detail::CurrentClip());
}

int GetPixel(int x, int y) {
  const pc::Video& v = pc::GetVideo();
  const int ax = AbsX(x), ay = AbsY(y);
  if (!L().g.active || ax < 0 || ay < 0 || ax >= v.width || ay >= v.height) return 0;
  return v.pixels[static_cast<size_t>(ay) * static_cast<size_t>(v.width) + static_cast<size_t>(ax)];
}

void Circle(int x, int y, int radius) {
  const detail::GraphState& g = L().g;
  const detail::ClipRect clip = detail::CurrentClip();
  const int r = std::abs(detail::Clamp16(radius));
  const double q = XAspect() / 10000.0;
  const int from = g.thickness == ThickWidth ? std::max(r - 1, 0) : r;
  const int to = g.thickness == ThickWidth ? r + 1 : r;
  for (int rr = from; rr <= to; ++rr)
    EllipseOutlineAbs(AbsX(x), AbsY(y), rr, static_cast<int>(std::lround(rr * q)), g.colour, clip);
}

void FillEllipse(int x, int y, int x_radius, int y_radius) {
  const detail::ClipRect clip = detail::CurrentClip();
  if (clip.left > clip.right) return;
  const int rx = std::abs(detail::Clamp16(x_radius));
  const int ry = std::abs(detail::Clamp16(y_radius));
  const int cx = AbsX(x), cy = AbsY(y);
  const std::vector<int> hw = HalfWidths(rx, ry);
  for (int dy = 0; dy <= ry; ++dy) {
    const int w = hw[static_cast<size_t>(dy)];
    detail::FillSpanAbs(cx - w, cx + w, cy + dy, clip);
    if (dy > 0) detail::FillSpanAbs(cx - w, cx + w, cy - dy, clip);
  }
  EllipseOutlineAbs(cx, cy, rx, ry, L().g.colour, clip);
}

void Bar(int left, int top, int right, int bottom) {
  const detail::ClipRect clip = detail::CurrentClip();
  const int x1 = AbsX(std::min(left, right)), x2 = AbsX(std::max(left, right));
  const int y1 = std::max(AbsY(std::min(top, bottom)), clip.top);
  const int y2 = std::min(AbsY(std::max(top, bottom)), clip.bottom);
  for (int y = y1; y <= y2; ++y) detail::FillSpanAbs(x1, x2, y, clip);
}

// ------------------------------------------------------------------ pictures

namespace {
constexpr size_t kImageHeader = 4;

void Normalise(int& a, int& b) {
  a = detail::Clamp16(a);
  b = detail::Clamp16(b);
  if (a > b) std::swap(a, b);
}
}  // namespace

size_t ImageSize(int left, int top, int right, int bottom) {
  Normalise(left, right);
  Normalise(top, bottom);
  return kImageHeader +
         static_cast<size_t>(right - left + 1) * static_cast<size_t>(bottom - top + 1);
}

void GetImage(int left, int top, int right, int bottom, std::span<uint8_t> bitmap) {
  Normalise(left, right);
  Normalise(top, bottom);
  const int w = right - left + 1, h = bottom - top + 1;
  if (w > 65536 || h > 65536 || bitmap.size() < ImageSize(left, top, right, bottom))
    return SetResult(grError);
  bitmap[0] = static_cast<uint8_t>((w - 1) & 0xFF);
  bitmap[1] = static_cast<uint8_t>((w - 1) >> 8);
  bitmap[2] = static_cast<uint8_t>((h - 1) & 0xFF);
  bitmap[3] = static_cast<uint8_t>((h - 1) >> 8);
  size_t i = kImageHeader;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) bitmap[i++] = static_cast<uint8_t>(GetPixel(x, y));
}

void PutImage(int x, int y, std::span<const uint8_t> bitmap, int op) {
  if (bitmap.size() < kImageHeader || op < CopyPut || op > NotPut) return SetResult(grError);
  const int w = (bitmap[0] | (bitmap[1] << 8)) + 1;
  const int h = (bitmap[2] | (bitmap[3] << 8)) + 1;
  if (bitmap.size() < kImageHeader + static_cast<size_t>(w) * static_cast<size_t>(h))
    return SetResult(grError);
  const detail::ClipRect clip = detail::CurrentClip();
  if (clip.left > clip.right) return;
  const pc::Video& v = pc::GetVideo();
  const uint8_t mask = v.colours == 2 ? 1 : 15;
  const int ax = AbsX(x), ay = AbsY(y);
  for (int row = 0; row < h; ++row) {
    const int py = ay + row;
    if (py < clip.top || py > clip.bottom) continue;
    for (int col = 0; col < w; ++col) {
      const int px = ax + col;
      if (px < clip.left || px > clip.right) continue;
      const uint8_t src = bitmap[kImageHeader + static_cast<size_t>(row) * static_cast<size_t>(w) +
                                 static_cast<size_t>(col)] &
                          mask;
      const uint8_t dst = v.pixels[static_cast<size_t>(py) * static_cast<size_t>(v.width) +
                                   static_cast<size_t>(px)];
      uint8_t out = src;
      switch (op) {
        // clang-format off
        case XORPut: out = dst ^ src; break;
        case OrPut: out = dst | src; break;
        case AndPut: out = dst & src; break;
        case NotPut: out = static_cast<uint8_t>(~src & mask); break;
        default: break;
          // clang-format on
      }
      detail::PlotAbs(px, py, out, clip);
    }
  }
}

}  // namespace bgi

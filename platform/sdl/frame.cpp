#include "platform/sdl/frame.h"

#include <algorithm>

namespace pc {

namespace {
constexpr int kTitleBarAllowance = 64;  // pixels kept free for the window decoration
}  // namespace

FrameRect FitFrame(int width, int height) {
  FrameRect r;
  if (width <= 0 || height <= 0) return r;
  if (static_cast<long>(width) * kFrameHeight <= static_cast<long>(height) * kFrameWidth) {
    r.w = width;
    r.h = static_cast<int>(static_cast<long>(width) * kFrameHeight / kFrameWidth);
  } else {
    r.h = height;
    r.w = static_cast<int>(static_cast<long>(height) * kFrameWidth / kFrameHeight);
  }
  r.x = (width - r.w) / 2;
  r.y = (height - r.h) / 2;
  return r;
}

int ScaleToFit(int usable_width, int usable_height) {
  const int s =
      std::min(usable_width / kFrameWidth, (usable_height - kTitleBarAllowance) / kFrameHeight);
  return std::max(1, s);
}

int WindowScale(int requested, int usable_width, int usable_height) {
  return requested > 0 ? requested : ScaleToFit(usable_width, usable_height);
}

void DrawableToDriver(const FrameRect& frame, int px, int py, int range_w, int range_h, int& x,
                      int& y) {
  if (frame.w <= 0 || frame.h <= 0) {
    x = y = 0;
    return;
  }
  const long dx = std::clamp(px - frame.x, 0, frame.w - 1);
  const long dy = std::clamp(py - frame.y, 0, frame.h - 1);
  x = static_cast<int>(dx * range_w / frame.w);
  y = static_cast<int>(dy * range_h / frame.h);
}

int SharpFactor(int src, int dst) {
  if (src <= 0) return 1;
  return std::max(1, (dst + src - 1) / src);
}

namespace {

// Taps for one axis: frame pixel d of dst samples the picture enlarged k times (every source
// pixel k wide) at its centre, between two neighbours of the enlarged picture.
std::vector<Scaler::Tap> Taps(int src, int dst) {
  std::vector<Scaler::Tap> taps(static_cast<size_t>(std::max(dst, 0)));
  if (src <= 0 || dst <= 0) return taps;
  const int k = SharpFactor(src, dst);
  const long big = static_cast<long>(src) * k;
  for (int d = 0; d < dst; ++d) {
    // Position in the enlarged picture, in 1/256 pixel: (d + 0.5) * big / dst - 0.5.
    long u = ((2L * d + 1) * big * 256) / (2L * dst) - 128;
    if (u < 0) u = 0;
    const long i0 = u >> 8;
    const long i1 = std::min(i0 + 1, big - 1);
    Scaler::Tap& t = taps[static_cast<size_t>(d)];
    t.s0 = static_cast<int>(i0 / k);
    t.s1 = static_cast<int>(i1 / k);
    t.w = t.s0 == t.s1 ? 0 : static_cast<uint32_t>(u & 0xFF);
  }
  return taps;
}

inline uint32_t Blend(uint32_t a, uint32_t b, uint32_t w) {
  if (w == 0 || a == b) return a;
  const uint32_t iw = 256 - w;
  const uint32_t rb = (((a & 0xFF00FF) * iw + (b & 0xFF00FF) * w) >> 8) & 0xFF00FF;
  const uint32_t g = (((a & 0x00FF00) * iw + (b & 0x00FF00) * w) >> 8) & 0x00FF00;
  return rb | g;
}

}  // namespace

void ScalerSetup(Scaler& s, int src_w, int src_h, int target_w, int target_h) {
  s.src_w = src_w;
  s.src_h = src_h;
  s.target_w = std::max(target_w, 0);
  s.target_h = std::max(target_h, 0);
  s.frame = FitFrame(s.target_w, s.target_h);
  s.cols = Taps(src_w, s.frame.w);
  s.rows = Taps(src_h, s.frame.h);
  s.col_first.assign(static_cast<size_t>(std::max(src_w, 0)), s.frame.w);
  s.col_last.assign(static_cast<size_t>(std::max(src_w, 0)), -1);
  for (int d = 0; d < s.frame.w; ++d) {
    for (int src : {s.cols[static_cast<size_t>(d)].s0, s.cols[static_cast<size_t>(d)].s1}) {
      s.col_first[static_cast<size_t>(src)] = std::min(s.col_first[static_cast<size_t>(src)], d);
      s.col_last[static_cast<size_t>(src)] = std::max(s.col_last[static_cast<size_t>(src)], d);
    }
  }
  s.source.assign(static_cast<size_t>(std::max(src_w, 0)) * static_cast<size_t>(std::max(src_h, 0)),
                  0);
  s.wide.assign(static_cast<size_t>(std::max(src_h, 0)) * static_cast<size_t>(s.frame.w), 0);
  s.target.assign(static_cast<size_t>(s.target_w) * static_cast<size_t>(s.target_h), 0);
  s.fresh = true;
}

std::vector<DirtyRect> ScalerUpdate(Scaler& s, const RgbImage& picture) {
  std::vector<DirtyRect> dirty;
  if (picture.width != s.src_w || picture.height != s.src_h || s.frame.w <= 0 || s.frame.h <= 0)
    return dirty;
  const size_t sw = static_cast<size_t>(s.src_w);
  const size_t fw = static_cast<size_t>(s.frame.w);

  // Which source columns changed in each source row (first > last: none).
  std::vector<int> first(static_cast<size_t>(s.src_h), s.src_w),
      last(static_cast<size_t>(s.src_h), -1);
  for (int y = 0; y < s.src_h; ++y) {
    const uint32_t* now = picture.pixels.data() + static_cast<size_t>(y) * sw;
    uint32_t* was = s.source.data() + static_cast<size_t>(y) * sw;
    int a = 0, b = s.src_w - 1;
    if (!s.fresh) {
      while (a < s.src_w && now[a] == was[a]) ++a;
      if (a == s.src_w) continue;
      while (now[b] == was[b]) --b;
    }
    first[static_cast<size_t>(y)] = a;
    last[static_cast<size_t>(y)] = b;
    std::copy(now + a, now + b + 1, was + a);
    // The frame columns that these source columns feed.
    const int d0 = s.col_first[static_cast<size_t>(a)], d1 = s.col_last[static_cast<size_t>(b)];
    uint32_t* out = s.wide.data() + static_cast<size_t>(y) * fw;
    for (int d = d0; d <= d1; ++d) {
      const Scaler::Tap& t = s.cols[static_cast<size_t>(d)];
      out[d] = Blend(was[t.s0], was[t.s1], t.w);
    }
  }

  if (s.fresh) {
    std::fill(s.target.begin(), s.target.end(), 0);
    dirty.push_back({0, 0, s.target_w, s.target_h});
  }
  // Frame rows, in bands of up to 32: each band is redone over the columns that changed in it.
  constexpr int kBand = 32;
  for (int band = 0; band < s.frame.h; band += kBand) {
    const int band_end = std::min(band + kBand, s.frame.h);
    int c0 = s.src_w, c1 = -1;
    for (int d = band; d < band_end; ++d) {
      const Scaler::Tap& t = s.rows[static_cast<size_t>(d)];
      c0 = std::min({c0, first[static_cast<size_t>(t.s0)], first[static_cast<size_t>(t.s1)]});
      c1 = std::max({c1, last[static_cast<size_t>(t.s0)], last[static_cast<size_t>(t.s1)]});
    }
    if (c1 < c0) continue;
    const int x0 = s.col_first[static_cast<size_t>(c0)], x1 = s.col_last[static_cast<size_t>(c1)];
    for (int d = band; d < band_end; ++d) {
      const Scaler::Tap& t = s.rows[static_cast<size_t>(d)];
      const uint32_t* r0 = s.wide.data() + static_cast<size_t>(t.s0) * fw;
      const uint32_t* r1 = s.wide.data() + static_cast<size_t>(t.s1) * fw;
      uint32_t* out = s.target.data() +
                      static_cast<size_t>(s.frame.y + d) * static_cast<size_t>(s.target_w) +
                      static_cast<size_t>(s.frame.x);
      for (int x = x0; x <= x1; ++x) out[x] = Blend(r0[x], r1[x], t.w);
    }
    if (!s.fresh) dirty.push_back({s.frame.x + x0, s.frame.y + band, x1 - x0 + 1, band_end - band});
  }
  s.fresh = false;
  return dirty;
}

}  // namespace pc

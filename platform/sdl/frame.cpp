#include "platform/sdl/frame.h"

#include <algorithm>
#include <bit>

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
  s.src_w = std::max(src_w, 0);
  s.src_h = std::max(src_h, 0);
  s.target_w = std::max(target_w, 0);
  s.target_h = std::max(target_h, 0);
  s.frame = FitFrame(s.target_w, s.target_h);
  s.chunk = std::max(16, (s.src_w + 63) / 64);
  s.cols = Taps(s.src_w, s.frame.w);
  s.rows = Taps(s.src_h, s.frame.h);
  const size_t sw = static_cast<size_t>(s.src_w);
  s.col_first.assign(sw, s.frame.w);
  s.col_last.assign(sw, -1);
  for (int d = 0; d < s.frame.w; ++d) {
    for (int src : {s.cols[static_cast<size_t>(d)].s0, s.cols[static_cast<size_t>(d)].s1}) {
      s.col_first[static_cast<size_t>(src)] = std::min(s.col_first[static_cast<size_t>(src)], d);
      s.col_last[static_cast<size_t>(src)] = std::max(s.col_last[static_cast<size_t>(src)], d);
    }
  }
  // A source column that no frame column uses passes on its neighbours' frame columns, so
  // col_first[a]..col_last[b] covers what columns a..b feed.
  for (size_t c = sw; c-- > 1;) s.col_first[c - 1] = std::min(s.col_first[c - 1], s.col_first[c]);
  for (size_t c = 1; c < sw; ++c) s.col_last[c] = std::max(s.col_last[c], s.col_last[c - 1]);
  s.source.assign(sw * static_cast<size_t>(s.src_h), 0);
  s.changed.assign(static_cast<size_t>(s.src_h), 0);
  s.wide.assign(static_cast<size_t>(s.src_h) * static_cast<size_t>(s.frame.w), 0);
  s.target.assign(static_cast<size_t>(s.target_w) * static_cast<size_t>(s.target_h), 0);
  s.dirty.clear();
  s.fresh = true;
}

namespace {

// Calls f(first, last) for every run of set bits in mask.
template <typename F>
void ForRuns(uint64_t mask, F f) {
  int c = 0;
  while (mask != 0) {
    const int skip = std::countr_zero(mask);
    c += skip;
    mask >>= skip;
    const int run = std::countr_one(mask);
    f(c, c + run - 1);
    c += run;
    mask = run == 64 ? 0 : mask >> run;
  }
}

// Source columns of the tile columns first..last.
void ChunkSpan(const Scaler& s, int first, int last, int& a, int& b) {
  a = first * s.chunk;
  b = std::min((last + 1) * s.chunk, s.src_w) - 1;
}

// Takes the source rows that changed, tile by tile, and scales them across into the wide rows.
void ScaleChangedRows(Scaler& s, const RgbImage& picture, std::span<const uint8_t> rows) {
  const size_t sw = static_cast<size_t>(s.src_w);
  const size_t fw = static_cast<size_t>(s.frame.w);
  const int chunks = (s.src_w + s.chunk - 1) / s.chunk;
  const uint64_t all = chunks == 64 ? ~uint64_t{0} : (uint64_t{1} << chunks) - 1;
  const bool hinted = !s.fresh && rows.size() == static_cast<size_t>(s.src_h);
  // Which tiles of each source row changed; the row is taken and scaled across where it did.
  for (int y = 0; y < s.src_h; ++y) {
    const uint32_t* now = picture.pixels.data() + static_cast<size_t>(y) * sw;
    uint32_t* was = s.source.data() + static_cast<size_t>(y) * sw;
    uint64_t& mask = s.changed[static_cast<size_t>(y)];
    mask = 0;
    if (s.fresh) {
      mask = all;
    } else {
      if (hinted && rows[static_cast<size_t>(y)] == 0) continue;
      if (std::equal(now, now + sw, was)) continue;
      for (int c = 0; c < chunks; ++c) {
        int a = 0, b = 0;
        ChunkSpan(s, c, c, a, b);
        if (!std::equal(now + a, now + b + 1, was + a)) mask |= uint64_t{1} << c;
      }
    }
    ForRuns(mask, [&](int first, int last) {
      int a = 0, b = 0;
      ChunkSpan(s, first, last, a, b);
      std::copy(now + a, now + b + 1, was + a);
    });
    uint32_t* out = s.wide.data() + static_cast<size_t>(y) * fw;
    ForRuns(mask, [&](int first, int last) {
      int a = 0, b = 0;
      ChunkSpan(s, first, last, a, b);
      for (int d = s.col_first[static_cast<size_t>(a)]; d <= s.col_last[static_cast<size_t>(b)];
           ++d) {
        const Scaler::Tap& t = s.cols[static_cast<size_t>(d)];
        out[d] = Blend(was[t.s0], was[t.s1], t.w);
      }
    });
  }
}

// Scales the wide rows down the frame where their tiles changed, and notes the dirty parts.
void ScaleChangedBands(Scaler& s) {
  const size_t fw = static_cast<size_t>(s.frame.w);
  // Frame rows in bands: each band is redone over the tile columns that changed in its rows.
  for (int band = 0; band < s.frame.h; band += kScalerBand) {
    const int band_end = std::min(band + kScalerBand, s.frame.h);
    uint64_t mask = 0;
    for (int d = band; d < band_end; ++d) {
      const Scaler::Tap& t = s.rows[static_cast<size_t>(d)];
      mask |= s.changed[static_cast<size_t>(t.s0)] | s.changed[static_cast<size_t>(t.s1)];
    }
    ForRuns(mask, [&](int first, int last) {
      int a = 0, b = 0;
      ChunkSpan(s, first, last, a, b);
      const int x0 = s.col_first[static_cast<size_t>(a)], x1 = s.col_last[static_cast<size_t>(b)];
      if (x1 < x0) return;
      for (int d = band; d < band_end; ++d) {
        const Scaler::Tap& t = s.rows[static_cast<size_t>(d)];
        const uint32_t* r0 = s.wide.data() + static_cast<size_t>(t.s0) * fw;
        const uint32_t* r1 = s.wide.data() + static_cast<size_t>(t.s1) * fw;
        uint32_t* out = s.target.data() +
                        static_cast<size_t>(s.frame.y + d) * static_cast<size_t>(s.target_w) +
                        static_cast<size_t>(s.frame.x);
        if (t.w == 0) {
          std::copy(r0 + x0, r0 + x1 + 1, out + x0);
        } else {
          for (int x = x0; x <= x1; ++x) out[x] = Blend(r0[x], r1[x], t.w);
        }
      }
      if (!s.fresh)
        s.dirty.push_back({s.frame.x + x0, s.frame.y + band, x1 - x0 + 1, band_end - band});
    });
  }
}

}  // namespace

const std::vector<DirtyRect>& ScalerUpdate(Scaler& s, const RgbImage& picture,
                                           std::span<const uint8_t> rows) {
  s.dirty.clear();
  if (picture.width != s.src_w || picture.height != s.src_h || s.frame.w <= 0 || s.frame.h <= 0)
    return s.dirty;
  ScaleChangedRows(s, picture, rows);
  if (s.fresh) {
    std::fill(s.target.begin(), s.target.end(), 0);
    s.dirty.push_back({0, 0, s.target_w, s.target_h});
  }
  ScaleChangedBands(s);
  s.fresh = false;
  return s.dirty;
}

}  // namespace pc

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
  const int s = std::min(usable_width / kFrameWidth,
                         (usable_height - kTitleBarAllowance) / kFrameHeight);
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

}  // namespace pc

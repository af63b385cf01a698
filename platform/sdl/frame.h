// Where the picture sits in the window: a 4:3 frame, like the monitor the programs were made
// for, that text mode (640 x 400) and the graphics modes (640 x 480, 640 x 350) all fill.
#pragma once

namespace pc {

constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 480;

struct FrameRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// The largest 4:3 area centred in a drawable of width x height pixels.
FrameRect FitFrame(int width, int height);

// The largest whole scale factor at which a window of 640s x 480s fits a usable desktop area
// (room left for the window's title bar); at least 1.
int ScaleToFit(int usable_width, int usable_height);

// The scale factor for the window: the requested one, or with 0 the one that fits.
int WindowScale(int requested, int usable_width, int usable_height);

// A point of the drawable (pixels) in mouse driver units for a range of range_w x range_h,
// clamped to the range.
void DrawableToDriver(const FrameRect& frame, int px, int py, int range_w, int range_h, int& x,
                      int& y);

// How many times to enlarge a picture side of src pixels, with every pixel the same size,
// before smoothing it down to dst pixels (sharp scaling): at least 1.
int SharpFactor(int src, int dst);

}  // namespace pc

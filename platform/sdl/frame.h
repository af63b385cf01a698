// Where the picture sits in the window, and how it gets there: a 4:3 frame, like the monitor the
// programs were made for, that text mode (640 x 400) and the graphics modes (640 x 480, 640 x 350)
// all fill.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/png/png_writer.h"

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

struct DirtyRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// The picture scaled sharply into its frame on a target of target_w x target_h pixels
// (0xRRGGBB, black around the frame): enlarged by whole factors, every pixel the same size, and
// smoothed down into the frame. A new picture redoes only the tiles that changed (chunk
// source columns by a band of frame rows), so a blinking cursor costs one tile and a few
// lines drawn across the picture cost the tiles they cross.
constexpr int kScalerBand = 32;  // frame rows in a band

struct Scaler {
  struct Tap {
    int s0 = 0, s1 = 0;  // source pixels
    uint32_t w = 0;      // weight of s1, 0..256
  };
  int src_w = 0, src_h = 0;
  int target_w = 0, target_h = 0;
  FrameRect frame;
  int chunk = 16;                        // source columns per tile (at most 64 tiles a row)
  std::vector<Tap> cols, rows;           // per frame column / row
  std::vector<int> col_first, col_last;  // frame columns that use a source column (or beyond)
  std::vector<uint32_t> source;          // the picture last taken
  std::vector<uint64_t> changed;         // per source row: bit c = tile column c changed
  std::vector<uint32_t> wide;            // source rows scaled to the frame's width
  std::vector<uint32_t> target;
  std::vector<DirtyRect> dirty;  // what the last update changed
  bool fresh = true;             // nothing taken since the set-up
};

// Sets up for pictures of src_w x src_h on a target of target_w x target_h.
void ScalerSetup(Scaler& s, int src_w, int src_h, int target_w, int target_h);
// Takes a picture of the set-up size; returns the target areas that changed (all of the target
// after a set-up), valid until the next call. rows, when given, has a flag for every picture row:
// the rows without it are the same as in the picture taken last and are not looked at.
const std::vector<DirtyRect>& ScalerUpdate(Scaler& s, const RgbImage& picture,
                                           std::span<const uint8_t> rows = {});

}  // namespace pc

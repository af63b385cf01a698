#include "platform/sdl/frame.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

TEST(Frame, FitsA4To3AreaCentred) {
  struct Case {
    int w, h;
    FrameRect r;
  };
  const Case cases[] = {
      {1280, 960, {0, 0, 1280, 960}},
      {1920, 1080, {240, 0, 1440, 1080}},  // pillar boxes left and right
      {800, 1000, {0, 200, 800, 600}},     // bars above and below
      {641, 480, {0, 0, 640, 480}},
  };
  for (const Case& c : cases) {
    const FrameRect r = FitFrame(c.w, c.h);
    EXPECT_EQ(r.x, c.r.x) << c.w << "x" << c.h;
    EXPECT_EQ(r.y, c.r.y) << c.w << "x" << c.h;
    EXPECT_EQ(r.w, c.r.w) << c.w << "x" << c.h;
    EXPECT_EQ(r.h, c.r.h) << c.w << "x" << c.h;
  }
}

TEST(Frame, WholeScaleFactorThatFitsTheDesktop) {
  EXPECT_EQ(ScaleToFit(1920, 1050), 2);  // 3 would need 1440 rows
  EXPECT_EQ(ScaleToFit(3840, 2100), 4);
  EXPECT_EQ(ScaleToFit(1024, 700), 1);
  EXPECT_EQ(ScaleToFit(640, 400), 1);  // never below 1
  EXPECT_EQ(WindowScale(3, 1024, 700), 3);
  EXPECT_EQ(WindowScale(0, 1920, 1050), 2);
}

TEST(Frame, MouseInDriverUnitsWhateverTheWindowSize) {
  const FrameRect f = FitFrame(1920, 1080);
  int x = -1, y = -1;
  DrawableToDriver(f, 240, 0, 640, 200, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  DrawableToDriver(f, 1679, 1079, 640, 200, x, y);
  EXPECT_EQ(x, 639);
  EXPECT_EQ(y, 199);
  DrawableToDriver(f, 960, 540, 640, 200, x, y);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 100);
  DrawableToDriver(f, 10, 5, 640, 480, x, y);  // left of the frame: its edge
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 2);
  DrawableToDriver(FitFrame(640, 480), 639, 479, 640, 350, x, y);
  EXPECT_EQ(x, 639);
  EXPECT_EQ(y, 349);
}

TEST(Frame, SharpScalingFactors) {
  EXPECT_EQ(SharpFactor(640, 1280), 2);
  EXPECT_EQ(SharpFactor(400, 960), 3);
  EXPECT_EQ(SharpFactor(350, 1080), 4);
  EXPECT_EQ(SharpFactor(640, 600), 1);
}

RgbImage Picture(int w, int h, uint32_t colour) {
  RgbImage p;
  p.width = w;
  p.height = h;
  p.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), colour);
  return p;
}

uint32_t At(const Scaler& s, int x, int y) {
  return s
      .target[static_cast<size_t>(y) * static_cast<size_t>(s.target_w) + static_cast<size_t>(x)];
}

TEST(Scaler, WholeFactorsRepeatEveryPixel) {
  RgbImage p = Picture(640, 480, 0);
  for (size_t i = 0; i < p.pixels.size(); ++i)
    p.pixels[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
  Scaler s;
  ScalerSetup(s, 640, 480, 1280, 960);
  ScalerUpdate(s, p);
  for (int y = 0; y < 960; y += 7)
    for (int x = 0; x < 1280; x += 3)
      ASSERT_EQ(At(s, x, y),
                p.pixels[static_cast<size_t>(y / 2) * 640 + static_cast<size_t>(x / 2)])
          << x << "," << y;
}

TEST(Scaler, TextRowsStretchEvenlyWithSoftenedSeams) {
  // Alternate source rows white and black: 400 rows into 480.
  RgbImage p = Picture(640, 400, 0);
  for (int y = 0; y < 400; y += 2)
    std::fill_n(p.pixels.begin() + static_cast<long>(y) * 640, 640, 0xFFFFFFu);
  Scaler s;
  ScalerSetup(s, 640, 400, 640, 480);
  ScalerUpdate(s, p);
  int pure = 0;
  for (int y = 0; y < 480; ++y) {
    const uint32_t v = At(s, 100, y);
    const uint32_t r = v >> 16, g = (v >> 8) & 0xFF, b = v & 0xFF;
    ASSERT_EQ(r, g);  // a mix of white and black is grey
    ASSERT_EQ(g, b);
    if (v == 0xFFFFFF || v == 0) ++pure;
  }
  EXPECT_GT(pure, 240);  // most rows show one source row as it is; only the seams are mixed
}

TEST(Scaler, FrameCentredOnBlack) {
  Scaler s;
  ScalerSetup(s, 640, 350, 1920, 1080);
  const auto dirty = ScalerUpdate(s, Picture(640, 350, 0xFFFFFF));
  ASSERT_EQ(dirty.size(), 1u);  // the first picture fills the whole target
  EXPECT_EQ(dirty[0].w, 1920);
  EXPECT_EQ(dirty[0].h, 1080);
  EXPECT_EQ(At(s, 100, 540), 0u);
  EXPECT_EQ(At(s, 1819, 540), 0u);
  EXPECT_EQ(At(s, 240, 0), 0xFFFFFFu);
  EXPECT_EQ(At(s, 1679, 1079), 0xFFFFFFu);
}

TEST(Scaler, OnlyTheChangedAreaIsRedone) {
  RgbImage p = Picture(640, 400, 0x0000AA);
  Scaler s;
  ScalerSetup(s, 640, 400, 1280, 960);
  ScalerUpdate(s, p);
  EXPECT_TRUE(ScalerUpdate(s, p).empty());  // the same picture again changes nothing
  const std::vector<uint32_t> before = s.target;
  // The cursor appears in the cell at column 40, row 12 (8 x 16 pixels).
  for (int y = 12 * 16 + 14; y < 12 * 16 + 16; ++y)
    for (int x = 320; x < 328; ++x)
      p.pixels[static_cast<size_t>(y) * 640 + static_cast<size_t>(x)] = 0xAAAAAA;
  const auto dirty = ScalerUpdate(s, p);
  ASSERT_FALSE(dirty.empty());
  long area = 0;
  for (const DirtyRect& d : dirty) area += static_cast<long>(d.w) * d.h;
  EXPECT_LT(area, 1280L * 960 / 100);
  // Everything that differs lies inside the dirty areas.
  for (int y = 0; y < 960; ++y)
    for (int x = 0; x < 1280; ++x) {
      const size_t i = static_cast<size_t>(y) * 1280 + static_cast<size_t>(x);
      if (s.target[i] == before[i]) continue;
      bool inside = false;
      for (const DirtyRect& d : dirty)
        inside |= x >= d.x && x < d.x + d.w && y >= d.y && y < d.y + d.h;
      ASSERT_TRUE(inside) << x << "," << y;
    }
  EXPECT_EQ(At(s, 645, 497), 0xAAAAAAu);  // source (322, 207): scale 2 across, 2.4 down
}

// Lines drawn step by step and mirrored about the centre, as the kaleidoscope draws them: each
// update redoes only the tiles the new lines cross, and the target always equals the picture
// scaled afresh, whatever the geometry.
TEST(Scaler, MirroredLinesRedoOnlyTheTilesTheyCrossAndMatchAFreshScaling) {
  struct Case {
    int src_w, src_h, target_w, target_h;
  };
  const Case cases[] = {
      {640, 480, 1280, 960},   // whole factor
      {640, 350, 1024, 768},   // enlarged 2 times, smoothed down
      {640, 400, 1920, 1080},  // frame centred between pillar boxes
      {640, 480, 320, 240},    // the smallest window
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.src_w << "x" << c.src_h << " to " << c.target_w << "x" << c.target_h);
    RgbImage p = Picture(c.src_w, c.src_h, 0x0000AA);
    Scaler s;
    ScalerSetup(s, c.src_w, c.src_h, c.target_w, c.target_h);
    ScalerUpdate(s, p);
    const int cx = c.src_w / 2, cy = c.src_h / 2;
    long most = 0;
    for (int step = 0; step < 12; ++step) {
      const uint32_t colour = step % 3 == 0 ? 0xFFFF55u : 0xAA00AAu;
      for (int i = 0; i < 240; ++i) {  // from near the centre outwards, in all four quadrants
        const int dx = 20 + step * 7 + i, dy = 10 + step * 5 + i / 2;
        for (const int sx : {-1, 1})
          for (const int sy : {-1, 1}) {
            const int x = cx + sx * dx, y = cy + sy * dy;
            if (x >= 0 && y >= 0 && x < c.src_w && y < c.src_h)
              p.pixels[static_cast<size_t>(y) * static_cast<size_t>(c.src_w) +
                       static_cast<size_t>(x)] = colour;
          }
      }
      long area = 0;
      for (const DirtyRect& d : ScalerUpdate(s, p)) {
        area += static_cast<long>(d.w) * d.h;
        ASSERT_GE(d.x, 0);
        ASSERT_GE(d.y, 0);
        ASSERT_LE(d.x + d.w, c.target_w);
        ASSERT_LE(d.y + d.h, c.target_h);
      }
      most = std::max(most, area);
      Scaler fresh;
      ScalerSetup(fresh, c.src_w, c.src_h, c.target_w, c.target_h);
      ScalerUpdate(fresh, p);
      ASSERT_EQ(s.target, fresh.target) << "step " << step;
    }
    // Four lines of 240 pixels cross a small part of the frame; whole rows would be half of it.
    EXPECT_LT(most, static_cast<long>(s.frame.w) * s.frame.h * 3 / 10);
  }
}

}  // namespace
}  // namespace pc

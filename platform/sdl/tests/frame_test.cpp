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

}  // namespace
}  // namespace pc

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/bgi/bgi.h"
#include "platform/bgi/tests/screen.h"
#include "platform/machine/machine.h"

namespace {

using bgi_test::Box;
using bgi_test::Clear;
using bgi_test::Count;
using bgi_test::Ink;
using bgi_test::Px;

class DrawTest : public ::testing::Test {
 protected:
  void SetUp() override { bgi_test::StartScreen(); }
};

TEST_F(DrawTest, CoordinatesAreRelativeToTheViewportAndClippedWhenAsked) {
  struct Case {
    bool clip;
    int x, y;
    bool drawn;
    int ax, ay;  // where it lands
  };
  const Case cases[] = {
      {true, 0, 0, true, 100, 50},        {true, 99, 99, true, 199, 149},
      {true, 100, 0, false, 200, 50},     {true, -1, -1, false, 99, 49},
      {false, 100, 0, true, 200, 50},     {false, -1, -1, true, 99, 49},
      {false, -100, -50, true, 0, 0},     {false, -101, 0, false, -1, 50},
      {false, 540, 430, false, 640, 480},
  };
  for (const Case& c : cases) {
    Clear();
    bgi::SetViewPort(100, 50, 199, 149, c.clip);
    bgi::PutPixel(c.x, c.y, 9);
    const Box ink = Ink();
    if (c.drawn) {
      EXPECT_EQ(ink.count, 1) << c.x << "," << c.y;
      EXPECT_EQ(Px(c.ax, c.ay), 9) << c.x << "," << c.y;
    } else {
      EXPECT_TRUE(ink.Empty()) << c.x << "," << c.y;
    }
  }
}

TEST_F(DrawTest, ClippedLinesAreTheUnclippedLinesCutAtTheEdges) {
  struct Case {
    int x1, y1, x2, y2;
  };
  const Case cases[] = {
      {-50, 30, 300, 30},   {40, -200, 40, 900},        {-300, -100, 400, 260},
      {250, -37, -13, 181}, {-5000, 2000, 6000, -3000}, {10, 10, 10, 10},
  };
  for (const Case& c : cases) {
    Clear();
    bgi::SetViewPort(100, 50, 199, 149, false);
    bgi::SetColor(12);
    bgi::Line(c.x1, c.y1, c.x2, c.y2);
    const std::vector<uint8_t> whole = pc::GetVideo().pixels;
    Clear();
    bgi::SetViewPort(100, 50, 199, 149, true);
    bgi::Line(c.x1, c.y1, c.x2, c.y2);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        const bool inside = x >= 100 && x <= 199 && y >= 50 && y <= 149;
        const uint8_t want = inside ? whole[static_cast<size_t>(y) * 640 + x] : 0;
        ASSERT_EQ(Px(x, y), want) << "line " << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2
                                  << " at " << x << "," << y;
      }
  }
}

TEST_F(DrawTest, LinesIncludeBothEndsAndLookTheSameBothWays) {
  struct Case {
    int x1, y1, x2, y2, pixels;
  };
  const Case cases[] = {
      {10, 10, 20, 10, 11}, {10, 10, 10, 30, 21}, {0, 0, 30, 30, 31},
      {5, 7, 45, 19, 41},   {3, 50, 9, 2, 49},
  };
  for (const Case& c : cases) {
    Clear();
    bgi::Line(c.x1, c.y1, c.x2, c.y2);
    const std::vector<uint8_t> forward = pc::GetVideo().pixels;
    EXPECT_EQ(Px(c.x1, c.y1), 15);
    EXPECT_EQ(Px(c.x2, c.y2), 15);
    EXPECT_EQ(Count(15), c.pixels);
    Clear();
    bgi::Line(c.x2, c.y2, c.x1, c.y1);
    EXPECT_EQ(pc::GetVideo().pixels, forward);
  }
}

TEST_F(DrawTest, OffScreenDrawingIsHarmless) {
  bgi::SetViewPort(320, 240, 639, 479, false);  // the kaleidoscope's view: origin at the centre
  bgi::SetLineStyle(bgi::SolidLn, 0, bgi::ThickWidth);
  bgi::Line(-320, -240, 319, 239);  // corner to corner through the origin
  EXPECT_EQ(Px(0, 0), 15);
  EXPECT_EQ(Px(320, 240), 15);
  EXPECT_EQ(Px(639, 479), 15);
  const int before = Count(15);
  bgi::Line(-40000, -40000, -30000, 40000);  // beyond 16 bits and entirely off the screen
  bgi::Line(5000, -5000, 6000, 5000);
  bgi::Line(-32768, 32767, 32767, 32767);
  bgi::Circle(-1000, 0, 32767);
  bgi::FillEllipse(30000, 30000, 32767, 32767);
  bgi::Bar(-32768, -32768, -400, 32767);
  bgi::PutPixel(-321, 0, 15);
  bgi::PutPixel(320, 0, 15);
  EXPECT_EQ(Count(15), before);
}

TEST_F(DrawTest, ThickLinesAreThreePixelsAcross) {
  bgi::SetLineStyle(bgi::SolidLn, 0, bgi::ThickWidth);
  struct Case {
    int x1, y1, x2, y2;
    int probe_x, probe_y;  // a point on the line
    bool x_major;
  };
  const Case cases[] = {
      {100, 100, 200, 100, 150, 100, true},
      {100, 100, 100, 200, 100, 150, false},
      {100, 100, 200, 150, 150, 125, true},
      {100, 100, 130, 200, 115, 150, false},
  };
  for (const Case& c : cases) {
    Clear();
    bgi::Line(c.x1, c.y1, c.x2, c.y2);
    const int dx = c.x_major ? 0 : 1, dy = c.x_major ? 1 : 0;
    EXPECT_EQ(Px(c.probe_x - dx, c.probe_y - dy), 15);
    EXPECT_EQ(Px(c.probe_x, c.probe_y), 15);
    EXPECT_EQ(Px(c.probe_x + dx, c.probe_y + dy), 15);
    EXPECT_EQ(Px(c.probe_x - 2 * dx, c.probe_y - 2 * dy), 0);
    EXPECT_EQ(Px(c.probe_x + 2 * dx, c.probe_y + 2 * dy), 0);
  }
  Clear();
  bgi::SetLineStyle(bgi::SolidLn, 0, bgi::NormWidth);
  bgi::Line(100, 100, 200, 100);
  EXPECT_EQ(Count(15), 101);
  bgi::SetLineStyle(bgi::SolidLn, 0, 2);  // not a width the library has
  EXPECT_EQ(bgi::GraphResult(), bgi::grError);
  Clear();
  bgi::Line(100, 100, 200, 100);
  EXPECT_EQ(Count(15), 101);
}

TEST_F(DrawTest, BarFillsItsBordersWithoutAnOutline) {
  struct Case {
    int left, top, right, bottom;
  };
  for (const Case c : {Case{10, 20, 30, 25}, Case{30, 25, 10, 20}, Case{7, 7, 7, 7}}) {
    Clear();
    bgi::SetColor(4);
    bgi::SetFillStyle(bgi::SolidFill, 2);
    bgi::Bar(c.left, c.top, c.right, c.bottom);
    const Box ink = Ink();
    EXPECT_EQ(ink.left, std::min(c.left, c.right));
    EXPECT_EQ(ink.right, std::max(c.left, c.right));
    EXPECT_EQ(ink.top, std::min(c.top, c.bottom));
    EXPECT_EQ(ink.bottom, std::max(c.top, c.bottom));
    EXPECT_EQ(Count(2), (ink.right - ink.left + 1) * (ink.bottom - ink.top + 1));
    EXPECT_EQ(Count(4), 0);
  }
  bgi::SetFillStyle(bgi::EmptyFill, 2);  // the background
  bgi::Bar(0, 0, 639, 479);
  EXPECT_EQ(Count(0), 640 * 480);
  bgi::SetFillStyle(bgi::LineFill, 3);
  bgi::Bar(0, 0, 7, 7);
  EXPECT_EQ(Count(3), 32);
  bgi::SetFillStyle(13, 3);
  EXPECT_EQ(bgi::GraphResult(), bgi::grError);
}

TEST_F(DrawTest, FillEllipseIsFilledAndOutlinedInTheCurrentColour) {
  struct Case {
    int rx, ry;
  };
  for (const Case c : {Case{30, 20}, Case{5, 40}, Case{29, 29}, Case{1, 1}, Case{12, 0}}) {
    Clear();
    bgi::SetColor(14);
    bgi::SetFillStyle(bgi::SolidFill, 7);
    bgi::FillEllipse(200, 200, c.rx, c.ry);
    const Box ink = Ink();
    EXPECT_EQ(ink.left, 200 - c.rx);
    EXPECT_EQ(ink.right, 200 + c.rx);
    EXPECT_EQ(ink.top, 200 - c.ry);
    EXPECT_EQ(ink.bottom, 200 + c.ry);
    for (int y = ink.top; y <= ink.bottom; ++y) {
      int first = -1, last = -1;
      for (int x = ink.left; x <= ink.right; ++x)
        if (Px(x, y) != 0) {
          if (first < 0) first = x;
          last = x;
        }
      ASSERT_GE(first, 0) << "row " << y;
      EXPECT_EQ(Px(first, y), 14);
      EXPECT_EQ(Px(last, y), 14);
      EXPECT_EQ(first - 200, 200 - last);  // symmetric
      for (int x = first; x <= last; ++x) ASSERT_NE(Px(x, y), 0) << x << "," << y;
    }
    for (int x = ink.left; x <= ink.right; ++x) {
      int top = -1;
      for (int y = ink.top; y <= ink.bottom && top < 0; ++y)
        if (Px(x, y) != 0) top = y;
      EXPECT_EQ(Px(x, top), 14) << "column " << x;
    }
    if (c.rx > 2 && c.ry > 2) {
      EXPECT_EQ(Px(200, 200), 7);
    }
  }
}

TEST_F(DrawTest, CirclesAreRoundOnTheScreenOfEveryAdapter) {
  struct Case {
    pc::Adapter adapter;
    int xasp;
    int y_radius;  // of a circle with radius 50
  };
  const Case cases[] = {
      {pc::Adapter::Vga, 10000, 50}, {pc::Adapter::Mcga, 10000, 50}, {pc::Adapter::Ega, 7292, 36},
      {pc::Adapter::Cga, 4167, 21},  {pc::Adapter::Herc, 6444, 32},  {pc::Adapter::Att, 8333, 42},
  };
  for (const Case& c : cases) {
    bgi_test::StartScreen(c.adapter);
    int xasp = 0, yasp = 0;
    bgi::GetAspectRatio(xasp, yasp);
    EXPECT_EQ(xasp, c.xasp);
    EXPECT_EQ(yasp, 10000);
    bgi::SetColor(15);
    bgi::Circle(100, 100, 50);
    const Box ink = Ink();
    EXPECT_EQ(ink.left, 50);
    EXPECT_EQ(ink.right, 150);
    EXPECT_EQ(ink.top, 100 - c.y_radius);
    EXPECT_EQ(ink.bottom, 100 + c.y_radius);
    EXPECT_EQ(Px(100, 100), 0);  // an outline only
  }
}

TEST_F(DrawTest, ColourNumbersAboveTheHighestShowByTheirLowBits) {
  EXPECT_EQ(bgi::GetMaxColor(), 15);
  bgi::SetColor(22);
  EXPECT_EQ(bgi::GetColor(), 6);
  bgi::Line(0, 0, 0, 0);
  EXPECT_EQ(Px(0, 0), 6);
  bgi::PutPixel(1, 0, 31);
  EXPECT_EQ(Px(1, 0), 15);
  bgi::SetFillStyle(bgi::SolidFill, 20);
  bgi::Bar(2, 0, 2, 0);
  EXPECT_EQ(Px(2, 0), 4);

  bgi_test::StartScreen(pc::Adapter::Cga);  // two colours
  EXPECT_EQ(bgi::GetMaxColor(), 1);
  struct Case {
    int colour;
    uint8_t shown;
  };
  for (const Case c :
       {Case{0, 0}, Case{1, 1}, Case{15, 1}, Case{14, 0}, Case{7, 1}, Case{22, 0}, Case{23, 1}}) {
    bgi::PutPixel(0, 0, c.colour);
    EXPECT_EQ(Px(0, 0), c.shown) << c.colour;
    bgi::SetColor(c.colour);
    EXPECT_EQ(bgi::GetColor(), c.shown) << c.colour;
  }
}

TEST_F(DrawTest, BackgroundColourIsPaletteEntryZero) {
  bgi::PutPixel(5, 5, 3);
  bgi::SetBkColor(14);
  EXPECT_EQ(pc::GetVideo().palette[0], 14);
  EXPECT_EQ(bgi::GetBkColor(), 14);
  EXPECT_EQ(Px(5, 5), 3);  // pixels keep their entries
  EXPECT_EQ(Px(6, 5), 0);
  bgi::MoveTo(7, 8);
  bgi::ClearDevice();
  EXPECT_EQ(Count(0), 640 * 480);
  EXPECT_EQ(bgi::GetX(), 0);
  EXPECT_EQ(bgi::GetY(), 0);
}

// The colour adapters show the background colour in palette entry 0; the monochrome cards
// have no colour registers and stay black, but the library still reports what was set.
TEST_F(DrawTest, BackgroundColourShowsWhereTheAdapterHasColourRegisters) {
  struct Case {
    pc::Adapter adapter;
    uint8_t shown;
  };
  for (const Case c :
       {Case{pc::Adapter::Ega, 14}, Case{pc::Adapter::Mcga, 14}, Case{pc::Adapter::Cga, 14},
        Case{pc::Adapter::Herc, 0}, Case{pc::Adapter::Att, 0}}) {
    SCOPED_TRACE(pc::AdapterName(c.adapter));
    bgi_test::StartScreen(c.adapter);
    bgi::SetBkColor(14);
    EXPECT_EQ(pc::GetVideo().palette[0], c.shown);
    EXPECT_EQ(pc::GetVideo().palette[1], pc::GetVideo().colours == 2 ? 15 : 1);
    EXPECT_EQ(bgi::GetBkColor(), 14);
  }
}

TEST_F(DrawTest, PutImageInCopyModeRestoresExactly) {
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) bgi::PutPixel(x, y, (x * 7 + y * 13 + x * y) % 16);
  const std::vector<uint8_t> before = pc::GetVideo().pixels;
  bgi::SetViewPort(10, 20, 300, 200, true);
  const size_t size = bgi::ImageSize(438, 0, 629, 119);  // relative to the viewport
  EXPECT_EQ(size, 4u + 192u * 120u);
  std::vector<uint8_t> picture(size);
  bgi::GetImage(438, 0, 629, 119, picture);  // taking a picture ignores the clipping
  bgi::SetViewPort(0, 0, 639, 479, true);
  bgi::SetFillStyle(bgi::SolidFill, 1);
  bgi::Bar(0, 0, 639, 479);
  bgi::PutImage(448, 20, picture, bgi::CopyPut);
  for (int y = 20; y < 140; ++y)
    for (int x = 448; x < 640; ++x)
      ASSERT_EQ(Px(x, y), before[static_cast<size_t>(y) * 640 + x]) << x << "," << y;
  EXPECT_EQ(Px(447, 20), 1);
  EXPECT_EQ(Px(448, 140), 1);

  bgi::PutImage(448, 20, picture, bgi::XORPut);  // XOR over itself clears
  EXPECT_EQ(Px(500, 50), 0);
  bgi::PutImage(448, 20, picture, bgi::XORPut);
  EXPECT_EQ(Px(500, 50), before[50 * 640 + 500]);
}

TEST_F(DrawTest, PicturesAreClippedAndMalformedOnesRefused) {
  std::vector<uint8_t> picture(bgi::ImageSize(-2, -2, 1, 1));
  bgi::PutPixel(0, 0, 9);
  bgi::GetImage(-2, -2, 1, 1, picture);  // partly off the screen: those pixels read 0
  EXPECT_EQ(picture[4 + 2 * 4 + 2], 9);
  EXPECT_EQ(picture[4], 0);
  bgi::SetViewPort(100, 100, 101, 101, true);
  bgi::PutImage(0, 0, picture, bgi::CopyPut);
  EXPECT_EQ(Px(102, 102), 0);  // the 9 fell outside the viewport
  bgi::PutImage(-2, -2, picture, bgi::CopyPut);
  EXPECT_EQ(Px(100, 100), 9);
  EXPECT_EQ(Count(9), 2);

  std::vector<uint8_t> small(10);
  bgi::GetImage(0, 0, 9, 9, small);
  EXPECT_EQ(bgi::GraphResult(), bgi::grError);
  EXPECT_EQ(small, std::vector<uint8_t>(10));
  const std::vector<uint8_t> truncated = {9, 0, 9, 0, 1, 2, 3};  // claims 10 x 10 pixels
  bgi::PutImage(0, 0, truncated, bgi::CopyPut);
  EXPECT_EQ(bgi::GraphResult(), bgi::grError);
  bgi::PutImage(0, 0, std::vector<uint8_t>{0, 0}, bgi::CopyPut);
  EXPECT_EQ(bgi::GraphResult(), bgi::grError);
  EXPECT_EQ(Count(9), 2);
}

TEST_F(DrawTest, InvalidViewportsAreRefused) {
  bgi::SetViewPort(10, 10, 20, 20, true);
  struct Case {
    int l, t, r, b;
  };
  for (const Case c : {Case{-1, 0, 10, 10}, Case{0, -1, 10, 10}, Case{0, 0, 640, 10},
                       Case{0, 0, 10, 480}, Case{11, 0, 10, 10}, Case{0, 11, 10, 10}}) {
    bgi::SetViewPort(c.l, c.t, c.r, c.b, false);
    EXPECT_EQ(bgi::GraphResult(), bgi::grError);
    const bgi::ViewPortType v = bgi::GetViewSettings();
    EXPECT_EQ(v.left, 10);
    EXPECT_EQ(v.right, 20);
    EXPECT_TRUE(v.clip);
  }
  bgi::SetViewPort(0, 0, 0, 0, true);  // one pixel is a viewport
  EXPECT_EQ(bgi::GraphResult(), bgi::grOk);
}

}  // namespace

#include "platform/render/render.h"

#include <gtest/gtest.h>

#include "platform/machine/machine.h"
#include "platform/render/text_font.h"

namespace {

uint32_t Pixel(const pc::RgbImage& img, int x, int y) {
  return img.pixels[static_cast<size_t>(y) * img.width + x];
}

void PutCell(int col, int row, uint8_t ch, uint8_t attr, uint8_t page = 0) {
  uint8_t* cell = pc::TextPage(page) + (row * pc::kTextColumns + col) * 2;
  cell[0] = ch;
  cell[1] = attr;
}

// Checks that the cell at (col, row) shows glyph ch with fg on bg, row by row.
void ExpectGlyph(const pc::RgbImage& img, int col, int row, uint8_t ch, uint32_t fg, uint32_t bg) {
  const auto& glyph = pc::kTextFont[ch];
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool on = glyph[static_cast<size_t>(y)] & (0x80 >> x);
      ASSERT_EQ(Pixel(img, col * 8 + x, row * 16 + y), on ? fg : bg)
          << "glyph " << int{ch} << " at " << x << "," << y;
    }
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override { pc::InitMachine({}); }
  pc::RenderOptions no_cursor_{true, false, true};
};

TEST_F(RenderTest, FontHasVgaShapes) {
  EXPECT_EQ(pc::kTextFont[' '], (std::array<uint8_t, 16>{}));
  EXPECT_EQ(pc::kTextFont[0], (std::array<uint8_t, 16>{}));
  for (uint8_t row : pc::kTextFont[0xDB]) EXPECT_EQ(row, 0xFF);  // full block
  // The double-line frame characters are drawn with two lines, not one.
  int lines = 0;
  for (uint8_t row : pc::kTextFont[0xCD]) lines += row == 0xFF;
  EXPECT_EQ(lines, 2);
  // Each of the German letters has its own glyph, distinct from its base letter.
  for (auto [umlaut, base] : {std::pair{0x84, 'a'},
                              {0x94, 'o'},
                              {0x81, 'u'},
                              {0x8E, 'A'},
                              {0x99, 'O'},
                              {0x9A, 'U'},
                              {0xE1, 'B'}})
    EXPECT_NE(pc::kTextFont[umlaut], pc::kTextFont[static_cast<uint8_t>(base)]) << umlaut;
  // Every byte but the blanks (0, space, 255) shows something.
  for (int b = 1; b < 255; ++b) {
    if (b == ' ') continue;
    int bits = 0;
    for (uint8_t row : pc::kTextFont[static_cast<size_t>(b)]) bits += row != 0;
    EXPECT_GT(bits, 0) << "byte " << b;
  }
}

TEST_F(RenderTest, TextModeDrawsGlyphsInAttributeColours) {
  // clang-format off
  PutCell(0, 0, 'A', 0x1E);    // yellow on blue
  PutCell(79, 24, 0x84, 0x4F); // ä white on red, bottom right
  // clang-format on
  const pc::RgbImage img = pc::RenderScreen(no_cursor_);
  ASSERT_EQ(img.width, 640);
  ASSERT_EQ(img.height, 400);
  ExpectGlyph(img, 0, 0, 'A', pc::kStandardRgb[14], pc::kStandardRgb[1]);
  ExpectGlyph(img, 79, 24, 0x84, pc::kStandardRgb[15], pc::kStandardRgb[4]);
  ExpectGlyph(img, 1, 0, ' ', pc::kStandardRgb[7], pc::kStandardRgb[0]);
}

TEST_F(RenderTest, ShowsTheActiveDisplayPage) {
  PutCell(3, 2, 'X', 0x07, 0);
  PutCell(3, 2, 'Y', 0x70, 1);
  pc::BiosSetActivePage(1);
  ExpectGlyph(pc::RenderScreen(no_cursor_), 3, 2, 'Y', pc::kStandardRgb[0], pc::kStandardRgb[7]);
  pc::BiosSetActivePage(0);
  ExpectGlyph(pc::RenderScreen(no_cursor_), 3, 2, 'X', pc::kStandardRgb[7], pc::kStandardRgb[0]);
}

TEST_F(RenderTest, BlinkBitBlinksTheCharacterOverItsBackground) {
  PutCell(5, 5, 'B', 0x9C);  // blinking light red on blue
  ExpectGlyph(pc::RenderScreen({true, false, true}), 5, 5, 'B', pc::kStandardRgb[12],
              pc::kStandardRgb[1]);
  ExpectGlyph(pc::RenderScreen({false, false, true}), 5, 5, ' ', pc::kStandardRgb[12],
              pc::kStandardRgb[1]);
}

// Rows of the cell at (col, row) that are entirely in colour c.
std::vector<int> SolidRows(const pc::RgbImage& img, int col, int row, uint32_t c) {
  std::vector<int> rows;
  for (int y = 0; y < 16; ++y) {
    bool solid = true;
    for (int x = 0; x < 8; ++x) solid = solid && Pixel(img, col * 8 + x, row * 16 + y) == c;
    if (solid) rows.push_back(y);
  }
  return rows;
}

TEST_F(RenderTest, HardwareCursorByScanLines) {
  struct Case {
    uint8_t start, end;
    std::vector<int> rows;
  };
  const Case cases[] = {
      // clang-format off
      {6, 7, {14, 15}},          // the colour adapters' normal cursor, scaled to 16 lines
      {0, 7, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},  // full block
      {12, 13, {12, 13}},        // a 16-line shape is taken as it is
      {32, 0, {}},               // bit 5 hides it
      {32 + 6, 7, {}},
      {13, 12, {}},              // start after end shows none
      // clang-format on
  };
  pc::BiosSetCursorPosition(0, 10, 3);
  for (const Case& c : cases) {
    pc::BiosSetCursorShape(c.start, c.end);
    EXPECT_EQ(SolidRows(pc::RenderScreen(), 10, 3, pc::kStandardRgb[7]), c.rows)
        << int{c.start} << "," << int{c.end};
  }
  pc::BiosSetCursorShape(6, 7);
  EXPECT_TRUE(SolidRows(pc::RenderScreen({true, false, true}), 10, 3, pc::kStandardRgb[7]).empty());
  // The cursor follows the active page's position.
  pc::BiosSetCursorPosition(1, 20, 4);
  pc::BiosSetActivePage(1);
  EXPECT_EQ(SolidRows(pc::RenderScreen(), 20, 4, pc::kStandardRgb[7]), (std::vector<int>{14, 15}));
  EXPECT_TRUE(SolidRows(pc::RenderScreen(), 10, 3, pc::kStandardRgb[7]).empty());
}

TEST_F(RenderTest, MonochromeAttributes) {
  pc::BiosSetVideoMode(pc::mode::kText80Mono);
  const uint32_t grey = 0xAAAAAA, white = 0xFFFFFF, black = 0;
  PutCell(0, 0, 'a', 0x07);  // normal
  PutCell(1, 0, 'b', 0x0F);  // intense
  PutCell(2, 0, 'c', 0x01);  // underlined
  PutCell(3, 0, 'd', 0x70);  // reverse
  PutCell(4, 0, 'e', 0x00);  // invisible
  PutCell(5, 0, 'f', 0x09);  // intense underlined
  PutCell(6, 0, 'g', 0x1E);  // any other colour pair shows normal
  const pc::RgbImage img = pc::RenderScreen(no_cursor_);
  ExpectGlyph(img, 0, 0, 'a', grey, black);
  ExpectGlyph(img, 1, 0, 'b', white, black);
  EXPECT_EQ(SolidRows(img, 2, 0, grey), (std::vector<int>{14}));
  ExpectGlyph(img, 3, 0, 'd', black, grey);
  ExpectGlyph(img, 4, 0, ' ', black, black);
  EXPECT_EQ(SolidRows(img, 5, 0, white), (std::vector<int>{14}));
  ExpectGlyph(img, 6, 0, 'g', white, black);
}

TEST_F(RenderTest, TextMouseCursorInvertsItsCell) {
  PutCell(12, 7, 'M', 0x1E);
  pc::MouseReset();
  pc::MouseMoveTo(12 * 8 + 3, 7 * 8 + 5);
  ExpectGlyph(pc::RenderScreen(no_cursor_), 12, 7, 'M', pc::kStandardRgb[14], pc::kStandardRgb[1]);
  pc::MouseShow();
  // Colours swapped; the intensity bit goes (yellow 14 on blue 1 -> blue 1 on brown 6).
  ExpectGlyph(pc::RenderScreen(no_cursor_), 12, 7, 'M', pc::kStandardRgb[1], pc::kStandardRgb[6]);
  ExpectGlyph(pc::RenderScreen({true, false, false}), 12, 7, 'M', pc::kStandardRgb[14],
              pc::kStandardRgb[1]);
  // A blinking cell stops blinking under the cursor.
  PutCell(12, 7, 'M', 0xF4);  // blinking red on light grey
  ExpectGlyph(pc::RenderScreen({false, false, true}), 12, 7, 'M', pc::kStandardRgb[3],
              pc::kStandardRgb[0]);
}

TEST_F(RenderTest, GraphicsThroughThePalette) {
  struct Case {
    uint8_t mode;
    int width, height;
  };
  for (const Case c :
       {Case{pc::mode::kVga640x480, 640, 480}, Case{pc::mode::kEga640x350, 640, 350},
        Case{pc::mode::kHercules720x348, 720, 348}, Case{pc::mode::kAtt640x400, 640, 400}}) {
    pc::BiosSetVideoMode(c.mode);
    pc::Video& v = pc::GetVideo();
    v.pixels[0] = 1;
    v.pixels[static_cast<size_t>(c.width) * c.height - 1] = 1;
    const pc::RgbImage img = pc::RenderScreen();
    ASSERT_EQ(img.width, c.width);
    ASSERT_EQ(img.height, c.height);
    const uint32_t one = pc::kStandardRgb[v.palette[1]];
    EXPECT_EQ(Pixel(img, 0, 0), one);
    EXPECT_EQ(Pixel(img, c.width - 1, c.height - 1), one);
    EXPECT_EQ(Pixel(img, 1, 0), pc::kStandardRgb[v.palette[0]]);
  }
  pc::BiosSetVideoMode(pc::mode::kVga640x480);
  pc::Video& v = pc::GetVideo();
  v.palette[0] = 1;  // background colour blue
  v.palette[3] = 14;
  v.pixels[5] = 3;
  v.pixels[6] = 0x13;  // only the low four bits count
  const pc::RgbImage img = pc::RenderScreen();
  EXPECT_EQ(Pixel(img, 0, 0), pc::kStandardRgb[1]);
  EXPECT_EQ(Pixel(img, 5, 0), pc::kStandardRgb[14]);
  EXPECT_EQ(Pixel(img, 6, 0), pc::kStandardRgb[14]);
}

TEST_F(RenderTest, GraphicsMouseCursorIsAnArrowAtItsHotSpot) {
  pc::BiosSetVideoMode(pc::mode::kVga640x480);
  pc::MouseReset();
  pc::MouseMoveTo(100, 200);
  pc::MouseShow();
  const pc::RgbImage img = pc::RenderScreen();
  EXPECT_EQ(Pixel(img, 100, 200), 0x000000u);             // the tip's edge
  EXPECT_EQ(Pixel(img, 101, 205), pc::kStandardRgb[15]);  // inside
  EXPECT_EQ(Pixel(img, 99, 200), pc::kStandardRgb[0]);    // left of it the screen
  pc::GetVideo().pixels[static_cast<size_t>(205) * 640 + 101] = 4;
  EXPECT_EQ(Pixel(pc::RenderScreen({true, true, false}), 101, 205), pc::kStandardRgb[4]);
  // At the screen's corner the arrow is clipped.
  pc::MouseMoveTo(639, 479);
  EXPECT_EQ(Pixel(pc::RenderScreen(), 639, 479), 0x000000u);
}

// On a two-colour screen the arrow is drawn in the screen's two pixel values, so it adds no
// colour of its own: over a yellow background its edge is yellow; a monochrome mode keeps black.
TEST_F(RenderTest, GraphicsMouseCursorShowsInTheColoursOfATwoColourScreen) {
  struct Case {
    uint8_t mode;
    uint32_t edge;
  };
  for (const Case c : {Case{pc::mode::kCga640x200, pc::kStandardRgb[14]},
                       Case{pc::mode::kAtt640x400, pc::kStandardRgb[0]},
                       Case{pc::mode::kHercules720x348, pc::kStandardRgb[0]}}) {
    SCOPED_TRACE(int{c.mode});
    pc::BiosSetVideoMode(c.mode);
    pc::SetPaletteEntry(0, 14);
    pc::MouseReset();
    pc::MouseMoveTo(100, 100);
    pc::MouseShow();
    const pc::RgbImage img = pc::RenderScreen();
    EXPECT_EQ(Pixel(img, 100, 100), c.edge);
    EXPECT_EQ(Pixel(img, 101, 105), pc::kStandardRgb[15]);
    EXPECT_EQ(Pixel(img, 99, 100), c.edge);  // the background beside it
  }
}

}  // namespace

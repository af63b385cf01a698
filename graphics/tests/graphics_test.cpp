/*
 * Drives the graphics module on an emulated machine and checks what reaches the BIOS mode byte,
 * the text page, the pixels and the graphics library. A test first resets the machine and the
 * library, then runs code that may end the program through a wrapper that hands back the exit
 * code. The first tests cover starting and closing graphics, including failed starts. The later
 * ones share a fixture that leaves graphics switched on, so that they can draw and read pixels
 * directly.
 */
#include "graphics/graphics.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "graphics/graphics_intern.h"
#include "platform/bgi/bgi.h"
#include "platform/console/console.h"
#include "platform/machine/machine.h"

namespace {

// The order matters: InitGraphics takes the BIOS mode byte as its saved one, so the machine must
// exist first. ResetLibrary drops drivers and fonts offered by an earlier test, which would
// otherwise hide a missing offer.
void FreshMachine(pc::Adapter adapter = pc::Adapter::Vga) {
  pc::MachineConfig config;
  config.adapter = adapter;
  pc::InitMachine(config);
  con::InitConsole();
  bgi::ResetLibrary();
  graphics::InitGraphics();
}

// Takes absolute screen coordinates, whatever viewport is active. On a screen 640 wide, (0, 139)
// is index 139 * 640 + 0 = 88960; an index past the end throws through at().
uint8_t Px(int x, int y) {
  return pc::GetVideo().pixels.at(
      static_cast<size_t>(y) * static_cast<size_t>(pc::GetVideo().width) + static_cast<size_t>(x));
}

// Rows count from 0 here but from 1 in GotoXY, so GotoXY(1, 3) writes to row 2. A cell is two
// bytes with the character first, hence the factor 2.
std::string TextRow(int row) {
  std::string s;
  for (int x = 0; x < 80; ++x) s += static_cast<char>(pc::TextPage(0)[(row * 80 + x) * 2]);
  return s;
}

int RunBody(const std::function<void()>& body) { return pc::RunProgram(body); }

TEST(GraphicsTest, StartAndCloseRepeatedlyOfferingTheDriversEachTime) {
  FreshMachine();
  const int code = RunBody([] {
    for (int round = 0; round < 4; ++round) {
      bgi::ResetLibrary();  // forgets the drivers: each start must offer them again
      graphics::StartGraphics(0, 0);
      ASSERT_TRUE(bgi::GraphicsActive());
      EXPECT_EQ(bgi::GetMaxX(), 639);
      EXPECT_EQ(pc::BiosGetVideoMode(), pc::mode::kVga640x480);
      graphics::CloseGraphics();
      EXPECT_FALSE(bgi::GraphicsActive());
      EXPECT_EQ(pc::GetVideo().mode, pc::mode::kText80Colour);
      EXPECT_EQ(pc::BiosGetVideoMode(), pc::mode::kText80Colour);
    }
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(TextRow(0), std::string(80, ' '));
}

TEST(GraphicsTest, ARefusedDriverEndsTheProgramWithItsMessage) {
  FreshMachine();
  const std::vector<uint8_t> broken = {'n', 'o', ' ', 'd', 'r', 'i', 'v', 'e', 'r'};
  // The drivers are offered in table order, so ATT is accepted before this one is refused, while
  // EGAVGA and HERC are never reached.
  graphics::GetGraphicsStateMutable().drivers[1].image = broken;  // CGA
  con::GotoXY(1, 3);
  bool returned = false;
  const int code = RunBody([&] {
    graphics::StartGraphics(0, 0);
    // Reached only if StartGraphics comes back; ending the program leaves the body before this
    // line.
    returned = true;
  });
  EXPECT_FALSE(returned);
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(bgi::GraphicsActive());
  // The message has 29 characters, so taking 30 also checks that a blank follows it.
  EXPECT_EQ(TextRow(2).substr(0, 30), std::string(graphics::kNoDriverText) + " ");
  // The drivers after the refused one were not offered.
  int driver = bgi::Detect, mode = 0;
  // Detection on the VGA machine needs EGAVGA, which comes after the refused CGA, so the library
  // cannot find its driver.
  bgi::InitGraph(driver, mode, "");
  EXPECT_EQ(bgi::GraphResult(), bgi::grFileNotFound);
}

TEST(GraphicsTest, AFailedStartEndsTheProgramSilentlyWithExitCodeOne) {
  FreshMachine(pc::Adapter::Mda);
  pc::BiosSetVideoMode(pc::mode::kText80Mono);
  const int code = RunBody([] { graphics::StartGraphics(0, 0); });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(TextRow(0), std::string(80, ' '));
  EXPECT_EQ(pc::GetVideo().mode, pc::mode::kText80Mono);
}

TEST(GraphicsTest, ModeByteSevenReadsSixWhileGraphicsIsOn) {
  struct Case {
    pc::Adapter adapter;
    uint8_t text_mode;
    uint8_t during;  // the BIOS mode byte between start and close
  };
  // Only the Hercules row keeps a mode byte of 7 after the start and so reads 6. The VGA row that
  // starts from mono text shows that the byte is judged after the start, not by the saved value.
  const Case cases[] = {
      {pc::Adapter::Herc, pc::mode::kText80Mono, 6},
      {pc::Adapter::Vga, pc::mode::kText80Colour, pc::mode::kVga640x480},
      {pc::Adapter::Vga, pc::mode::kText80Mono, pc::mode::kVga640x480},
      {pc::Adapter::Ega, pc::mode::kText80Colour, pc::mode::kEga640x350},
      {pc::Adapter::Att, pc::mode::kText80Colour, pc::mode::kAtt640x400},
  };
  for (const Case& c : cases) {
    FreshMachine(c.adapter);
    pc::BiosSetVideoMode(c.text_mode);
    const int code = RunBody([&] {
      graphics::StartGraphics(0, 0);
      EXPECT_EQ(graphics::GetGraphicsState().saved_video_mode, c.text_mode);
      EXPECT_EQ(pc::BiosGetVideoMode(), c.during);
      graphics::CloseGraphics();
      EXPECT_EQ(pc::BiosGetVideoMode(), c.text_mode);
      EXPECT_EQ(pc::GetVideo().mode, c.text_mode);
    });
    EXPECT_EQ(code, 0);
  }
}

TEST(GraphicsTest, ClosingBeforeAnyStartLeavesTheTextScreenAlone) {
  FreshMachine();
  pc::BiosSetVideoMode(pc::mode::kText80Mono);
  // Called again because FreshMachine saved the mode from before the switch to mono; closing would
  // write that older byte back.
  graphics::InitGraphics();
  pc::TextPage(0)[0] = 'X';
  graphics::CloseGraphics();
  EXPECT_EQ(pc::BiosGetVideoMode(), pc::mode::kText80Mono);
  EXPECT_EQ(pc::TextPage(0)[0], 'X');
}

// RunBody returns with graphics still on, so the tests draw outside it. A non-zero exit code from
// the start stops the test before its body runs.
class ViewportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshMachine();
    graphics::ResetViewports();
    ASSERT_EQ(RunBody([] { graphics::StartGraphics(0, 0); }), 0);
  }
};

TEST_F(ViewportTest, ClearingFillsTheEntryWhateverViewportWasActiveAndSelectsIt) {
  graphics::DefineViewport(1, 0, 0, 639, 139);
  graphics::DefineViewport(5, 0, 139, 639, 335);
  graphics::DefineViewport(8, 400, 182, 639, 230);
  graphics::ClearViewport(1, 7);
  graphics::SelectViewport(8);  // clipping on, elsewhere
  graphics::ClearViewport(5, 4);
  for (int y = 0; y < 480; ++y) {
    // Entries 1 and 5 overlap in row 139, and the later clear wins: row 138 is 7, rows 139 to 335
    // are 4, and row 336 is untouched.
    const uint8_t want = y <= 138 ? 7 : y <= 335 ? 4 : 0;
    ASSERT_EQ(Px(0, y), want) << y;
    ASSERT_EQ(Px(639, y), want) << y;
  }
  // Drawing is relative to the selected entry, so (0, 0) lands on absolute row 139.
  bgi::PutPixel(0, 0, 15);
  EXPECT_EQ(Px(0, 139), 15);
  const bgi::ViewPortType v = bgi::GetViewSettings();
  EXPECT_EQ(v.top, 139);
  EXPECT_EQ(v.bottom, 335);
  EXPECT_TRUE(v.clip);
  bgi::Line(-10, 400, 700, 400);  // clipped at the entry's bottom edge
  EXPECT_EQ(Px(320, 336), 0);
}

TEST_F(ViewportTest, EntriesWithTheSameRectangleStaySeparate) {
  for (int n : {2, 6, 7}) graphics::DefineViewport(static_cast<int16_t>(n), 0, 287, 639, 335);
  graphics::ClearViewport(6, 1);
  graphics::DefineViewport(7, 0, 300, 639, 320);
  graphics::SelectViewport(2);
  const auto& table = graphics::GetGraphicsState().viewports;
  EXPECT_EQ(table[2].top, 287);
  EXPECT_EQ(table[6].top, 287);
  EXPECT_EQ(table[7].top, 300);
  EXPECT_EQ(bgi::GetViewSettings().top, 287);
  // Colour 1 came from clearing entry 6; selecting entry 2 moves the viewport without repainting.
  // Both edge rows are filled because corners are inclusive.
  EXPECT_EQ(Px(0, 287), 1);
  EXPECT_EQ(Px(0, 335), 1);
}

TEST_F(ViewportTest, AnUndefinedEntryIsOnePixelAtTheTopLeft) {
  graphics::SelectViewport(3);
  const bgi::ViewPortType v = bgi::GetViewSettings();
  EXPECT_EQ(v.left, 0);
  EXPECT_EQ(v.top, 0);
  EXPECT_EQ(v.right, 0);
  EXPECT_EQ(v.bottom, 0);
  // Both corners are (0, 0) and inclusive, which leaves a single pixel. The two lines cross it in
  // each direction, and clipping drops the rest.
  bgi::Line(-100, 0, 100, 0);
  bgi::Line(0, -100, 0, 100);
  EXPECT_EQ(Px(0, 0), 15);
  EXPECT_EQ(Px(1, 0), 0);
  EXPECT_EQ(Px(0, 1), 0);
  graphics::ClearViewport(4, 12);
  EXPECT_EQ(Px(0, 0), 12);
  EXPECT_EQ(Px(1, 1), 0);
}

TEST_F(ViewportTest, ResetViewportsZeroesEveryEntry) {
  for (int n = 0; n < graphics::kViewportCount; ++n)
    graphics::DefineViewport(static_cast<int16_t>(n), 1, 2, 3, 4);
  graphics::ResetViewports();
  for (const graphics::Viewport& v : graphics::GetGraphicsState().viewports) {
    EXPECT_EQ(v.left, 0);
    EXPECT_EQ(v.bottom, 0);
  }
}

TEST_F(ViewportTest, ANumberOutsideTheTableIsARangeError) {
  EXPECT_THROW(graphics::DefineViewport(9, 0, 0, 1, 1), pc::RunError);
  EXPECT_THROW(graphics::SelectViewport(-1), pc::RunError);
  // The number is a uint8_t here, so it cannot be negative and only the upper bound can be broken.
  EXPECT_THROW(graphics::ClearViewport(200, 1), pc::RunError);
  // Called directly, the range error is an exception; under RunProgram the same error becomes exit
  // code 201.
  EXPECT_EQ(RunBody([] { graphics::SelectViewport(9); }), 201);
}

TEST_F(ViewportTest, FontSelectionOffersTheFontAndSetsTheStyle) {
  struct Case {
    void (*select)(int16_t, int16_t);
    int font;
    int16_t size;
  };
  const Case cases[] = {
      {graphics::SelectTriplexFont, bgi::TriplexFont, 6},
      {graphics::SelectSmallFont, bgi::SmallFont, 5},
      {graphics::SelectSansFont, bgi::SansSerifFont, 0},
  };
  for (const Case& c : cases) {
    c.select(c.size, 0);
    EXPECT_EQ(bgi::GraphResult(), bgi::grOk);
    const bgi::TextSettingsType t = bgi::GetTextSettings();
    EXPECT_EQ(t.font, c.font);
    EXPECT_EQ(t.char_size, c.size);
    EXPECT_EQ(t.direction, bgi::HorizDir);
  }
  // Once offered, a font is known in later graphics screens without offering it again.
  ASSERT_EQ(RunBody([] {
              graphics::CloseGraphics();
              graphics::StartGraphics(0, 0);
            }),
            0);
  // Asks the library directly, because the Select functions would offer the font again and hide a
  // lost registration.
  bgi::SetTextStyle(bgi::SmallFont, bgi::HorizDir, 6);
  EXPECT_EQ(bgi::GraphResult(), bgi::grOk);
  bgi::SetTextStyle(bgi::TriplexFont, bgi::HorizDir, 4);
  EXPECT_EQ(bgi::GraphResult(), bgi::grOk);
}

}  // namespace

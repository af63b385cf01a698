#include <gtest/gtest.h>

#include <vector>

#include "platform/bgi/bgi.h"
#include "platform/bgi/tests/screen.h"
#include "platform/machine/machine.h"

namespace {

void FreshMachine(pc::Adapter adapter) {
  pc::MachineConfig config;
  config.adapter = adapter;
  pc::InitMachine(config);
  bgi::ResetLibrary();
}

void RegisterAllDrivers() {
  EXPECT_EQ(bgi::RegisterBGIdriver(bgi::AttDriverImage()), bgi::ATT400);
  EXPECT_EQ(bgi::RegisterBGIdriver(bgi::CgaDriverImage()), bgi::CGA);
  EXPECT_EQ(bgi::RegisterBGIdriver(bgi::EgaVgaDriverImage()), bgi::VGA);
  EXPECT_EQ(bgi::RegisterBGIdriver(bgi::HercDriverImage()), bgi::HercMono);
}

TEST(ModeTest, DetectionFollowsTheAdapter) {
  struct Case {
    pc::Adapter adapter;
    int driver, mode;
    uint8_t video_mode;
    int max_x, max_y, max_colour;
  };
  const Case cases[] = {
      {pc::Adapter::Vga, bgi::VGA, bgi::VGAHi, pc::mode::kVga640x480, 639, 479, 15},
      {pc::Adapter::Ega, bgi::EGA, bgi::EGAHi, pc::mode::kEga640x350, 639, 349, 15},
      {pc::Adapter::Mcga, bgi::MCGA, bgi::MCGAHi, pc::mode::kVga640x480x2, 639, 479, 1},
      {pc::Adapter::Cga, bgi::CGA, bgi::CGAHi, pc::mode::kCga640x200, 639, 199, 1},
      {pc::Adapter::Herc, bgi::HercMono, bgi::HercMonoHi, pc::mode::kHercules720x348, 719, 347, 1},
      {pc::Adapter::Att, bgi::ATT400, bgi::ATT400Hi, pc::mode::kAtt640x400, 639, 399, 1},
  };
  for (const Case& c : cases) {
    FreshMachine(c.adapter);
    RegisterAllDrivers();
    int driver = bgi::Detect, mode = 0;
    bgi::InitGraph(driver, mode, "");
    EXPECT_EQ(bgi::GraphResult(), bgi::grOk);
    EXPECT_EQ(driver, c.driver);
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(pc::GetVideo().mode, c.video_mode);
    EXPECT_EQ(bgi::GetMaxX(), c.max_x);
    EXPECT_EQ(bgi::GetMaxY(), c.max_y);
    EXPECT_EQ(bgi::GetMaxColor(), c.max_colour);
    EXPECT_EQ(bgi::GetColor(), c.max_colour);
    const bgi::ViewPortType v = bgi::GetViewSettings();
    EXPECT_EQ(v.right, c.max_x);
    EXPECT_EQ(v.bottom, c.max_y);
    bgi::CloseGraph();
    EXPECT_EQ(pc::GetVideo().mode, pc::StartupTextMode(c.adapter));
    EXPECT_FALSE(bgi::GraphicsActive());
  }
}

TEST(ModeTest, InitGraphReportsWhatIsMissing) {
  struct Case {
    pc::Adapter adapter;
    bool registered;
    int driver, mode;
    int result;
  };
  const Case cases[] = {
      {pc::Adapter::Mda, true, bgi::Detect, 0, bgi::grNotDetected},
      {pc::Adapter::Vga, false, bgi::Detect, 0, bgi::grFileNotFound},
      {pc::Adapter::Ega, true, bgi::VGA, bgi::VGAHi, bgi::grNotDetected},
      {pc::Adapter::Cga, true, bgi::ATT400, bgi::ATT400Med, bgi::grNotDetected},
      {pc::Adapter::Vga, true, bgi::VGA, 7, bgi::grInvalidMode},
      {pc::Adapter::Vga, true, bgi::VGA, 0, bgi::grInvalidMode},  // 640 x 200 x 16 is not carried
      {pc::Adapter::Vga, true, 11, 0, bgi::grInvalidDriver},
      {pc::Adapter::Vga, true, -3, 0, bgi::grInvalidDriver},
      {pc::Adapter::Vga, true, bgi::EGA, bgi::EGAHi, bgi::grOk},  // a VGA shows EGA modes
      {pc::Adapter::Vga, true, bgi::CGA, bgi::CGAHi, bgi::grOk},
      {pc::Adapter::Vga, true, bgi::ATT400, bgi::ATT400Hi, bgi::grNotDetected},
      {pc::Adapter::Att, true, bgi::VGA, bgi::VGAHi, bgi::grNotDetected},
      {pc::Adapter::Att, true, bgi::ATT400, bgi::ATT400Med, bgi::grOk},  // its 200-line mode
      {pc::Adapter::Att, true, bgi::CGA, bgi::CGAHi, bgi::grOk},
  };
  for (const Case& c : cases) {
    FreshMachine(c.adapter);
    if (c.registered) RegisterAllDrivers();
    int driver = c.driver, mode = c.mode;
    bgi::InitGraph(driver, mode, "C:\\TP\\BGI");  // a path is never searched
    EXPECT_EQ(bgi::GraphResult(), c.result) << c.driver << "/" << c.mode;
    EXPECT_EQ(bgi::GraphResult(), bgi::grOk);  // reading the result resets it
    if (c.result != bgi::grOk) {
      EXPECT_EQ(driver, c.result);
      EXPECT_FALSE(bgi::GraphicsActive());
      EXPECT_EQ(pc::GetVideo().mode, pc::StartupTextMode(c.adapter));
    }
  }
}

TEST(ModeTest, DriverImagesAreChecked) {
  FreshMachine(pc::Adapter::Vga);
  std::vector<uint8_t> bad_magic(bgi::EgaVgaDriverImage().begin(), bgi::EgaVgaDriverImage().end());
  bad_magic[1] = 'X';
  std::vector<uint8_t> new_version(bgi::EgaVgaDriverImage().begin(),
                                   bgi::EgaVgaDriverImage().end());
  new_version[12] = 2;
  std::vector<uint8_t> cut(bgi::EgaVgaDriverImage().begin(), bgi::EgaVgaDriverImage().end() - 1);
  std::vector<uint8_t> strange_mode(bgi::HercDriverImage().begin(), bgi::HercDriverImage().end());
  strange_mode.back() = 0x55;  // a video mode the machine lacks
  struct Case {
    std::span<const uint8_t> image;
    int result;
  };
  const Case cases[] = {
      {bad_magic, bgi::grInvalidDriver}, {new_version, bgi::grInvalidVersion},
      {cut, bgi::grInvalidDriver},       {strange_mode, bgi::grInvalidDriver},
      {{}, bgi::grInvalidDriver},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bgi::RegisterBGIdriver(c.image), c.result);
    EXPECT_EQ(bgi::GraphResult(), c.result);
  }
  int driver = bgi::Detect, mode = 0;
  bgi::InitGraph(driver, mode, "");
  EXPECT_EQ(bgi::GraphResult(), bgi::grFileNotFound);  // none of them counts
  RegisterAllDrivers();
  RegisterAllDrivers();  // offering them again is harmless
  driver = bgi::Detect;
  bgi::InitGraph(driver, mode, "");
  EXPECT_EQ(bgi::GraphResult(), bgi::grOk);
}

TEST(ModeTest, CloseGraphReturnsToTheTextModeBeforeInitGraph) {
  struct Case {
    pc::Adapter adapter;
    uint8_t text_mode;
  };
  for (const Case c : {Case{pc::Adapter::Vga, pc::mode::kText80Colour},
                       Case{pc::Adapter::Vga, pc::mode::kText80Mono},
                       Case{pc::Adapter::Herc, pc::mode::kText80Mono}}) {
    FreshMachine(c.adapter);
    RegisterAllDrivers();
    pc::BiosSetVideoMode(c.text_mode);
    const uint64_t changes = pc::GetVideo().mode_changes;
    bgi::CloseGraph();  // without graphics: nothing happens
    EXPECT_EQ(pc::GetVideo().mode, c.text_mode);
    EXPECT_EQ(pc::GetVideo().mode_changes, changes);
    int driver = bgi::Detect, mode = 0;
    bgi::InitGraph(driver, mode, "");
    ASSERT_EQ(bgi::GraphResult(), bgi::grOk);
    // The BIOS knows no Hercules graphics.
    EXPECT_EQ(pc::BiosGetVideoMode(),
              c.adapter == pc::Adapter::Herc ? c.text_mode : pc::mode::kVga640x480);
    bgi::CloseGraph();
    EXPECT_EQ(pc::GetVideo().mode, c.text_mode);
    EXPECT_EQ(pc::BiosGetVideoMode(), c.text_mode);
  }
}

TEST(ModeTest, StartingAndClosingRepeatedlyStartsAfreshEachTime) {
  FreshMachine(pc::Adapter::Vga);
  RegisterAllDrivers();
  EXPECT_GT(bgi::RegisterBGIfont(bgi::SansFontImage()), 0);
  for (int round = 0; round < 5; ++round) {
    int driver = bgi::Detect, mode = 0;
    bgi::InitGraph(driver, mode, "");
    ASSERT_EQ(bgi::GraphResult(), bgi::grOk);
    ASSERT_TRUE(bgi::GraphicsActive());
    EXPECT_EQ(bgi_test::Count(0), 640 * 480);  // a cleared screen
    EXPECT_EQ(bgi::GetColor(), 15);
    EXPECT_EQ(bgi::GetBkColor(), 0);
    EXPECT_EQ(bgi::GetViewSettings().right, 639);
    EXPECT_EQ(bgi::GetTextSettings().font, bgi::DefaultFont);
    // Leave changed state behind for the next round.
    bgi::SetColor(4);
    bgi::SetBkColor(3);
    bgi::SetViewPort(10, 10, 20, 20, true);
    bgi::SetTextStyle(bgi::SansSerifFont, bgi::HorizDir, 4);
    bgi::SetFillStyle(bgi::SolidFill, 2);
    bgi::Bar(0, 0, 5, 5);
    bgi::CloseGraph();
    EXPECT_EQ(pc::GetVideo().mode, pc::mode::kText80Colour);
  }
}

}  // namespace

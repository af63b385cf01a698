// The credits lines: the program's name, the version of the build and the licence, and room
// for them in the credits band.
#include "rewards/title/title.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "graphics/graphics.h"
#include "platform/bgi/bgi.h"
#include "platform/console/console.h"
#include "platform/machine/machine.h"

namespace {

TEST(Credits, NameVersionAndLicence) {
  const std::string copyright = rewards::CopyrightLine();
  const std::string version = rewards::VersionLine();
  EXPECT_NE(copyright.find("ZIFFEL"), std::string::npos) << copyright;
  EXPECT_NE(copyright.find("Copyright (C) "), std::string::npos) << copyright;
  EXPECT_NE(version.find("Version " ZIFFEL_VERSION " "), std::string::npos) << version;
  EXPECT_NE(version.find("GPL-2.0-or-later"), std::string::npos) << version;
}

// Both lines fit between their left edge and the right edge of the screen on every adapter's
// width, and the version line starts below the copyright line.
TEST(Credits, FitTheBand) {
  for (const pc::Adapter adapter :
       {pc::Adapter::Vga, pc::Adapter::Herc, pc::Adapter::Cga, pc::Adapter::Att}) {
    pc::InitMachine({.adapter = adapter});
    con::InitConsole();
    bgi::ResetLibrary();
    graphics::InitGraphics();
    ASSERT_EQ(pc::RunProgram([] { graphics::StartGraphics(0, 0); }), 0);
    const int left = static_cast<int>(std::lround(0.1328 * bgi::GetMaxX()));
    graphics::SelectSmallFont(6, 0);
    EXPECT_LE(left + bgi::TextWidth(rewards::CopyrightLine()), bgi::GetMaxX());
    const int copyright_height = bgi::TextHeight(rewards::CopyrightLine());
    graphics::SelectSmallFont(5, 0);
    EXPECT_LE(left + bgi::TextWidth(rewards::VersionLine()), bgi::GetMaxX());
    if (adapter == pc::Adapter::Vga) {
      EXPECT_GE(std::lround(0.0416 * bgi::GetMaxY()), copyright_height);
    }
  }
}

}  // namespace

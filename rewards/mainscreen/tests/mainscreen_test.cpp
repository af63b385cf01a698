// Building, rebuilding and leaving the main screen on a machine without a front end. The screen's
// layout itself is checked end to end with the program (shell/program/tests).
#include "rewards/mainscreen/mainscreen.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/machine/machine.h"
#include "saa/event/event.h"
#include "saa/mnu/mnu.h"
#include "saa/scr/scr.h"
#include "saa/win/win.h"
#include "shell/program/menubaum.h"
#include "testsupport/toolbox.h"

namespace rewards {
namespace {

using Screen = std::vector<uint8_t>;

Screen Capture() { return {pc::TextPage(0), pc::TextPage(0) + 2 * saa::kBildZellen}; }

int MenuCount() {
  const saa::MKB* first = saa::GetMnuState().leisten[0].first;
  if (!first) return 0;
  int n = 1;
  for (const saa::MKB* m = first->next; m != first; m = m->next) ++n;
  return n;
}

class MainScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    testsupport::FreshToolbox();
    MainScreenInit(shell::ProgramMenus());
    SetBanner(kBanner);
  }
};

TEST_F(MainScreenTest, LeavingAndShowingAgainGivesTheSameScreenWithOnlyItsTwoWindows) {
  ShowMainScreen();
  const Screen first = Capture();
  EXPECT_EQ(saa::GetWinState().stapel.anzahl, 2);
  EXPECT_EQ(MenuCount(), 6);
  EXPECT_EQ(saa::GetMnuState().aktiv, 0);
  ASSERT_TRUE(saa::MnuMarker(32008, 1));

  for (int i = 0; i < 3; ++i) {
    LeaveMainScreen();
    EXPECT_EQ(MainScreen().intro_window, nullptr);
    EXPECT_EQ(MainScreen().contact_window, nullptr);
    EXPECT_EQ(saa::GetWinState().stapel.anzahl, 0);
    EXPECT_EQ(MenuCount(), 0);
    EXPECT_FALSE(pc::MouseCursorShown());
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x) ASSERT_EQ(saa::ScrLiesZelle(x, y), 0x0720) << x << "," << y;

    ShowMainScreen();
    EXPECT_EQ(Capture(), first) << "pass " << i;
    EXPECT_EQ(saa::GetWinState().stapel.anzahl, 2);
    EXPECT_EQ(MenuCount(), 6);
  }
  // The menus came anew: the mark went with the old ones, so toggling sets it.
  EXPECT_TRUE(saa::MnuMarker(32008, 2));
}

// After a dialog drew over it, the screen comes back as it was, on the menus still installed
// (their marks kept), with the text cursor hidden.
TEST_F(MainScreenTest, RedrawKeepsTheMenusAndHidesTheCursor) {
  ShowMainScreen();
  const Screen first = Capture();
  ASSERT_TRUE(saa::MnuMarker(32008, 1));
  const saa::MKB* block = saa::GetMnuState().leisten[0].first;

  for (int i = 0; i < 2; ++i) {
    saa::ScrFuelle('x', 0x1E);
    saa::CursorZeigen();
    RedrawMainScreen();
  }

  EXPECT_EQ(Capture(), first);
  EXPECT_EQ(saa::GetMnuState().leisten[0].first, block);
  EXPECT_EQ(MenuCount(), 6);
  EXPECT_EQ(saa::GetWinState().stapel.anzahl, 2);
  EXPECT_FALSE(saa::GetEventState().cursorSichtbar);
  EXPECT_EQ(saa::ScrLiesCursor().start, 32);
  EXPECT_FALSE(saa::MnuMarker(32008, 2));  // was still set: toggling clears it
}

TEST_F(MainScreenTest, BannerIsCutAtFiftyCharacters) {
  SetBanner(std::string(60, '*'));
  EXPECT_EQ(MainScreen().banner, std::string(50, '*'));
}

}  // namespace
}  // namespace rewards

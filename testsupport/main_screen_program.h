// The main screen of a screen test program, brought up as the program's start-up does (link
// saa_start, graphics, rewards_state, rewards_mainscreen, shell_menus and tasks).
#pragma once

#include <string>
#include <utility>

#include "platform/console/console.h"
#include "platform/machine/machine.h"
#include "rewards/mainscreen/mainscreen.h"
#include "saa/event/event.h"
#include "saa/win/win.h"
#include "shell/program/menubaum.h"
#include "tasks/random.h"
#include "testsupport/program_modules.h"

namespace testsupport {

// The program modules, then the main screen with its banner, the text cursor hidden and the
// mouse on; `draws`, when set, gives the random draws.
inline void StartMainScreen(tasks::DrawScript draws = {}) {
  con::InitConsole();
  StartProgramModules();
  if (draws) tasks::InitRandom(pc::TimeOfDay_ns, std::move(draws));
  rewards::MainScreenInit(shell::ProgramMenus());
  rewards::SetBanner(rewards::kBanner);
  saa::CursorVerstecken();
  saa::MausAn();
  rewards::ShowMainScreen();
}

// "fenster N B cursor C": the windows stacked, whether the main screen's introduction and
// contact windows lie just above the desktop, and the text cursor's first line.
inline std::string MainScreenStackText() {
  const saa::WinState& w = saa::GetWinState();
  const rewards::MainScreenState& m = rewards::MainScreen();
  return "fenster " + std::to_string(w.stapel.anzahl) + ' ' +
         std::to_string(w.stapel.ebene[1] == m.intro_window &&
                        w.stapel.ebene[2] == m.contact_window) +
         " cursor " + std::to_string(int{pc::GetVideo().cursor_start});
}

}  // namespace testsupport

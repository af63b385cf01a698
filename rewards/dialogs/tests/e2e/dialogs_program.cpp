// A small program on the launcher for the settings dialogs' end-to-end test. It starts the
// toolbox and the main screen as the program does, shoots "start", then opens the dialog named
// by its argument ("ton" or "pause") as the menu command does: chirp, dialog. After each dialog
// it reports the settings, a key left waiting and the window stack, and opens the dialog again
// on "w"; any other key ends it. A second argument is typed ahead into the keyboard buffer.
#include <iostream>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/headless/headless.h"
#include "platform/machine/machine.h"
#include "rewards/dialogs/dialogs.h"
#include "rewards/mainscreen/mainscreen.h"
#include "rewards/praise/praise.h"
#include "rewards/state/state.h"
#include "testsupport/main_screen_program.h"
#include "testsupport/test_program.h"

namespace {

void Report() {
  const rewards::SettingsRecord& s = rewards::Settings();
  std::cout << "ton " << s.soundOn << " pause " << s.pauseInterval << " taste ";
  if (con::KeyPressed()) {
    const auto c = static_cast<uint8_t>(con::ReadKey());
    std::cout << int{c};
    if (c == 0) std::cout << '/' << int{static_cast<uint8_t>(con::ReadKey())};
  } else {
    std::cout << '-';
  }
  std::cout << ' ' << testsupport::MainScreenStackText() << '\n';
}

void Main(const std::vector<std::string>& args) {
  testsupport::StartMainScreen();
  pc::WriteShot(".", "start");

  if (args.size() > 1)
    for (char c : args[1]) pc::PushKey({static_cast<uint8_t>(c == '/' ? '\r' : c), 0});

  const bool pause_dialog = !args.empty() && args[0] == "pause";
  do {
    rewards::PlayChirp();
    if (pause_dialog)
      rewards::AskPauseInterval();
    else
      rewards::AskSoundSetting();
    Report();
  } while (con::ReadKey() == 'w');
}

}  // namespace

int main(int argc, char** argv) {
  return testsupport::LaunchTestProgram(argc, argv,
                                        {.name = "dialogs_program",
                                         .title = "Settings dialogs test program",
                                         .usage = "ton|pause [KEYS, / for Enter]"},
                                        Main);
}

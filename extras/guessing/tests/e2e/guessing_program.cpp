// A small program on the launcher for the guessing games' end-to-end test. It starts the
// toolbox and the main screen as the program does, shoots "start", then runs the game named by
// its first argument ("errate": the program guesses, "rate": the child guesses). A second
// argument lists the random draws, comma-separated and over again. After each game it reports
// the window stack and the text cursor, and starts the game again on "w"; any other key ends.
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "extras/guessing/guessing.h"
#include "platform/console/console.h"
#include "platform/headless/headless.h"
#include "platform/machine/machine.h"
#include "rewards/mainscreen/mainscreen.h"
#include "rewards/state/state.h"
#include "saa/event/event.h"
#include "saa/start/start.h"
#include "saa/win/win.h"
#include "tasks/random.h"
#include "testsupport/test_program.h"

namespace {

int64_t TimeOfDay_ns() {
  constexpr int64_t kTag_us = 86'400'000'000;
  return (pc::NowMicroseconds() % kTag_us) * 1000;
}

void Main(const std::vector<std::string>& args) {
  con::InitConsole();
  saa::SaaStart();
  rewards::MainScreenInit();
  if (args.size() > 1) {
    auto draws = std::make_shared<std::vector<uint32_t>>();
    std::stringstream list(args[1]);
    for (std::string z; std::getline(list, z, ',');)
      draws->push_back(static_cast<uint32_t>(std::stoul(z)));
    auto i = std::make_shared<size_t>(0);
    tasks::InitRandom(TimeOfDay_ns, [draws, i](uint32_t n) {
      const uint32_t r = (*draws)[*i % draws->size()] % n;
      ++*i;
      return r;
    });
  } else {
    tasks::InitRandom(TimeOfDay_ns);
  }
  rewards::StateInit();
  rewards::SetBanner(rewards::kBanner);
  saa::CursorVerstecken();
  saa::MausAn();
  rewards::ShowMainScreen();
  pc::WriteShot(".", "start");

  const bool programGuesses = !args.empty() && args[0] == "errate";
  do {
    rewards::LeaveMainScreen();  // as the command table starts the games
    if (programGuesses)
      extras::ProgramGuessesScreen();
    else
      extras::ChildGuessesScreen();
    rewards::ShowMainScreen();
    const saa::WinState& w = saa::GetWinState();
    const rewards::MainScreenState& m = rewards::MainScreen();
    std::cout << "fenster " << w.stapel.anzahl << ' '
              << (w.stapel.ebene[1] == m.introWindow && w.stapel.ebene[2] == m.contactWindow)
              << " cursor " << int{pc::GetVideo().cursor_start} << '\n';
  } while (con::ReadKey() == 'w');
}

}  // namespace

int main(int argc, char** argv) {
  return testsupport::LaunchTestProgram(argc, argv,
                                        {.name = "guessing_program",
                                         .title = "Guessing games test program",
                                         .usage = "errate|rate [DRAWS]"},
                                        Main);
}

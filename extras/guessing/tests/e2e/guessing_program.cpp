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
#include "testsupport/main_screen_program.h"
#include "testsupport/test_program.h"

namespace {

void Main(const std::vector<std::string>& args) {
  tasks::DrawScript draws;
  if (args.size() > 1) {
    auto list = std::make_shared<std::vector<uint32_t>>();
    std::stringstream words(args[1]);
    for (std::string z; std::getline(words, z, ',');)
      list->push_back(static_cast<uint32_t>(std::stoul(z)));
    auto i = std::make_shared<size_t>(0);
    draws = [list, i](uint32_t n) {
      const uint32_t r = (*list)[*i % list->size()] % n;
      ++*i;
      return r;
    };
  }
  testsupport::StartMainScreen(std::move(draws));
  pc::WriteShot(".", "start");

  const bool program_guesses = !args.empty() && args[0] == "errate";
  do {
    rewards::LeaveMainScreen();  // as the command table starts the games
    if (program_guesses)
      extras::ProgramGuessesScreen();
    else
      extras::ChildGuessesScreen();
    rewards::ShowMainScreen();
    std::cout << testsupport::MainScreenStackText() << '\n';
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

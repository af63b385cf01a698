// A small program on the launcher for the children's box end to end: it starts the main screen
// as the program does, shoots "start", asks with the names given as arguments (UTF-8) and
// prints the name chosen and the window stack; a key then ends it.
#include <iostream>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/headless/headless.h"
#include "rewards/children/children.h"
#include "testsupport/main_screen_program.h"
#include "testsupport/test_program.h"

namespace {

void Main(const std::vector<std::string>& args) {
  testsupport::StartMainScreen();
  pc::WriteShot(".", "start");
  std::cout << "kind '" << rewards::ChooseChild(args) << "' "
            << testsupport::MainScreenStackText() << '\n';
  con::ReadKey();
}

}  // namespace

int main(int argc, char** argv) {
  return testsupport::LaunchTestProgram(argc, argv,
                                        {.name = "children_program",
                                         .title = "Children's box test program",
                                         .usage = "[NAME...]"},
                                        Main);
}

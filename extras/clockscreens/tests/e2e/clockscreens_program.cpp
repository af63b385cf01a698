// A small program on the launcher for the clock screens' end-to-end tests: it starts the
// toolbox and the graphics module as the program does and runs one screen, "zeige" (the time
// of day), "stelle" (the set clock) or "uhr" (the running clock alone, for measuring). A second
// argument "A,B,..." makes the random draws give A, B, ...
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "extras/clockscreens/clockscreens.h"
#include "graphics/graphics.h"
#include "platform/machine/machine.h"
#include "saa/event/event.h"
#include "saa/start/start.h"
#include "tasks/random.h"
#include "testsupport/test_program.h"

namespace {

constexpr int64_t kDayUs = 86'400'000'000;

void Main(const std::vector<std::string>& args) {
  saa::SaaStart();
  saa::CursorVerstecken();
  graphics::InitGraphics();
  graphics::ResetViewports();

  std::vector<uint32_t> draws;
  if (args.size() > 1) {
    std::stringstream list(args[1]);
    for (std::string v; std::getline(list, v, ',');)
      draws.push_back(static_cast<uint32_t>(std::stoul(v)));
  }
  tasks::DrawScript script;
  if (!draws.empty())
    script = [draws, next = size_t{0}](uint32_t) mutable { return draws[next++ % draws.size()]; };
  tasks::InitRandom([] { return pc::NowMicroseconds() % kDayUs * 1000; }, script);

  if (!args.empty() && args[0] == "zeige") extras::RunShowTime();
  if (!args.empty() && args[0] == "stelle") extras::RunSetClock();
  if (!args.empty() && args[0] == "uhr") {  // the running clock alone, until a key
    graphics::StartGraphics(0, 0);
    extras::DefineClockViewports();
    extras::InitClock();
    extras::ClockDisplay("", "", [] { return extras::OffsetClockTime(con::GetTime(), 0, 0); });
    graphics::CloseGraphics();
  }
}

}  // namespace

int main(int argc, char** argv) {
  return testsupport::LaunchTestProgram(argc, argv,
                                        {.name = "clockscreens_program",
                                         .title = "Clock screens test program",
                                         .usage = "zeige|stelle|uhr [A,B,...]"},
                                        Main);
}

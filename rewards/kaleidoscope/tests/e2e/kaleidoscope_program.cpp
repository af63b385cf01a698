// A small program on the launcher for the pause's tests: a light grey graphics screen, one
// kaleidoscope pause, then a line on standard output with what the pause left behind:
//   ms=<duration> bk=<background> vp=<left>,<top>,<right>,<bottom>,<clip> keys=<codes left>
// "stumm" as argument turns the sound setting off.
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "platform/bgi/bgi.h"
#include "platform/console/console.h"
#include "platform/machine/machine.h"
#include "rewards/kaleidoscope/kaleidoscope.h"
#include "rewards/state/state.h"
#include "rewards/state/state_intern.h"
#include "testsupport/program_modules.h"
#include "testsupport/test_program.h"

namespace {

void Main(const std::vector<std::string>& args) {
  testsupport::StartProgramModules();
  if (!args.empty() && args[0] == "stumm") rewards::SettingsMutable().soundOn = false;
  graphics::StartGraphics(0, 0);
  graphics::DefineViewport(0, 0, 0, static_cast<int16_t>(bgi::GetMaxX()),
                           static_cast<int16_t>(bgi::GetMaxY()));
  graphics::ClearViewport(0, 7);

  const int64_t start_us = pc::NowMicroseconds();
  rewards::RunKaleidoscopePause();
  const int64_t end_us = pc::NowMicroseconds();

  const bgi::ViewPortType vp = bgi::GetViewSettings();
  std::string keys;
  while (con::KeyPressed()) {
    if (!keys.empty()) keys += ',';
    keys += std::to_string(static_cast<uint8_t>(con::ReadKey()));
  }
  std::printf("ms=%lld bk=%d vp=%d,%d,%d,%d,%d keys=%s\n",
              static_cast<long long>((end_us - start_us) / 1000), bgi::GetBkColor(), vp.left,
              vp.top, vp.right, vp.bottom, vp.clip ? 1 : 0, keys.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  return testsupport::LaunchTestProgram(argc, argv,
                                        {.name = "kaleidoscope_program",
                                         .title = "Kaleidoscope pause test program",
                                         .usage = "[stumm]"},
                                        Main);
}

// A small program on the launcher for the title tests. Its argument names the scene:
//   titel [stumm]  the title sequence from text mode, then a line on standard output:
//                  "mode=<video mode> mouse=<cursor shown> keys=<codes left> ms=<duration>
//                  vp1=<entry 1> vp2=<entry 2>";
//                  "stumm" turns the sound setting off
//   kopf           the session's header band with the opening spiral and the small logo
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "platform/bgi/bgi.h"
#include "platform/console/console.h"
#include "platform/machine/machine.h"
#include "rewards/state/state.h"
#include "rewards/state/state_intern.h"
#include "rewards/title/title.h"
#include "testsupport/program_modules.h"
#include "testsupport/test_program.h"

namespace {

void Title() {
  const int64_t start_us = pc::NowMicroseconds();
  rewards::RunTitleSequence();
  const int64_t end_us = pc::NowMicroseconds();
  std::string keys;
  while (con::KeyPressed()) {
    if (!keys.empty()) keys += ',';
    keys += std::to_string(static_cast<uint8_t>(con::ReadKey()));
  }
  const auto& vp = graphics::GetGraphicsState().viewports;
  std::printf("mode=%d mouse=%d keys=%s ms=%lld vp1=%d,%d,%d,%d vp2=%d,%d,%d,%d\n",
              pc::GetVideo().mode, pc::MouseCursorShown() ? 1 : 0, keys.c_str(),
              static_cast<long long>((end_us - start_us) / 1000), vp[1].left, vp[1].top,
              vp[1].right, vp[1].bottom, vp[2].left, vp[2].top, vp[2].right, vp[2].bottom);
}

void Header() {
  graphics::StartGraphics(0, 0);
  const int mx = bgi::GetMaxX();
  const int my = bgi::GetMaxY();
  graphics::DefineViewport(0, 0, 0, static_cast<int16_t>(mx), static_cast<int16_t>(my));
  graphics::DefineViewport(1, 0, 0, static_cast<int16_t>(mx),
                           static_cast<int16_t>(std::lround(0.29 * my)));
  graphics::ClearViewport(0, 7);
  graphics::ClearViewport(1, 7);
  rewards::DrawOpeningSpiral();
  rewards::DrawSmallLogo();
}

void Main(const std::vector<std::string>& args) {
  testsupport::StartProgramModules();
  if (args.size() > 1 && args[1] == "stumm") rewards::SettingsMutable().soundOn = false;
  testsupport::ShowScene(args, {
                                   {"titel", [](const auto&) { Title(); }},
                                   {"kopf", [](const auto&) { Header(); }},
                               });
}

}  // namespace

int main(int argc, char** argv) {
  return testsupport::LaunchTestProgram(argc, argv,
                                        {.name = "title_program",
                                         .title = "Title sequence test program",
                                         .usage = "titel [stumm] | kopf"},
                                        Main);
}

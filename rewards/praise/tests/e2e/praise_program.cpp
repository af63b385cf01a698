// A small program on the launcher for the praise tests. Its argument names the scene:
//   chirp          the signal sound with sound on, off, and on again, 100 ms apart
//   lob, ermutigung  a praise or encouragement phrase in a task area like the session's
//   warte [stumm]  next-task waits until Esc, each returned key written as
//                  "returned LastKey speaker_hz"; "stumm" turns the sound setting off
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "platform/bgi/bgi.h"
#include "platform/machine/machine.h"
#include "rewards/praise/praise.h"
#include "rewards/state/state.h"
#include "rewards/state/state_intern.h"
#include "testsupport/program_modules.h"
#include "testsupport/test_program.h"

namespace {

int R(double v) { return static_cast<int>(std::lround(v)); }

void ShowPhrase(bool praise) {
  graphics::StartGraphics(0, 0);
  const int mx = bgi::GetMaxX();
  const int my = bgi::GetMaxY();
  graphics::DefineViewport(0, 0, 0, static_cast<int16_t>(mx), static_cast<int16_t>(my));
  graphics::DefineViewport(5, 0, static_cast<int16_t>(R(0.29 * my)), static_cast<int16_t>(mx),
                           static_cast<int16_t>(R(0.7 * my)));
  graphics::ClearViewport(0, 7);
  graphics::ClearViewport(5, 4);
  if (praise)
    rewards::ShowPraise();
  else
    rewards::ShowEncouragement();
}

void Chirps() {
  rewards::PlayChirp();
  pc::Delay(100);
  rewards::SettingsMutable().soundOn = false;
  rewards::PlayChirp();
  pc::Delay(100);
  rewards::SettingsMutable().soundOn = true;
  rewards::PlayChirp();
}

void WaitForNextTasks(const std::vector<std::string>& args) {
  if (args.size() > 1 && args[1] == "stumm") rewards::SettingsMutable().soundOn = false;
  for (;;) {
    const uint8_t key = rewards::WaitForNextTask();
    std::printf("%d %d %u\n", key, rewards::LastKey(), pc::SpeakerFrequency());
    std::fflush(stdout);
    if (key == 27) break;
  }
}

void Main(const std::vector<std::string>& args) {
  testsupport::StartProgramModules();
  testsupport::ShowScene(args, {
                                   {"chirp", [](const auto&) { Chirps(); }},
                                   {"lob", [](const auto&) { ShowPhrase(true); }},
                                   {"ermutigung", [](const auto&) { ShowPhrase(false); }},
                                   {"warte", WaitForNextTasks},
                               });
}

}  // namespace

int main(int argc, char** argv) {
  return testsupport::LaunchTestProgram(argc, argv,
                                        {.name = "praise_program",
                                         .title = "Praise test program",
                                         .usage = "chirp | lob | ermutigung | warte [stumm]"},
                                        Main);
}

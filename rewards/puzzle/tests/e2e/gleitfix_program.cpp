// A small program on the launcher for the puzzle's end-to-end test: it runs the puzzle on a
// screen left in other colours and reports the cursor shape and the text window afterwards.
// With an argument, the shuffle's directions come from it, digit by digit and over again.
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/machine/machine.h"
#include "rewards/puzzle/puzzle.h"
#include "tasks/random.h"
#include "testsupport/test_program.h"

namespace {

void Main(const std::vector<std::string>& args) {
  const auto time_of_day_ns = [] {
    constexpr int64_t kTag_us = 86'400'000'000;
    return (pc::NowMicroseconds() % kTag_us) * 1000;
  };
  if (args.empty()) {
    tasks::InitRandom(time_of_day_ns);
  } else {
    const std::string directions = args[0];
    auto i = std::make_shared<size_t>(0);
    tasks::InitRandom(time_of_day_ns, [directions, i](uint32_t n) {
      const uint32_t r = static_cast<uint32_t>(directions[*i % directions.size()] - '0') % n;
      ++*i;
      return r;
    });
  }
  con::TextColor(2);
  con::TextBackground(5);
  con::Window(10, 10, 20, 12);

  rewards::RunLetterPuzzle();

  const pc::Video& v = pc::GetVideo();
  const con::TextWindow& w = con::GetConsoleState().window;
  std::cout << "cursor " << int{v.cursor_start} << ' ' << int{v.cursor_end} << " window " << w.left
            << ' ' << w.top << ' ' << w.right << ' ' << w.bottom << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  return testsupport::LaunchTestProgram(
      argc, argv,
      {.name = "gleitfix_program", .title = "Letter puzzle test program", .usage = "[DIRECTIONS]"},
      Main);
}

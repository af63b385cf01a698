// Wall-clock time of whole exercise sessions in program time: a pupil answers every task right
// at once, goes on with Space and ends with Esc after 25 tasks (three kaleidoscope pauses, each
// ended by a key). Run by hand, not by CTest: the figure depends on the machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/machine/frontend.h"
#include "platform/machine/machine.h"
#include "rewards/state/state.h"
#include "shell/session/session.h"
#include "shell/session/session_intern.h"
#include "tasks/task.h"
#include "testsupport/program_modules.h"

namespace {

constexpr int kTasks = 25;
constexpr uint8_t kSpaceScan = 0x39, kEnterScan = 0x1C, kEscScan = 0x01;

class Pupil : public pc::FrontEnd {
 public:
  int64_t NowMicroseconds() override { return ++now_us_; }
  void Pump() override {}
  void Idle() override { Respond(); }
  void WaitForInput(int64_t deadline_us) override {
    if (pc::GetKeyboard().count > 0 || !Respond()) now_us_ = std::max(now_us_, deadline_us);
  }
  void Sleep(uint32_t delay_ms) override { now_us_ += int64_t{delay_ms} * 1000; }
  void SpeakerChanged(uint32_t) override {}

  std::optional<int32_t> pending;  // the answer of the task on the screen, not yet typed

 private:
  // Types what the screen asks for after a moment of thought; false when nothing is left to do.
  bool Respond() {
    if (pc::GetKeyboard().count > 0) return true;
    now_us_ += 200'000;
    if (pending) {
      for (char c : std::to_string(*pending)) pc::PushKey({static_cast<uint8_t>(c), 0});
      pc::PushKey({13, kEnterScan});
      pending.reset();
    } else if (rewards::SessionStats().tasksDone < kTasks) {
      pc::PushKey({' ', kSpaceScan});
    } else {
      pc::PushKey({27, kEscScan});
    }
    return true;
  }
  int64_t now_us_ = (20'000LL * 86'400 + 10 * 3600) * 1'000'000;
};

void TwentyFiveTaskSession(benchmark::State& state) {
  for (auto _ : state) {
    Pupil pupil;
    pc::InitMachine({}, &pupil);
    testsupport::StartProgramModules();
    shell::SessionInit();
    tasks::InitTasks();
    tasks::SetTopic(12);  // plus from 20 to 100
    shell::GetSessionStateMutable().task_shown = [&pupil](const tasks::Task& t) {
      pupil.pending = t.answer;
    };
    shell::RunSession();
    if (rewards::SessionStats().tasksDone != kTasks || rewards::SessionStats().errors != 0)
      state.SkipWithError("the session did not run as the pupil answered");
    pc::InitMachine({});
  }
}
BENCHMARK(TwentyFiveTaskSession)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

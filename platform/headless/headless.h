// The headless front end: no display, virtual program time, input from a script, and what a
// person would have seen written to files (screenshots, text screen, speaker log).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/error/exit_codes.h"
#include "platform/headless/script.h"
#include "platform/machine/frontend.h"

namespace pc {

constexpr uint32_t kDefaultLingerMs = 1000;
constexpr int kLingerExitCode = exit_code::kLinger;  // the script is over, the program runs on
constexpr int kHeadlessFailureCode = exit_code::kHeadlessFiles;  // a shot or the log not written

struct HeadlessOptions {
  std::vector<ScriptStep> script;
  std::string shots_dir = ".";
  std::string final_shot;           // "" = none
  std::string speaker_log;          // "" = none
  std::optional<int64_t> clock_us;  // local time to start at; default: the real local time
  uint32_t linger_ms = kDefaultLingerMs;
};

// Writes DIR/NAME.png, and in text mode DIR/NAME.txt (25 lines of 80 characters, UTF-8) and
// DIR/NAME.attr (25 lines of 80 attributes as two hex digits each), of the screen as it stands.
bool WriteShot(const std::string& dir, const std::string& name, std::string* error = nullptr);

// The real local time, microseconds since 1970-01-01 00:00 local.
int64_t RealLocalMicroseconds();

class HeadlessFrontEnd : public FrontEnd {
 public:
  // Opens the speaker log; on failure returns nullptr and says why in *error.
  static std::unique_ptr<HeadlessFrontEnd> Create(HeadlessOptions options, std::string* error);
  ~HeadlessFrontEnd() override;

  int64_t NowMicroseconds() override;
  void Pump() override;
  void Idle() override;
  void Sleep(uint32_t delay_ms) override;
  void WaitForInput(int64_t deadline_us) override;
  void SpeakerChanged(uint32_t freq_hz) override;
  void ProgramEnded(int exit_code) override;

  // After the run: nothing ends the program any more; writes the final shot and closes the
  // speaker log. False (with the reason) when one of them could not be written.
  bool Finish(std::string* error);

  int64_t ProgramTimeUs() const { return now_us_ - start_us_; }
  int64_t DeadlineUs() const { return deadline_us_ - start_us_; }

 private:
  explicit HeadlessFrontEnd(HeadlessOptions options);
  void ApplyDue();
  void Apply(const TimedInput& input);
  void CheckDeadline();

  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };

  HeadlessOptions options_;
  Timeline timeline_;
  size_t next_input_ = 0;
  int64_t start_us_ = 0;
  int64_t now_us_ = 0;
  int64_t deadline_us_ = 0;
  bool finished_ = false;
  std::unique_ptr<std::FILE, FileCloser> speaker_log_;
};

}  // namespace pc

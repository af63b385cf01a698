// Stand-ins for the printers' commands: each start is one run; the test says how the commands
// behave and sees what each run was given. The runner's clock is its own: a wait on a child
// moves it on at once, so that limits of seconds pass in no time.
#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/printer/process.h"

namespace printer_test {

// How the stand-in commands behave.
struct FakeBehaviour {
  size_t reads = SIZE_MAX;          // bytes it reads; it stops reading after them
  bool ends_after_reading = false;  // ... and then ends
  bool runs_on = false;             // it keeps running after its input has ended
  int code = 0;                     // its exit code
  std::string output;               // what it writes on its standard output
  int start_error = 0;              // it cannot start (errno)
};

class FakeProcesses : public pc::ProcessRunner {
 public:
  using Behaviour = FakeBehaviour;
  struct Run {
    std::vector<std::string> args;
    std::string input;  // what it read
    bool input_ended = false;
    bool killed = false;
  };

  FakeProcesses() = default;
  explicit FakeProcesses(Behaviour b) : behaviour_(std::move(b)) {}

  std::unique_ptr<pc::ChildProcess> Start(const pc::ProcessStart& how, int& error) override {
    std::lock_guard lock(mutex_);
    if (behaviour_.start_error != 0) {
      error = behaviour_.start_error;
      return nullptr;
    }
    runs_.push_back(std::make_shared<Run>());
    runs_.back()->args = how.args;
    return std::make_unique<Child>(*this, runs_.back(), behaviour_);
  }

  pc::ProcessClock::time_point Now() override {
    std::lock_guard lock(mutex_);
    return start_ + elapsed_;
  }

  void Advance(std::chrono::milliseconds by) {
    std::lock_guard lock(mutex_);
    elapsed_ += by;
  }

  std::chrono::milliseconds Elapsed() {
    std::lock_guard lock(mutex_);
    return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed_);
  }

  // The runs so far (copies).
  std::vector<Run> Runs() {
    std::lock_guard lock(mutex_);
    std::vector<Run> copy;
    for (const auto& r : runs_) copy.push_back(*r);
    return copy;
  }

 private:
  class Child final : public pc::ChildProcess {
   public:
    Child(FakeProcesses& owner, std::shared_ptr<Run> run, Behaviour b)
        : owner_(owner), run_(std::move(run)), b_(std::move(b)) {}
    ~Child() override { Kill(); }  // as a real child still running is ended

    ssize_t Write(std::string_view bytes) override {
      std::lock_guard lock(owner_.mutex_);
      if (run_->input_ended || Ended()) return -EPIPE;
      const size_t room = kPipe - unread_;
      const size_t take = std::min(bytes.size(), room);
      const size_t read = std::min(take, b_.reads - run_->input.size());
      run_->input.append(bytes.substr(0, read));
      unread_ += take - read;
      return static_cast<ssize_t>(take);
    }
    size_t Unread() override {
      std::lock_guard lock(owner_.mutex_);
      return unread_;
    }
    void CloseInput() override {
      std::lock_guard lock(owner_.mutex_);
      run_->input_ended = true;
    }
    bool InputOpen() const override {
      std::lock_guard lock(owner_.mutex_);
      return !run_->input_ended;
    }
    void Wait(int wait_ms, bool) override {
      std::lock_guard lock(owner_.mutex_);
      owner_.elapsed_ += std::chrono::milliseconds(wait_ms);
    }
    std::optional<int> Exited() override {
      std::lock_guard lock(owner_.mutex_);
      if (run_->killed) return 128 + 9;
      if (Ended()) return b_.code;
      return std::nullopt;
    }
    bool OutputOpen() const override { return false; }
    const std::string& Output() const override { return b_.output; }
    const std::string& Errors() const override { return errors_; }
    void Kill() override {
      std::lock_guard lock(owner_.mutex_);
      if (!Ended()) run_->killed = true;
    }

   private:
    static constexpr size_t kPipe = 64 * 1024;
    bool Ended() const {
      if (b_.ends_after_reading && run_->input.size() >= b_.reads) return true;
      return run_->input_ended && !b_.runs_on;
    }
    FakeProcesses& owner_;
    std::shared_ptr<Run> run_;
    const Behaviour b_;
    size_t unread_ = 0;
    std::string errors_;
  };

  std::mutex mutex_;
  Behaviour behaviour_;
  std::vector<std::shared_ptr<Run>> runs_;
  pc::ProcessClock::time_point start_ = pc::ProcessClock::now();
  pc::ProcessClock::duration elapsed_{};
};

}  // namespace printer_test

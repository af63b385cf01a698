#include "platform/printer/line_printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/cp437/cp437.h"

namespace pc {
namespace {

// How long the program's end waits for a command to read what is left.
constexpr auto kCloseLimit = std::chrono::milliseconds(kPrinterSettleLimit_ms);
// How often the writer looks again at a command that is busy, and at one that waits for more.
constexpr auto kPollEvery = std::chrono::milliseconds(5);
constexpr auto kLookEvery = std::chrono::milliseconds(100);
constexpr size_t kChunk = 16 * 1024;

// Which document a run of the command belongs to.
enum class RunOf : uint8_t { Loose, Protocol, Worksheet };

RunOf RunFor(PrinterDocument kind) {
  return kind == PrinterDocument::Protocol ? RunOf::Protocol : RunOf::Worksheet;
}

// One run of the command (or the open file): the bytes it has still to take.
struct Run {
  RunOf of = RunOf::Loose;
  std::unique_ptr<ChildProcess> child;  // a command
  int fd = -1;                          // a file
  std::string pending;
  bool ending = false;  // its document is over: close its input once it has read all
  bool broken = false;  // the pipe broke; the command's status says why
  ProcessClock::time_point ended_at{};  // when its input was closed

  size_t Unread() const { return child ? child->Unread() : 0; }
  bool Open() const { return fd >= 0 || (child && child->InputOpen()); }
  void CloseInput() {
    if (fd >= 0) close(fd);
    fd = -1;
    if (child) child->CloseInput();
  }
  ~Run() { CloseInput(); }
};

class LinePrinter final : public PrinterPort {
 public:
  LinePrinter(std::string device, PrinterEncoding encoding, ProcessRunner& processes)
      : is_command_(!device.empty() && device[0] == '|'),
        device_(is_command_ ? device.substr(1) : std::move(device)),
        encoding_(encoding),
        processes_(processes) {
    std::signal(SIGPIPE, SIG_IGN);  // a pipe or FIFO whose reader has gone: EPIPE, not the end
    writer_ = std::thread([this] { Serve(); });
  }

  ~LinePrinter() override { Close(); }

  void Write(std::string_view cp437) override {
    std::lock_guard lock(mutex_);
    if (error_ != PrinterError::None || closed_) return;
    const std::string bytes =
        encoding_ == PrinterEncoding::Utf8 ? Cp437ToUtf8(cp437) : std::string(cp437);
    size_t waiting = bytes.size();
    for (const auto& run : runs_) waiting += run->pending.size();
    if (waiting > kLinePrinterBuffer) {
      Fail(PrinterError::WriteError);  // the device has fallen too far behind
      return;
    }
    Run* run = Current();
    if (!run) return;
    run->pending += bytes;
    changed_.notify_all();
  }

  PrinterError Status() override {
    std::lock_guard lock(mutex_);
    return error_;
  }

  void ClearError() override {
    std::lock_guard lock(mutex_);
    if (error_ == PrinterError::None) return;
    Abandon();
    error_ = PrinterError::None;
  }

  void BeginDocument(PrinterDocument kind, const DateTime&) override {
    std::lock_guard lock(mutex_);
    open_[static_cast<size_t>(kind)] = true;
    if (is_command_) End(RunOf::Loose);  // what was printed before is a job of its own
  }

  void EndDocument(PrinterDocument kind) override {
    std::lock_guard lock(mutex_);
    open_[static_cast<size_t>(kind)] = false;
    End(is_command_ ? RunFor(kind) : RunOf::Loose);
  }

  bool Settled() override {
    std::lock_guard lock(mutex_);
    return IsSettled();
  }

  void WaitForChange(uint32_t wait_ms) override {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(wait_ms));
  }

  void GiveUp() override {
    std::lock_guard lock(mutex_);
    LetGo();
  }

  void Close() override {
    const auto deadline = processes_.Now() + std::chrono::milliseconds(kPrinterChildLimit_ms);
    {
      std::unique_lock lock(mutex_);
      if (closed_) return;
      closed_ = true;
      for (const auto& run : runs_) run->ending = true;
      changed_.notify_all();
      changed_.wait_for(lock, kCloseLimit, [this] { return IsSettled(); });
      LetGo();
      runs_.clear();
      stop_ = true;
      changed_.notify_all();
    }
    writer_.join();
    // Commands that have everything get the rest of the limit to finish their job.
    for (const Orphan& o : orphans_)
      WaitUntil(processes_, *o.child, std::min(o.deadline, deadline));
    orphans_.clear();
  }

 private:
  // ---- called with the mutex held

  // The run that takes the bytes printed now, opened when needed; nullptr when it cannot be.
  Run* Current() {
    RunOf of = RunOf::Loose;
    if (is_command_ && open_[static_cast<size_t>(PrinterDocument::Worksheet)]) {
      of = RunOf::Worksheet;
    } else if (is_command_ && open_[static_cast<size_t>(PrinterDocument::Protocol)]) {
      of = RunOf::Protocol;
    }
    for (const auto& run : runs_) {
      if (run->of != of || !run->Open()) continue;
      if (!is_command_) run->ending = false;  // a file is the same file for every document
      if (!run->ending) return run.get();
    }
    auto run = std::make_unique<Run>();
    run->of = of;
    if (!is_command_) {
      run->fd = open(device_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0666);
      if (run->fd < 0) error_ = PrinterError::NotReady;
    } else {
      int error = 0;
      run->child = processes_.Start({{"/bin/sh", "-c", device_}, false, false}, error);
      if (!run->child) error_ = PrinterError::NotConnected;
    }
    if (error_ != PrinterError::None) return nullptr;
    runs_.push_back(std::move(run));
    return runs_.back().get();
  }

  void End(RunOf of) {
    for (const auto& run : runs_)
      if (run->of == of) run->ending = true;
    changed_.notify_all();
  }

  static bool RunSettled(Run& run) {
    if (run.broken && run.child) return false;  // its status is still to come
    return run.pending.empty() && run.Unread() == 0 && !run.ending;
  }

  bool IsSettled() {
    if (error_ != PrinterError::None)
      return std::none_of(runs_.begin(), runs_.end(),
                          [](const auto& run) { return run->broken && run->child; });
    return std::all_of(runs_.begin(), runs_.end(),
                       [](const auto& run) { return RunSettled(*run); });
  }

  // The settle time is over: what is not taken is lost; a command that has everything and is
  // still busy with it has done its job for us.
  void LetGo() {
    for (const auto& run : runs_) {
      if (!run->pending.empty() || run->Unread() > 0 || (run->broken && run->child)) {
        Fail(PrinterError::WriteError);
        return;
      }
    }
    for (auto& run : runs_) {
      if (!run->ending) continue;
      if (run->Open()) Ended(*run);
      if (run->child)
        orphans_.push_back({std::move(run->child),
                            run->ended_at + std::chrono::milliseconds(kPrinterChildLimit_ms)});
    }
    std::erase_if(runs_, [](const auto& run) { return run->ending; });
    changed_.notify_all();
  }

  void Ended(Run& run) {
    run.CloseInput();
    run.ended_at = processes_.Now();
  }

  void Fail(PrinterError e) {
    if (error_ == PrinterError::None) error_ = e;
    Abandon();
  }

  // Drops what is waiting and ends the commands.
  void Abandon() {
    runs_.clear();
    changed_.notify_all();
  }

  // A command that has ended: what its status says about its job.
  void Finished(Run& run, int code) {
    if (code == 126 || code == 127) {
      if (error_ == PrinterError::None || run.broken) error_ = PrinterError::NotConnected;
    } else if (code != 0 || !run.pending.empty() || run.Unread() > 0) {
      if (error_ == PrinterError::None) error_ = PrinterError::WriteError;  // ended early
    }
  }

  // Feeds each run what its command or file takes now; true when anything moved.
  bool Feed() {
    bool moved = false;
    for (auto& run : runs_) {
      if (run->child) {
        if (const auto code = run->child->Exited()) {
          Finished(*run, *code);
          run->child.reset();
          run->pending.clear();
          run->ending = true;  // over: removed below
          run->CloseInput();
          moved = true;
          continue;
        }
      }
      if (!run->Open()) continue;
      if (!run->pending.empty()) {
        const std::string_view chunk = std::string_view(run->pending).substr(0, kChunk);
        ssize_t n = 0;
        if (run->child) {
          n = run->child->Write(chunk);
        } else {
          n = write(run->fd, chunk.data(), chunk.size());
          if (n < 0) n = errno == EAGAIN || errno == EINTR ? 0 : -errno;
        }
        if (n > 0) {
          run->pending.erase(0, static_cast<size_t>(n));
          moved = true;
        } else if (n < 0) {
          run->broken = true;
          run->pending.clear();
          run->CloseInput();
          if (error_ == PrinterError::None) error_ = PrinterError::WriteError;
          if (!run->child || n != -EPIPE) {
            Abandon();  // no status to wait for
            return true;
          }
          moved = true;
        }
      } else if (run->ending && run->Unread() == 0) {
        Ended(*run);  // it has read everything: end of its input, end of its job
        moved = true;
      }
    }
    // A file closed, or a command ended: the run is over.
    std::erase_if(runs_, [](const auto& run) { return !run->child && !run->Open(); });
    // A command left to finish its job has the children's limit for it, then its group ends.
    const auto now = processes_.Now();
    std::erase_if(orphans_, [now](const Orphan& o) {
      if (o.child->Exited()) return true;
      if (now < o.deadline) return false;
      o.child->Kill();
      return true;
    });
    return moved;
  }

  void Serve() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
      if (Feed()) {
        changed_.notify_all();
        continue;
      }
      const bool busy = std::any_of(runs_.begin(), runs_.end(), [](const auto& run) {
        return !run->pending.empty() || run->ending || run->broken;
      });
      if (busy) {
        changed_.wait_for(lock, kPollEvery);
      } else if (!runs_.empty() || !orphans_.empty()) {
        changed_.wait_for(lock, kLookEvery);  // a command that ends meanwhile is seen soon
      } else {
        changed_.wait(lock);
      }
    }
  }

  const bool is_command_;
  std::string device_;
  const PrinterEncoding encoding_;
  ProcessRunner& processes_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<Run>> runs_;  // in the order they began
  // Commands that have everything and are still busy with it.
  struct Orphan {
    std::unique_ptr<ChildProcess> child;
    ProcessClock::time_point deadline;
  };
  std::vector<Orphan> orphans_;
  bool open_[2] = {false, false};  // by PrinterDocument
  bool stop_ = false;
  bool closed_ = false;
  PrinterError error_ = PrinterError::None;
  std::thread writer_;
};

}  // namespace

std::unique_ptr<PrinterPort> MakeLinePrinter(const std::string& device, PrinterEncoding encoding,
                                             ProcessRunner& processes) {
  return std::make_unique<LinePrinter>(device, encoding, processes);
}

}  // namespace pc

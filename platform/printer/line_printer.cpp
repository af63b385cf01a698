#include "platform/printer/line_printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/cp437/cp437.h"
#include "platform/printer/spawn.h"

namespace pc {
namespace {

using Clock = std::chrono::steady_clock;

// How long the program's end waits for a command to take what is left.
constexpr auto kCloseLimit = std::chrono::milliseconds(kPrinterSettleLimit_ms);
constexpr auto kPollEvery = std::chrono::milliseconds(20);

class LinePrinter final : public PrinterPort {
 public:
  LinePrinter(std::string device, PrinterEncoding encoding)
      : is_command_(!device.empty() && device[0] == '|'),
        device_(is_command_ ? device.substr(1) : std::move(device)),
        encoding_(encoding) {
    if (is_command_) std::signal(SIGPIPE, SIG_IGN);  // a command that stops reading: EPIPE
    writer_ = std::thread([this] { Run(); });
  }

  ~LinePrinter() override { Close(); }

  void Write(std::string_view cp437) override {
    std::lock_guard lock(mutex_);
    if (error_ != PrinterError::None || closed_) return;
    const std::string bytes =
        encoding_ == PrinterEncoding::Utf8 ? Cp437ToUtf8(cp437) : std::string(cp437);
    if (pending_.size() + bytes.size() > kLinePrinterBuffer) {
      Fail(PrinterError::WriteError);  // the device has fallen too far behind
      return;
    }
    if (fd_ < 0 && !Open()) return;
    pending_ += bytes;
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
    ending_ = false;
  }

  void BeginDocument(PrinterDocument, const DateTime&) override {}

  void EndDocument(PrinterDocument) override {
    std::lock_guard lock(mutex_);
    if (fd_ >= 0 || child_ > 0) ending_ = true;
    changed_.notify_all();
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
    if (IsSettled()) return;
    if (!pending_.empty() || Unread() > 0) {
      Fail(PrinterError::WriteError);  // the command does not read: what it has not read is lost
    } else {
      Detach();  // it has everything and is still busy with it: its job is done for us
      ending_ = false;
    }
  }

  void Close() override {
    {
      std::unique_lock lock(mutex_);
      if (closed_) return;
      closed_ = true;
      if (fd_ >= 0 || child_ > 0) ending_ = true;
      changed_.notify_all();
      changed_.wait_until(lock, Clock::now() + kCloseLimit, [this] { return IsSettled(); });
      stop_ = true;
      Abandon();
      changed_.notify_all();
    }
    writer_.join();
    // Commands told to stop get a moment, then no choice.
    const auto deadline = Clock::now() + std::chrono::milliseconds(200);
    for (const pid_t pid : orphans_) {
      while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (Clock::now() >= deadline) {
          kill(pid, SIGKILL);
          waitpid(pid, nullptr, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    orphans_.clear();
  }

 private:
  // ---- called with the mutex held

  bool Open() {
    if (!is_command_) {
      fd_ = open(device_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0644);
      if (fd_ < 0) error_ = PrinterError::NotReady;
      return fd_ >= 0;
    }
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
      error_ = PrinterError::NotConnected;
      return false;
    }
    const Spawned spawned =
        SpawnCommand({"/bin/sh", "-c", device_}, false, {{ends[0], STDIN_FILENO}});
    close(ends[0]);
    if (spawned.error != 0) {
      close(ends[1]);
      error_ = PrinterError::NotConnected;
      return false;
    }
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    fd_ = ends[1];
    child_ = spawned.pid;
    broken_ = false;
    return true;
  }

  // Bytes the command has not read yet from its pipe.
  int Unread() const {
    if (fd_ < 0 || !is_command_) return 0;
    int n = 0;
    return ioctl(fd_, FIONREAD, &n) == 0 ? n : 0;
  }

  bool IsSettled() const {
    if (broken_ && child_ > 0) return false;  // its status is still to come
    if (error_ != PrinterError::None) return true;
    if (!pending_.empty() || Unread() > 0) return false;
    return !ending_;
  }

  void Fail(PrinterError e) {
    if (error_ == PrinterError::None) error_ = e;
    Abandon();
  }

  void CloseFd() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  // The running command is left to end by itself; its status no longer matters.
  void Detach() {
    CloseFd();
    if (child_ > 0) orphans_.push_back(child_);
    child_ = -1;
  }

  // Drops what is waiting and stops the command.
  void Abandon() {
    pending_.clear();
    if (child_ > 0) kill(child_, SIGTERM);
    Detach();
    ending_ = false;
    changed_.notify_all();
  }

  void Reap() {
    for (size_t i = 0; i < orphans_.size();) {
      if (waitpid(orphans_[i], nullptr, WNOHANG) != 0) {
        orphans_.erase(orphans_.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
    if (child_ <= 0) return;
    int status = 0;
    if (waitpid(child_, &status, WNOHANG) != child_) return;
    child_ = -1;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (code == 126 || code == 127) {
      if (error_ == PrinterError::None || broken_) error_ = PrinterError::NotConnected;
    } else if (code != 0 || !pending_.empty() || Unread() > 0) {
      if (error_ == PrinterError::None) error_ = PrinterError::WriteError;  // ended early
    }
    pending_.clear();
    CloseFd();
    ending_ = false;
    changed_.notify_all();
  }

  void WriteSome(std::unique_lock<std::mutex>& lock) {
    const int fd = fd_;
    const std::string chunk = pending_.substr(0, 16 * 1024);
    lock.unlock();
    pollfd p{fd, POLLOUT, 0};
    ssize_t n = -1;
    int failure = 0;
    if (poll(&p, 1, static_cast<int>(kPollEvery.count())) > 0) {
      n = write(fd, chunk.data(), chunk.size());
      failure = n < 0 ? errno : 0;
    } else {
      failure = EAGAIN;
    }
    lock.lock();
    if (fd != fd_) return;  // abandoned meanwhile
    if (n > 0) {
      pending_.erase(0, static_cast<size_t>(n));
      changed_.notify_all();
    } else if (failure != EAGAIN && failure != EINTR) {
      broken_ = true;
      pending_.clear();
      CloseFd();
      if (child_ <= 0 || failure != EPIPE) {
        Fail(PrinterError::WriteError);
      } else {
        error_ = PrinterError::WriteError;  // the command's status may tell more
        changed_.notify_all();
      }
    }
  }

  void Run() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
      Reap();
      if (fd_ >= 0 && !pending_.empty()) {
        WriteSome(lock);
        continue;
      }
      if (ending_ && fd_ >= 0 && Unread() == 0) {
        CloseFd();  // the command has read everything: end of its input, end of its job
        if (child_ <= 0) ending_ = false;
        changed_.notify_all();
        continue;
      }
      if (ending_ && fd_ < 0 && child_ <= 0) {
        ending_ = false;
        changed_.notify_all();
      }
      if (child_ > 0 || !orphans_.empty() || (fd_ >= 0 && Unread() > 0)) {
        changed_.wait_for(lock, kPollEvery);
      } else {
        changed_.wait(lock);
      }
    }
  }

  const bool is_command_;
  std::string device_;
  const PrinterEncoding encoding_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::string pending_;
  int fd_ = -1;
  pid_t child_ = -1;
  std::vector<pid_t> orphans_;
  bool ending_ = false;  // the document is over: close the command's input once it has read all
  bool broken_ = false;  // the pipe broke; the command's status says why
  bool stop_ = false;
  bool closed_ = false;
  PrinterError error_ = PrinterError::None;
  std::thread writer_;
};

}  // namespace

std::unique_ptr<PrinterPort> MakeLinePrinter(const std::string& device, PrinterEncoding encoding) {
  return std::make_unique<LinePrinter>(device, encoding);
}

}  // namespace pc

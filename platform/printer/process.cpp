/*
 * Starts a command through posix_spawn with pipes on its standard streams and gives the caller a
 * handle that feeds it, collects what it writes and learns its exit status. The parent's pipe ends
 * are non-blocking, so progress comes from a caller that repeats write, wait and status check
 * until its deadline. RunCommand is such a loop for a whole job and hands over to WaitUntil once
 * the streams are closed. Both take the time from the runner, so a runner with its own clock also
 * governs their deadlines.
 */
#include "platform/printer/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <thread>

extern char** environ;

namespace pc {
namespace {

// How often a wait without a descriptor to sleep on looks at the child.
constexpr int kExitPoll_ms = 5;

// Setting the descriptor to -1 makes a second call harmless and marks the stream as closed for the
// checks elsewhere.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

class SystemChild final : public ChildProcess {
 public:
  SystemChild(pid_t pid, int input, int output, int errors)
      : pid_(pid), input_(input), streams_{output, errors} {}

  // A child whose status was never collected goes through Kill, which first collects one that has
  // already ended; destruction can therefore take as long as Kill waits.
  ~SystemChild() override {
    CloseFd(input_);
    for (int& fd : streams_) CloseFd(fd);
    if (!status_) Kill();
  }

  ssize_t Write(std::string_view bytes) override {
    if (input_ < 0) return -EPIPE;
    const ssize_t n = write(input_, bytes.data(), bytes.size());
    if (n >= 0) return n;
    return errno == EAGAIN || errno == EINTR ? 0 : -errno;
  }

  // Once the input is closed this is 0 whatever the child has read, so a caller that needs the
  // true count must ask before CloseInput.
  size_t Unread() override {
    int n = 0;
    return input_ >= 0 && ioctl(input_, FIONREAD, &n) == 0 && n > 0 ? static_cast<size_t>(n) : 0;
  }

  void CloseInput() override { CloseFd(input_); }
  bool InputOpen() const override { return input_ >= 0; }
  bool OutputOpen() const override { return streams_[0] >= 0 || streams_[1] >= 0; }
  const std::string& Output() const override { return text_[0]; }
  const std::string& Errors() const override { return text_[1]; }

  void Wait(int wait_ms, bool want_room) override {
    std::array<pollfd, 3> fds{};
    nfds_t n = 0;
    if (want_room && input_ >= 0) fds[n++] = {input_, POLLOUT, 0};
    for (const int fd : streams_)
      if (fd >= 0) fds[n++] = {fd, POLLIN, 0};
    if (n == 0) {
      // Nothing to sleep on but the child's end.
      const auto until = ProcessClock::now() + std::chrono::milliseconds(wait_ms);
      while (!Exited() && ProcessClock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(wait_ms, kExitPoll_ms)));
      return;
    }
    // The cap returns control to the caller's loop at least every 50 ms, because a child's end
    // alone wakes no descriptor here. A timeout and an interrupted poll are treated alike: the
    // caller simply comes round again.
    if (poll(fds.data(), n, std::min(wait_ms, 50)) <= 0) return;
    for (nfds_t i = 0; i < n; ++i) {
      // Room or an error on the input only ends the sleep; the next Write finds out which it was.
      if (fds[i].revents == 0 || fds[i].fd == input_) continue;
      const size_t which = fds[i].fd == streams_[0] ? 0 : 1;
      // One read per stream and call: with 10000 bytes waiting, three calls take 4096, 4096 and
      // 1808, and poll returns at once while some are left.
      std::array<char, 4096> buffer{};
      const ssize_t got = read(fds[i].fd, buffer.data(), buffer.size());
      if (got > 0) {
        text_[which].append(buffer.data(), static_cast<size_t>(got));
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        CloseFd(streams_[which]);
      }
    }
  }

  std::optional<int> Exited() override {
    // waitpid yields a status only once, so it is kept and later calls answer from it.
    if (status_ || pid_ <= 0) return status_;
    int status = 0;
    const pid_t got = waitpid(pid_, &status, WNOHANG);
    if (got == pid_) {
      // A child ended by signal 9 reports 137.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } else if (got < 0 && errno == ECHILD) {
      status_ = 128 + SIGKILL;  // collected elsewhere: nothing more to learn
    }
    return status_;
  }

  void Kill() override {
    // After the child has been collected its pid may belong to another process, so no signal may
    // be sent then.
    if (Exited()) return;
    kill(-pid_, SIGKILL);  // the child leads its own group: its helpers go with it
    kill(pid_, SIGKILL);
    const auto until = ProcessClock::now() + std::chrono::milliseconds(kPrinterChildLimit_ms);
    while (!Exited() && ProcessClock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

 private:
  pid_t pid_;
  int input_;
  std::array<int, 2> streams_;
  std::array<std::string, 2> text_;
  std::optional<int> status_;
};

class SystemRunner final : public ProcessRunner {
 public:
  std::unique_ptr<ChildProcess> Start(const ProcessStart& how, int& error) override {
    // A child that stops reading must give EPIPE, not end the program.
    static const bool ignored = [] { return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
    (void)ignored;
    // The -1 entries let close_all run after a failure at any stage, when some pipes were never
    // made.
    std::array<std::array<int, 2>, 3> pipes{{{-1, -1}, {-1, -1}, {-1, -1}}};
    const size_t count = how.capture_output ? 3 : 1;
    const auto close_all = [&] {
      for (auto& p : pipes) CloseFd(p[0]), CloseFd(p[1]);
    };
    for (size_t i = 0; i < count; ++i) {
      // Close-on-exec keeps these ends out of other children, where a stray copy of a write end
      // would hold back end of input; the dup2 copies below do not carry the flag.
      if (pipe2(pipes[i].data(), O_CLOEXEC) != 0) {
        error = errno;
        close_all();
        return nullptr;
      }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipes[0][0], STDIN_FILENO);
    if (how.capture_output) {
      posix_spawn_file_actions_adddup2(&actions, pipes[1][1], STDOUT_FILENO);
      posix_spawn_file_actions_adddup2(&actions, pipes[2][1], STDERR_FILENO);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // Ignored signals stay ignored across exec, so without this the child would inherit the
    // SIGPIPE setting made above.
    for (const int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, s);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);  // a group of its own, ended as one
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    std::vector<std::string> words = how.args;
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns its error number instead of setting errno; an empty vector is turned
    // away before argv[0], then null, is used.
    error = words.empty() ? EINVAL
                          : (how.search_path ? posix_spawnp : posix_spawn)(
                                &pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
      close_all();
      return nullptr;
    }
    // The parent must drop the child's ends: holding a write end would keep the output from ever
    // reaching its end, and holding the read end would keep Write from seeing EPIPE.
    CloseFd(pipes[0][0]);
    CloseFd(pipes[1][1]);
    CloseFd(pipes[2][1]);
    for (const int fd : {pipes[0][1], pipes[1][0], pipes[2][0]})
      if (fd >= 0) fcntl(fd, F_SETFL, O_NONBLOCK);
    return std::make_unique<SystemChild>(pid, pipes[0][1], pipes[1][0], pipes[2][0]);
  }
};

}  // namespace

ProcessRunner& SystemProcesses() {
  static SystemRunner runner;
  return runner;
}

std::optional<int> WaitUntil(ProcessRunner& runner, ChildProcess& child,
                             ProcessClock::time_point deadline) {
  for (;;) {
    // Checked before the time, so a child that has ended keeps its code even when the deadline has
    // passed.
    if (const auto code = child.Exited()) return code;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - runner.Now()).count();
    if (left <= 0) break;
    child.Wait(static_cast<int>(std::min<int64_t>(left, 50)), false);
  }
  child.Kill();
  return std::nullopt;
}

RunResult RunCommand(ProcessRunner& runner, const ProcessStart& how, std::string_view input,
                     std::chrono::milliseconds limit) {
  RunResult r;
  ProcessStart start = how;
  start.capture_output = true;
  const std::unique_ptr<ChildProcess> child = runner.Start(start, r.start_error);
  if (!child) return r;
  const auto deadline = runner.Now() + limit;
  size_t written = 0;
  bool took_all = input.empty();
  // With nothing to send, closing at once gives the child its end of input.
  if (took_all) child->CloseInput();
  while (runner.Now() < deadline && (child->InputOpen() || child->OutputOpen())) {
    if (child->InputOpen()) {
      const ssize_t n = child->Write(input.substr(written));
      if (n > 0) written += static_cast<size_t>(n);
      // A failed write ends the feeding but not the run: the output is still collected, and
      // took_all stays false unless everything had been written.
      if (n < 0 || written == input.size()) {
        took_all = written == input.size();
        child->CloseInput();
      }
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - runner.Now()).count();
    if (left > 0) child->Wait(static_cast<int>(std::min<int64_t>(left, 50)), child->InputOpen());
  }
  // A stream still open here means the limit ran out, so the child is killed; otherwise it has
  // what remains of the same limit to exit.
  const std::optional<int> code = child->InputOpen() || child->OutputOpen()
                                      ? (child->Kill(), std::nullopt)
                                      : WaitUntil(runner, *child, deadline);
  r.out = child->Output();
  r.err = child->Errors();
  // A child that exits with 0 after leaving part of its input unwritten has its code reported but
  // does not count as finished.
  r.finished = code.has_value() && took_all;
  r.code = code.value_or(-1);
  return r;
}

}  // namespace pc

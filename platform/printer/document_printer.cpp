#include "platform/printer/document_printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/pdf/pdf.h"
#include "platform/printer/spawn.h"

namespace pc {
namespace {

using Clock = std::chrono::steady_clock;

std::string TwoDigits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

struct CommandResult {
  bool started = false;
  bool finished = false;  // within the time limit
  int code = -1;
  std::string out;
  std::string err;
};

// The parent's ends of a running command's pipes.
struct ChildStreams {
  int to_child = -1;
  std::size_t written = 0;
  std::array<int, 2> from_child = {-1, -1};  // output, error

  bool AnyOpen() const { return to_child >= 0 || from_child[0] >= 0 || from_child[1] >= 0; }
  void CloseAll() {
    for (int* fd : {&to_child, &from_child[0], &from_child[1]})
      if (*fd >= 0) close(*fd), *fd = -1;
  }
};

// One round of feeding `input` to the command and collecting what it writes.
void ExchangeOnce(ChildStreams& s, const std::string& input, CommandResult& r, int wait_ms) {
  std::array<pollfd, 3> fds{};
  nfds_t n = 0;
  if (s.to_child >= 0) fds[n++] = {s.to_child, POLLOUT, 0};
  for (const int fd : s.from_child)
    if (fd >= 0) fds[n++] = {fd, POLLIN, 0};
  poll(fds.data(), n, wait_ms);
  for (nfds_t i = 0; i < n; ++i) {
    if (fds[i].revents == 0) continue;
    if (fds[i].fd == s.to_child) {
      const ssize_t w = write(s.to_child, input.data() + s.written, input.size() - s.written);
      if (w > 0) s.written += static_cast<size_t>(w);
      if ((w < 0 && errno != EAGAIN && errno != EINTR) || s.written == input.size()) {
        close(s.to_child);
        s.to_child = -1;
      }
    } else {
      std::array<char, 4096> buffer{};
      const ssize_t got = read(fds[i].fd, buffer.data(), buffer.size());
      const bool is_out = fds[i].fd == s.from_child[0];
      if (got > 0) {
        (is_out ? r.out : r.err).append(buffer.data(), static_cast<size_t>(got));
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        close(fds[i].fd);
        s.from_child[is_out ? 0 : 1] = -1;
      }
    }
  }
}

// Feeds and collects until the command has exited and closed its output, or the deadline;
// true when it exited, with its status.
bool Exchange(pid_t pid, const std::string& input, ChildStreams& s, CommandResult& r,
              Clock::time_point deadline, int& status) {
  bool exited = false;
  while (!exited || s.from_child[0] >= 0 || s.from_child[1] >= 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    if (!s.AnyOpen()) {
      if (waitpid(pid, &status, 0) == pid) exited = true;
      continue;
    }
    ExchangeOnce(s, input, r, static_cast<int>(std::min<int64_t>(left, 50)));
    if (!exited && waitpid(pid, &status, WNOHANG) == pid) exited = true;
  }
  return exited;
}

// Runs argv (looked up on PATH, no shell) with `input` on its standard input; a command still
// running at the limit is killed.
CommandResult RunWithInput(const std::vector<std::string>& args, const std::string& input,
                           std::chrono::milliseconds limit) {
  CommandResult r;
  std::array<std::array<int, 2>, 3> pipes{};  // standard input, output, error
  for (std::size_t i = 0; i < pipes.size(); ++i) {
    if (pipe2(pipes[i].data(), O_CLOEXEC) == 0) continue;
    for (std::size_t j = 0; j < i; ++j) close(pipes[j][0]), close(pipes[j][1]);
    return r;
  }
  const auto [in, out, err] = pipes;
  const Spawned spawned = SpawnCommand(
      args, true, {{in[0], STDIN_FILENO}, {out[1], STDOUT_FILENO}, {err[1], STDERR_FILENO}});
  close(in[0]), close(out[1]), close(err[1]);
  if (spawned.error != 0) {
    close(in[1]), close(out[0]), close(err[0]);
    r.err = std::strerror(spawned.error);
    return r;
  }
  r.started = true;
  std::signal(SIGPIPE, SIG_IGN);
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  ChildStreams s{in[1], 0, {out[0], err[0]}};
  if (input.empty()) close(s.to_child), s.to_child = -1;
  int status = 0;
  const bool exited = Exchange(spawned.pid, input, s, r, Clock::now() + limit, status);
  s.CloseAll();
  if (!exited) {
    kill(spawned.pid, SIGKILL);
    waitpid(spawned.pid, &status, 0);
    return r;
  }
  r.finished = s.written == input.size();
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

// The job id in lp's answer "request id is Keller-12 (1 file(s))", or the answer itself.
std::string JobId(const std::string& answer) {
  const std::string line = FirstLine(answer);
  constexpr std::string_view kPrefix = "request id is ";
  const size_t at = line.find(kPrefix);
  if (at == std::string::npos) return line;
  const std::string rest = line.substr(at + kPrefix.size());
  return rest.substr(0, rest.find(' '));
}

class DocumentPrinter final : public PrinterPort {
 public:
  explicit DocumentPrinter(DocumentPrinterOptions options) : options_(std::move(options)) {}
  ~DocumentPrinter() override { Close(); }

  // Documents come whole, through PrintDocument.
  void Write(std::string_view) override {}
  void BeginDocument(PrinterDocument, const DateTime&) override {}
  void EndDocument(PrinterDocument) override {}

  void PrintDocument(const Document& doc) override {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return;
    }
    std::string bytes, error;
    if (!options_.render || !options_.render(doc, bytes, error)) {
      Fail(doc.name + ": " + (options_.render ? error : "no layout for documents"));
      return;
    }
    Deliver(doc.name, doc.when, bytes);
  }

  PrinterError Status() override {
    std::lock_guard lock(mutex_);
    return error_;
  }
  void ClearError() override {
    std::lock_guard lock(mutex_);
    error_ = PrinterError::None;
  }

  std::string Where() override {
    return options_.kind == DocumentPrinterOptions::Kind::File ? options_.file : options_.folder;
  }

  bool Settled() override { return true; }  // a document is handed on when it ends
  void WaitForChange(uint32_t) override {}
  void GiveUp() override {}

  void Close() override {
    std::unique_lock lock(mutex_);
    if (closed_) return;
    closed_ = true;
    job_waiting_.notify_all();
    lock.unlock();
    if (spooler_.joinable()) spooler_.join();
  }

 private:
  void Report(const std::string& line) {
    if (options_.report) options_.report(line);
  }

  void Deliver(const std::string& name, const DateTime& when, const std::string& bytes) {
    const std::string file_name = DocumentFileName(name, when);
    switch (options_.kind) {
      case DocumentPrinterOptions::Kind::File:
        Keep(name, options_.file, bytes, "");
        break;
      case DocumentPrinterOptions::Kind::Folder:
        Keep(name, (std::filesystem::path(options_.folder) / file_name).string(), bytes, "");
        break;
      case DocumentPrinterOptions::Kind::Spooler: {
        std::lock_guard lock(mutex_);
        jobs_.push_back({name, file_name, bytes});
        if (!spooler_.joinable()) spooler_ = std::thread([this] { RunSpooler(); });
        job_waiting_.notify_all();
        break;
      }
    }
  }

  void Fail(const std::string& line) {
    Report(line);
    std::lock_guard lock(mutex_);
    if (error_ == PrinterError::None) error_ = PrinterError::WriteError;
  }

  // Writes the document as its own file; `why` says why it was not printed.
  void Keep(const std::string& name, const std::string& path, const std::string& bytes,
            const std::string& why) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    std::string error;
    const std::string written = pdf::WriteNewFile(path, bytes, error);
    if (written.empty()) {
      Fail(name + ": " + (why.empty() ? "" : why + "; ") + "not written: " + error);
    } else {
      const std::string file = std::filesystem::absolute(written).lexically_normal().string();
      Report(name + ": " + (why.empty() ? "" : why + "; kept as ") + file);
      if (options_.delivered) options_.delivered({name, file, "", ""});
    }
  }

  // Hands the jobs to the spooler one after the other, in the order they were printed.
  void RunSpooler() {
    std::unique_lock lock(mutex_);
    for (;;) {
      job_waiting_.wait(lock, [this] { return closed_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      const Job job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      Spool(job.name, job.file_name, job.bytes);
      lock.lock();
    }
  }

  void Spool(const std::string& name, const std::string& file_name, const std::string& bytes) {
    std::vector<std::string> args = {"lp"};
    if (!options_.destination.empty()) args.insert(args.end(), {"-d", options_.destination});
    args.insert(args.end(), {"-t", file_name.substr(0, file_name.size() - 4)});
    const CommandResult r =
        RunWithInput(args, bytes, std::chrono::milliseconds(options_.spooler_limit_ms));
    if (r.started && r.finished && r.code == 0) {
      Report(name + ": printer job " + JobId(r.out));
      if (options_.delivered) options_.delivered({name, "", JobId(r.out), options_.destination});
      return;
    }
    std::string why;
    if (!r.started) {
      why = "lp could not start (" + r.err + ")";
    } else if (!r.finished) {
      why = "lp did not take the job within " + std::to_string(options_.spooler_limit_ms / 1000) +
            " s";
    } else {
      const std::string said = FirstLine(r.err);
      why = "lp refused the job" + (said.empty() ? "" : " (" + said + ")");
    }
    Keep(name, (std::filesystem::path(options_.folder) / file_name).string(), bytes, why);
  }

  const DocumentPrinterOptions options_;
  std::mutex mutex_;
  struct Job {
    std::string name, file_name, bytes;
  };
  std::deque<Job> jobs_;
  std::condition_variable job_waiting_;
  std::thread spooler_;
  PrinterError error_ = PrinterError::None;
  bool closed_ = false;
};

}  // namespace

std::string DocumentFileName(const std::string& name, const DateTime& when) {
  return name + " " + std::to_string(when.year) + "-" + TwoDigits(when.month) + "-" +
         TwoDigits(when.day) + " " + TwoDigits(when.hour) + "-" + TwoDigits(when.minute) + ".pdf";
}

std::unique_ptr<PrinterPort> MakeDocumentPrinter(DocumentPrinterOptions options) {
  return std::make_unique<DocumentPrinter>(std::move(options));
}

}  // namespace pc

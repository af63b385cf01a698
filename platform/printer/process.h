// The printers' child processes: started from an argument vector in a process group of their
// own, fed and read through pipes without blocking, waited for with a deadline, ended as a
// group. The printers take a ProcessRunner, so that tests can give them a stand-in.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// No wait on a printer's child lasts longer; its process group is ended after it.
inline constexpr uint32_t kPrinterChildLimit_ms = 5000;

using ProcessClock = std::chrono::steady_clock;

struct ProcessStart {
  std::vector<std::string> args;  // args[0] is run as it stands (a path), or looked up on PATH
  bool search_path = false;
  bool capture_output = false;  // output and error to pipes the parent reads; else inherited
};

class ChildProcess {
 public:
  virtual ~ChildProcess() = default;  // a child still running is ended as a group
  // Writes what the child's input takes now: the count taken (0 when the pipe is full), or
  // -errno (-EPIPE: the child reads no more). Never blocks.
  virtual ssize_t Write(std::string_view bytes) = 0;
  // Bytes written that the child has not read yet.
  virtual size_t Unread() = 0;
  virtual void CloseInput() = 0;
  virtual bool InputOpen() const = 0;
  // Waits at most wait_ms for something to look at: room in the input (when want_room), output,
  // the output's end, or the child's end; collects what the child wrote.
  virtual void Wait(int wait_ms, bool want_room) = 0;
  // The exit code once the child has ended (128 + signal for a killed one); nullopt meanwhile.
  virtual std::optional<int> Exited() = 0;
  // True while the child's output or error stream is open (only with capture_output).
  virtual bool OutputOpen() const = 0;
  virtual const std::string& Output() const = 0;
  virtual const std::string& Errors() const = 0;
  // Ends the child's process group and collects the child.
  virtual void Kill() = 0;
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // The running child, or nullptr with the errno of the failed start in error.
  virtual std::unique_ptr<ChildProcess> Start(const ProcessStart& how, int& error) = 0;
  virtual ProcessClock::time_point Now() { return ProcessClock::now(); }
};

// Real processes.
ProcessRunner& SystemProcesses();

// Waits for the child to end, up to deadline; a child still running then is killed. Its exit
// code, or nullopt when it had to be killed.
std::optional<int> WaitUntil(ProcessRunner& runner, ChildProcess& child,
                             ProcessClock::time_point deadline);

struct RunResult {
  int start_error = 0;    // errno when the command could not start
  bool finished = false;  // took all input, ended and closed its output before the deadline
  int code = -1;          // exit code when finished
  std::string out, err;
};

// Runs a command with `input` on its standard input and its output and error collected, for
// at most limit; at the limit its process group is ended.
RunResult RunCommand(ProcessRunner& runner, const ProcessStart& how, std::string_view input,
                     std::chrono::milliseconds limit);

}  // namespace pc

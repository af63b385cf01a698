#include "platform/headless/headless.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <thread>

#include "platform/cp437/cp437.h"
#include "platform/machine/machine.h"
#include "platform/machine/stop_signal.h"
#include "platform/render/render.h"

namespace pc {
namespace {

bool WriteFile(const std::string& path, const std::string& content, std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  out.close();
  if (out) return true;
  if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
  return false;
}

// True once `path` exists, looking every 10 ms of real time for at most `limit_ms`; true at
// once when a stop signal comes, which the program's next input read then takes.
bool WaitForFile(const std::string& path, uint32_t limit_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  for (;;) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 || StopRequested()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

bool WriteShot(const std::string& dir, const std::string& name, std::string* error) {
  const std::string base = (dir.empty() ? std::string(".") : dir) + "/" + name;
  std::string png_error;
  if (!WritePng(base + ".png", RenderScreen(), &png_error)) {
    if (error) *error = "cannot write " + base + ".png: " + png_error;
    return false;
  }
  const Video& v = GetVideo();
  if (!IsTextMode(v.mode)) return true;
  const uint8_t* page = v.text.data() + static_cast<size_t>(v.active_page) * kTextPageBytes;
  std::string text, attrs;
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int row = 0; row < kTextRows; ++row) {
    std::string chars;
    for (int col = 0; col < kTextColumns; ++col) {
      const uint8_t* cell = page + (row * kTextColumns + col) * 2;
      chars += static_cast<char>(cell[0]);
      attrs += kHex[cell[1] >> 4];
      attrs += kHex[cell[1] & 0x0F];
    }
    text += Cp437ScreenToUtf8(chars) + "\n";
    attrs += "\n";
  }
  return WriteFile(base + ".txt", text, error) && WriteFile(base + ".attr", attrs, error);
}

int64_t RealLocalMicroseconds() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  return (int64_t{ts.tv_sec} + local.tm_gmtoff) * 1'000'000 + ts.tv_nsec / 1000;
}

// ---------------------------------------------------------------- the front end

HeadlessFrontEnd::HeadlessFrontEnd(HeadlessOptions options) : options_(std::move(options)) {
  timeline_ = ScheduleScript(options_.script);
  start_us_ = options_.clock_us ? *options_.clock_us : RealLocalMicroseconds();
  now_us_ = start_us_;
  deadline_us_ = start_us_ + timeline_.end_us + int64_t{options_.linger_ms} * 1000;
}

HeadlessFrontEnd::~HeadlessFrontEnd() = default;

std::unique_ptr<HeadlessFrontEnd> HeadlessFrontEnd::Create(HeadlessOptions options,
                                                           std::string* error) {
  struct stat st {};
  const std::string dir = options.shots_dir.empty() ? "." : options.shots_dir;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (error) *error = "the shots folder " + dir + " does not exist";
    return nullptr;
  }
  std::unique_ptr<HeadlessFrontEnd> fe(new HeadlessFrontEnd(std::move(options)));
  if (!fe->options_.speaker_log.empty()) {
    fe->speaker_log_.reset(std::fopen(fe->options_.speaker_log.c_str(), "w"));
    if (!fe->speaker_log_) {
      if (error)
        *error = "cannot write the speaker log " + fe->options_.speaker_log + ": " +
                 std::strerror(errno);
      return nullptr;
    }
  }
  return fe;
}

int64_t HeadlessFrontEnd::NowMicroseconds() {
  const int64_t now = now_us_++;
  CheckDeadline();
  return now;
}

void HeadlessFrontEnd::Pump() {
  ++now_us_;  // reading a port takes a moment too, so that no poll loop stands still
  ApplyDue();
  CheckDeadline();
}

void HeadlessFrontEnd::Idle() {
  now_us_ += 1000;
  ApplyDue();
  CheckDeadline();
}

void HeadlessFrontEnd::Sleep(uint32_t delay_ms) {
  const int64_t target = now_us_ + int64_t{delay_ms} * 1000;
  if (!finished_ && target >= deadline_us_) {
    now_us_ = deadline_us_;
    ApplyDue();
    CheckDeadline();
  }
  now_us_ = target;
  ApplyDue();
}

void HeadlessFrontEnd::WaitForInput(int64_t deadline_us) {
  if (finished_) {  // the program is over: no script input or deadline waits any more
    Idle();
    return;
  }
  // Program time goes straight to the next scripted input, the caller's deadline or the end of
  // the run, whichever comes first.
  int64_t target = std::min(deadline_us, deadline_us_);
  if (next_input_ < timeline_.inputs.size())
    target = std::min(target, start_us_ + timeline_.inputs[next_input_].at_us);
  now_us_ = std::max(now_us_ + 1, target);
  ApplyDue();
  CheckDeadline();
}

void HeadlessFrontEnd::SpeakerChanged(uint32_t freq_hz) {
  if (!speaker_log_) return;
  std::fprintf(speaker_log_.get(), "%lld %u\n",
               static_cast<long long>((now_us_ - start_us_) / 1000), freq_hz);
}

void HeadlessFrontEnd::ProgramEnded(int /*exit_code*/) { finished_ = true; }

bool HeadlessFrontEnd::Finish(std::string* error) {
  finished_ = true;
  bool ok = true;
  if (!options_.final_shot.empty()) ok = WriteShot(options_.shots_dir, options_.final_shot, error);
  if (speaker_log_) {
    const bool closed = std::fclose(speaker_log_.release()) == 0;
    if (!closed && ok) {
      ok = false;
      if (error) *error = "cannot write the speaker log " + options_.speaker_log;
    }
  }
  return ok;
}

void HeadlessFrontEnd::CheckDeadline() {
  if (!finished_ && now_us_ >= deadline_us_) throw FrontEndQuit{kLingerExitCode};
}

void HeadlessFrontEnd::ApplyDue() {
  while (next_input_ < timeline_.inputs.size() &&
         start_us_ + timeline_.inputs[next_input_].at_us <= now_us_) {
    // Advance first: a shot that fails ends the run from inside Apply.
    Apply(timeline_.inputs[next_input_++]);
  }
}

void HeadlessFrontEnd::Apply(const TimedInput& in) {
  if (in.kind == InputKind::WaitFile) {
    // Program time stands still meanwhile; an ended program waits for nothing.
    if (finished_ || WaitForFile(in.name, in.ms)) return;
    std::fprintf(stderr, "headless: %s did not appear within %u ms\n", in.name.c_str(), in.ms);
    throw FrontEndQuit{kHeadlessFailureCode};
  }
  if (in.kind != InputKind::Shot) {
    DeliverInput(in);
    return;
  }
  std::string error;
  if (!WriteShot(options_.shots_dir, in.name, &error)) {
    std::fprintf(stderr, "headless: %s\n", error.c_str());
    if (!finished_) throw FrontEndQuit{kHeadlessFailureCode};
  }
}

}  // namespace pc

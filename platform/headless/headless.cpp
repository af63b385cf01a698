#include "platform/headless/headless.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>

#include "platform/cp437/cp437.h"
#include "platform/machine/machine.h"
#include "platform/render/render.h"

namespace pc {
namespace {

int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

bool WriteFile(const std::string& path, const std::string& content, std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  out.close();
  if (out) return true;
  if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
  return false;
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

std::optional<int64_t> ParseClock(const std::string& text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char tail = 0;
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':')
    return std::nullopt;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
    return std::nullopt;
  if (y < 1980 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h > 23 || mi > 59 ||
      s > 59)
    return std::nullopt;
  return ((DaysFromCivil(y, mo, d) * 24 + h) * 60 + mi) * 60'000'000LL + s * 1'000'000LL;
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
  Keyboard& kb = GetKeyboard();
  const bool alt_held = kb.shift_flags & shift::kAlt;
  switch (in.kind) {
    case InputKind::KeyPress:
      if (in.key.make) SetScanPort(in.key.make);
      if (!alt_held)
        PushKey(in.key.key);
      else if (in.key.alt)
        PushKey(*in.key.alt);
      break;
    case InputKind::KeyRelease:
      if (in.key.make) SetScanPort(static_cast<uint8_t>(in.key.make | kBreakBit));
      break;
    case InputKind::AltPress:
      SetShiftFlags(kb.shift_flags | shift::kAlt);
      SetScanPort(kAltMake);
      break;
    case InputKind::AltRelease:
      SetShiftFlags(kb.shift_flags & static_cast<uint8_t>(~shift::kAlt));
      SetScanPort(kAltMake | kBreakBit);
      break;
    case InputKind::MouseCell:
      MouseMoveTo((in.x - 1) * 8, (in.y - 1) * 8);
      break;
    case InputKind::MousePixel:
      // Text mode: the 640 x 400 screen on the driver's 640 x 200 units.
      MouseMoveTo(in.x, IsGraphicsMode(GetVideo().mode) ? in.y : in.y / 2);
      break;
    case InputKind::ButtonPress:
      MouseSetButtons(GetMouse().buttons | in.button);
      break;
    case InputKind::ButtonRelease:
      MouseSetButtons(GetMouse().buttons & static_cast<uint8_t>(~in.button));
      break;
    case InputKind::Shot: {
      std::string error;
      if (!WriteShot(options_.shots_dir, in.name, &error)) {
        std::fprintf(stderr, "headless: %s\n", error.c_str());
        if (!finished_) throw FrontEndQuit{kHeadlessFailureCode};
      }
      break;
    }
  }
}

}  // namespace pc

#include "platform/machine/machine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>
#include <new>
#include <stdexcept>

#include "platform/cp437/cp437.h"
#include "platform/machine/frontend.h"
#include "platform/machine/stop_signal.h"

namespace pc {

const std::array<uint32_t, 16> kStandardRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {

struct Printer {
  std::unique_ptr<PrinterPort> port;
  PrinterError error = PrinterError::NotReady;  // set by tests and front ends over the port's
  int64_t longest_wait_us = 0;
  std::function<void()> on_close;
};

struct Clock {
  int64_t virtual_us = 0;
  int64_t last_read_us = -1;  // the clock at the last TimeOfDay_ns, and what that gave
  int64_t last_time_of_day_ns = 0;
  uint32_t speaker_hz = 0;
};

struct Machine {
  MachineConfig config;
  FrontEnd* front_end = nullptr;
  Video video;
  Keyboard keyboard;
  Mouse mouse;
  Clock clock;
  Printer printer;
  ExitState exit_state;
  std::vector<std::function<void()>> exit_routines;
};

Machine& M() {
  static Machine machine;
  return machine;
}

// 2024-01-01 (a Monday) 08:00 local: where a machine without a front end starts its clock.
constexpr int64_t kDefaultVirtualStartUs = (19723LL * 86400 + 8 * 3600) * 1'000'000;

struct ModeInfo {
  uint8_t mode;
  int width, height, colours;
  bool colour_registers;
};
constexpr ModeInfo kGraphicsModes[] = {
    // clang-format off
    {mode::kCga640x200, 640, 200, 2, true},         {mode::kEga640x350, 640, 350, 16, true},
    {mode::kVga640x480x2, 640, 480, 2, true},       {mode::kVga640x480, 640, 480, 16, true},
    {mode::kHercules720x348, 720, 348, 2, false},   {mode::kAtt640x400, 640, 400, 2, false},
    // clang-format on
};

const ModeInfo* FindGraphicsMode(uint8_t m) {
  for (const auto& info : kGraphicsModes)
    if (info.mode == m) return &info;
  return nullptr;
}

void ClearText(Video& v) {
  for (size_t i = 0; i < v.text.size(); i += 2) {
    v.text[i] = ' ';
    v.text[i + 1] = 0x07;
  }
}

// A stop signal ends the program at the next input read or wait, as Halt does.
void CheckStop() {
  if (TakeStopRequest()) throw ProgramExit{128 + StopSignal()};
}

void Pump() {
  if (M().front_end) M().front_end->Pump();
  CheckStop();
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

// ---------------------------------------------------------------- adapter and video

uint8_t DisplayCombinationCode(Adapter a) {
  switch (a) {
    case Adapter::Vga:
      return 8;
    case Adapter::Ega:
      return 4;
    case Adapter::Mcga:
      return 10;
    case Adapter::Cga:
    case Adapter::Att:
      return 2;
    case Adapter::Herc:
      return 64;
    case Adapter::Mda:
      return 1;
  }
  return 0;
}

namespace {
constexpr std::pair<Adapter, std::string_view> kAdapterNames[] = {
    {Adapter::Vga, "vga"}, {Adapter::Ega, "ega"},   {Adapter::Mcga, "mcga"}, {Adapter::Cga, "cga"},
    {Adapter::Att, "att"}, {Adapter::Herc, "herc"}, {Adapter::Mda, "mda"},
};
constexpr std::array<std::string_view, std::size(kAdapterNames)> kNamesInOrder = [] {
  std::array<std::string_view, std::size(kAdapterNames)> names{};
  for (size_t i = 0; i < names.size(); ++i) names[i] = kAdapterNames[i].second;
  return names;
}();
}  // namespace

std::span<const std::string_view> AdapterNames() { return kNamesInOrder; }

std::optional<Adapter> AdapterFromName(std::string_view name) {
  for (const auto& [a, n] : kAdapterNames)
    if (n == name) return a;
  return std::nullopt;
}

std::string_view AdapterName(Adapter a) {
  for (const auto& [adapter, n] : kAdapterNames)
    if (adapter == a) return n;
  return "?";
}

Video& GetVideo() { return M().video; }

uint8_t StartupTextMode(Adapter a) {
  return a == Adapter::Herc || a == Adapter::Mda ? mode::kText80Mono : mode::kText80Colour;
}

bool IsTextMode(uint8_t m) { return m == mode::kText80Colour || m == mode::kText80Mono; }
bool IsGraphicsMode(uint8_t m) { return FindGraphicsMode(m) != nullptr; }

bool HasColourRegisters(uint8_t m) {
  const ModeInfo* info = FindGraphicsMode(m);
  return info != nullptr && info->colour_registers;
}

void SetPaletteEntry(uint8_t entry, uint8_t colour) {
  Video& v = M().video;
  if (entry < v.palette.size() && HasColourRegisters(v.mode)) v.palette[entry] = colour & 0x0F;
}

void BiosSetVideoMode(uint8_t m) {
  Video& v = M().video;
  if (!IsTextMode(m) && !IsGraphicsMode(m)) return;  // the BIOS ignores modes it lacks
  int old_w = 0, old_h = 0;
  MouseRange(old_w, old_h);
  v.mode = m;
  v.bios_mode_byte = m;
  v.active_page = 0;
  v.cursor.fill({});
  ClearText(v);
  if (const ModeInfo* info = FindGraphicsMode(m)) {
    v.width = info->width;
    v.height = info->height;
    v.colours = info->colours;
    v.pixels.assign(static_cast<size_t>(v.width) * static_cast<size_t>(v.height), 0);
    for (int i = 0; i < 16; ++i) v.palette[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    if (info->colours == 2) v.palette[1] = 15;
  } else {
    v.width = v.height = v.colours = 0;
    v.pixels.clear();
    v.cursor_start = m == mode::kText80Mono ? 11 : 6;
    v.cursor_end = m == mode::kText80Mono ? 12 : 7;
  }
  ++v.mode_changes;
  // The pointer stays where it is on the screen: its position carries over into the new mode's
  // range of units.
  Mouse& mouse = M().mouse;
  int w = 0, h = 0;
  MouseRange(w, h);
  MouseMoveTo(mouse.x * w / old_w, mouse.y * h / old_h);
  if (M().front_end) M().front_end->VideoModeChanged();
}

uint8_t BiosGetVideoMode() { return M().video.bios_mode_byte; }

void BiosSetActivePage(uint8_t page) {
  if (page < kTextPages) M().video.active_page = page;
}

void BiosSetCursorShape(uint8_t start, uint8_t end) {
  M().video.cursor_start = start;
  M().video.cursor_end = end;
}

void BiosSetCursorPosition(uint8_t page, uint8_t column, uint8_t row) {
  if (page < kTextPages) M().video.cursor[page] = {column, row};
}

CursorPosition BiosGetCursorPosition(uint8_t page) {
  return page < kTextPages ? M().video.cursor[page] : CursorPosition{};
}

uint8_t* TextPage(uint8_t page) {
  return M().video.text.data() + static_cast<size_t>(page % kTextPages) * kTextPageBytes;
}

void BiosTeletype(uint8_t ch, uint8_t attribute) {
  Video& v = M().video;
  CursorPosition& c = v.cursor[v.active_page];
  switch (ch) {
    case 7:
      Sound(896);
      Delay(250);
      NoSound();
      return;
    case 8:
      if (c.column > 0) --c.column;
      return;
    case 13:
      c.column = 0;
      return;
    case 10:
      ++c.row;
      break;
    default:
      if (IsTextMode(v.mode) && c.row < kTextRows && c.column < kTextColumns) {
        uint8_t* cell = TextPage(v.active_page) + (c.row * kTextColumns + c.column) * 2;
        cell[0] = ch;
        (void)attribute;  // in text modes the teletype keeps the cell's attribute
      }
      if (++c.column >= kTextColumns) {
        c.column = 0;
        ++c.row;
      }
      break;
  }
  if (c.row >= kTextRows) {
    c.row = kTextRows - 1;
    if (IsTextMode(v.mode)) {
      uint8_t* page = TextPage(v.active_page);
      std::copy(page + kTextColumns * 2, page + kTextColumns * kTextRows * 2, page);
      for (int x = 0; x < kTextColumns; ++x) {
        page[((kTextRows - 1) * kTextColumns + x) * 2] = ' ';
        page[((kTextRows - 1) * kTextColumns + x) * 2 + 1] = 0x07;
      }
    }
  }
}

void TtyWrite(std::string_view cp437) {
  for (char ch : cp437) BiosTeletype(static_cast<uint8_t>(ch));
  if (M().config.echo_tty_to_stdout) {
    // The terminal ends a line with LF alone; the bell sounds on the speaker only.
    std::string text;
    for (char ch : cp437)
      if (ch != '\r' && ch != '\a') text += ch;
    std::cout << Cp437ToUtf8(text);
    std::cout.flush();
  }
}

// ---------------------------------------------------------------- keyboard

Keyboard& GetKeyboard() { return M().keyboard; }

bool PushKey(BiosKey key) {
  Keyboard& k = M().keyboard;
  if (k.count >= kKeyBufferSize) return false;
  k.buffer[(k.head + k.count) % kKeyBufferSize] = key;
  ++k.count;
  return true;
}

void SetShiftFlags(uint8_t flags) {
  Keyboard& k = M().keyboard;
  if ((flags & shift::kAlt) && !(k.shift_flags & shift::kAlt)) k.alt_taken = false;
  k.shift_flags = flags;
}

void TakeAltPress() { M().keyboard.alt_taken = true; }

bool AltPressTaken() { return M().keyboard.alt_taken; }
void SetScanPort(uint8_t code) { M().keyboard.scan_port = code; }

bool BiosKeyWaiting() {
  Pump();
  if (M().keyboard.count == 0 && M().front_end) M().front_end->Idle();
  CheckStop();
  return M().keyboard.count > 0;
}

BiosKey BiosReadKey() {
  Keyboard& k = M().keyboard;
  Pump();
  if (k.count == 0 && !M().front_end)
    throw std::logic_error("keyboard read with no key waiting and no front end");
  WaitFor([&k] { return k.count > 0; });
  const BiosKey key = k.buffer[k.head];
  k.head = (k.head + 1) % kKeyBufferSize;
  --k.count;
  return key;
}

uint8_t BiosShiftFlags() {
  Pump();
  return M().keyboard.shift_flags;
}

uint8_t ReadScanPort() {
  Pump();
  return M().keyboard.scan_port;
}

bool KeyPressed() { return M().keyboard.pending_scan.has_value() || BiosKeyWaiting(); }

bool WaitFor(const std::function<bool()>& done, int64_t deadline_us) {
  for (;;) {
    Pump();
    if (done()) return true;
    if (NowMicroseconds() >= deadline_us) return false;
    if (!M().front_end) {
      if (deadline_us == kNoDeadline)
        throw std::logic_error("wait for input with no deadline and no front end");
      M().clock.virtual_us = std::max(M().clock.virtual_us, deadline_us);
      continue;
    }
    M().front_end->WaitForInput(deadline_us);
    CheckStop();
  }
}

bool WaitForKey(int64_t deadline_us) {
  const Keyboard& k = M().keyboard;
  return WaitFor([&k] { return k.pending_scan.has_value() || k.count > 0; }, deadline_us);
}

bool WaitForKeyRelease(int64_t deadline_us) {
  const Keyboard& k = M().keyboard;
  return WaitFor([&k] { return k.scan_port > 0x80; }, deadline_us);
}

uint8_t ReadKey() {
  Keyboard& k = M().keyboard;
  if (k.pending_scan) {
    const uint8_t scan = *k.pending_scan;
    k.pending_scan.reset();
    return scan;
  }
  const BiosKey key = BiosReadKey();
  if (key.character == 0) k.pending_scan = key.scan;
  return key.character;
}

// ---------------------------------------------------------------- mouse

Mouse& GetMouse() { return M().mouse; }

int MouseReset() {
  Mouse& m = M().mouse;
  if (!m.installed) return 0;
  m.visible_level = -1;
  m.buttons = 0;
  int w = 0, h = 0;
  MouseRange(w, h);
  m.x = w / 2;
  m.y = h / 2;
  return 2;
}

void MouseShow() {
  Mouse& m = M().mouse;
  if (m.installed && m.visible_level < 0) ++m.visible_level;
}

void MouseHide() {
  Mouse& m = M().mouse;
  if (m.installed) --m.visible_level;
}

void MouseRead(uint8_t& buttons, int& x, int& y) {
  Pump();
  const Mouse& m = M().mouse;
  buttons = m.installed ? m.buttons : 0;
  x = m.installed ? m.x : 0;
  y = m.installed ? m.y : 0;
}

bool MouseCursorShown() { return M().mouse.installed && M().mouse.visible_level >= 0; }

void MouseRange(int& width, int& height) {
  const Video& v = M().video;
  if (IsGraphicsMode(v.mode)) {
    width = v.width;
    height = v.height;
  } else {
    width = 640;
    height = 200;
  }
}

bool WaitForMouseChange(uint8_t buttons, int x, int y, int64_t deadline_us) {
  const Mouse& m = M().mouse;
  return WaitFor(
      [&m, buttons, x, y] { return m.installed && (m.buttons != buttons || m.x != x || m.y != y); },
      deadline_us);
}

void MouseMoveTo(int x, int y) {
  int w = 0, h = 0;
  MouseRange(w, h);
  x = std::clamp(x, 0, w - 1);
  y = std::clamp(y, 0, h - 1);
  if (!IsGraphicsMode(M().video.mode)) {  // text mode reports the cell's corner
    x &= ~7;
    y &= ~7;
  }
  M().mouse.x = x;
  M().mouse.y = y;
}

void MouseSetButtons(uint8_t buttons) { M().mouse.buttons = buttons & 3; }

// ---------------------------------------------------------------- clock and speaker

int64_t NowMicroseconds() {
  if (M().front_end) return M().front_end->NowMicroseconds();
  return M().clock.virtual_us++;
}

std::string DocumentLabel(const std::string& name, const DateTime& when) {
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, " %04d-%02d-%02d %02d-%02d", when.year, when.month, when.day,
                when.hour, when.minute);
  return name + stamp;
}

DateTime Now() {
  const int64_t us = NowMicroseconds();
  const int64_t days = FloorDiv(us, 86'400'000'000LL);
  const int64_t of_day = us - days * 86'400'000'000LL;
  DateTime t;
  CivilFromDays(days, t.year, t.month, t.day);
  t.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  const int64_t seconds = of_day / 1'000'000;
  t.hour = static_cast<int>(seconds / 3600);
  t.minute = static_cast<int>(seconds / 60 % 60);
  t.second = static_cast<int>(seconds % 60);
  t.microsecond = static_cast<int>(of_day % 1'000'000);
  t.hundredths = t.microsecond / 10'000;
  return t;
}

int64_t TimeOfDay_ns() {
  Clock& c = M().clock;
  const int64_t us = NowMicroseconds();
  if (us == c.last_read_us) return ++c.last_time_of_day_ns;
  c.last_read_us = us;
  c.last_time_of_day_ns = (us - FloorDiv(us, 86'400'000'000LL) * 86'400'000'000LL) * 1000;
  return c.last_time_of_day_ns;
}

uint32_t BiosTicks() {
  const int64_t us = NowMicroseconds();
  const int64_t of_day = us - FloorDiv(us, 86'400'000'000LL) * 86'400'000'000LL;
  // The timer runs at 1193182 Hz / 65536 = 18.2065 ticks a second.
  return static_cast<uint32_t>(of_day * 1193182 / 65'536'000'000LL);
}

void Delay(uint32_t delay_ms) {
  if (M().front_end)
    M().front_end->Sleep(delay_ms);
  else
    M().clock.virtual_us += int64_t{delay_ms} * 1000;
  CheckStop();
}

void SetVirtualClock(int64_t local_us) { M().clock.virtual_us = local_us; }

void Sound(uint32_t freq_hz) {
  const uint32_t audible = freq_hz <= 18 ? 0 : freq_hz;
  if (audible == M().clock.speaker_hz) return;
  M().clock.speaker_hz = audible;
  if (M().front_end) M().front_end->SpeakerChanged(audible);
}

void NoSound() { Sound(0); }

uint32_t SpeakerFrequency() { return M().clock.speaker_hz; }

// ---------------------------------------------------------------- printer

void PrinterConnect(std::unique_ptr<PrinterPort> port) {
  PrinterClose();
  Printer& p = M().printer;
  p.port = std::move(port);
  p.error = p.port ? PrinterError::None : PrinterError::NotReady;
}

void PrinterClose() {
  Printer& p = M().printer;
  if (std::function<void()> routine = std::move(p.on_close)) {
    p.on_close = nullptr;
    routine();
  }
  if (p.port) p.port->Close();
  p.port.reset();
  p.error = PrinterError::NotReady;
}

PrinterError PrinterStatus() {
  Printer& p = M().printer;
  if (p.error == PrinterError::None && p.port) return p.port->Status();
  return p.error;
}

void PrinterWrite(std::string_view bytes) {
  Printer& p = M().printer;
  if (PrinterStatus() != PrinterError::None) return;
  p.port->Write(bytes);
}

void PrinterBeginDocument(PrinterDocument kind) {
  if (Printer& p = M().printer; p.port) p.port->BeginDocument(kind, Now());
}

void PrinterEndDocument(PrinterDocument kind) {
  if (Printer& p = M().printer; p.port) p.port->EndDocument(kind);
}

void PrinterPrintDocument(const Document& doc) {
  if (Printer& p = M().printer; p.port) p.port->PrintDocument(doc);
}

void PrinterOnClose(std::function<void()> routine) { M().printer.on_close = std::move(routine); }

std::string PrinterWhere() {
  Printer& p = M().printer;
  return p.port ? p.port->Where() : std::string();
}

PrinterError PrinterSettle(uint32_t limit_ms) {
  Printer& p = M().printer;
  if (!p.port) return PrinterStatus();
  // Input is fetched only now and then, so that a port that settles at once leaves a virtual
  // clock where it was.
  constexpr auto kPumpEvery = std::chrono::milliseconds(50);
  const auto start = std::chrono::steady_clock::now();
  const auto limit = start + std::chrono::milliseconds(limit_ms);
  auto next_pump = start + kPumpEvery;
  while (!p.port->Settled()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= limit) {
      p.port->GiveUp();
      break;
    }
    if (now >= next_pump) {
      Pump();
      next_pump = now + kPumpEvery;
    }
    p.port->WaitForChange(5);
  }
  const int64_t waited_us = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count();
  p.longest_wait_us = std::max(p.longest_wait_us, waited_us);
  return PrinterStatus();
}

void PrinterSetError(PrinterError e) { M().printer.error = e; }

void PrinterClearError() {
  Printer& p = M().printer;
  if (!p.port) return;
  p.port->ClearError();
  p.error = PrinterError::None;
}

int64_t PrinterLongestWait_us() { return M().printer.longest_wait_us; }

// ---------------------------------------------------------------- program end

void Halt(int code) { throw ProgramExit{code}; }

const ExitState& GetExitState() { return M().exit_state; }
ExitState& MutableExitState() { return M().exit_state; }

void AddExitRoutine(std::function<void()> routine) {
  M().exit_routines.push_back(std::move(routine));
}

void RangeError() { throw RunError{kRangeErrorNumber, "", ""}; }

namespace {

// Runs one part of the program, recording how it ended; the code of FrontEndQuit when the
// front end ended it.
std::optional<int> RunPart(const std::function<void()>& part, ExitState& state) {
  try {
    part();
  } catch (const ProgramExit& e) {
    state.code = e.code;
  } catch (const RunError& e) {
    state.code = e.number;
    state.error = e;
  } catch (const FrontEndQuit& q) {
    return q.code;
  } catch (const std::bad_alloc&) {
    state.code = kOutOfMemoryNumber;
    state.error = RunError{kOutOfMemoryNumber, "", ""};
  } catch (...) {
    state.code = kUnhandledExceptionCode;
    state.unhandled = std::current_exception();
  }
  return std::nullopt;
}

}  // namespace

int RunProgram(const std::function<void()>& body) {
  ExitState& state = M().exit_state;
  state = {};
  if (const auto quit = RunPart(body, state)) return *quit;
  auto& routines = M().exit_routines;
  while (!routines.empty()) {
    const auto routine = std::move(routines.back());
    routines.pop_back();
    if (const auto quit = RunPart(routine, state)) return *quit;
  }
  if (M().front_end) M().front_end->ProgramEnded(state.code);
  return state.code;
}

// ---------------------------------------------------------------- the machine

void InitMachine(const MachineConfig& config, FrontEnd* front_end) {
  Machine& m = M();
  m.config = config;
  m.front_end = nullptr;  // no front-end calls while resetting
  m.video = Video{};
  m.video.adapter = config.adapter;
  m.keyboard = Keyboard{};
  m.mouse = Mouse{};
  m.mouse.installed = config.mouse;
  m.clock = Clock{};
  m.clock.virtual_us = kDefaultVirtualStartUs;
  PrinterClose();
  m.printer.longest_wait_us = 0;
  m.exit_state = {};
  m.exit_routines.clear();
  BiosSetVideoMode(StartupTextMode(config.adapter));
  m.front_end = front_end;
}

FrontEnd* GetFrontEnd() { return M().front_end; }
const MachineConfig& GetConfig() { return M().config; }

}  // namespace pc

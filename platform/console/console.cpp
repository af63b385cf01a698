#include "platform/console/console.h"

#include <algorithm>
#include <iostream>
#include <string>

#include "platform/cp437/cp437.h"
#include "platform/machine/machine.h"

namespace con {

namespace {

ConsoleState& S() {
  static ConsoleState state;
  return state;
}

uint8_t Page() { return pc::GetVideo().active_page; }

uint8_t* Cell(int column0, int row0) {
  return pc::TextPage(Page()) + (row0 * pc::kTextColumns + column0) * 2;
}

void FillRow(int row0, int from0, int to0, uint8_t attr) {
  for (int x = from0; x <= to0; ++x) {
    uint8_t* cell = Cell(x, row0);
    cell[0] = ' ';
    cell[1] = attr;
  }
}

// The cursor in absolute 0-based coordinates, held inside the window.
void CursorAbs(int& column0, int& row0) {
  const TextWindow& w = S().window;
  const pc::CursorPosition c = pc::BiosGetCursorPosition(Page());
  column0 = std::clamp(static_cast<int>(c.column), w.left - 1, w.right - 1);
  row0 = std::clamp(static_cast<int>(c.row), w.top - 1, w.bottom - 1);
}

void SetCursorAbs(int column0, int row0) {
  pc::BiosSetCursorPosition(Page(), static_cast<uint8_t>(column0), static_cast<uint8_t>(row0));
}

void ScrollWindowUp() {
  const TextWindow& w = S().window;
  for (int row = w.top - 1; row < w.bottom - 1; ++row)
    std::copy(Cell(w.left - 1, row + 1), Cell(w.right - 1, row + 1) + 2, Cell(w.left - 1, row));
  FillRow(w.bottom - 1, w.left - 1, w.right - 1, S().text_attr);
}

void Echo(std::string_view cp437) {
  if (!pc::GetConfig().echo_tty_to_stdout) return;
  std::string shown;
  for (char ch : cp437)
    if (ch != 7 && ch != 13) shown += ch;  // the bell sounds on the speaker; LF ends a line
  std::cout << pc::Cp437ToUtf8(shown);
  std::cout.flush();
}

void Put(uint8_t ch, int& x, int& y) {
  const TextWindow& w = S().window;
  switch (ch) {
    // clang-format off
    case 7: Bell(); return;
    case 8:
      if (x > w.left - 1) --x;
      return;
    case 13: x = w.left - 1; return;
    case 10: ++y; break;
    default: {
      uint8_t* cell = Cell(x, y);
      cell[0] = ch;
      cell[1] = S().text_attr;
      if (++x > w.right - 1) {
        x = w.left - 1;
        ++y;
      }
      break;
    }
      // clang-format on
  }
  if (y > w.bottom - 1) {
    ScrollWindowUp();
    y = w.bottom - 1;
  }
}

}  // namespace

void InitConsole() { S() = ConsoleState{}; }
const ConsoleState& GetConsoleState() { return S(); }

// ------------------------------------------------------------------ text output

void ClrScr() {
  const TextWindow& w = S().window;
  for (int row = w.top - 1; row <= w.bottom - 1; ++row)
    FillRow(row, w.left - 1, w.right - 1, S().text_attr);
  SetCursorAbs(w.left - 1, w.top - 1);
}

void ClrEol() {
  int x = 0, y = 0;
  CursorAbs(x, y);
  FillRow(y, x, S().window.right - 1, S().text_attr);
}

void TextColor(int colour) {
  S().text_attr = static_cast<uint8_t>((S().text_attr & 0x70) | (colour & 0x8F));
}

void TextBackground(int colour) {
  S().text_attr = static_cast<uint8_t>((S().text_attr & 0x8F) | ((colour & 7) << 4));
}

uint8_t TextAttr() { return S().text_attr; }
void SetTextAttr(uint8_t attr) { S().text_attr = attr; }

void GotoXY(int x, int y) {
  const TextWindow& w = S().window;
  const int column = w.left - 1 + x - 1;
  const int row = w.top - 1 + y - 1;
  if (x < 1 || y < 1 || column > w.right - 1 || row > w.bottom - 1) return;
  SetCursorAbs(column, row);
}

int WhereX() {
  int x = 0, y = 0;
  CursorAbs(x, y);
  return x - (S().window.left - 1) + 1;
}

int WhereY() {
  int x = 0, y = 0;
  CursorAbs(x, y);
  return y - (S().window.top - 1) + 1;
}

void Window(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > pc::kTextColumns || bottom > pc::kTextRows || left > right ||
      top > bottom)
    return;
  S().window = {left, top, right, bottom};
  SetCursorAbs(left - 1, top - 1);
}

void Write(std::string_view cp437) {
  int x = 0, y = 0;
  CursorAbs(x, y);
  for (char ch : cp437) Put(static_cast<uint8_t>(ch), x, y);
  SetCursorAbs(x, y);
  Echo(cp437);
}

void Write(char ch) { Write(std::string_view(&ch, 1)); }

void WriteInt(int64_t value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width)
    digits.insert(0, static_cast<size_t>(width) - digits.size(), ' ');
  Write(digits);
}

void WriteLn() { Write("\r\n"); }

void WriteLn(std::string_view cp437) {
  Write(cp437);
  WriteLn();
}

void Bell() {
  pc::Sound(kBellFreqHz);
  pc::Delay(kBellToneMs);
  pc::NoSound();
  pc::Delay(kBellGapMs);
}

void CursorShape(uint8_t start_line, uint8_t end_line) {
  pc::BiosSetCursorShape(start_line, end_line);
}

// ------------------------------------------------------------------ keyboard

bool KeyPressed() { return pc::KeyPressed(); }
char ReadKey() { return static_cast<char>(pc::ReadKey()); }

uint16_t ReadKeyCode() {
  const uint8_t c = pc::ReadKey();
  if (c != 0) return c;
  return static_cast<uint16_t>(256 + pc::ReadKey());
}

bool WaitForKey() { return pc::WaitForKey(); }

bool WaitForKey(uint32_t max_ms) {
  return pc::WaitForKey(pc::NowMicroseconds() + int64_t{max_ms} * 1000);
}

DigitField ReadDigitField(size_t max_kept, bool esc_cancels) {
  DigitField field;
  for (uint16_t key = ReadKeyCode(); key != kKeyEnter; key = ReadKeyCode()) {
    if (esc_cancels && key == kKeyEsc) {
      field.cancelled = true;
      return field;
    }
    if (key < '0' || key > '9') continue;
    Write(static_cast<char>(key));
    if (field.digits.size() < max_kept) field.digits += static_cast<char>(key);
  }
  return field;
}

// ------------------------------------------------------------------ clock and speaker

Date GetDate() {
  const pc::DateTime t = pc::Now();
  return {t.year, t.month, t.day, t.weekday};
}

TimeOfDay GetTime() {
  const pc::DateTime t = pc::Now();
  return {t.hour, t.minute, t.second, t.hundredths};
}

void Sound(uint32_t freq_hz) { pc::Sound(freq_hz); }
void NoSound() { pc::NoSound(); }
uint32_t MsToNextSecond() {
  return static_cast<uint32_t>((1'000'000 - pc::Now().microsecond + 999) / 1000);
}

void Delay(uint32_t delay_ms) { pc::Delay(delay_ms); }

// ------------------------------------------------------------------ random numbers

namespace {
uint32_t NextSeed() {
  S().random_seed = S().random_seed * 134775813u + 1u;
  return S().random_seed;
}
}  // namespace

int32_t Random(int32_t n) {
  if (n < 1) return 0;
  return static_cast<int32_t>((uint64_t{NextSeed()} * static_cast<uint64_t>(n)) >> 32);
}

double RandomReal() { return static_cast<double>(NextSeed()) / 4294967296.0; }

void Randomize() {
  const pc::DateTime t = pc::Now();
  const uint32_t seconds_of_day = static_cast<uint32_t>(t.hour * 3600 + t.minute * 60 + t.second);
  S().random_seed = seconds_of_day * 1'000'000u + static_cast<uint32_t>(t.microsecond);
}

void SetRandomSeed(uint32_t seed) { S().random_seed = seed; }

// ------------------------------------------------------------------ program end

void Halt(int exit_code) { pc::Halt(exit_code); }

}  // namespace con

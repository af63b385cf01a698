// The console services of the PC's text screen, keyboard, clock and speaker, in the manner of
// a classic CRT unit: output is written straight into the text memory of the active display
// page at the hardware cursor, inside a text window that clips, wraps and scrolls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace con {

// Text window bounds and cursor positions are 1-based; the window's own coordinates start at
// (1, 1) in its top-left corner.
struct TextWindow {
  int left = 1, top = 1, right = 80, bottom = 25;  // absolute screen columns and rows
};

struct Date {
  int year = 0, month = 0, day = 0;
  int weekday = 0;  // 0 = Sunday
};

struct TimeOfDay {
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

struct ConsoleState {
  uint8_t text_attr = 0x07;  // foreground + 16 * background, bit 7 blinks
  TextWindow window;
  uint32_t random_seed = 0;
};

// Back to the start-up state: light grey on black, the whole screen as window, seed 0.
void InitConsole();
const ConsoleState& GetConsoleState();

// ------------------------------------------------------------------ text output

// Clears the text window in the current background colour; the cursor goes to (1, 1).
void ClrScr();
// Clears from the cursor to the window's right edge; the cursor stays.
void ClrEol();
// Colour 0-15 (kBlink added makes it blink); background 0-7 (higher numbers by their low bits).
constexpr int kBlink = 128;
void TextColor(int colour);
void TextBackground(int colour);
uint8_t TextAttr();
void SetTextAttr(uint8_t attr);

// Moves the cursor to column x, row y of the text window; a position outside it is ignored.
void GotoXY(int x, int y);
int WhereX();  // relative to the window
int WhereY();

// The window in absolute 1-based coordinates; a rectangle that does not fit the screen is
// ignored. The cursor goes to the window's (1, 1).
void Window(int left, int top, int right, int bottom);

// Writes code page 437 text at the cursor, which moves on. Control characters act: 7 rings the
// bell, 8 steps back within the line, 10 goes one row down, 13 back to the window's first
// column. Writing beyond the window's right edge wraps; beyond its bottom row scrolls it up.
void Write(std::string_view cp437);
void Write(char ch);
// A whole number in decimal, right-aligned in `width` columns when it is shorter.
void WriteInt(int64_t value, int width = 0);
// Carriage return and line feed.
void WriteLn();
void WriteLn(std::string_view cp437);

// The bell: a short beep on the speaker, then a short silence, so that beeps in a row are
// heard one by one.
void Bell();
constexpr uint32_t kBellFreqHz = 896;
constexpr uint32_t kBellToneMs = 200;
constexpr uint32_t kBellGapMs = 50;

// The hardware cursor's shape by its start and end scan lines.
void CursorShape(uint8_t start_line, uint8_t end_line);

// ------------------------------------------------------------------ keyboard

bool KeyPressed();  // never blocks
char ReadKey();     // blocks, no echo; an extended key gives 0, the next read its scan code

// A whole key as one code (blocks, no echo): its character 1..255, or 256 + the scan code of an
// extended key, both halves read.
uint16_t ReadKeyCode();
constexpr uint16_t kKeyEnter = 13;
constexpr uint16_t kKeyEsc = 27;
// Sleeps until a key is waiting, which stays unread; with a limit, for at most that many
// milliseconds. True when a key is waiting.
bool WaitForKey();
bool WaitForKey(uint32_t max_ms);

// A field of digits typed up to Enter: each digit is echoed at the cursor and kept while fewer
// than max_kept are kept; every other key is ignored and not shown. With esc_cancels, Esc ends
// the field as cancelled.
struct DigitField {
  std::string digits;  // the kept digits, possibly none
  bool cancelled = false;
};
DigitField ReadDigitField(size_t max_kept, bool esc_cancels = false);

// ------------------------------------------------------------------ clock and speaker

Date GetDate();
TimeOfDay GetTime();
// Milliseconds from now to the next whole second of the time of day, rounded up (1 to 1000).
uint32_t MsToNextSecond();
void Sound(uint32_t freq_hz);  // 18 Hz or less stays silent
void NoSound();
void Delay(uint32_t delay_ms);

// ------------------------------------------------------------------ random numbers

// A uniform whole number from 0 to n - 1 (0 when n is below 1).
int32_t Random(int32_t n);
// A uniform real r with 0 <= r < 1.
double RandomReal();
// Reseeds from the time of day, down to the clock's finest reading.
void Randomize();
void SetRandomSeed(uint32_t seed);

// ------------------------------------------------------------------ program end

[[noreturn]] void Halt(int exit_code);

}  // namespace con

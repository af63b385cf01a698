// The headless front end's input script: parsing, the keys it names, and the timeline.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/machine.h"

namespace pc {

// A key of the PC keyboard: what the BIOS buffer receives and what port 60h shows.
struct KeyDef {
  std::string name;            // canonical: "Enter", "F1", or the character in UTF-8
  BiosKey key;                 // typed without Alt
  std::optional<BiosKey> alt;  // typed while Alt is held; none for keys without an Alt code
  uint8_t make = 0;            // make code at port 60h; 0 = the port does not change
};

// "Enter" Esc Space Backspace Tab F1..F12 Up Down Left Right Home End PgUp PgDn (any case), or
// one character (UTF-8) that code page 437 has.
std::optional<KeyDef> KeyByName(std::string_view name);
// The key that types a code page 437 character (letters, digits and punctuation of the PC
// keyboard carry their scan codes; other characters arrive with scan code 0).
KeyDef KeyForCharacter(uint8_t ch);

constexpr uint8_t kAltMake = 0x38;
constexpr uint8_t kBreakBit = 0x80;
constexpr uint32_t kDefaultGapMs = 100;
constexpr uint32_t kDefaultWaitFileMs = 60'000;  // real time a `waitfile` step waits at most

enum class StepKind : uint8_t {
  Type,      // keys: one per character
  Key,       // keys: one per name
  Alt,       // Alt tapped alone
  AltKey,    // keys[0] typed while Alt is held
  Down,      // keys[0] pressed and held (alt_key: the Alt key)
  Up,        // keys[0] released (alt_key: the Alt key)
  Wait,      // ms
  Gap,       // ms
  Mouse,     // x, y: 1-based text cell
  MousePx,   // x, y: screen pixel
  Press,     // button
  Release,   // button
  Click,     // button
  Shot,      // name
  WaitFile,  // name: the file; ms: the most real time to wait for it
};

struct ScriptStep {
  StepKind kind = StepKind::Wait;
  int line = 0;
  std::vector<KeyDef> keys;
  bool alt_key = false;
  uint32_t ms = 0;
  int x = 0;
  int y = 0;
  uint8_t button = 0;  // 1 left, 2 right
  std::string name;
};

struct ScriptError {
  int line = 0;
  std::string message;
};

// Parses a whole script. A line whose first word starts with '#' is a comment, and so is the
// rest of a line from a word starting with '#' (except in `type`, whose text is taken as it
// stands). Returns the error of the first bad line.
std::optional<ScriptError> ParseScript(std::string_view text, std::vector<ScriptStep>& steps);

// The script as a timeline of machine inputs, in microseconds of program time since the start.
enum class InputKind : uint8_t {
  KeyPress,
  KeyRelease,
  AltPress,
  AltRelease,
  MouseCell,
  MousePixel,
  ButtonPress,
  ButtonRelease,
  Shot,
  WaitFile,  // the run stands still until the file `name` exists (at most `ms` of real time)
};

struct TimedInput {
  int64_t at_us = 0;
  InputKind kind = InputKind::Shot;
  KeyDef key;
  int x = 0;
  int y = 0;
  uint8_t button = 0;
  std::string name;
  uint32_t ms = 0;
};

struct Timeline {
  std::vector<TimedInput> inputs;  // in the order they happen
  int64_t end_us = 0;              // when the last step is over
};

// Every input step (and shot) comes `gap` after the one before (and never before that step's
// last input); a key is released half a gap after its press; `alt KEY` presses Alt, the key,
// releases the key and Alt at quarter gaps; `wait` adds its time.
Timeline ScheduleScript(const std::vector<ScriptStep>& steps);

// "YYYY-MM-DD HH:MM:SS" (years from 1980) as local microseconds since 1970-01-01 00:00; nullopt
// when malformed.
std::optional<int64_t> ParseClock(const std::string& text);

// Gives one input of the timeline to the machine: keys to the type-ahead buffer (Alt codes while
// Alt is held), make and break codes to the keyboard port, Alt to the shift flags, the mouse to
// the driver. Shots and waits for a file are the front end's own business and do nothing here.
void DeliverInput(const TimedInput& input);

}  // namespace pc

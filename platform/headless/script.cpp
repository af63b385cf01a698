/*
 * Turns the text of a script into timed inputs and hands them to the emulated keyboard and mouse.
 * ParseScript looks up each line's command in kStepRules and lets that rule's parser fill a
 * ScriptStep; ScheduleScript then gives the steps their times, in microseconds from the start of
 * the run. DeliverInput later performs one input on the machine state. Keys pass through all
 * stages as KeyDef values, which hold the codes with and without Alt. ParseClock stands apart and
 * reads a start time.
 */
#include "platform/headless/script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <set>

#include "platform/cp437/cp437.h"

namespace pc {
namespace {

// Counts days from 1970-01-01 in the Gregorian calendar. The year is taken to begin in March, so
// the leap day falls at its end and the month lengths before it follow one formula. For 1970-01-01
// the year becomes 1969, era 4, year of era 369 and day of year 306; the sum is 719468, which the
// last line brings to 0.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // March counts as month 0: April gives (153 + 2) / 5 = 31 days before it, May (306 + 2) / 5 =
  // 61.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, since it indexes the table; ParseClock tests that before it calls.
int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// character and scan form the key the program reads, make goes to the scan port, and alt_scan
// replaces scan while Alt is held. scan and make need separate fields because they differ for F11
// and F12. A character of 0 marks a key without one.
struct NamedKey {
  std::string_view name;
  uint8_t character;
  uint8_t scan;
  uint8_t make;
  uint8_t alt_scan;
};

constexpr NamedKey kNamedKeys[] = {
    // clang-format off
    {"Enter", 13, 0x1C, 0x1C, 0x1C},  {"Esc", 27, 0x01, 0x01, 0x01},
    {"Space", 32, 0x39, 0x39, 0x39},  {"Backspace", 8, 0x0E, 0x0E, 0x0E},
    {"Tab", 9, 0x0F, 0x0F, 0xA5},     {"F1", 0, 0x3B, 0x3B, 0x68},
    {"F2", 0, 0x3C, 0x3C, 0x69},      {"F3", 0, 0x3D, 0x3D, 0x6A},
    {"F4", 0, 0x3E, 0x3E, 0x6B},      {"F5", 0, 0x3F, 0x3F, 0x6C},
    {"F6", 0, 0x40, 0x40, 0x6D},      {"F7", 0, 0x41, 0x41, 0x6E},
    {"F8", 0, 0x42, 0x42, 0x6F},      {"F9", 0, 0x43, 0x43, 0x70},
    {"F10", 0, 0x44, 0x44, 0x71},     {"F11", 0, 0x85, 0x57, 0x8B},
    {"F12", 0, 0x86, 0x58, 0x8C},     {"Up", 0, 0x48, 0x48, 0x98},
    {"Down", 0, 0x50, 0x50, 0xA0},    {"Left", 0, 0x4B, 0x4B, 0x9B},
    {"Right", 0, 0x4D, 0x4D, 0x9D},   {"Home", 0, 0x47, 0x47, 0x97},
    {"End", 0, 0x4F, 0x4F, 0x9F},     {"PgUp", 0, 0x49, 0x49, 0x99},
    {"PgDn", 0, 0x51, 0x51, 0xA1},
    // clang-format on
};

// Rows of the PC keyboard (US legends) from scan code 0x02 on, unshifted and shifted.
// (A 0 stands for a key without a character.)
using namespace std::string_view_literals;
// The place in the row gives the scan code, 0x02 plus the index: '1' at 0 is 0x02, 'q' at 14 is
// 0x10, 'a' at 28 is 0x1E. The zeros keep later keys in place, so neither row may gain or lose a
// position. The sv suffix keeps the text from ending at the first zero.
constexpr std::string_view kRowLower =
    "1234567890-=\0\0qwertyuiop[]\0\0asdfghjkl;'`\0\\zxcvbnm,./"sv;
constexpr std::string_view kRowUpper =
    "!@#$%^&*()_+\0\0QWERTYUIOP{}\0\0ASDFGHJKL:\"~\0|ZXCVBNM<>?"sv;

// Gives 0 for a character that no key here produces; KeyForCharacter then leaves the key without
// an Alt combination.
uint8_t ScanOfCharacter(uint8_t ch) {
  switch (ch) {
    // clang-format off
    case 8: return 0x0E;
    case 9: return 0x0F;
    case 13: return 0x1C;
    case 27: return 0x01;
    case ' ': return 0x39;
    case 0x81: case 0x9A: return 0x1A;  // ü Ü: the German keyboard's keys
    case 0x94: case 0x99: return 0x27;  // ö Ö
    case 0x84: case 0x8E: return 0x28;  // ä Ä
    case 0xE1: return 0x0C;             // ß
    default: break;
      // clang-format on
  }
  // Without this test a 0 would match the first gap in the row and come back as 0x0E.
  if (ch == 0) return 0;
  for (std::string_view row : {kRowLower, kRowUpper}) {
    const size_t i = row.find(static_cast<char>(ch));
    if (i != std::string_view::npos) return static_cast<uint8_t>(0x02 + i);
  }
  return 0;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The cast matters because tolower is undefined for negative values, which a plain char
           // above 127 can have.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The words are views into the line, not copies, so the text must outlive them. ParseType also
// relies on this to find its place in the line.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    words.push_back(line.substr(i, j - i));
    i = j;
  }
  return words;
}

std::optional<int64_t> Number(std::string_view word) {
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  // The whole word must be used up, so "12ms" fails, as does a number too large for 64 bits.
  if (ec != std::errc{} || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// The limit also lets checked values fit the 32 bits of a step's ms.
constexpr int64_t kMaxMs = 86'400'000;  // a day of program time

}  // namespace

// Builds the key for a code page 437 character. Keys in kNamedKeys take their codes and name from
// there; others get a scan code from the keyboard rows and the character itself as name. 'A'
// becomes character 0x41 with scan 0x1E, and with Alt character 0 with scan 0x1E.
KeyDef KeyForCharacter(uint8_t ch) {
  KeyDef k;
  std::string utf8;
  AppendUtf8(utf8, Cp437Glyph(ch));
  k.name = utf8;
  for (const NamedKey& n : kNamedKeys)
    if (n.character == ch && ch != 0) {
      k.name = std::string(n.name);
      k.key = {n.character, n.scan};
      k.make = n.make;
      // Space keeps its character under Alt; the other named keys give character 0 and a scan
      // code.
      k.alt = ch == ' ' ? BiosKey{32, 0x39} : BiosKey{0, n.alt_scan};
      return k;
    }
  const uint8_t scan = ScanOfCharacter(ch);
  k.key = {ch, scan};
  k.make = scan;
  // The digit row has Alt codes of its own: '1' has scan 0x02 and gives 0x78, '0' has 0x0B and
  // gives 0x81.
  if (scan >= 0x02 && scan <= 0x0B)
    k.alt = BiosKey{0, static_cast<uint8_t>(scan + 0x76)};  // Alt+1 .. Alt+0
  else if (scan == 0x0C || scan == 0x0D)
    k.alt = BiosKey{0, static_cast<uint8_t>(scan + 0x76)};  // Alt+- and Alt+=
  else if (scan != 0)
    k.alt = BiosKey{0, scan};
  return k;
}

// Takes a name from the table in any case, or exactly one character. A single byte skips the
// table; a longer name not found there, such as "ä" in UTF-8, is tried as a character.
std::optional<KeyDef> KeyByName(std::string_view name) {
  if (name.size() > 1)
    for (const NamedKey& n : kNamedKeys)
      if (EqualsIgnoreCase(name, n.name)) {
        // Going through the character makes "Space" and a typed blank the same key.
        if (n.character != 0) return KeyForCharacter(n.character);
        KeyDef k;
        k.name = std::string(n.name);
        k.key = {0, n.scan};
        k.alt = BiosKey{0, n.alt_scan};
        k.make = n.make;
        return k;
      }
  size_t pos = 0;
  const auto c = NextUtf8(name, pos);
  // Text left over after the first character means an unknown name, such as "ab".
  if (!c || pos != name.size()) return std::nullopt;
  const auto b = UnicodeToCp437(*c);
  if (!b || *b == 0) return std::nullopt;
  return KeyForCharacter(*b);
}

namespace {

// One line of a script, cut into words; words after one starting with '#' are dropped except for
// "type", which takes the rest of the line as it stands.
struct ScriptLine {
  // The line without its line ending; the words point into it.
  std::string_view text;
  std::vector<std::string_view> words;  // words[0] is the command
  size_t Args() const { return words.size() - 1; }
  std::string Command() const { return std::string(words[0]); }
};

// Keys held down by "down" steps so far, by name.
using HeldKeys = std::set<std::string>;

// A step's parser fills the step from the line, or returns what is wrong with it.
using Failure = std::optional<std::string>;
using StepParser = Failure (*)(const ScriptLine&, StepKind, HeldKeys&, ScriptStep&);

// Types all that follows the one separator after the command, including further blanks and any
// '#'. "type  a" with two blanks types a blank and an a.
Failure ParseType(const ScriptLine& l, StepKind, HeldKeys&, ScriptStep& step) {
  // Measured from the start of the line, so indentation counts: in "  type hi" the command starts
  // at 2, at is 6 and the text begins at 7.
  const size_t at = static_cast<size_t>(l.words[0].data() - l.text.data()) + l.words[0].size();
  if (at + 1 >= l.text.size()) return "type needs a text";
  const std::string_view typed = l.text.substr(at + 1);
  size_t pos = 0;
  while (pos < typed.size()) {
    const auto c = NextUtf8(typed, pos);
    if (!c) return "type: the text is not valid UTF-8";
    const auto b = UnicodeToCp437(*c);
    if (!b || *b == 0) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(*c));
      return std::string("type: character ") + buf + " is not in code page 437";
    }
    step.keys.push_back(KeyForCharacter(*b));
  }
  return std::nullopt;
}

Failure AddKey(std::string_view name, ScriptStep& step) {
  auto k = KeyByName(name);
  if (!k) return "unknown key '" + std::string(name) + "'";
  step.keys.push_back(std::move(*k));
  return std::nullopt;
}

Failure ParseKey(const ScriptLine& l, StepKind, HeldKeys&, ScriptStep& step) {
  if (l.Args() == 0) return "key needs at least one key name";
  for (size_t i = 1; i < l.words.size(); ++i)
    if (Failure f = AddKey(l.words[i], step)) return f;
  return std::nullopt;
}

// Without a key the step stays a press and release of Alt alone. With one, the kind changes to
// AltKey, which no command in the table has.
Failure ParseAlt(const ScriptLine& l, StepKind, HeldKeys&, ScriptStep& step) {
  if (l.Args() == 0) return std::nullopt;
  if (l.Args() > 1) return "alt takes at most one key";
  if (Failure f = AddKey(l.words[1], step)) return f;
  if (!step.keys[0].alt) return "'" + std::string(l.words[1]) + "' has no Alt combination";
  step.kind = StepKind::AltKey;
  return std::nullopt;
}

// Serves both commands and checks them against the keys held by earlier lines, so a key cannot go
// down twice or come up without having been down. Names are compared as KeyByName spells them, so
// "down enter" and "up ENTER" match.
Failure ParseDownUp(const ScriptLine& l, StepKind kind, HeldKeys& held, ScriptStep& step) {
  if (l.Args() != 1) return l.Command() + " needs one key";
  std::string name = "Alt";
  // Alt is tested first because it is not among the named keys and AddKey would refuse it.
  if (EqualsIgnoreCase(l.words[1], "Alt")) {
    step.alt_key = true;
  } else {
    if (Failure f = AddKey(l.words[1], step)) return f;
    name = step.keys[0].name;
  }
  if (kind == StepKind::Down && !held.insert(name).second) return name + " is already held down";
  if (kind == StepKind::Up && held.erase(name) == 0) return name + " is not held down";
  return std::nullopt;
}

Failure ParseMs(const ScriptLine& l, StepKind, HeldKeys&, ScriptStep& step) {
  if (l.Args() != 1) return l.Command() + " needs one number of milliseconds";
  const auto n = Number(l.words[1]);
  if (!n || *n < 0 || *n > kMaxMs)
    return l.Command() + ": '" + std::string(l.words[1]) +
           "' is not a number of milliseconds from 0 to 86400000";
  step.ms = static_cast<uint32_t>(*n);
  return std::nullopt;
}

// Both limits are inclusive. A wrong number of arguments leaves x and y empty and so ends in the
// same message as a bad value.
Failure ParseXy(const ScriptLine& l, ScriptStep& step, int max_x, int max_y, int min,
                std::string_view what) {
  const auto x = l.Args() == 2 ? Number(l.words[1]) : std::nullopt;
  const auto y = l.Args() == 2 ? Number(l.words[2]) : std::nullopt;
  if (!x || !y || *x < min || *x > max_x || *y < min || *y > max_y)
    return l.Command() + " needs " + std::string(what);
  step.x = static_cast<int>(*x);
  step.y = static_cast<int>(*y);
  return std::nullopt;
}

Failure ParseMouse(const ScriptLine& l, StepKind, HeldKeys&, ScriptStep& step) {
  // Cells count from 1 here; DeliverInput takes the 1 off again.
  return ParseXy(l, step, 90, 60, 1, "a column 1..90 and a row 1..60");
}

Failure ParseMousePx(const ScriptLine& l, StepKind, HeldKeys&, ScriptStep& step) {
  return ParseXy(l, step, 719, 479, 0, "a pixel x 0..719 and y 0..479");
}

// The values are bits, since DeliverInput adds them to and removes them from the set of pressed
// buttons.
Failure ParseButton(const ScriptLine& l, StepKind, HeldKeys&, ScriptStep& step) {
  if (l.Args() == 1 && l.words[1] == "left")
    step.button = 1;
  else if (l.Args() == 1 && l.words[1] == "right")
    step.button = 2;
  else
    return l.Command() + " needs left or right";
  return std::nullopt;
}

Failure ParseShot(const ScriptLine& l, StepKind, HeldKeys&, ScriptStep& step) {
  if (l.Args() != 1) return "shot needs one name";
  const std::string_view name = l.words[1];
  // WriteShot joins the name to the shots folder, and a slash would lead to another one.
  if (name == "." || name == ".." || name.find('/') != std::string_view::npos)
    return "shot: '" + std::string(name) + "' is not a file name";
  step.name = std::string(name);
  return std::nullopt;
}

// waitfile FILE [MS]: any path; MS of real time at most (default a minute).
Failure ParseWaitFile(const ScriptLine& l, StepKind, HeldKeys&, ScriptStep& step) {
  if (l.Args() < 1 || l.Args() > 2)
    return "waitfile needs a file and at most a number of milliseconds";
  step.name = std::string(l.words[1]);
  step.ms = kDefaultWaitFileMs;
  if (l.Args() == 2) {
    const auto n = Number(l.words[2]);
    // Zero is refused here, while wait and gap accept it.
    if (!n || *n < 1 || *n > kMaxMs)
      return "waitfile: '" + std::string(l.words[2]) +
             "' is not a number of milliseconds from 1 to 86400000";
    step.ms = static_cast<uint32_t>(*n);
  }
  return std::nullopt;
}

// The kind is both the step's first value and an argument to the parser, so that one parser can
// serve several commands.
struct StepRule {
  std::string_view command;
  StepKind kind;
  StepParser parse;
};

// Commands must match exactly, in lower case. A new command with a new kind needs a row here and a
// case in Scheduler::Step.
constexpr StepRule kStepRules[] = {
    {"type", StepKind::Type, ParseType},
    {"key", StepKind::Key, ParseKey},
    {"alt", StepKind::Alt, ParseAlt},
    {"down", StepKind::Down, ParseDownUp},
    {"up", StepKind::Up, ParseDownUp},
    {"wait", StepKind::Wait, ParseMs},
    {"gap", StepKind::Gap, ParseMs},
    {"mouse", StepKind::Mouse, ParseMouse},
    {"mousepx", StepKind::MousePx, ParseMousePx},
    {"press", StepKind::Press, ParseButton},
    {"release", StepKind::Release, ParseButton},
    {"click", StepKind::Click, ParseButton},
    {"shot", StepKind::Shot, ParseShot},
    {"waitfile", StepKind::WaitFile, ParseWaitFile},
};

}  // namespace

// Stops at the first bad line and returns its number, counted from 1 with blank and comment lines
// included. The steps read before that line stay in `steps`.
std::optional<ScriptError> ParseScript(std::string_view text, std::vector<ScriptStep>& steps) {
  steps.clear();
  HeldKeys held;
  int line_no = 0;
  // The last line needs no newline: end is then the text's size, and start moves one past it and
  // ends the loop.
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    ScriptLine l{text.substr(start, end - start), {}};
    start = end + 1;
    ++line_no;
    // Lines ending in CR LF read the same as those ending in LF.
    if (!l.text.empty() && l.text.back() == '\r') l.text.remove_suffix(1);
    l.words = Words(l.text);
    if (l.words.empty() || l.words[0][0] == '#') continue;
    const auto rule = std::find_if(std::begin(kStepRules), std::end(kStepRules),
                                   [&](const StepRule& r) { return r.command == l.words[0]; });
    if (rule == std::end(kStepRules))
      return ScriptError{line_no, "unknown command '" + l.Command() + "'"};
    if (rule->kind != StepKind::Type) {
      // The search begins after the command, so words[0] remains and Args() cannot go below zero.
      // A '#' inside a word is kept.
      const auto comment = std::find_if(l.words.begin() + 1, l.words.end(),
                                        [](std::string_view w) { return w[0] == '#'; });
      l.words.erase(comment, l.words.end());
    }
    ScriptStep step;
    step.line = line_no;
    step.kind = rule->kind;
    // `held` is passed from line to line, and the parser may change the kind set above.
    if (Failure f = rule->parse(l, rule->kind, held, step)) return ScriptError{line_no, *f};
    steps.push_back(std::move(step));
  }
  return std::nullopt;
}

namespace {

TimedInput KeyInput(const KeyDef& k) {
  TimedInput in;
  in.key = k;
  return in;
}

TimedInput ButtonInput(uint8_t button) {
  TimedInput in;
  in.button = button;
  return in;
}

// Puts the inputs of one step after the other on the timeline.
class Scheduler {
 public:
  void Step(const ScriptStep& s);
  Timeline Finish();

 private:
  void Add(int64_t at, InputKind kind, TimedInput input = {}) {
    input.at_us = at;
    input.kind = kind;
    last_us_ = std::max(last_us_, at);
    timeline_.inputs.push_back(std::move(input));
  }
  // The time of the next input step: one gap after the last, never before the last input.
  int64_t Next() {
    // The second bound matters after the gap shrinks. With a gap of 100 ms a key goes down at 100
    // and up at 150; with a gap then of 10 the next step would fall at 110, before that release,
    // so it moves to 150.
    step_us_ = std::max(step_us_ + gap_us_, last_us_);
    return step_us_;
  }
  // A key pressed and released half a gap later, or a click.
  void Tap(int64_t t, InputKind press, InputKind release, const TimedInput& in) {
    Add(t, press, in);
    // Half a gap leaves the release ahead of the next step as long as the gap is not 0; at 0 both
    // fall at the same time, in order.
    Add(t + gap_us_ / 2, release, in);
  }

  Timeline timeline_;
  int64_t gap_us_ = int64_t{kDefaultGapMs} * 1000;
  int64_t step_us_ = 0;  // time of the last input step
  int64_t last_us_ = 0;  // time of the last input so far
};

void Scheduler::Step(const ScriptStep& s) {
  switch (s.kind) {
    case StepKind::Type:
    case StepKind::Key:
      for (const KeyDef& k : s.keys)
        Tap(Next(), InputKind::KeyPress, InputKind::KeyRelease, KeyInput(k));
      break;
    case StepKind::Alt:
      Tap(Next(), InputKind::AltPress, InputKind::AltRelease, {});
      break;
    // All four inputs fit in one gap: at 100 ms they come at 0, 25, 50 and 75 ms. Alt has to be
    // down before the key, since DeliverInput picks the Alt code by the flag at the moment of the
    // press.
    case StepKind::AltKey: {
      const int64_t t = Next();
      Add(t, InputKind::AltPress);
      Add(t + gap_us_ / 4, InputKind::KeyPress, KeyInput(s.keys[0]));
      Add(t + gap_us_ / 2, InputKind::KeyRelease, KeyInput(s.keys[0]));
      Add(t + gap_us_ * 3 / 4, InputKind::AltRelease);
      break;
    }
    case StepKind::Down:
    case StepKind::Up: {
      const bool down = s.kind == StepKind::Down;
      // For Alt the step has no entry in keys, so keys[0] may be read only in the other branch.
      if (s.alt_key)
        Add(Next(), down ? InputKind::AltPress : InputKind::AltRelease);
      else
        Add(Next(), down ? InputKind::KeyPress : InputKind::KeyRelease, KeyInput(s.keys[0]));
      break;
    }
    case StepKind::Wait:
      // Only the step time moves, so the next input comes after the wait plus the usual gap.
      step_us_ += int64_t{s.ms} * 1000;
      break;
    case StepKind::Gap:
      // Holds for later steps; inputs already on the timeline keep their times.
      gap_us_ = int64_t{s.ms} * 1000;
      break;
    case StepKind::Mouse:
    case StepKind::MousePx: {
      TimedInput in;
      in.x = s.x;
      in.y = s.y;
      Add(Next(), s.kind == StepKind::Mouse ? InputKind::MouseCell : InputKind::MousePixel,
          std::move(in));
      break;
    }
    case StepKind::Press:
      Add(Next(), InputKind::ButtonPress, ButtonInput(s.button));
      break;
    case StepKind::Release:
      Add(Next(), InputKind::ButtonRelease, ButtonInput(s.button));
      break;
    case StepKind::Click:
      Tap(Next(), InputKind::ButtonPress, InputKind::ButtonRelease, ButtonInput(s.button));
      break;
    case StepKind::Shot: {
      TimedInput in;
      in.name = s.name;
      // A shot takes its place among the inputs, so it shows the effect of those before it that
      // the program has handled by then.
      Add(Next(), InputKind::Shot, std::move(in));
      break;
    }
    case StepKind::WaitFile: {
      TimedInput in;
      in.name = s.name;
      in.ms = s.ms;
      Add(Next(), InputKind::WaitFile, std::move(in));
      break;
    }
  }
}

Timeline Scheduler::Finish() {
  // Inputs with equal times must keep the script's order, or with a gap of 0 a release could come
  // before its press.
  std::stable_sort(timeline_.inputs.begin(), timeline_.inputs.end(),
                   [](const TimedInput& a, const TimedInput& b) { return a.at_us < b.at_us; });
  // The larger of the two counts a wait at the end of the script as well as a release after the
  // last step. The front end adds its linger to this.
  timeline_.end_us = std::max(step_us_, last_us_);
  // The timeline is moved out, so the scheduler is done after this call.
  return std::move(timeline_);
}

}  // namespace

Timeline ScheduleScript(const std::vector<ScriptStep>& steps) {
  Scheduler scheduler;
  for (const ScriptStep& s : steps) scheduler.Step(s);
  return scheduler.Finish();
}

// Performs one input on the keyboard or mouse state at once; the caller sees to the time.
void DeliverInput(const TimedInput& in) {
  Keyboard& kb = GetKeyboard();
  const bool alt_held = kb.shift_flags & shift::kAlt;
  switch (in.kind) {
    case InputKind::KeyPress:
      // The scan port is set before the key is queued. With Alt held, a key without an Alt
      // combination still changes the port but queues nothing.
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
      // Only the Alt bit changes; the other shift flags stay as they are.
      SetShiftFlags(kb.shift_flags | shift::kAlt);
      SetScanPort(kAltMake);
      break;
    case InputKind::AltRelease:
      SetShiftFlags(kb.shift_flags & static_cast<uint8_t>(~shift::kAlt));
      SetScanPort(kAltMake | kBreakBit);
      break;
    case InputKind::MouseCell:
      // Cells are 8 units wide and high: column 1, row 1 is 0, 0 and column 80, row 25 is 632,
      // 192.
      MouseMoveTo((in.x - 1) * 8, (in.y - 1) * 8);
      break;
    case InputKind::MousePixel:
      // Text mode: the 640 x 400 screen on the driver's 640 x 200 units.
      MouseMoveTo(in.x, IsGraphicsMode(GetVideo().mode) ? in.y : in.y / 2);
      break;
    case InputKind::ButtonPress:
      // Combined with the buttons already down, so pressing one does not let go of the other.
      MouseSetButtons(GetMouse().buttons | in.button);
      break;
    case InputKind::ButtonRelease:
      MouseSetButtons(GetMouse().buttons & static_cast<uint8_t>(~in.button));
      break;
    // These act on files, not on the machine; HeadlessFrontEnd::Apply handles them before it gets
    // here.
    case InputKind::Shot:
    case InputKind::WaitFile:
      break;
  }
}

// Reads "YYYY-MM-DD HH:MM:SS" as microseconds since 1970-01-01 00:00 of the same local time, with
// no zone applied. Dates before 1980, days the month does not have and a second of 60 are refused.
std::optional<int64_t> ParseClock(const std::string& text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char tail = 0;
  // The length is tested first, so the fixed positions read after it exist.
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':')
    return std::nullopt;
  // sscanf alone would accept blanks and signs within the fields, such as "+980" for a year.
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
    return std::nullopt;
  if (y < 1980 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h > 23 || mi > 59 ||
      s > 59)
    return std::nullopt;
  // 1980-01-01 00:00:00 is day 3652 and gives 315,532,800,000,000. The day count is 64 bits wide,
  // which keeps the products from overflowing.
  return ((DaysFromCivil(y, mo, d) * 24 + h) * 60 + mi) * 60'000'000LL + s * 1'000'000LL;
}

}  // namespace pc

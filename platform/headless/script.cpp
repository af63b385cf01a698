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
constexpr std::string_view kRowLower =
    "1234567890-=\0\0qwertyuiop[]\0\0asdfghjkl;'`\0\\zxcvbnm,./"sv;
constexpr std::string_view kRowUpper =
    "!@#$%^&*()_+\0\0QWERTYUIOP{}\0\0ASDFGHJKL:\"~\0|ZXCVBNM<>?"sv;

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
  if (ch == 0) return 0;
  for (std::string_view row : {kRowLower, kRowUpper}) {
    const size_t i = row.find(static_cast<char>(ch));
    if (i != std::string_view::npos) return static_cast<uint8_t>(0x02 + i);
  }
  return 0;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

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
  if (ec != std::errc{} || end != word.data() + word.size()) return std::nullopt;
  return value;
}

constexpr int64_t kMaxMs = 86'400'000;  // a day of program time

}  // namespace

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
      k.alt = ch == ' ' ? BiosKey{32, 0x39} : BiosKey{0, n.alt_scan};
      return k;
    }
  const uint8_t scan = ScanOfCharacter(ch);
  k.key = {ch, scan};
  k.make = scan;
  if (scan >= 0x02 && scan <= 0x0B)
    k.alt = BiosKey{0, static_cast<uint8_t>(scan + 0x76)};  // Alt+1 .. Alt+0
  else if (scan == 0x0C || scan == 0x0D)
    k.alt = BiosKey{0, static_cast<uint8_t>(scan + 0x76)};  // Alt+- and Alt+=
  else if (scan != 0)
    k.alt = BiosKey{0, scan};
  return k;
}

std::optional<KeyDef> KeyByName(std::string_view name) {
  if (name.size() > 1)
    for (const NamedKey& n : kNamedKeys)
      if (EqualsIgnoreCase(name, n.name)) {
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
  if (!c || pos != name.size()) return std::nullopt;
  const auto b = UnicodeToCp437(*c);
  if (!b || *b == 0) return std::nullopt;
  return KeyForCharacter(*b);
}

std::optional<ScriptError> ParseScript(std::string_view text, std::vector<ScriptStep>& steps) {
  steps.clear();
  std::set<std::string> held;
  int line_no = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto fail = [&](std::string message) { return ScriptError{line_no, std::move(message)}; };

    std::vector<std::string_view> words = Words(line);
    if (words.empty() || words[0][0] == '#') continue;
    const std::string_view command = words[0];
    ScriptStep step;
    step.line = line_no;

    if (command == "type") {
      const size_t at = static_cast<size_t>(command.data() - line.data()) + command.size();
      if (at + 1 >= line.size()) return fail("type needs a text");
      const std::string_view typed = line.substr(at + 1);
      size_t pos = 0;
      while (pos < typed.size()) {
        const auto c = NextUtf8(typed, pos);
        if (!c) return fail("type: the text is not valid UTF-8");
        const auto b = UnicodeToCp437(*c);
        if (!b || *b == 0) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(*c));
          return fail(std::string("type: character ") + buf + " is not in code page 437");
        }
        step.keys.push_back(KeyForCharacter(*b));
      }
      step.kind = StepKind::Type;
      steps.push_back(std::move(step));
      continue;
    }

    // Everything else: a word starting with '#' begins a comment.
    for (size_t i = 1; i < words.size(); ++i)
      if (words[i][0] == '#') {
        words.resize(i);
        break;
      }
    const size_t args = words.size() - 1;
    auto key_arg = [&](std::string_view w) -> std::optional<KeyDef> { return KeyByName(w); };
    auto ms_arg = [&](StepKind kind) -> std::optional<ScriptError> {
      if (args != 1) return fail(std::string(command) + " needs one number of milliseconds");
      const auto n = Number(words[1]);
      if (!n || *n < 0 || *n > kMaxMs)
        return fail(std::string(command) + ": '" + std::string(words[1]) +
                    "' is not a number of milliseconds from 0 to 86400000");
      step.kind = kind;
      step.ms = static_cast<uint32_t>(*n);
      return std::nullopt;
    };
    auto xy_arg = [&](StepKind kind, int min_x, int max_x, int min_y, int max_y,
                      std::string_view what) -> std::optional<ScriptError> {
      const auto x = args == 2 ? Number(words[1]) : std::nullopt;
      const auto y = args == 2 ? Number(words[2]) : std::nullopt;
      if (!x || !y || *x < min_x || *x > max_x || *y < min_y || *y > max_y)
        return fail(std::string(command) + " needs " + std::string(what));
      step.kind = kind;
      step.x = static_cast<int>(*x);
      step.y = static_cast<int>(*y);
      return std::nullopt;
    };
    auto button_arg = [&](StepKind kind) -> std::optional<ScriptError> {
      if (args == 1 && words[1] == "left") {
        step.button = 1;
      } else if (args == 1 && words[1] == "right") {
        step.button = 2;
      } else {
        return fail(std::string(command) + " needs left or right");
      }
      step.kind = kind;
      return std::nullopt;
    };

    std::optional<ScriptError> error;
    if (command == "key") {
      if (args == 0) return fail("key needs at least one key name");
      for (size_t i = 1; i < words.size(); ++i) {
        auto k = key_arg(words[i]);
        if (!k) return fail("unknown key '" + std::string(words[i]) + "'");
        step.keys.push_back(std::move(*k));
      }
      step.kind = StepKind::Key;
    } else if (command == "alt") {
      if (args == 0) {
        step.kind = StepKind::Alt;
      } else if (args == 1) {
        auto k = key_arg(words[1]);
        if (!k) return fail("unknown key '" + std::string(words[1]) + "'");
        if (!k->alt) return fail("'" + std::string(words[1]) + "' has no Alt combination");
        step.keys.push_back(std::move(*k));
        step.kind = StepKind::AltKey;
      } else {
        return fail("alt takes at most one key");
      }
    } else if (command == "down" || command == "up") {
      if (args != 1) return fail(std::string(command) + " needs one key");
      std::string held_name;
      if (EqualsIgnoreCase(words[1], "Alt")) {
        step.alt_key = true;
        held_name = "Alt";
      } else {
        auto k = key_arg(words[1]);
        if (!k) return fail("unknown key '" + std::string(words[1]) + "'");
        held_name = k->name;
        step.keys.push_back(std::move(*k));
      }
      if (command == "down") {
        if (!held.insert(held_name).second) return fail(held_name + " is already held down");
        step.kind = StepKind::Down;
      } else {
        if (held.erase(held_name) == 0) return fail(held_name + " is not held down");
        step.kind = StepKind::Up;
      }
    } else if (command == "wait") {
      error = ms_arg(StepKind::Wait);
    } else if (command == "gap") {
      error = ms_arg(StepKind::Gap);
    } else if (command == "mouse") {
      error = xy_arg(StepKind::Mouse, 1, 90, 1, 60, "a column 1..90 and a row 1..60");
    } else if (command == "mousepx") {
      error = xy_arg(StepKind::MousePx, 0, 719, 0, 479, "a pixel x 0..719 and y 0..479");
    } else if (command == "press") {
      error = button_arg(StepKind::Press);
    } else if (command == "release") {
      error = button_arg(StepKind::Release);
    } else if (command == "click") {
      error = button_arg(StepKind::Click);
    } else if (command == "shot") {
      if (args != 1) return fail("shot needs one name");
      const std::string_view name = words[1];
      if (name == "." || name == ".." || name.find('/') != std::string_view::npos)
        return fail("shot: '" + std::string(name) + "' is not a file name");
      step.kind = StepKind::Shot;
      step.name = std::string(name);
    } else {
      return fail("unknown command '" + std::string(command) + "'");
    }
    if (error) return error;
    steps.push_back(std::move(step));
  }
  return std::nullopt;
}

Timeline ScheduleScript(const std::vector<ScriptStep>& steps) {
  Timeline timeline;
  int64_t gap_us = int64_t{kDefaultGapMs} * 1000;
  int64_t step_us = 0;  // time of the last input step
  int64_t last_us = 0;  // time of the last input so far
  auto add = [&](int64_t at, InputKind kind, TimedInput input = {}) {
    input.at_us = at;
    input.kind = kind;
    last_us = std::max(last_us, at);
    timeline.inputs.push_back(std::move(input));
  };
  auto next_step = [&] {
    step_us = std::max(step_us + gap_us, last_us);
    return step_us;
  };
  auto key_input = [](const KeyDef& k) {
    TimedInput in;
    in.key = k;
    return in;
  };
  auto button_input = [](uint8_t button) {
    TimedInput in;
    in.button = button;
    return in;
  };
  for (const ScriptStep& s : steps) {
    switch (s.kind) {
      case StepKind::Type:
      case StepKind::Key:
        for (const KeyDef& k : s.keys) {
          const int64_t t = next_step();
          add(t, InputKind::KeyPress, key_input(k));
          add(t + gap_us / 2, InputKind::KeyRelease, key_input(k));
        }
        break;
      case StepKind::Alt: {
        const int64_t t = next_step();
        add(t, InputKind::AltPress);
        add(t + gap_us / 2, InputKind::AltRelease);
        break;
      }
      case StepKind::AltKey: {
        const int64_t t = next_step();
        add(t, InputKind::AltPress);
        add(t + gap_us / 4, InputKind::KeyPress, key_input(s.keys[0]));
        add(t + gap_us / 2, InputKind::KeyRelease, key_input(s.keys[0]));
        add(t + gap_us * 3 / 4, InputKind::AltRelease);
        break;
      }
      case StepKind::Down:
      case StepKind::Up: {
        const int64_t t = next_step();
        const bool down = s.kind == StepKind::Down;
        if (s.alt_key)
          add(t, down ? InputKind::AltPress : InputKind::AltRelease);
        else
          add(t, down ? InputKind::KeyPress : InputKind::KeyRelease, key_input(s.keys[0]));
        break;
      }
      case StepKind::Wait:
        step_us += int64_t{s.ms} * 1000;
        break;
      case StepKind::Gap:
        gap_us = int64_t{s.ms} * 1000;
        break;
      case StepKind::Mouse:
      case StepKind::MousePx: {
        TimedInput in;
        in.x = s.x;
        in.y = s.y;
        add(next_step(), s.kind == StepKind::Mouse ? InputKind::MouseCell : InputKind::MousePixel,
            std::move(in));
        break;
      }
      case StepKind::Press:
        add(next_step(), InputKind::ButtonPress, button_input(s.button));
        break;
      case StepKind::Release:
        add(next_step(), InputKind::ButtonRelease, button_input(s.button));
        break;
      case StepKind::Click: {
        const int64_t t = next_step();
        add(t, InputKind::ButtonPress, button_input(s.button));
        add(t + gap_us / 2, InputKind::ButtonRelease, button_input(s.button));
        break;
      }
      case StepKind::Shot: {
        TimedInput in;
        in.name = s.name;
        add(next_step(), InputKind::Shot, std::move(in));
        break;
      }
    }
  }
  std::stable_sort(timeline.inputs.begin(), timeline.inputs.end(),
                   [](const TimedInput& a, const TimedInput& b) { return a.at_us < b.at_us; });
  timeline.end_us = std::max(step_us, last_us);
  return timeline;
}

void DeliverInput(const TimedInput& in) {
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
    case InputKind::Shot:
      break;
  }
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

}  // namespace pc

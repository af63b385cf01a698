#include "platform/sdl/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pc {
namespace {

// One event of a typed sequence.
struct Step {
  enum Kind { Down, Up, Text } kind;
  SDL_Scancode sc = SDL_SCANCODE_UNKNOWN;
  SDL_Keycode sym = SDLK_UNKNOWN;
  uint16_t mod = 0;
  std::string text;
  bool repeat = false;
};

Step D(SDL_Scancode sc, SDL_Keycode sym, uint16_t mod = 0) {
  return {Step::Down, sc, sym, mod, {}};
}
Step R(SDL_Scancode sc, SDL_Keycode sym, uint16_t mod = 0) {
  return {Step::Down, sc, sym, mod, {}, true};
}
Step U(SDL_Scancode sc, SDL_Keycode sym, uint16_t mod = 0) { return {Step::Up, sc, sym, mod, {}}; }
Step T(const char* utf8) { return {Step::Text, SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, 0, utf8}; }

struct Outcome {
  std::vector<BiosKey> keys;
  std::optional<uint8_t> scan_port;
  bool toggle = false;
};

Outcome Type(KeyState& state, const std::vector<Step>& steps) {
  Outcome o;
  uint32_t t = 1000;
  for (const Step& s : steps) {
    KeyEffects fx;
    KeyPress k{s.sc, s.sym, s.mod, s.repeat, t};
    t += 5;
    if (s.kind == Step::Down) KeyDown(state, k, fx);
    if (s.kind == Step::Up) KeyUp(state, k, fx);
    if (s.kind == Step::Text) TextInput(state, s.text, fx);
    o.keys.insert(o.keys.end(), fx.keys.begin(), fx.keys.end());
    if (fx.scan_port) o.scan_port = fx.scan_port;
    o.toggle = o.toggle || fx.toggle_fullscreen;
  }
  KeyEffects fx;
  SettleAltCandidate(state, t, true, fx);
  o.keys.insert(o.keys.end(), fx.keys.begin(), fx.keys.end());
  return o;
}

std::string Show(const std::vector<BiosKey>& keys) {
  std::string s;
  char buf[16];
  for (const BiosKey& k : keys) {
    std::snprintf(buf, sizeof buf, "%02X/%02X ", k.character, k.scan);
    s += buf;
  }
  return s;
}

// Keyboard layouts as SDL reports them: the key each physical key gives.
SDL_Keycode UsLayout(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'a' + (sc - SDL_SCANCODE_A);
  switch (sc) {
    case SDL_SCANCODE_SEMICOLON:
      return ';';
    case SDL_SCANCODE_APOSTROPHE:
      return '\'';
    case SDL_SCANCODE_MINUS:
      return '-';
    default:
      return SDL_SCANCODE_TO_KEYCODE(sc);
  }
}
SDL_Keycode GermanLayout(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_Y:
      return 'z';
    case SDL_SCANCODE_Z:
      return 'y';
    case SDL_SCANCODE_SEMICOLON:
      return 0xF6;
    case SDL_SCANCODE_MINUS:
      return 0xDF;
    default:
      return UsLayout(sc);
  }
}
SDL_Keycode FrenchLayout(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_Q:
      return 'a';
    case SDL_SCANCODE_A:
      return 'q';
    case SDL_SCANCODE_W:
      return 'z';
    case SDL_SCANCODE_Z:
      return 'w';
    default:
      return UsLayout(sc);
  }
}

constexpr uint16_t kLa = KMOD_LALT, kRa = KMOD_RALT, kLs = KMOD_LSHIFT, kLc = KMOD_LCTRL;

struct KeyCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<BiosKey> keys;
};

const std::vector<KeyCase>& KeyCases() {
  static const std::vector<KeyCase> cases = {
      // Characters come from text input, paired with the scan code of the key pressed.
      {"letter", {D(SDL_SCANCODE_A, 'a'), T("a"), U(SDL_SCANCODE_A, 'a')}, {{'a', 0x1E}}},
      {"shifted letter",
       {D(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, kLs), D(SDL_SCANCODE_A, 'a', kLs), T("A")},
       {{'A', 0x1E}}},
      {"German z on the Y key", {D(SDL_SCANCODE_Y, 'z'), T("z")}, {{'z', 0x15}}},
      {"German \xC3\xA4", {D(SDL_SCANCODE_APOSTROPHE, 0xE4), T("\xC3\xA4")}, {{0x84, 0x28}}},
      {"German \xC3\x9F", {D(SDL_SCANCODE_MINUS, 0xDF), T("\xC3\x9F")}, {{0xE1, 0x0C}}},
      {"German \xC3\x9C", {D(SDL_SCANCODE_LEFTBRACKET, 0xFC, kLs), T("\xC3\x9C")}, {{0x9A, 0x1A}}},
      {"space", {D(SDL_SCANCODE_SPACE, ' '), T(" ")}, {{' ', 0x39}}},
      {"dead key, then the letter",
       {D(SDL_SCANCODE_GRAVE, SDLK_CARET), D(SDL_SCANCODE_E, 'e'), T("\xC3\xAA")},
       {{0x88, 0x12}}},
      {"text without a key (input method)", {T("\xC3\xA9")}, {{0x82, 0}}},
      {"character missing from code page 437", {D(SDL_SCANCODE_E, 'e'), T("\xE2\x82\xAC")}, {}},
      {"auto-repeat fills the buffer",
       {D(SDL_SCANCODE_A, 'a'), T("a"), R(SDL_SCANCODE_A, 'a'), T("a"), R(SDL_SCANCODE_A, 'a'),
        T("a")},
       {{'a', 0x1E}, {'a', 0x1E}, {'a', 0x1E}}},
      // Keys the BIOS reports whole.
      {"Enter", {D(SDL_SCANCODE_RETURN, SDLK_RETURN)}, {{13, 0x1C}}},
      {"keypad Enter", {D(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER)}, {{13, 0x1C}}},
      {"Esc", {D(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)}, {{27, 0x01}}},
      {"Backspace", {D(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE)}, {{8, 0x0E}}},
      {"Tab", {D(SDL_SCANCODE_TAB, SDLK_TAB)}, {{9, 0x0F}}},
      {"Shift+Tab", {D(SDL_SCANCODE_TAB, SDLK_TAB, kLs)}, {{0, 0x0F}}},
      {"cursor keys",
       {D(SDL_SCANCODE_UP, SDLK_UP), D(SDL_SCANCODE_LEFT, SDLK_LEFT),
        D(SDL_SCANCODE_RIGHT, SDLK_RIGHT), D(SDL_SCANCODE_DOWN, SDLK_DOWN)},
       {{0, 72}, {0, 75}, {0, 77}, {0, 80}}},
      {"Home End PgUp PgDn Ins Del",
       {D(SDL_SCANCODE_HOME, SDLK_HOME), D(SDL_SCANCODE_END, SDLK_END),
        D(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP), D(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN),
        D(SDL_SCANCODE_INSERT, SDLK_INSERT), D(SDL_SCANCODE_DELETE, SDLK_DELETE)},
       {{0, 0x47}, {0, 0x4F}, {0, 0x49}, {0, 0x51}, {0, 0x52}, {0, 0x53}}},
      {"F1 F10 F11 F12",
       {D(SDL_SCANCODE_F1, SDLK_F1), D(SDL_SCANCODE_F10, SDLK_F10), D(SDL_SCANCODE_F11, SDLK_F11),
        D(SDL_SCANCODE_F12, SDLK_F12)},
       {{0, 0x3B}, {0, 0x44}, {0, 0x85}, {0, 0x86}}},
      {"Shift+F1, Ctrl+Left, Alt+F4",
       {D(SDL_SCANCODE_F1, SDLK_F1, kLs), D(SDL_SCANCODE_LEFT, SDLK_LEFT, kLc),
        D(SDL_SCANCODE_F4, SDLK_F4, kLa)},
       {{0, 0x54}, {0, 0x73}, {0, 0x6B}}},
      {"Ctrl+Backspace", {D(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, kLc)}, {{127, 0x0E}}},
      {"text after a whole key is dropped",
       {D(SDL_SCANCODE_RETURN, SDLK_RETURN), T("\r")},
       {{13, 0x1C}}},
      {"keypad without Num Lock",
       {D(SDL_SCANCODE_KP_8, SDLK_KP_8), D(SDL_SCANCODE_KP_1, SDLK_KP_1)},
       {{0, 0x48}, {0, 0x4F}}},
      {"keypad with Num Lock", {D(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM), T("8")}, {{'8', 0x48}}},
      {"keypad 5 without Num Lock gives nothing", {D(SDL_SCANCODE_KP_5, SDLK_KP_5), T("5")}, {}},
      // Ctrl + letter: the control character, by the layout's letter.
      {"Ctrl+C", {D(SDL_SCANCODE_LCTRL, SDLK_LCTRL, kLc), D(SDL_SCANCODE_C, 'c', kLc)}, {{3, 0x2E}}},
      {"Ctrl+Z on a German layout", {D(SDL_SCANCODE_Y, 'z', kLc)}, {{26, 0x15}}},
      // Alt + letter or digit: the Alt code of the letter the layout produces.
      {"Alt+X",
       {D(SDL_SCANCODE_LALT, SDLK_LALT, kLa), D(SDL_SCANCODE_X, 'x', kLa), T("x"),
        U(SDL_SCANCODE_X, 'x', kLa), U(SDL_SCANCODE_LALT, SDLK_LALT)},
       {{0, 0x2D}}},
      {"Alt+Shift+X", {D(SDL_SCANCODE_X, 'x', kLa | kLs), T("X")}, {{0, 0x2D}}},
      {"Alt+Z on a German layout (Y key)", {D(SDL_SCANCODE_Y, 'z', kLa), T("z")}, {{0, 0x2C}}},
      {"Alt+Y on a German layout (Z key)", {D(SDL_SCANCODE_Z, 'y', kLa), T("y")}, {{0, 0x15}}},
      {"Alt+A on a French layout (Q key)", {D(SDL_SCANCODE_Q, 'a', kLa), T("a")}, {{0, 0x1E}}},
      {"Alt+1 on a French layout", {D(SDL_SCANCODE_1, '1', kLa), T("&")}, {{0, 0x78}}},
      {"Alt + top-row key giving a symbol", {D(SDL_SCANCODE_9, '(', kLa), T("(")}, {{0, 0x80}}},
      {"Alt+0", {D(SDL_SCANCODE_0, '0', kLa), T("0")}, {{0, 0x81}}},
      {"Alt + Cyrillic letter: by position",
       {D(SDL_SCANCODE_A, 0x444, kLa), T("\xD1\x84")},
       {{0, 0x1E}}},
      {"Alt + umlaut gives nothing", {D(SDL_SCANCODE_SEMICOLON, 0xF6, kLa), T("\xC3\xB6")}, {}},
      {"Alt+Space", {D(SDL_SCANCODE_SPACE, ' ', kLa), T(" ")}, {{' ', 0x39}}},
      {"Alt + keypad 1 2 9 types \xC3\xBC",
       {D(SDL_SCANCODE_LALT, SDLK_LALT, kLa), D(SDL_SCANCODE_KP_1, SDLK_KP_1, kLa | KMOD_NUM),
        D(SDL_SCANCODE_KP_2, SDLK_KP_2, kLa | KMOD_NUM),
        D(SDL_SCANCODE_KP_9, SDLK_KP_9, kLa | KMOD_NUM), U(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_NUM)},
       {{0x81, 0}}},
      // Right Alt: Alt on some layouts, AltGr on others; the text decides.
      {"right Alt + X giving x is Alt+X",
       {D(SDL_SCANCODE_RALT, SDLK_RALT, kRa), D(SDL_SCANCODE_X, 'x', kRa), T("x")},
       {{0, 0x2D}}},
      {"right Alt + X without any text is Alt+X",
       {D(SDL_SCANCODE_X, 'x', kRa), U(SDL_SCANCODE_X, 'x', kRa)},
       {{0, 0x2D}}},
      {"AltGr+Q on a German layout gives @",
       {D(SDL_SCANCODE_RALT, SDLK_RALT, kRa), D(SDL_SCANCODE_Q, 'q', kRa), T("@")},
       {{'@', 0x10}}},
      {"AltGr+2 on a German layout gives \xC2\xB2",
       {D(SDL_SCANCODE_2, '2', kRa), T("\xC2\xB2")},
       {{0xFD, 0x03}}},
      {"AltGr+< on a German layout gives |",
       {D(SDL_SCANCODE_NONUSBACKSLASH, '<', kRa), T("|")},
       {{'|', 0x56}}},
      {"AltGr+E (euro sign) gives nothing", {D(SDL_SCANCODE_E, 'e', kRa), T("\xE2\x82\xAC")}, {}},
      {"right Alt + F1 is Alt+F1", {D(SDL_SCANCODE_F1, SDLK_F1, kRa)}, {{0, 0x68}}},
      {"AltGr character, then a plain letter",
       {D(SDL_SCANCODE_Q, 'q', kRa), T("@"), U(SDL_SCANCODE_Q, 'q', kRa),
        U(SDL_SCANCODE_RALT, SDLK_RALT), D(SDL_SCANCODE_B, 'b'), T("b")},
       {{'@', 0x10}, {'b', 0x30}}},
  };
  return cases;
}

TEST(KeyTranslation, TableOfCases) {
  for (const KeyCase& c : KeyCases()) {
    KeyState state;
    const Outcome o = Type(state, c.steps);
    EXPECT_EQ(Show(o.keys), Show(c.keys)) << c.name;
    EXPECT_FALSE(o.toggle) << c.name;
  }
}

TEST(KeyTranslation, EveryPressAndReleaseSetsTheScanPort) {
  struct PortCase {
    std::vector<Step> steps;
    uint8_t port;
  };
  const PortCase cases[] = {
      {{D(SDL_SCANCODE_A, 'a')}, 0x1E},
      {{D(SDL_SCANCODE_A, 'a'), T("a"), U(SDL_SCANCODE_A, 'a')}, 0x9E},
      {{D(SDL_SCANCODE_UP, SDLK_UP), U(SDL_SCANCODE_UP, SDLK_UP)}, 0xC8},
      {{D(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, kLs)}, 0x2A},
      {{D(SDL_SCANCODE_LALT, SDLK_LALT, kLa), U(SDL_SCANCODE_LALT, SDLK_LALT)}, 0xB8},
      {{D(SDL_SCANCODE_F12, SDLK_F12)}, 0x58},
      {{D(SDL_SCANCODE_KP_5, SDLK_KP_5), U(SDL_SCANCODE_KP_5, SDLK_KP_5)}, 0xCC},
  };
  for (const PortCase& c : cases) {
    KeyState state;
    const Outcome o = Type(state, c.steps);
    ASSERT_TRUE(o.scan_port.has_value());
    EXPECT_EQ(*o.scan_port, c.port);
  }
}

TEST(KeyTranslation, AltEnterTogglesFullScreenAndNeverReachesTheProgram) {
  KeyState state;
  const Outcome o = Type(
      state, {D(SDL_SCANCODE_LALT, SDLK_LALT, kLa), D(SDL_SCANCODE_RETURN, SDLK_RETURN, kLa),
              R(SDL_SCANCODE_RETURN, SDLK_RETURN, kLa), U(SDL_SCANCODE_RETURN, SDLK_RETURN, kLa)});
  EXPECT_TRUE(o.toggle);
  EXPECT_TRUE(o.keys.empty());
  ASSERT_TRUE(o.scan_port.has_value());
  EXPECT_EQ(*o.scan_port, 0x38);  // only Alt's own press was seen

  KeyState again;
  KeyEffects fx;
  KeyDown(again, {SDL_SCANCODE_RETURN, SDLK_RETURN, kLa, true, 0}, fx);
  EXPECT_FALSE(fx.toggle_fullscreen);  // a held Enter does not toggle back and forth
}

TEST(KeyTranslation, RightAltCombinationWaitsForItsText) {
  KeyState state;
  KeyEffects fx;
  KeyDown(state, {SDL_SCANCODE_X, 'x', kRa, false, 100}, fx);
  SettleAltCandidate(state, 100 + kAltTextWaitMs - 1, false, fx);
  EXPECT_TRUE(fx.keys.empty());
  SettleAltCandidate(state, 100 + kAltTextWaitMs, false, fx);
  EXPECT_EQ(Show(fx.keys), Show({{0, 0x2D}}));
}

TEST(ShiftFlags, FollowTheModifiers) {
  const KeyState state;
  const std::pair<uint16_t, uint8_t> cases[] = {
      {0, 0x00},
      {KMOD_RSHIFT, 0x01},
      {KMOD_LSHIFT, 0x02},
      {KMOD_LCTRL, 0x04},
      {KMOD_RCTRL, 0x04},
      {KMOD_LALT, 0x08},
      {KMOD_RALT, 0x08},
      {KMOD_SCROLL, 0x10},
      {KMOD_NUM, 0x20},
      {KMOD_CAPS, 0x40},
      {KMOD_LSHIFT | KMOD_LALT | KMOD_CAPS, 0x4A},
  };
  for (const auto& [mod, flags] : cases) EXPECT_EQ(ShiftFlags(state, mod), flags) << mod;
}

TEST(ShiftFlags, AltGrIsNotAltOnceTheLayoutShowedIt) {
  KeyState state;
  Type(state, {D(SDL_SCANCODE_RALT, SDLK_RALT, kRa), D(SDL_SCANCODE_Q, 'q', kRa), T("@")});
  EXPECT_EQ(ShiftFlags(state, KMOD_RALT), 0x00);
  EXPECT_EQ(ShiftFlags(state, KMOD_LALT), 0x08);
  KeymapChanged(state, UsLayout);
  EXPECT_EQ(ShiftFlags(state, KMOD_RALT), 0x08);
}

TEST(ShiftFlags, LayoutTellsWhetherRightAltIsAltGr) {
  EXPECT_FALSE(LayoutSuggestsAltGr(UsLayout));
  EXPECT_TRUE(LayoutSuggestsAltGr(GermanLayout));
  EXPECT_TRUE(LayoutSuggestsAltGr(FrenchLayout));
  KeyState state;
  KeymapChanged(state, GermanLayout);
  EXPECT_EQ(ShiftFlags(state, KMOD_RALT), 0x00);
  EXPECT_EQ(ShiftFlags(state, KMOD_LALT), 0x08);
  // Its AltGr still types characters and right Alt + a plain letter is still Alt + letter.
  EXPECT_EQ(
      Show(Type(state, {D(SDL_SCANCODE_Q, 'q', kRa), T("@"), D(SDL_SCANCODE_X, 'x', kRa)}).keys),
      Show({{'@', 0x10}, {0, 0x2D}}));
}

TEST(ShiftFlags, InsTogglesInsertMode) {
  KeyState state;
  Type(state, {D(SDL_SCANCODE_INSERT, SDLK_INSERT)});
  EXPECT_EQ(ShiftFlags(state, 0), 0x80);
  Type(state, {R(SDL_SCANCODE_INSERT, SDLK_INSERT)});  // holding it does not flip it back
  EXPECT_EQ(ShiftFlags(state, 0), 0x80);
  Type(state, {D(SDL_SCANCODE_KP_0, SDLK_KP_0)});  // keypad Ins without Num Lock
  EXPECT_EQ(ShiftFlags(state, 0), 0x00);
}

TEST(AltScanCode, LettersDigitsAndOthers) {
  EXPECT_EQ(AltScanCode('q', SDL_SCANCODE_Q), 0x10);
  EXPECT_EQ(AltScanCode('m', SDL_SCANCODE_SEMICOLON), 0x32);  // French M
  EXPECT_EQ(AltScanCode('1', SDL_SCANCODE_1), 0x78);
  EXPECT_EQ(AltScanCode('9', SDL_SCANCODE_9), 0x80);
  EXPECT_EQ(AltScanCode('-', SDL_SCANCODE_MINUS), 0x82);
  EXPECT_EQ(AltScanCode('=', SDL_SCANCODE_EQUALS), 0x83);
  EXPECT_EQ(AltScanCode(0xFC, SDL_SCANCODE_LEFTBRACKET), std::nullopt);  // ü
  EXPECT_EQ(AltScanCode(',', SDL_SCANCODE_M), std::nullopt);  // French comma on the M key
}

}  // namespace
}  // namespace pc

#include "platform/web/web_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pc {
namespace {

struct Case {
  const char* what;
  BrowserKey key;
  std::vector<BiosKey> keys;  // what reaches the type-ahead buffer
  uint8_t port;               // the make code shown, 0 = none
};

BrowserKey Key(const char* code, const char* key) { return {.code = code, .key = key}; }
BrowserKey Alt(const char* code, const char* key) {
  return {.code = code, .key = key, .alt = true};
}

class WebKeyDownTest : public testing::TestWithParam<Case> {};

TEST_P(WebKeyDownTest, GivesThePcKey) {
  const Case& c = GetParam();
  WebKeyState state;
  KeyEffects fx;
  WebKeyDown(state, c.key, fx);
  ASSERT_EQ(fx.keys.size(), c.keys.size()) << c.what;
  for (size_t i = 0; i < c.keys.size(); ++i) {
    EXPECT_EQ(fx.keys[i].character, c.keys[i].character) << c.what;
    EXPECT_EQ(fx.keys[i].scan, c.keys[i].scan) << c.what;
  }
  EXPECT_EQ(fx.scan_port.value_or(0), c.port) << c.what;
  EXPECT_FALSE(fx.toggle_fullscreen) << c.what;
}

const Case kCases[] = {
    {"letter", Key("KeyA", "a"), {{'a', 0x1E}}, 0x1E},
    {"capital", {.code = "KeyA", .key = "A", .shift = true}, {{'A', 0x1E}}, 0x1E},
    {"German z on the US Y key", Key("KeyY", "z"), {{'z', 0x15}}, 0x15},
    {"umlaut on its German key", Key("BracketLeft", "\u00fc"), {{0x81, 0x1A}}, 0x1A},
    {"capital umlaut", {.code = "Quote", .key = "\u00c4", .shift = true}, {{0x8E, 0x28}}, 0x28},
    {"sharp s", Key("Minus", "\u00df"), {{0xE1, 0x0C}}, 0x0C},
    {"digit", Key("Digit4", "4"), {{'4', 0x05}}, 0x05},
    {"not in code page 437", {.code = "KeyE", .key = "\u20ac", .altgr = true}, {}, 0x12},
    {"AltGr character",
     {.code = "KeyQ", .key = "@", .alt = true, .altgr = true},
     {{'@', 0x10}},
     0x10},
    {"AltGr as Ctrl+Alt",
     {.code = "KeyQ", .key = "@", .ctrl = true, .alt = true},
     {{'@', 0x10}},
     0x10},
    {"dead key", Key("Equal", "Dead"), {}, 0x0D},
    {"Enter", Key("Enter", "Enter"), {{13, 0x1C}}, 0x1C},
    {"Esc", Key("Escape", "Escape"), {{27, 0x01}}, 0x01},
    {"Backspace", Key("Backspace", "Backspace"), {{8, 0x0E}}, 0x0E},
    {"F1", Key("F1", "F1"), {{0, 0x3B}}, 0x3B},
    {"F10", Key("F10", "F10"), {{0, 0x44}}, 0x44},
    {"Shift+F1", {.code = "F1", .key = "F1", .shift = true}, {{0, 0x54}}, 0x3B},
    {"cursor up", Key("ArrowUp", "ArrowUp"), {{0, 0x48}}, 0x48},
    {"page down", Key("PageDown", "PageDown"), {{0, 0x51}}, 0x51},
    {"Alt+letter", Alt("KeyE", "e"), {{0, 0x12}}, 0x12},
    {"Alt+Z on a German keyboard is the key labelled Z", Alt("KeyY", "z"), {{0, 0x2C}}, 0x15},
    {"Alt+letter of a non-Latin layout by position", Alt("KeyQ", "\u0439"), {{0, 0x10}}, 0x10},
    {"Alt+digit", Alt("Digit1", "1"), {{0, 0x78}}, 0x02},
    {"Alt+0", Alt("Digit0", "0"), {{0, 0x81}}, 0x0B},
    {"Alt+F1", Alt("F1", "F1"), {{0, 0x68}}, 0x3B},
    {"Alt+Space", Alt("Space", " "), {{' ', 0x39}}, 0x39},
    {"Ctrl+C", {.code = "KeyC", .key = "c", .ctrl = true}, {{3, 0x2E}}, 0x2E},
    {"keypad digit with Num Lock",
     {.code = "Numpad7", .key = "7", .num_lock = true},
     {{'7', 0x47}},
     0x47},
    {"keypad without Num Lock is a cursor key", Key("Numpad8", "ArrowUp"), {{0, 0x48}}, 0x48},
    {"Alt alone", Alt("AltLeft", "Alt"), {}, 0x38},
    {"Shift alone", {.code = "ShiftLeft", .key = "Shift", .shift = true}, {}, 0x2A},
};

INSTANTIATE_TEST_SUITE_P(Keys, WebKeyDownTest, testing::ValuesIn(kCases));

TEST(WebKeys, AltEnterTogglesFullScreenAndReachesNothing) {
  WebKeyState state;
  KeyEffects down, up;
  WebKeyDown(state, Alt("Enter", "Enter"), down);
  EXPECT_TRUE(down.toggle_fullscreen);
  EXPECT_TRUE(down.keys.empty());
  EXPECT_FALSE(down.scan_port);
  WebKeyUp(state, Key("Enter", "Enter"), up);
  EXPECT_FALSE(up.scan_port);
  KeyEffects again;
  WebKeyUp(state, Key("Enter", "Enter"), again);
  EXPECT_EQ(again.scan_port.value_or(0), 0x9C);
}

TEST(WebKeys, ReleaseShowsTheBreakCode) {
  WebKeyState state;
  KeyEffects fx;
  WebKeyUp(state, Key("KeyA", "a"), fx);
  EXPECT_EQ(fx.scan_port.value_or(0), 0x9E);
  EXPECT_TRUE(fx.keys.empty());
}

TEST(WebKeys, AltKeypadDigitsTypeACharacterCode) {
  WebKeyState state;
  KeyEffects fx;
  for (const char* code : {"Numpad1", "Numpad2", "Numpad9"})
    WebKeyDown(state, {.code = code, .key = "x", .alt = true, .num_lock = true}, fx);
  EXPECT_TRUE(fx.keys.empty());
  WebKeyUp(state, Key("AltLeft", "Alt"), fx);
  ASSERT_EQ(fx.keys.size(), 1u);
  EXPECT_EQ(fx.keys[0].character, 0x81);  // ü
}

TEST(WebKeys, ShiftFlagsFollowTheHeldModifiers) {
  WebKeyState state;
  KeyEffects fx;
  WebKeyDown(state, Alt("AltLeft", "Alt"), fx);
  EXPECT_EQ(WebShiftFlags(state, Alt("AltLeft", "Alt")), shift::kAlt);
  // AltGr is no Alt for the program.
  WebKeyState gr;
  const BrowserKey altgr{.code = "AltRight", .key = "AltGraph", .altgr = true};
  WebKeyDown(gr, altgr, fx);
  EXPECT_EQ(WebShiftFlags(gr, altgr), 0);
  // Shift sides, Ctrl, the locks and insert mode.
  WebKeyState s;
  WebKeyDown(s, {.code = "ShiftRight", .key = "Shift", .shift = true}, fx);
  WebKeyDown(s, {.code = "ControlLeft", .key = "Control", .shift = true, .ctrl = true}, fx);
  WebKeyDown(s, Key("Insert", "Insert"), fx);
  EXPECT_EQ(WebShiftFlags(s, {.shift = true, .ctrl = true, .num_lock = true, .caps_lock = true}),
            shift::kRightShift | shift::kCtrl | 0x20 | 0x40 | 0x80);
  // A modifier released outside the page: the next event's state wins.
  EXPECT_EQ(WebShiftFlags(s, {}), 0x80);
  WebKeyUp(state, Key("AltLeft", "Alt"), fx);
  EXPECT_EQ(WebShiftFlags(state, Alt("KeyA", "a")), 0);
}

TEST(WebKeys, CodesOfThePcKeyboardAreKnown) {
  EXPECT_EQ(UsbFromCode("KeyA"), Usb::A);
  EXPECT_EQ(UsbFromCode("KeyZ"), Usb::Z);
  EXPECT_EQ(UsbFromCode("IntlBackslash"), Usb::NonUsBackslash);
  EXPECT_EQ(UsbFromCode("Key"), Usb::Unknown);
  EXPECT_EQ(UsbFromCode("Lang1"), Usb::Unknown);
}

}  // namespace
}  // namespace pc

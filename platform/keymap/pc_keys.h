// The PC keyboard's tables, keyed by the physical key as USB HID usage numbers (the numbering
// that desktop and browser key codes map onto): make codes, the Alt codes' scan codes, the keys
// the BIOS reports whole with their Shift, Ctrl and Alt variants, and the keypad's double role.
// No window system here: every front end translates its own key events through these tables.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/machine/machine.h"

namespace pc {

// What one key event does to the PC keyboard, in order.
struct KeyEffects {
  std::vector<BiosKey> keys;         // for the type-ahead buffer
  std::optional<uint8_t> scan_port;  // the last code the controller showed
  bool toggle_fullscreen = false;    // Alt+Enter
};

// USB HID keyboard usages (page 7).
enum class Usb : uint16_t {
  Unknown = 0,
  A = 4,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Digit1 = 30,
  Digit2,
  Digit3,
  Digit4,
  Digit5,
  Digit6,
  Digit7,
  Digit8,
  Digit9,
  Digit0,
  Return = 40,
  Escape,
  Backspace,
  Tab,
  Space,
  Minus,
  Equals,
  LeftBracket,
  RightBracket,
  Backslash,
  NonUsHash,
  Semicolon,
  Apostrophe,
  Grave,
  Comma,
  Period,
  Slash,
  CapsLock,
  F1 = 58,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  PrintScreen = 70,
  ScrollLock,
  Pause,
  Insert,
  Home,
  PageUp,
  Delete,
  End,
  PageDown,
  Right = 79,
  Left,
  Down,
  Up,
  NumLock,
  KpDivide = 84,
  KpMultiply,
  KpMinus,
  KpPlus,
  KpEnter,
  Kp1 = 89,
  Kp2,
  Kp3,
  Kp4,
  Kp5,
  Kp6,
  Kp7,
  Kp8,
  Kp9,
  Kp0,
  KpPeriod,
  NonUsBackslash = 100,
  Application,
  KpComma = 133,
  LeftCtrl = 224,
  LeftShift,
  LeftAlt,
  LeftGui,
  RightCtrl,
  RightShift,
  RightAlt,
  RightGui,
};

// The make code (scan code set 1, without the E0 prefix) of a physical key; 0 for keys the PC
// keyboard lacks.
uint8_t PcMakeCode(Usb key);

// Scan code of a letter key a..z on the PC keyboard (the Alt code's second byte).
uint8_t LetterScanCode(char letter);
// Scan code of the Alt code of a top-row digit 0..9 (1..9 -> 0x78..0x80, 0 -> 0x81).
uint8_t DigitAltScanCode(int digit);
inline constexpr uint8_t kAltMinusScan = 0x82;
inline constexpr uint8_t kAltEqualsScan = 0x83;

// A key that the BIOS reports whole, without a character from the layout: plain, with Shift,
// Ctrl and Alt ({0, 0} = the combination gives no key).
struct WholeKey {
  Usb key;
  BiosKey plain, shift, ctrl, alt;
};
const WholeKey* FindWholeKey(Usb key);

// A keypad digit key: with Num Lock it types its digit (-1: the decimal point), without it
// works as the cursor key `as` (Unknown: keypad 5 does nothing).
struct KeypadKey {
  Usb key;
  Usb as;
  int digit;
};
const KeypadKey* FindKeypadKey(Usb key);

// Adds `key` to the type-ahead keys unless it is {0, 0}.
void PushKey(KeyEffects& out, BiosKey key);

// A key press as the tables see it.
struct TablePress {
  Usb key = Usb::Unknown;
  bool alt = false;  // Alt, not AltGr
  bool ctrl = false;
  bool shift = false;
  bool num_lock = false;
  bool repeat = false;
};

// The part of a key press the tables decide: Alt + keypad digits add to the Alt code typed so
// far in alt_numpad (any other key ends it); a whole key, or a keypad key without Num Lock,
// gives its code for the modifiers held, Ins toggling insert_mode. False when the key is left to
// the layout's character.
bool TableKey(const TablePress& press, std::optional<int>& alt_numpad, bool& insert_mode,
              KeyEffects& out);

}  // namespace pc

#include "platform/keymap/pc_keys.h"

#include <array>

namespace pc {
namespace {

struct MakeEntry {
  Usb key;
  uint8_t make;
};

constexpr MakeEntry kMakeCodes[] = {
    {Usb::Escape, 0x01},
    {Usb::Digit1, 0x02},
    {Usb::Digit2, 0x03},
    {Usb::Digit3, 0x04},
    {Usb::Digit4, 0x05},
    {Usb::Digit5, 0x06},
    {Usb::Digit6, 0x07},
    {Usb::Digit7, 0x08},
    {Usb::Digit8, 0x09},
    {Usb::Digit9, 0x0A},
    {Usb::Digit0, 0x0B},
    {Usb::Minus, 0x0C},
    {Usb::Equals, 0x0D},
    {Usb::Backspace, 0x0E},
    {Usb::Tab, 0x0F},
    {Usb::Q, 0x10},
    {Usb::W, 0x11},
    {Usb::E, 0x12},
    {Usb::R, 0x13},
    {Usb::T, 0x14},
    {Usb::Y, 0x15},
    {Usb::U, 0x16},
    {Usb::I, 0x17},
    {Usb::O, 0x18},
    {Usb::P, 0x19},
    {Usb::LeftBracket, 0x1A},
    {Usb::RightBracket, 0x1B},
    {Usb::Return, 0x1C},
    {Usb::LeftCtrl, 0x1D},
    {Usb::A, 0x1E},
    {Usb::S, 0x1F},
    {Usb::D, 0x20},
    {Usb::F, 0x21},
    {Usb::G, 0x22},
    {Usb::H, 0x23},
    {Usb::J, 0x24},
    {Usb::K, 0x25},
    {Usb::L, 0x26},
    {Usb::Semicolon, 0x27},
    {Usb::Apostrophe, 0x28},
    {Usb::Grave, 0x29},
    {Usb::LeftShift, 0x2A},
    {Usb::Backslash, 0x2B},
    {Usb::NonUsHash, 0x2B},
    {Usb::Z, 0x2C},
    {Usb::X, 0x2D},
    {Usb::C, 0x2E},
    {Usb::V, 0x2F},
    {Usb::B, 0x30},
    {Usb::N, 0x31},
    {Usb::M, 0x32},
    {Usb::Comma, 0x33},
    {Usb::Period, 0x34},
    {Usb::Slash, 0x35},
    {Usb::RightShift, 0x36},
    {Usb::KpMultiply, 0x37},
    {Usb::LeftAlt, 0x38},
    {Usb::Space, 0x39},
    {Usb::CapsLock, 0x3A},
    {Usb::F1, 0x3B},
    {Usb::F2, 0x3C},
    {Usb::F3, 0x3D},
    {Usb::F4, 0x3E},
    {Usb::F5, 0x3F},
    {Usb::F6, 0x40},
    {Usb::F7, 0x41},
    {Usb::F8, 0x42},
    {Usb::F9, 0x43},
    {Usb::F10, 0x44},
    {Usb::NumLock, 0x45},
    {Usb::ScrollLock, 0x46},
    {Usb::Kp7, 0x47},
    {Usb::Kp8, 0x48},
    {Usb::Kp9, 0x49},
    {Usb::KpMinus, 0x4A},
    {Usb::Kp4, 0x4B},
    {Usb::Kp5, 0x4C},
    {Usb::Kp6, 0x4D},
    {Usb::KpPlus, 0x4E},
    {Usb::Kp1, 0x4F},
    {Usb::Kp2, 0x50},
    {Usb::Kp3, 0x51},
    {Usb::Kp0, 0x52},
    {Usb::KpPeriod, 0x53},
    {Usb::KpComma, 0x53},
    {Usb::NonUsBackslash, 0x56},
    {Usb::F11, 0x57},
    {Usb::F12, 0x58},
    // The keys of the enhanced keyboard, sent with the E0 prefix.
    {Usb::KpEnter, 0x1C},
    {Usb::RightCtrl, 0x1D},
    {Usb::KpDivide, 0x35},
    {Usb::PrintScreen, 0x37},
    {Usb::RightAlt, 0x38},
    {Usb::Home, 0x47},
    {Usb::Up, 0x48},
    {Usb::PageUp, 0x49},
    {Usb::Left, 0x4B},
    {Usb::Right, 0x4D},
    {Usb::End, 0x4F},
    {Usb::Down, 0x50},
    {Usb::PageDown, 0x51},
    {Usb::Insert, 0x52},
    {Usb::Delete, 0x53},
    {Usb::LeftGui, 0x5B},
    {Usb::RightGui, 0x5C},
    {Usb::Application, 0x5D},
};

constexpr std::array<uint8_t, 26> kLetterScan = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

constexpr WholeKey kWholeKeys[] = {
    {Usb::Escape, {27, 0x01}, {27, 0x01}, {27, 0x01}, {0, 0x01}},
    {Usb::Backspace, {8, 0x0E}, {8, 0x0E}, {127, 0x0E}, {0, 0x0E}},
    {Usb::Tab, {9, 0x0F}, {0, 0x0F}, {0, 0x94}, {0, 0xA5}},
    {Usb::Return, {13, 0x1C}, {13, 0x1C}, {10, 0x1C}, {0, 0x1C}},
    {Usb::KpEnter, {13, 0x1C}, {13, 0x1C}, {10, 0x1C}, {0, 0x1C}},
    {Usb::F1, {0, 0x3B}, {0, 0x54}, {0, 0x5E}, {0, 0x68}},
    {Usb::F2, {0, 0x3C}, {0, 0x55}, {0, 0x5F}, {0, 0x69}},
    {Usb::F3, {0, 0x3D}, {0, 0x56}, {0, 0x60}, {0, 0x6A}},
    {Usb::F4, {0, 0x3E}, {0, 0x57}, {0, 0x61}, {0, 0x6B}},
    {Usb::F5, {0, 0x3F}, {0, 0x58}, {0, 0x62}, {0, 0x6C}},
    {Usb::F6, {0, 0x40}, {0, 0x59}, {0, 0x63}, {0, 0x6D}},
    {Usb::F7, {0, 0x41}, {0, 0x5A}, {0, 0x64}, {0, 0x6E}},
    {Usb::F8, {0, 0x42}, {0, 0x5B}, {0, 0x65}, {0, 0x6F}},
    {Usb::F9, {0, 0x43}, {0, 0x5C}, {0, 0x66}, {0, 0x70}},
    {Usb::F10, {0, 0x44}, {0, 0x5D}, {0, 0x67}, {0, 0x71}},
    {Usb::F11, {0, 0x85}, {0, 0x87}, {0, 0x89}, {0, 0x8B}},
    {Usb::F12, {0, 0x86}, {0, 0x88}, {0, 0x8A}, {0, 0x8C}},
    {Usb::Home, {0, 0x47}, {0, 0x47}, {0, 0x77}, {0, 0x97}},
    {Usb::Up, {0, 0x48}, {0, 0x48}, {0, 0x8D}, {0, 0x98}},
    {Usb::PageUp, {0, 0x49}, {0, 0x49}, {0, 0x84}, {0, 0x99}},
    {Usb::Left, {0, 0x4B}, {0, 0x4B}, {0, 0x73}, {0, 0x9B}},
    {Usb::Right, {0, 0x4D}, {0, 0x4D}, {0, 0x74}, {0, 0x9D}},
    {Usb::End, {0, 0x4F}, {0, 0x4F}, {0, 0x75}, {0, 0x9F}},
    {Usb::Down, {0, 0x50}, {0, 0x50}, {0, 0x91}, {0, 0xA0}},
    {Usb::PageDown, {0, 0x51}, {0, 0x51}, {0, 0x76}, {0, 0xA1}},
    {Usb::Insert, {0, 0x52}, {0, 0x52}, {0, 0x92}, {0, 0xA2}},
    {Usb::Delete, {0, 0x53}, {0, 0x53}, {0, 0x93}, {0, 0xA3}},
};

constexpr KeypadKey kKeypad[] = {
    {Usb::Kp7, Usb::Home, 7},   {Usb::Kp8, Usb::Up, 8},           {Usb::Kp9, Usb::PageUp, 9},
    {Usb::Kp4, Usb::Left, 4},   {Usb::Kp5, Usb::Unknown, 5},      {Usb::Kp6, Usb::Right, 6},
    {Usb::Kp1, Usb::End, 1},    {Usb::Kp2, Usb::Down, 2},         {Usb::Kp3, Usb::PageDown, 3},
    {Usb::Kp0, Usb::Insert, 0}, {Usb::KpPeriod, Usb::Delete, -1},
};

}  // namespace

uint8_t PcMakeCode(Usb key) {
  for (const auto& e : kMakeCodes)
    if (e.key == key) return e.make;
  return 0;
}

uint8_t LetterScanCode(char letter) { return kLetterScan[static_cast<size_t>(letter - 'a')]; }

uint8_t DigitAltScanCode(int digit) {
  return static_cast<uint8_t>(digit == 0 ? 0x81 : 0x78 + digit - 1);
}

const WholeKey* FindWholeKey(Usb key) {
  for (const auto& k : kWholeKeys)
    if (k.key == key) return &k;
  return nullptr;
}

const KeypadKey* FindKeypadKey(Usb key) {
  for (const auto& k : kKeypad)
    if (k.key == key) return &k;
  return nullptr;
}

void PushKey(KeyEffects& out, BiosKey key) {
  if (key.character != 0 || key.scan != 0) out.keys.push_back(key);
}

bool TableKey(const TablePress& press, std::optional<int>& alt_numpad, bool& insert_mode,
              KeyEffects& out) {
  const KeypadKey* pad = FindKeypadKey(press.key);
  if (pad && press.alt && pad->digit >= 0) {  // Alt + keypad digits type a character code
    alt_numpad = (alt_numpad.value_or(0) * 10 + pad->digit) % 1000;
    return true;
  }
  alt_numpad.reset();

  const WholeKey* whole = FindWholeKey(press.key);
  if (pad) {
    const bool digits = press.num_lock != press.shift;
    whole = digits ? nullptr : FindWholeKey(pad->as);
    if (!digits && !whole) return true;  // keypad 5 without Num Lock
  }
  if (!whole) return false;
  if (!press.repeat && whole->key == Usb::Insert) insert_mode = !insert_mode;
  PushKey(out, press.alt     ? whole->alt
               : press.ctrl  ? whole->ctrl
               : press.shift ? whole->shift
                             : whole->plain);
  return true;
}

}  // namespace pc

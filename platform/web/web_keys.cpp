#include "platform/web/web_keys.h"

#include "platform/cp437/cp437.h"

namespace pc {
namespace {

struct CodeEntry {
  std::string_view code;
  Usb key;
};

constexpr CodeEntry kCodes[] = {
    {"Escape", Usb::Escape},
    {"Digit1", Usb::Digit1},
    {"Digit2", Usb::Digit2},
    {"Digit3", Usb::Digit3},
    {"Digit4", Usb::Digit4},
    {"Digit5", Usb::Digit5},
    {"Digit6", Usb::Digit6},
    {"Digit7", Usb::Digit7},
    {"Digit8", Usb::Digit8},
    {"Digit9", Usb::Digit9},
    {"Digit0", Usb::Digit0},
    {"Minus", Usb::Minus},
    {"Equal", Usb::Equals},
    {"Backspace", Usb::Backspace},
    {"Tab", Usb::Tab},
    {"BracketLeft", Usb::LeftBracket},
    {"BracketRight", Usb::RightBracket},
    {"Enter", Usb::Return},
    {"Semicolon", Usb::Semicolon},
    {"Quote", Usb::Apostrophe},
    {"Backquote", Usb::Grave},
    {"Backslash", Usb::Backslash},
    {"Comma", Usb::Comma},
    {"Period", Usb::Period},
    {"Slash", Usb::Slash},
    {"Space", Usb::Space},
    {"CapsLock", Usb::CapsLock},
    {"F1", Usb::F1},
    {"F2", Usb::F2},
    {"F3", Usb::F3},
    {"F4", Usb::F4},
    {"F5", Usb::F5},
    {"F6", Usb::F6},
    {"F7", Usb::F7},
    {"F8", Usb::F8},
    {"F9", Usb::F9},
    {"F10", Usb::F10},
    {"F11", Usb::F11},
    {"F12", Usb::F12},
    {"PrintScreen", Usb::PrintScreen},
    {"ScrollLock", Usb::ScrollLock},
    {"Pause", Usb::Pause},
    {"Insert", Usb::Insert},
    {"Home", Usb::Home},
    {"PageUp", Usb::PageUp},
    {"Delete", Usb::Delete},
    {"End", Usb::End},
    {"PageDown", Usb::PageDown},
    {"ArrowRight", Usb::Right},
    {"ArrowLeft", Usb::Left},
    {"ArrowDown", Usb::Down},
    {"ArrowUp", Usb::Up},
    {"NumLock", Usb::NumLock},
    {"NumpadDivide", Usb::KpDivide},
    {"NumpadMultiply", Usb::KpMultiply},
    {"NumpadSubtract", Usb::KpMinus},
    {"NumpadAdd", Usb::KpPlus},
    {"NumpadEnter", Usb::KpEnter},
    {"Numpad1", Usb::Kp1},
    {"Numpad2", Usb::Kp2},
    {"Numpad3", Usb::Kp3},
    {"Numpad4", Usb::Kp4},
    {"Numpad5", Usb::Kp5},
    {"Numpad6", Usb::Kp6},
    {"Numpad7", Usb::Kp7},
    {"Numpad8", Usb::Kp8},
    {"Numpad9", Usb::Kp9},
    {"Numpad0", Usb::Kp0},
    {"NumpadDecimal", Usb::KpPeriod},
    {"NumpadComma", Usb::KpComma},
    {"IntlBackslash", Usb::NonUsBackslash},
    {"ContextMenu", Usb::Application},
    {"ControlLeft", Usb::LeftCtrl},
    {"ShiftLeft", Usb::LeftShift},
    {"AltLeft", Usb::LeftAlt},
    {"MetaLeft", Usb::LeftGui},
    {"ControlRight", Usb::RightCtrl},
    {"ShiftRight", Usb::RightShift},
    {"AltRight", Usb::RightAlt},
    {"MetaRight", Usb::RightGui},
};

bool IsModifier(Usb k, std::string_view key) {
  switch (k) {
    case Usb::LeftShift:
    case Usb::RightShift:
    case Usb::LeftCtrl:
    case Usb::RightCtrl:
    case Usb::LeftAlt:
    case Usb::RightAlt:
    case Usb::LeftGui:
    case Usb::RightGui:
    case Usb::CapsLock:
    case Usb::NumLock:
    case Usb::ScrollLock:
      return true;
    default:
      return key == "AltGraph" || key == "Shift" || key == "Control" || key == "Alt" ||
             key == "Meta";
  }
}

// The shift-flag bit a modifier key holds while it is down.
uint8_t HeldBit(Usb k, std::string_view key) {
  switch (k) {
    case Usb::RightShift:
      return shift::kRightShift;
    case Usb::LeftShift:
      return shift::kLeftShift;
    case Usb::LeftCtrl:
    case Usb::RightCtrl:
      return shift::kCtrl;
    case Usb::LeftAlt:
      return shift::kAlt;
    case Usb::RightAlt:
      return key == "AltGraph" ? 0 : shift::kAlt;
    default:
      return 0;
  }
}

// The key's text when it types exactly one character.
std::optional<char32_t> SingleCharacter(std::string_view key) {
  size_t pos = 0;
  const std::optional<char32_t> c = NextUtf8(key, pos);
  if (!c || pos != key.size()) return std::nullopt;
  return c;
}

// The letter a..z a key stands for: the layout's letter, or for a layout without Latin letters
// the letter at the key's position.
std::optional<char> LatinLetter(std::optional<char32_t> c, Usb k) {
  if (c && *c >= 'a' && *c <= 'z') return static_cast<char>(*c);
  if (c && *c >= 'A' && *c <= 'Z') return static_cast<char>(*c - 'A' + 'a');
  const bool latin = c && UnicodeToCp437(*c).has_value();
  if (!latin && k >= Usb::A && k <= Usb::Z)
    return static_cast<char>('a' + (static_cast<int>(k) - static_cast<int>(Usb::A)));
  return std::nullopt;
}

std::optional<uint8_t> AltScan(std::optional<char32_t> c, Usb k) {
  if (const auto letter = LatinLetter(c, k)) return LetterScanCode(*letter);
  if (c && *c >= '0' && *c <= '9') return DigitAltScanCode(static_cast<int>(*c - '0'));
  if (k >= Usb::Digit1 && k <= Usb::Digit0)
    return DigitAltScanCode(
        k == Usb::Digit0 ? 0 : static_cast<int>(k) - static_cast<int>(Usb::Digit1) + 1);
  if (c == U'-') return kAltMinusScan;
  if (c == U'=') return kAltEqualsScan;
  return std::nullopt;
}

}  // namespace

Usb UsbFromCode(std::string_view code) {
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
    return static_cast<Usb>(static_cast<int>(Usb::A) + (code[3] - 'A'));
  for (const auto& e : kCodes)
    if (e.code == code) return e.key;
  return Usb::Unknown;
}

void WebKeyDown(WebKeyState& state, const BrowserKey& key, KeyEffects& out) {
  const Usb k = UsbFromCode(key.code);
  const uint8_t make = PcMakeCode(k);
  const bool alt = key.alt && !key.altgr;
  if (alt && (k == Usb::Return || k == Usb::KpEnter)) {
    if (!key.repeat) out.toggle_fullscreen = true;
    state.swallowed = k;
    return;
  }
  if (make != 0) out.scan_port = make;
  if (IsModifier(k, key.key)) {
    state.held |= HeldBit(k, key.key);
    return;
  }

  if (TableKey({k, alt, key.ctrl, key.shift, key.num_lock, key.repeat}, state.alt_numpad,
               state.insert_mode, out))
    return;

  const std::optional<char32_t> c = SingleCharacter(key.key);
  // Ctrl+Alt typing a character other than the key's letter is AltGr on some systems.
  const bool altgr_text = key.ctrl && key.alt && c && !LatinLetter(c, Usb::Unknown);
  if (alt && !altgr_text) {
    if (k == Usb::Space)
      out.keys.push_back({' ', make});
    else if (const auto scan = AltScan(c, k))
      out.keys.push_back({0, *scan});
    return;
  }
  if (key.ctrl && !altgr_text) {
    if (const auto letter = LatinLetter(c, k))
      out.keys.push_back({static_cast<uint8_t>(*letter - 'a' + 1), make});
    return;
  }
  if (!c) return;  // a dead key, or a key without a character
  const std::optional<uint8_t> b = UnicodeToCp437(*c);
  if (!b || *b == 0) return;  // not in code page 437; a 0 would read as an extended key
  out.keys.push_back({*b, make});
}

void WebKeyUp(WebKeyState& state, const BrowserKey& key, KeyEffects& out) {
  const Usb k = UsbFromCode(key.code);
  if (k == state.swallowed && k != Usb::Unknown) {
    state.swallowed = Usb::Unknown;
  } else if (const uint8_t make = PcMakeCode(k); make != 0) {
    out.scan_port = static_cast<uint8_t>(make | 0x80);
  }
  state.held &= static_cast<uint8_t>(~HeldBit(k, key.key));
  if (k == Usb::LeftAlt || k == Usb::RightAlt) {
    state.held &= static_cast<uint8_t>(~shift::kAlt);
    if (state.alt_numpad) {
      const int code = *state.alt_numpad % 256;
      if (code != 0) out.keys.push_back({static_cast<uint8_t>(code), 0});
      state.alt_numpad.reset();
    }
  }
}

uint8_t WebShiftFlags(const WebKeyState& state, const BrowserKey& key) {
  uint8_t flags = state.held;
  // The event's own modifiers win: a key released outside the page leaves nothing held.
  if (!key.shift) flags &= static_cast<uint8_t>(~(shift::kLeftShift | shift::kRightShift));
  if (!key.ctrl) flags &= static_cast<uint8_t>(~shift::kCtrl);
  if (!key.alt || key.altgr) flags &= static_cast<uint8_t>(~shift::kAlt);
  if (key.num_lock) flags |= 0x20;
  if (key.caps_lock) flags |= 0x40;
  if (state.insert_mode) flags |= 0x80;
  return flags;
}

}  // namespace pc

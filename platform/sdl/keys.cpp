/*
 * Turns key and text events into BIOS key pairs, scan port bytes and shift flags, appended to a
 * KeyEffects that the caller applies. KeyDown either finishes a key at once, leaves its character
 * to the TextInput call that follows, or parks a right-Alt combination in the KeyState. TextInput,
 * KeyUp, the next non-modifier KeyDown or a timed SettleAltCandidate resolves the parked one, so
 * events must arrive in order and the timer must share the clock of their time stamps. ShiftFlags
 * reads what TextInput and KeymapChanged found out about right Alt.
 */
#include "platform/sdl/keys.h"

#include "platform/cp437/cp437.h"
#include "platform/keymap/pc_keys.h"

namespace pc {

namespace {

// SDL's scan codes are the USB HID usages that the shared tables are keyed by.
static_assert(SDL_SCANCODE_A == static_cast<int>(Usb::A) &&
              SDL_SCANCODE_RETURN == static_cast<int>(Usb::Return) &&
              SDL_SCANCODE_F1 == static_cast<int>(Usb::F1) &&
              SDL_SCANCODE_KP_1 == static_cast<int>(Usb::Kp1) &&
              SDL_SCANCODE_NONUSBACKSLASH == static_cast<int>(Usb::NonUsBackslash) &&
              SDL_SCANCODE_KP_COMMA == static_cast<int>(Usb::KpComma) &&
              SDL_SCANCODE_LCTRL == static_cast<int>(Usb::LeftCtrl) &&
              SDL_SCANCODE_RGUI == static_cast<int>(Usb::RightGui));

constexpr Usb ToUsb(SDL_Scancode sc) { return static_cast<Usb>(sc); }

bool IsAltKey(SDL_Scancode sc) { return sc == SDL_SCANCODE_LALT || sc == SDL_SCANCODE_RALT; }

// The letter a..z a key stands for: the layout's letter, or for a layout without Latin letters
// the letter at the key's position.
std::optional<char> LatinLetter(SDL_Keycode sym, SDL_Scancode sc) {
  if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<char>(sym);
  // A character that code page 437 has, such as ö, is typed as itself and gets no letter by
  // position. Cyrillic ф (U+0444) on the A key is not in it and counts as 'a'.
  const bool foreign_script =
      sym >= 0x80 && (sym & SDLK_SCANCODE_MASK) == 0 && !UnicodeToCp437(static_cast<char32_t>(sym));
  if (foreign_script && sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
    return static_cast<char>('a' + (sc - SDL_SCANCODE_A));
  return std::nullopt;
}

bool SameCharacter(char32_t a, char32_t b) {
  // Only ASCII capitals are folded; other characters must match exactly.
  auto lower = [](char32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  return lower(a) == lower(b);
}

void PushText(std::string_view utf8, uint8_t scan, KeyEffects& out) {
  size_t pos = 0;
  while (pos < utf8.size()) {
    const std::optional<char32_t> c = NextUtf8(utf8, pos);
    if (!c) continue;
    const std::optional<uint8_t> b = UnicodeToCp437(*c);
    if (!b || *b == 0) continue;  // not in code page 437; a 0 would read as an extended key
    out.keys.push_back({*b, scan});
    // Only the first character pushed carries the key's scan code; the rest of a longer text gets
    // 0. Characters skipped above do not use it up.
    scan = 0;
  }
}

}  // namespace

bool IsModifierKey(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_LGUI:
    case SDL_SCANCODE_RGUI:
    case SDL_SCANCODE_MODE:
    case SDL_SCANCODE_CAPSLOCK:
    case SDL_SCANCODE_NUMLOCKCLEAR:
    case SDL_SCANCODE_SCROLLLOCK:
      return true;
    default:
      return false;
  }
}

uint8_t PcScanCode(SDL_Scancode scancode) { return PcMakeCode(ToUsb(scancode)); }

std::optional<uint8_t> AltScanCode(SDL_Keycode sym, SDL_Scancode scancode) {
  if (const auto letter = LatinLetter(sym, scancode)) return LetterScanCode(*letter);
  int digit = -1;
  if (sym >= SDLK_0 && sym <= SDLK_9)
    digit = sym - SDLK_0;
  else if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0)
    digit = scancode == SDL_SCANCODE_0 ? 0 : scancode - SDL_SCANCODE_1 + 1;
  if (digit >= 0) return DigitAltScanCode(digit);
  if (sym == SDLK_MINUS) return kAltMinusScan;
  if (sym == SDLK_EQUALS) return kAltEqualsScan;
  return std::nullopt;
}

void SettleAltCandidate(KeyState& state, uint32_t now_ms, bool force, KeyEffects& out) {
  if (!state.alt_candidate) return;
  // The unsigned difference stays right when the millisecond counter wraps around.
  if (!force && now_ms - state.alt_candidate->time_ms < kAltTextWaitMs) return;
  if (state.alt_candidate->alt_scan != 0) out.keys.push_back({0, state.alt_candidate->alt_scan});
  state.alt_candidate.reset();
}

void KeyDown(KeyState& state, const KeyPress& key, KeyEffects& out) {
  const SDL_Scancode sc = key.scancode;
  const uint8_t make = PcScanCode(sc);
  const bool alt = (key.mod & KMOD_ALT) != 0;
  const bool left_alt = (key.mod & KMOD_LALT) != 0;
  const bool ctrl = (key.mod & KMOD_CTRL) != 0;
  const bool shift = (key.mod & KMOD_SHIFT) != 0;

  if (alt && (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER)) {
    SettleAltCandidate(state, key.time_ms, true, out);
    if (!key.repeat) out.toggle_fullscreen = true;
    // KeyUp compares against this so that the port gets no break code for a press it was never
    // shown.
    state.swallowed = sc;
    state.suppress_text = true;
    return;
  }
  if (make != 0) out.scan_port = make;
  // Modifiers reach the scan port but leave a waiting candidate and the text state alone.
  if (IsModifierKey(sc)) return;

  // The earlier combination must enter the buffer before this key does, or the two would change
  // places.
  SettleAltCandidate(state, key.time_ms, true, out);
  state.suppress_text = true;  // until it turns out that this key's character is wanted
  state.text_scan = make;

  // A key handled by the table returns with suppress_text still set, so any text it produces is
  // dropped.
  if (TableKey({ToUsb(sc), alt, ctrl, shift, (key.mod & KMOD_NUM) != 0, key.repeat},
               state.alt_numpad, state.insert_mode, out))
    return;

  const std::optional<uint8_t> alt_scan = AltScanCode(key.sym, sc);
  // Left Alt is never AltGr, so the combination is decided without waiting, even with right Alt
  // held too.
  if (alt && left_alt) {
    if (alt_scan)
      out.keys.push_back({0, *alt_scan});
    else if (sc == SDL_SCANCODE_SPACE)
      out.keys.push_back({' ', make});
    return;
  }
  if (alt) {  // right Alt alone: Alt or AltGr, the text will tell
    // suppress_text stays set while the candidate waits, so text arriving after it has settled as
    // an Alt code is dropped and the key does not count twice.
    KeyState::AltCandidate c;
    c.scancode = sc;
    c.plain = static_cast<char32_t>(key.sym);
    c.alt_scan = alt_scan.value_or(0);
    c.key_scan = make;
    c.time_ms = key.time_ms;
    state.alt_candidate = c;
    return;
  }
  if (ctrl) {
    if (const auto letter = LatinLetter(key.sym, sc))
      out.keys.push_back({static_cast<uint8_t>(*letter - 'a' + 1), make});
    return;
  }
  state.suppress_text = false;  // an ordinary key: its character comes as text
}

void KeyUp(KeyState& state, const KeyPress& key, KeyEffects& out) {
  if (key.scancode == state.swallowed) {
    state.swallowed = SDL_SCANCODE_UNKNOWN;
  } else if (const uint8_t make = PcScanCode(key.scancode); make != 0) {
    // A release is the make code with bit 7 set: 0x1E goes out as 0x9E.
    out.scan_port = static_cast<uint8_t>(make | 0x80);
  }
  if (state.alt_candidate && state.alt_candidate->scancode == key.scancode)
    SettleAltCandidate(state, key.time_ms, true, out);
  // The typed code counts only once no Alt key is down any more.
  if (IsAltKey(key.scancode) && (key.mod & KMOD_ALT) == 0 && state.alt_numpad) {
    // The code wraps to a byte: 321 becomes 65, 'A'. A result of 0, as from 256, types nothing.
    const int code = *state.alt_numpad % 256;
    if (code != 0) out.keys.push_back({static_cast<uint8_t>(code), 0});
    state.alt_numpad.reset();
  }
}

void TextInput(KeyState& state, std::string_view utf8, KeyEffects& out) {
  if (state.alt_candidate) {
    const KeyState::AltCandidate c = *state.alt_candidate;
    state.alt_candidate.reset();
    size_t pos = 0;
    const std::optional<char32_t> first = NextUtf8(utf8, pos);
    // The text must be exactly one character, the key's own, to count as plain Alt. Right Alt+Q
    // giving 'q' or 'Q' becomes the Alt code; giving '@', as on a German layout, it is typed as
    // '@' with the Q key's scan code.
    if (first && pos == utf8.size() && SameCharacter(*first, c.plain)) {
      if (c.alt_scan != 0) out.keys.push_back({0, c.alt_scan});
    } else {
      state.right_alt_is_altgr = true;
      PushText(utf8, c.key_scan, out);
    }
    state.suppress_text = true;
    return;
  }
  if (state.suppress_text) {
    // The flag drops a single text event; the next one passes even without a new key press.
    state.suppress_text = false;
    return;
  }
  PushText(utf8, state.text_scan, out);
  // Further text before the next key press belongs to no known key and is paired with scan code 0.
  state.text_scan = 0;
}

bool LayoutSuggestsAltGr(SDL_Keycode (*key_for)(SDL_Scancode)) {
  for (int sc = SDL_SCANCODE_A; sc <= SDL_SCANCODE_SLASH; ++sc) {
    const auto scancode = static_cast<SDL_Scancode>(sc);
    if (scancode >= SDL_SCANCODE_RETURN && scancode <= SDL_SCANCODE_SPACE) continue;
    const SDL_Keycode sym = key_for(scancode);
    // Keys without a character have SDLK_SCANCODE_MASK set in their sym and would otherwise pass
    // for non-ASCII.
    if (sym >= 0x80 && (sym & SDLK_SCANCODE_MASK) == 0) return true;
    // On a German layout SDL_SCANCODE_Y gives 'z' where 'y' is expected, which is enough.
    if (sc <= SDL_SCANCODE_Z && sym >= SDLK_a && sym <= SDLK_z &&
        sym != 'a' + (sc - SDL_SCANCODE_A))
      return true;
  }
  return false;
}

void KeymapChanged(KeyState& state, SDL_Keycode (*key_for)(SDL_Scancode)) {
  state.right_alt_is_altgr = LayoutSuggestsAltGr(key_for);
}

uint8_t ShiftFlags(const KeyState& state, uint16_t mod) {
  uint8_t flags = 0;
  if (mod & KMOD_RSHIFT) flags |= shift::kRightShift;
  if (mod & KMOD_LSHIFT) flags |= shift::kLeftShift;
  if (mod & KMOD_CTRL) flags |= shift::kCtrl;
  // Right Alt held as AltGr must not look like Alt to the program, but left Alt sets the flag
  // regardless.
  if ((mod & KMOD_LALT) || ((mod & KMOD_RALT) && !state.right_alt_is_altgr)) flags |= shift::kAlt;
  if (mod & KMOD_SCROLL) flags |= 0x10;
  if (mod & KMOD_NUM) flags |= 0x20;
  if (mod & KMOD_CAPS) flags |= 0x40;
  if (state.insert_mode) flags |= 0x80;
  return flags;
}

}  // namespace pc

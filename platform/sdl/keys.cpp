#include "platform/sdl/keys.h"

#include <array>

#include "platform/cp437/cp437.h"

namespace pc {

namespace {

struct ScanEntry {
  SDL_Scancode scancode;
  uint8_t make;
};

constexpr ScanEntry kScanCodes[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_NONUSHASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_KP_COMMA, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58},
    // The keys of the enhanced keyboard, sent with the E0 prefix.
    {SDL_SCANCODE_KP_ENTER, 0x1C},
    {SDL_SCANCODE_RCTRL, 0x1D},
    {SDL_SCANCODE_KP_DIVIDE, 0x35},
    {SDL_SCANCODE_PRINTSCREEN, 0x37},
    {SDL_SCANCODE_RALT, 0x38},
    {SDL_SCANCODE_HOME, 0x47},
    {SDL_SCANCODE_UP, 0x48},
    {SDL_SCANCODE_PAGEUP, 0x49},
    {SDL_SCANCODE_LEFT, 0x4B},
    {SDL_SCANCODE_RIGHT, 0x4D},
    {SDL_SCANCODE_END, 0x4F},
    {SDL_SCANCODE_DOWN, 0x50},
    {SDL_SCANCODE_PAGEDOWN, 0x51},
    {SDL_SCANCODE_INSERT, 0x52},
    {SDL_SCANCODE_DELETE, 0x53},
    {SDL_SCANCODE_LGUI, 0x5B},
    {SDL_SCANCODE_RGUI, 0x5C},
    {SDL_SCANCODE_APPLICATION, 0x5D},
};

// Scan codes of the letter keys A..Z on the PC keyboard (the Alt codes' second byte).
constexpr std::array<uint8_t, 26> kLetterScan = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

// Keys that the BIOS reports whole, without text input: plain, with Shift, Ctrl and Alt
// (character, scan code; {0, 0} = the combination gives no key).
struct SpecialKey {
  SDL_Scancode scancode;
  BiosKey plain, shift, ctrl, alt;
};

constexpr SpecialKey kSpecialKeys[] = {
    {SDL_SCANCODE_ESCAPE, {27, 0x01}, {27, 0x01}, {27, 0x01}, {0, 0x01}},
    {SDL_SCANCODE_BACKSPACE, {8, 0x0E}, {8, 0x0E}, {127, 0x0E}, {0, 0x0E}},
    {SDL_SCANCODE_TAB, {9, 0x0F}, {0, 0x0F}, {0, 0x94}, {0, 0xA5}},
    {SDL_SCANCODE_RETURN, {13, 0x1C}, {13, 0x1C}, {10, 0x1C}, {0, 0x1C}},
    {SDL_SCANCODE_KP_ENTER, {13, 0x1C}, {13, 0x1C}, {10, 0x1C}, {0, 0x1C}},
    {SDL_SCANCODE_F1, {0, 0x3B}, {0, 0x54}, {0, 0x5E}, {0, 0x68}},
    {SDL_SCANCODE_F2, {0, 0x3C}, {0, 0x55}, {0, 0x5F}, {0, 0x69}},
    {SDL_SCANCODE_F3, {0, 0x3D}, {0, 0x56}, {0, 0x60}, {0, 0x6A}},
    {SDL_SCANCODE_F4, {0, 0x3E}, {0, 0x57}, {0, 0x61}, {0, 0x6B}},
    {SDL_SCANCODE_F5, {0, 0x3F}, {0, 0x58}, {0, 0x62}, {0, 0x6C}},
    {SDL_SCANCODE_F6, {0, 0x40}, {0, 0x59}, {0, 0x63}, {0, 0x6D}},
    {SDL_SCANCODE_F7, {0, 0x41}, {0, 0x5A}, {0, 0x64}, {0, 0x6E}},
    {SDL_SCANCODE_F8, {0, 0x42}, {0, 0x5B}, {0, 0x65}, {0, 0x6F}},
    {SDL_SCANCODE_F9, {0, 0x43}, {0, 0x5C}, {0, 0x66}, {0, 0x70}},
    {SDL_SCANCODE_F10, {0, 0x44}, {0, 0x5D}, {0, 0x67}, {0, 0x71}},
    {SDL_SCANCODE_F11, {0, 0x85}, {0, 0x87}, {0, 0x89}, {0, 0x8B}},
    {SDL_SCANCODE_F12, {0, 0x86}, {0, 0x88}, {0, 0x8A}, {0, 0x8C}},
    {SDL_SCANCODE_HOME, {0, 0x47}, {0, 0x47}, {0, 0x77}, {0, 0x97}},
    {SDL_SCANCODE_UP, {0, 0x48}, {0, 0x48}, {0, 0x8D}, {0, 0x98}},
    {SDL_SCANCODE_PAGEUP, {0, 0x49}, {0, 0x49}, {0, 0x84}, {0, 0x99}},
    {SDL_SCANCODE_LEFT, {0, 0x4B}, {0, 0x4B}, {0, 0x73}, {0, 0x9B}},
    {SDL_SCANCODE_RIGHT, {0, 0x4D}, {0, 0x4D}, {0, 0x74}, {0, 0x9D}},
    {SDL_SCANCODE_END, {0, 0x4F}, {0, 0x4F}, {0, 0x75}, {0, 0x9F}},
    {SDL_SCANCODE_DOWN, {0, 0x50}, {0, 0x50}, {0, 0x91}, {0, 0xA0}},
    {SDL_SCANCODE_PAGEDOWN, {0, 0x51}, {0, 0x51}, {0, 0x76}, {0, 0xA1}},
    {SDL_SCANCODE_INSERT, {0, 0x52}, {0, 0x52}, {0, 0x92}, {0, 0xA2}},
    {SDL_SCANCODE_DELETE, {0, 0x53}, {0, 0x53}, {0, 0x93}, {0, 0xA3}},
};

// The keypad's digit keys without Num Lock: the cursor keys they stand for.
struct KeypadKey {
  SDL_Scancode scancode;
  SDL_Scancode as;
  int digit;
};
constexpr KeypadKey kKeypad[] = {
    {SDL_SCANCODE_KP_7, SDL_SCANCODE_HOME, 7},         {SDL_SCANCODE_KP_8, SDL_SCANCODE_UP, 8},
    {SDL_SCANCODE_KP_9, SDL_SCANCODE_PAGEUP, 9},       {SDL_SCANCODE_KP_4, SDL_SCANCODE_LEFT, 4},
    {SDL_SCANCODE_KP_5, SDL_SCANCODE_UNKNOWN, 5},      {SDL_SCANCODE_KP_6, SDL_SCANCODE_RIGHT, 6},
    {SDL_SCANCODE_KP_1, SDL_SCANCODE_END, 1},          {SDL_SCANCODE_KP_2, SDL_SCANCODE_DOWN, 2},
    {SDL_SCANCODE_KP_3, SDL_SCANCODE_PAGEDOWN, 3},     {SDL_SCANCODE_KP_0, SDL_SCANCODE_INSERT, 0},
    {SDL_SCANCODE_KP_PERIOD, SDL_SCANCODE_DELETE, -1},
};

const SpecialKey* FindSpecial(SDL_Scancode sc) {
  for (const auto& k : kSpecialKeys)
    if (k.scancode == sc) return &k;
  return nullptr;
}

const KeypadKey* FindKeypad(SDL_Scancode sc) {
  for (const auto& k : kKeypad)
    if (k.scancode == sc) return &k;
  return nullptr;
}

bool IsAltKey(SDL_Scancode sc) { return sc == SDL_SCANCODE_LALT || sc == SDL_SCANCODE_RALT; }

void Push(KeyEffects& out, BiosKey key) {
  if (key.character != 0 || key.scan != 0) out.keys.push_back(key);
}

// The letter a..z a key stands for: the layout's letter, or for a layout without Latin letters
// the letter at the key's position.
std::optional<char> LatinLetter(SDL_Keycode sym, SDL_Scancode sc) {
  if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<char>(sym);
  const bool foreign_script =
      sym >= 0x80 && (sym & SDLK_SCANCODE_MASK) == 0 && !UnicodeToCp437(static_cast<char32_t>(sym));
  if (foreign_script && sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
    return static_cast<char>('a' + (sc - SDL_SCANCODE_A));
  return std::nullopt;
}

bool SameCharacter(char32_t a, char32_t b) {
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

uint8_t PcScanCode(SDL_Scancode scancode) {
  for (const auto& e : kScanCodes)
    if (e.scancode == scancode) return e.make;
  return 0;
}

std::optional<uint8_t> AltScanCode(SDL_Keycode sym, SDL_Scancode scancode) {
  if (const auto letter = LatinLetter(sym, scancode))
    return kLetterScan[static_cast<size_t>(*letter - 'a')];
  int digit = -1;
  if (sym >= SDLK_0 && sym <= SDLK_9)
    digit = sym - SDLK_0;
  else if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0)
    digit = scancode == SDL_SCANCODE_0 ? 0 : scancode - SDL_SCANCODE_1 + 1;
  if (digit >= 0) return static_cast<uint8_t>(digit == 0 ? 0x81 : 0x78 + digit - 1);
  if (sym == SDLK_MINUS) return 0x82;
  if (sym == SDLK_EQUALS) return 0x83;
  return std::nullopt;
}

void SettleAltCandidate(KeyState& state, uint32_t now_ms, bool force, KeyEffects& out) {
  if (!state.alt_candidate) return;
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
    state.swallowed = sc;
    state.suppress_text = true;
    return;
  }
  if (make != 0) out.scan_port = make;
  if (IsModifierKey(sc)) return;

  SettleAltCandidate(state, key.time_ms, true, out);
  state.suppress_text = true;  // until it turns out that this key's character is wanted
  state.text_scan = make;

  const KeypadKey* pad = FindKeypad(sc);
  if (pad && alt && pad->digit >= 0) {  // Alt + keypad digits type a character code
    state.alt_numpad = (state.alt_numpad.value_or(0) * 10 + pad->digit) % 1000;
    return;
  }
  state.alt_numpad.reset();

  const SpecialKey* special = FindSpecial(sc);
  if (pad) {
    const bool digits = ((key.mod & KMOD_NUM) != 0) != shift;
    special = digits ? nullptr : FindSpecial(pad->as);
    if (!digits && !special) return;  // keypad 5 without Num Lock
  }
  if (special) {
    if (!key.repeat && special->scancode == SDL_SCANCODE_INSERT)
      state.insert_mode = !state.insert_mode;
    Push(out, alt ? special->alt : ctrl ? special->ctrl : shift ? special->shift : special->plain);
    return;
  }

  const std::optional<uint8_t> alt_scan = AltScanCode(key.sym, sc);
  if (alt && left_alt) {
    if (alt_scan)
      out.keys.push_back({0, *alt_scan});
    else if (sc == SDL_SCANCODE_SPACE)
      out.keys.push_back({' ', make});
    return;
  }
  if (alt) {  // right Alt alone: Alt or AltGr, the text will tell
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
    out.scan_port = static_cast<uint8_t>(make | 0x80);
  }
  if (state.alt_candidate && state.alt_candidate->scancode == key.scancode)
    SettleAltCandidate(state, key.time_ms, true, out);
  if (IsAltKey(key.scancode) && (key.mod & KMOD_ALT) == 0 && state.alt_numpad) {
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
    state.suppress_text = false;
    return;
  }
  PushText(utf8, state.text_scan, out);
  state.text_scan = 0;
}

bool LayoutSuggestsAltGr(SDL_Keycode (*key_for)(SDL_Scancode)) {
  for (int sc = SDL_SCANCODE_A; sc <= SDL_SCANCODE_SLASH; ++sc) {
    const auto scancode = static_cast<SDL_Scancode>(sc);
    if (scancode >= SDL_SCANCODE_RETURN && scancode <= SDL_SCANCODE_SPACE) continue;
    const SDL_Keycode sym = key_for(scancode);
    if (sym >= 0x80 && (sym & SDLK_SCANCODE_MASK) == 0) return true;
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
  if ((mod & KMOD_LALT) || ((mod & KMOD_RALT) && !state.right_alt_is_altgr)) flags |= shift::kAlt;
  if (mod & KMOD_SCROLL) flags |= 0x10;
  if (mod & KMOD_NUM) flags |= 0x20;
  if (mod & KMOD_CAPS) flags |= 0x40;
  if (state.insert_mode) flags |= 0x80;
  return flags;
}

}  // namespace pc

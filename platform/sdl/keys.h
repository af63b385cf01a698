// The desktop's keyboard turned into the PC's: keys for the type-ahead buffer, the controller's
// raw scan-code port and the BIOS shift flags. Pure translation: SDL's key constants go in,
// nothing here calls SDL, so the whole table can be tested without a window.
//
// Characters come from text input (any layout, dead keys and compose included); key events
// supply the scan codes and the keys without a character. Alt + letter or digit becomes the
// PC's Alt code of the letter that the layout produces. The right Alt key is AltGr on many
// layouts and plain Alt on others, and SDL reports both alike: a right-Alt combination is held
// back until its text shows which it was (text other than the key's own letter is an AltGr
// character).
#pragma once

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/keymap/pc_keys.h"
#include "platform/machine/machine.h"

namespace pc {

// One key event as the window system reports it.
struct KeyPress {
  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;  // the physical key
  SDL_Keycode sym = SDLK_UNKNOWN;                // what the layout puts on it (unshifted)
  uint16_t mod = KMOD_NONE;                      // modifiers, the key itself included
  bool repeat = false;                           // auto-repeat of a held key
  uint32_t time_ms = 0;
};

struct KeyState {
  uint8_t text_scan = 0;       // scan code that the next text character is paired with
  bool suppress_text = false;  // the key pressed last was taken whole; its text is dropped
  struct AltCandidate {        // a right-Alt combination waiting for its text
    SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
    char32_t plain = 0;    // the key's own character (its sym)
    uint8_t alt_scan = 0;  // the Alt code's scan code, 0 = none
    uint8_t key_scan = 0;  // the key's scan code, for an AltGr character
    uint32_t time_ms = 0;
  };
  std::optional<AltCandidate> alt_candidate;
  bool right_alt_is_altgr = false;  // guessed from the layout, learnt from what it types
  bool insert_mode = false;         // toggled by Ins, shift flag bit 7
  std::optional<int> alt_numpad;    // Alt + keypad digits: the code typed so far
  SDL_Scancode swallowed = SDL_SCANCODE_UNKNOWN;  // Alt+Enter: its release is not shown either
};

// How long a right-Alt combination waits for text before it counts as an Alt code.
constexpr uint32_t kAltTextWaitMs = 30;

// The PC keyboard's make code (scan code set 1, without the E0 prefix) of a physical key; 0 for
// keys the PC keyboard lacks.
uint8_t PcScanCode(SDL_Scancode scancode);

// Shift, Ctrl, Alt, AltGr, the system keys and the lock keys: keys that type nothing alone.
bool IsModifierKey(SDL_Scancode scancode);

// The scan code of the PC's Alt code for a key (letters by the layout's letter, digits of the
// top row 1..9, 0 -> 0x78..0x81, '-' 0x82, '=' 0x83); nullopt for other keys. Layouts without
// Latin letters use the key's position.
std::optional<uint8_t> AltScanCode(SDL_Keycode sym, SDL_Scancode scancode);

void KeyDown(KeyState& state, const KeyPress& key, KeyEffects& out);
void KeyUp(KeyState& state, const KeyPress& key, KeyEffects& out);
void TextInput(KeyState& state, std::string_view utf8, KeyEffects& out);
// Settles a right-Alt combination whose text did not come within kAltTextWaitMs (or at once
// with force).
void SettleAltCandidate(KeyState& state, uint32_t now_ms, bool force, KeyEffects& out);
// A new keyboard layout: whether its right Alt is AltGr is guessed from the layout (a letter
// moved from the US place, or a key of the main block giving a non-ASCII character, as on
// German, French and Nordic layouts) and corrected by the first right-Alt combination typed.
void KeymapChanged(KeyState& state, SDL_Keycode (*key_for)(SDL_Scancode));
bool LayoutSuggestsAltGr(SDL_Keycode (*key_for)(SDL_Scancode));

// The BIOS shift flags for SDL's modifier state: right shift 0x01, left shift 0x02, Ctrl 0x04,
// Alt 0x08 (not AltGr), Scroll Lock 0x10, Num Lock 0x20, Caps Lock 0x40, insert mode 0x80.
uint8_t ShiftFlags(const KeyState& state, uint16_t mod);

}  // namespace pc

// The browser's keyboard events turned into the PC's keyboard. Pure translation, no browser
// calls, so it is tested on the host.
//
// A browser key event names the physical key (KeyboardEvent.code, e.g. "BracketLeft") and what
// the layout typed on it (KeyboardEvent.key: "ü", or a name such as "Enter"), so characters and
// scan codes come together and every layout types what it prints. Alt + letter or digit becomes
// the PC's Alt code of the letter that the layout produces; AltGr characters are characters.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/keymap/pc_keys.h"

namespace pc {

struct BrowserKey {
  std::string_view code{};  // KeyboardEvent.code
  std::string_view key{};   // KeyboardEvent.key
  bool shift = false;
  bool ctrl = false;
  bool alt = false;    // altKey
  bool altgr = false;  // getModifierState("AltGraph")
  bool num_lock = false;
  bool caps_lock = false;
  bool repeat = false;
};

struct WebKeyState {
  uint8_t held = 0;               // left/right Shift, Ctrl and Alt held, as shift-flag bits
  bool insert_mode = false;       // toggled by Ins
  std::optional<int> alt_numpad;  // Alt + keypad digits: the code typed so far
  Usb swallowed = Usb::Unknown;   // Alt+Enter: its release is not shown either
};

// The physical key of KeyboardEvent.code; Unknown for codes the PC keyboard lacks.
Usb UsbFromCode(std::string_view code);

void WebKeyDown(WebKeyState& state, const BrowserKey& key, KeyEffects& out);
void WebKeyUp(WebKeyState& state, const BrowserKey& key, KeyEffects& out);
// The BIOS shift flags: right shift 0x01, left shift 0x02, Ctrl 0x04, Alt 0x08 (not AltGr),
// Num Lock 0x20, Caps Lock 0x40, insert mode 0x80.
uint8_t WebShiftFlags(const WebKeyState& state, const BrowserKey& key);

}  // namespace pc

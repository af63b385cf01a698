// Message boxes: centred, framed, shadowed boxes with a text, a row of key legends and a wait for
// Enter or Esc; SaaBox gives any window the box style (the help viewer uses it for its pages).
// Also the toolbox's colour schemes, which menus, boxes and the help viewer share.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "saa/win/win.h"

namespace saa {

// Five schemes of 19 attributes (entry 1 first); 0-3 colour, 4 monochrome. Entries 2-10 are the
// menus', 11-19 and 1 those of the boxes and the help viewer.
extern const std::array<std::array<uint16_t, 19>, 5> Farbschemata;

// Attribute of entry 1..19 in the current scheme (Toolbox().colourScheme).
uint8_t SaaFarbe(int eintrag);

// Box styles.
inline constexpr int kBoxFehler = 1;
inline constexpr int kBoxInfo = 2;
inline constexpr int kBoxHilfe = 0;  // any other value

// Key-legend bits.
inline constexpr int kLegendeEingabe = 1;
inline constexpr int kLegendeAbbruch = 2;
inline constexpr int kLegendeHilfe = 4;
inline constexpr int kLegendeWiederholen = 32;  // only without 1 and 2
inline constexpr int kLegendeSeiten = 128;      // the four page legends of the help window

// Colours, shadow and activation of a window made by WinErzeugen and not yet active, then the
// title rows, the line above the legends and the legends. False if activation fails.
bool SaaBox(std::string_view titel, Fenster* fenster, int tasten, int typ);

// Shows a text (up to 255 characters, lines separated by CR 13) centred in a box of the given
// style and waits for Enter, Esc or a click on the legend; the screen beneath comes back. An
// empty text shows nothing; without a window only a tone sounds. Lines beyond the box's limits
// (ScreenColumns - 10 wide, ScreenRows - 8 lines) are cut at the box.
void SaaMeldung(std::string_view text, int typ);

}  // namespace saa

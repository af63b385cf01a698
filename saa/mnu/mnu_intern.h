// Inside the menu module: the module's record, the helpers the bar and its boxes share with the
// interaction, and the drawing steps the interaction calls. Not for other modules; tests
// include it to reach the record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "saa/fehler/fehler.h"
#include "saa/scr/scr.h"
#include "saa/mnu/mnu.h"

namespace saa {

// The module's record, writable.
MnuState& GetMnuStateMutable();

namespace mnu {

inline constexpr uint16_t kArgument = 104;
inline constexpr uint16_t kLeisteUngueltig = 106;
inline constexpr uint16_t kLeisteLeer = 107;

inline bool Fehler(uint16_t code) {
  SaaFehlerSetzen(code);
  return false;
}

inline void Pruefe(const MKB* m, std::string_view datei, std::string_view routine) {
  if (m == nullptr || m->magic != kMkbMagic) SaaFehlerAusloesen(datei, routine, kFehlerMagic);
}

// A text as drawn: without its hotkey mark, and where the hotkey stands.
struct Anzeige {
  std::string text;
  int hotPos = -1;
};
Anzeige Zerlege(std::string_view t);

inline std::string_view Text(const MenuEintrag& e) { return e.text.substr(0, kMenuTextMax); }
inline std::string_view Hilfe(const MenuEintrag& e) { return e.help.substr(0, kMenuHilfeMax); }

// The key code a hotkey character answers to: an umlaut itself, otherwise the Alt code of the
// letter or digit (0 for other characters). Typed characters compare by the same rule.
uint16_t HotkeyCode(uint8_t zeichen);

inline bool IstTrenner(const MKB& m, int r) {
  return m.decl[static_cast<size_t>(r)].id == kMenuTrenner;
}

// Index among the selectable items of entry r.
inline int PunktIndex(const MKB& m, int r) {
  int n = 0;
  for (int i = 1; i < r; ++i)
    if (!IstTrenner(m, i)) ++n;
  return n;
}

inline PunktStatus& Punkt(const MKB& m, int r) {
  return m.items[static_cast<size_t>(PunktIndex(m, r))];
}

// Calls f for each block of the ring from the first until f returns true; a block with a wrong
// magic, or a ring that does not close, is fatal.
template <class F>
MKB* Ring(const MenuLeiste& l, std::string_view datei, std::string_view routine, F f) {
  MKB* m = l.first;
  if (m == nullptr) return nullptr;
  size_t n = 0;
  do {
    Pruefe(m, datei, routine);
    if (++n > l.blocks.size()) SaaFehlerAusloesen(datei, routine, kFehlerRing);
    if (f(*m)) return m;
    m = m->next;
  } while (m != l.first);
  return nullptr;
}

inline MenuLeiste& Aktiv() {
  return GetMnuStateMutable().leisten[static_cast<size_t>(GetMnuStateMutable().aktiv)];
}

// Drawing steps of the active bar (leiste.cpp).
void StatusText(const MenuLeiste& l, std::string_view text);
void StatusLeer(const MenuLeiste& l);
void NeueLeiste(bool hell);  // builds the bar line afresh and shows it
void i_MnuTitel(int n);      // highlights the title n steps along the ring
void TitelAus();
void i_MnuBalken(int r);  // highlights entry r of the open box
void BalkenAus();
void BalkenBewegen(int n);  // moves the highlight n selectable items on, wrapping
void ErsterEintrag();
void LetzterEintrag();
void i_MnuFenster(MKB* m);  // opens the box of menu m, which becomes the current one
void BoxZu();
MKB* i_MnuAufMenutitel(int x);  // the title at column x of the bar line

}  // namespace mnu
}  // namespace saa

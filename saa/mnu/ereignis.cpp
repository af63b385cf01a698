// The menu interaction: MnuEventHolen passes events through until the user enters the menus,
// then runs the whole interaction (Alt, cursor keys, hotkeys, mouse, F1 help) inside one call.
#include <cstdlib>

#include "platform/machine/machine.h"
#include "saa/box/box.h"
#include "saa/hilfe/hilfe.h"
#include "saa/mnu/mnu.h"
#include "saa/mnu/mnu_intern.h"

namespace saa {

using namespace mnu;

MenuQuelle ToolboxQuelle() {
  return {
      .holen = EventHolen,
      .warten = [] { EventWarten(); },
      .mausPosition = MausPosition,
      .mausWarten = MausWarten,
      .tastenGemeldet = MausTastenGemeldet,
      .altGenommen = pc::AltPressTaken,
  };
}

void MenuInteraktion::Titel(bool an) {
  const bool box = BoxOffen();
  modus = box ? (an ? MenuModus::kBoxTitel : MenuModus::kBox)
              : (an ? MenuModus::kTitel : MenuModus::kEingetreten);
}

void MenuInteraktion::Box(bool offen) {
  const bool titel = TitelAn();
  modus = offen ? (titel ? MenuModus::kBoxTitel : MenuModus::kBox)
                : (titel ? MenuModus::kTitel : MenuModus::kEingetreten);
}

void MnuQuelleSetzen(MenuQuelle quelle) {
  GetMnuStateMutable().interaktion.quelle = std::move(quelle);
}

namespace {

MenuInteraktion& Ia() { return GetMnuStateMutable().interaktion; }

using K = EventKind;

// The title whose hotkey the key event names (see MnuEventHolen); the key of an event in menu
// mode without Alt is upper-cased in the event.
MKB* i_MnuIsMenuHK(Event& ev) {
  const MenuLeiste& l = Aktiv();
  // An Alt code (above 255) names its combination even when Alt was let go before the key was
  // read: typed ahead, it is still an Alt combination.
  if (BitsGesetzt(ev.shiftState, pc::shift::kAlt) || ev.key > 255) {
    return Ring(l, kMnuDatei2, "i_MnuIsMenuHK", [&](MKB& m) {
      const uint16_t code = m.hotkey < 256 ? AltCode(static_cast<uint8_t>(m.hotkey)) : 0;
      return code != 0 && code == ev.key;
    });
  }
  if (!GetMnuState().interaktion.ImMenu()) return nullptr;
  if (ev.key > 0 && ev.key < 256) ev.key = Grossbuchstabe(static_cast<uint8_t>(ev.key));
  return Ring(l, kMnuDatei2, "i_MnuIsMenuHK",
              [&](MKB& m) { return m.hotkey != 0 && m.hotkey == ev.key; });
}

void Verlassen(Event& ev) {
  Ia().modus = MenuModus::kAus;
  ev.kind = K::EVENT_NULL;
}

void Waehle(Event& ev, const PunktStatus& p) {
  const uint16_t command = p.command;
  BoxZu();
  Ia().modus = MenuModus::kAus;
  Ia().boxDurchTaste = false;
  ev.key = 0;
  ev.kind = K::EVENT_BEFEHL;
  ev.command = command;
}

// Enter, or an item's hotkey, on entry r of the open box.
void Bestaetige(Event& ev, int r) {
  const PunktStatus& p = Punkt(*Ia().aktuell, r);
  if (p.enabled)
    Waehle(ev, p);
  else
    SaaPiep();
}

void OeffneMitErstem(MKB* m) {
  i_MnuFenster(m);
  ErsterEintrag();
}

// Where the mouse stands relative to the open box.
enum class Ort { Aussen, Rahmen, Trenner, Punkt };

Ort OrtInBox(int x, int y, int& r) {
  const MKB& m = *Ia().aktuell;
  r = y - 2;
  if (m.boxW == 0 || x < m.boxX || x >= m.boxX + m.boxW || y < 2 || y >= 2 + m.boxH)
    return Ort::Aussen;
  if (x == m.boxX || x == m.boxX + m.boxW - 1 || r < 1 || r > m.entryCount) return Ort::Rahmen;
  return IstTrenner(m, r) ? Ort::Trenner : Ort::Punkt;
}

// Switches to the box of another title while dragging.
void WechsleBox(MKB* t) {
  if (Ia().TitelAn()) TitelAus();
  BoxZu();
  Ia().aktuell = t;
  i_MnuFenster(t);
  i_MnuTitel(0);
}

// One poll of the mouse while the left button is held.
void MausOrt(int x, int y) {
  MenuInteraktion& s = Ia();
  MKB* titel = y == 1 ? i_MnuAufMenutitel(x) : nullptr;
  int r = 0;
  if (!s.BoxOffen()) {
    if (s.TitelAn()) {
      TitelAus();
    } else if (titel) {
      s.aktuell = titel;
      i_MnuTitel(0);
      i_MnuFenster(titel);
    }
    return;
  }
  const Ort ort = OrtInBox(x, y, r);
  if (s.modus == MenuModus::kBoxTitel) {
    if (titel == s.aktuell) return;
    if (titel) {
      WechsleBox(titel);
    } else if (ort == Ort::Punkt) {
      TitelAus();
      i_MnuBalken(r);
    } else if (ort == Ort::Aussen) {
      TitelAus();
      BoxZu();
    }
    return;
  }
  if (s.balkenAn) {
    if (ort == Ort::Punkt && r == s.aktuell->selRow) return;
    if (ort == Ort::Punkt)
      i_MnuBalken(r);
    else
      BalkenAus();
    return;
  }
  if (titel == s.aktuell)
    i_MnuTitel(0);
  else if (titel)
    WechsleBox(titel);
  else if (ort == Ort::Punkt)
    i_MnuBalken(r);
}

void MausVerfolgen(Event& ev) {
  MenuInteraktion& s = Ia();
  uint16_t b = ev.buttons, x = ev.x, y = ev.y;
  for (;;) {
    s.quelle.mausPosition(b, x, y);
    b &= 3;
    if (!(b & 1)) break;  // followed while the left button is held, whatever the right one does
    MausOrt(x, y);
    s.quelle.mausWarten(b, x, y);
  }
  MausOrt(x, y);  // where the button came up
  s.quelle.tastenGemeldet(b);
  ev.buttons = b;
  ev.x = x;
  ev.y = y;
  ev.kind = K::EVENT_NULL;
  if (!s.BoxOffen()) {
    if (s.TitelAn()) TitelAus();
    s.modus = MenuModus::kAus;
    return;
  }
  if (s.TitelAn()) {
    TitelAus();
    ErsterEintrag();
    return;
  }
  if (s.balkenAn) {
    Bestaetige(ev, s.aktuell->selRow);
    return;
  }
  int r = 0;
  const Ort ort = OrtInBox(x, y, r);
  if (ort == Ort::Rahmen || ort == Ort::Trenner) {
    ErsterEintrag();
  } else {
    BoxZu();
    s.modus = MenuModus::kAus;
  }
}

// What one event in menu mode does. The step is decided from the event and where the
// interaction stands, then carried out.
enum class MenuAktion : uint8_t {
  kNichts,
  kMaus,           // the left button went down: follow the mouse until it comes up
  kHilfe,          // F1: the help of the highlighted title or item
  kAltSchlucken,   // the Alt release that belongs to a box opened by key
  kTitelZeigen,    // highlight the current title
  kTitelWechseln,  // highlight the title n steps along the ring
  kZumTitel,       // close the box, highlight its title
  kBoxErster,      // open the box of menu (the current one by default), first item
  kBoxPerTaste,    // the same, and swallow the next Alt release
  kBoxLetzter,     // open the current box, last item
  kNachbarBox,     // open the box n steps along the ring, first item
  kBalkenErster,
  kBalkenLetzter,
  kBalkenBewegen,  // move the highlight n items on
  kBestaetigen,    // choose the highlighted item
  kWaehlen,        // choose item r by its hotkey
  kVerlassen,      // leave the menus (Alt released)
  kAbbrechen,      // leave the menus by Esc or F10: the key is used up
  kPiep,
};

struct MenuSchritt {
  MenuAktion aktion = MenuAktion::kNichts;
  int n = 0;            // steps, or the entry to choose
  MKB* menu = nullptr;  // the box to open; nullptr the current one
};

using A = MenuAktion;

// Just entered: nothing highlighted yet.
MenuSchritt SchrittBeimEintritt(uint16_t key, bool altLos) {
  const MenuInteraktion& s = Ia();
  if (key == taste::kF10 || altLos) return {s.boxDurchTaste ? A::kAltSchlucken : A::kTitelZeigen};
  return {A::kBoxPerTaste};
}

// A title highlighted, no box open.
MenuSchritt SchrittAufTitel(Event& ev, uint16_t key, bool altLos) {
  if (altLos) return {A::kVerlassen};
  switch (key) {
    case taste::kF10:
    case taste::kEsc:
      return {A::kAbbrechen};
    case taste::kLeft:
      return {A::kTitelWechseln, -1};
    case taste::kRight:
      return {A::kTitelWechseln, 1};
    case taste::kUp:
      return {A::kBoxLetzter};
    case taste::kDown:
    case taste::kEnter:
      return {A::kBoxErster};
    default:
      if (MKB* m = i_MnuIsMenuHK(ev)) return {A::kBoxPerTaste, 0, m};
      return {};
  }
}

// A box open.
MenuSchritt SchrittInBox(uint16_t key, bool altLos) {
  const MenuInteraktion& s = Ia();
  if (altLos) return {s.boxDurchTaste ? A::kAltSchlucken : A::kZumTitel};
  switch (key) {
    case 0:
      return {};
    case taste::kEsc:
      return {A::kAbbrechen};
    case taste::kF10:
      return {A::kZumTitel};
    case taste::kPgUp:
    case taste::kHome:
      return {A::kBalkenErster};
    case taste::kPgDn:
    case taste::kEnd:
      return {A::kBalkenLetzter};
    case taste::kLeft:
      return {A::kNachbarBox, -1};
    case taste::kRight:
      return {A::kNachbarBox, 1};
    case taste::kUp:
      return {A::kBalkenBewegen, -1};
    case taste::kDown:
      return {A::kBalkenBewegen, 1};
    case taste::kEnter:
      return {s.balkenAn ? A::kBestaetigen : A::kNichts};
    default:
      break;
  }
  // An item's hotkey; keys without a character (Alt + letter among them) compare as they are.
  const uint16_t code = key < 256 ? HotkeyCode(static_cast<uint8_t>(key)) : key;
  const MKB& m = *s.aktuell;
  for (int r = 1; code != 0 && r <= m.entryCount; ++r) {
    if (IstTrenner(m, r) || Punkt(m, r).hotkey != code) continue;
    return {Punkt(m, r).enabled ? A::kWaehlen : A::kPiep, r};
  }
  return {A::kPiep};
}

MenuSchritt SchrittFuer(Event& ev, bool erstes) {
  if (ev.buttons == 1) return {A::kMaus};
  const bool taste = ev.kind == K::EVENT_TASTE;
  const uint16_t key = taste ? ev.key : 0;
  if (taste && key == taste::kF1 && GetMnuState().hilfeTaste && !erstes) return {A::kHilfe};
  const bool altLos = ev.kind == K::EVENT_ALT_RELEASE;
  switch (Ia().modus) {
    case MenuModus::kAus:
    case MenuModus::kEingetreten:
      return SchrittBeimEintritt(key, altLos);
    case MenuModus::kTitel:
      return SchrittAufTitel(ev, key, altLos);
    case MenuModus::kBox:
    case MenuModus::kBoxTitel:
      break;
  }
  return SchrittInBox(key, altLos);
}

void ZeigeHilfe(Event& ev) {
  const MenuInteraktion& s = Ia();
  const MKB& m = *s.aktuell;
  const uint8_t punkt = s.BoxOffen() && s.balkenAn ? Punkt(m, m.selRow).hotkeyChar : 0;
  SaaHilfe(MnuHilfeSchluessel(static_cast<uint8_t>(m.hotkey), punkt));
  ev.kind = K::EVENT_NULL;
}

// Closes what is open: the box, or the highlighted title.
void Schliessen() {
  BoxZu();
  if (Ia().TitelAn()) TitelAus();
}

void Ausfuehren(const MenuSchritt& schritt, Event& ev) {
  MenuInteraktion& s = Ia();
  MKB* menu = schritt.menu != nullptr ? schritt.menu : s.aktuell;
  switch (schritt.aktion) {
    case A::kNichts:
      break;
    case A::kMaus:
      MausVerfolgen(ev);
      break;
    case A::kHilfe:
      ZeigeHilfe(ev);
      break;
    case A::kAltSchlucken:
      s.boxDurchTaste = false;
      break;
    case A::kTitelZeigen:
      i_MnuTitel(0);
      break;
    case A::kTitelWechseln:
      i_MnuTitel(schritt.n);
      break;
    case A::kZumTitel:
      BoxZu();
      i_MnuTitel(0);
      break;
    case A::kBoxErster:
    case A::kBoxPerTaste:
      if (s.TitelAn()) TitelAus();
      OeffneMitErstem(menu);
      if (schritt.aktion == A::kBoxPerTaste) s.boxDurchTaste = true;
      break;
    case A::kBoxLetzter:
      TitelAus();
      i_MnuFenster(s.aktuell);
      LetzterEintrag();
      break;
    case A::kNachbarBox:
      OeffneMitErstem(schritt.n < 0 ? s.aktuell->prev : s.aktuell->next);
      break;
    case A::kBalkenErster:
      ErsterEintrag();
      break;
    case A::kBalkenLetzter:
      LetzterEintrag();
      break;
    case A::kBalkenBewegen:
      BalkenBewegen(schritt.n);
      break;
    case A::kBestaetigen:
      Bestaetige(ev, s.aktuell->selRow);
      break;
    case A::kWaehlen:
      Waehle(ev, Punkt(*s.aktuell, schritt.n));
      break;
    case A::kVerlassen:
      TitelAus();
      Verlassen(ev);
      break;
    case A::kAbbrechen:
      Schliessen();
      Verlassen(ev);
      ev.key = 0;
      s.boxDurchTaste = false;
      break;
    case A::kPiep:
      SaaPiep();
      break;
  }
}

void ImMenu(Event& ev, bool erstes) { Ausfuehren(SchrittFuer(ev, erstes), ev); }

}  // namespace

void MnuEventHolen(Event& ev) {
  MnuState& mnu = GetMnuStateMutable();
  MenuInteraktion& s = mnu.interaktion;
  if (mnu.aktiv == kKeineLeiste) {
    s.quelle.holen(ev);
    if (ev.kind == K::EVENT_ALT_RELEASE) ev.kind = K::EVENT_NULL;
    return;
  }
  MenuLeiste& l = Aktiv();
  const ToolboxState& t = Toolbox();
  const size_t spalten = static_cast<size_t>(t.ScreenColumns);
  bool erstes = true;
  bool eingetreten = false;
  MKB* start = nullptr;
  const auto eintreten = [&](MKB* m) {
    s.modus = MenuModus::kEingetreten;
    start = m;
  };
  do {
    s.quelle.holen(ev);
    if (!s.ImMenu()) {
      if (ev.kind == K::EVENT_ALT_PRESS) {
        s.altWartet = true;
        NeueLeiste(true);
        s.quelle.holen(ev);
      }
      if (s.altWartet && s.quelle.altGenommen()) {
        // Alt is part of a combination the front end kept for itself (Alt+Enter).
        NeueLeiste(false);
        s.altWartet = false;
      }
      if (ev.kind == K::EVENT_ALT_RELEASE && s.altWartet) {
        eintreten(nullptr);
        s.altWartet = false;
      } else if (ev.kind == K::EVENT_TASTE) {
        if (mnu.hotkeysHell) NeueLeiste(false);
        s.altWartet = false;
        MKB* m = i_MnuIsMenuHK(ev);
        if (ev.key == taste::kF10 || (ev.key > 255 && m)) {
          eintreten(m);
          NeueLeiste(true);
        }
      } else if (ev.kind == K::EVENT_L_PRESS && ev.y == 1) {
        if (MKB* m = i_MnuAufMenutitel(ev.x)) {
          eintreten(m);
          NeueLeiste(true);
        }
      }
    }
    if (s.ImMenu()) {
      if (erstes) {
        eingetreten = true;
        if (mnu.statusPuffer && l.statusLine)
          ScrFeldZuPuffer(1, t.StatusRow, t.ScreenColumns, 1,
                          std::span<Zelle>(mnu.statusPuffer.get(), spalten));
        s.cursor = ScrLiesCursor();
        ScrCursorForm(32, 0);
        s.modus = MenuModus::kEingetreten;
        s.balkenAn = false;
        s.aktuell = start ? start : l.first;
      }
      ImMenu(ev, erstes);
      erstes = false;
      if (s.ImMenu() && ev.kind == K::EVENT_NULL) s.quelle.warten();  // nothing new: sleep
    }
  } while (s.ImMenu());
  if (ev.kind == K::EVENT_ALT_RELEASE) ev.kind = K::EVENT_NULL;
  if (eingetreten) {
    if (mnu.statusPuffer && l.statusLine) {
      MausVersteckt versteckt;
      ScrPufferZuFeld(1, t.StatusRow, t.ScreenColumns, 1,
                      std::span<const Zelle>(mnu.statusPuffer.get(), spalten));
    }
    ScrCursorPos(s.cursor.x, s.cursor.y);
    ScrCursorForm(s.cursor.start, s.cursor.ende);
    NeueLeiste(false);
    s.altWartet = false;
  }
}

}  // namespace saa

// The menu bar and its boxes: installation into the bars' rings, the bar line, the boxes with
// their items, highlights and the status row. The interaction that drives them is ereignis.cpp.
#include <algorithm>
#include <cstdlib>

#include "saa/box/box.h"
#include "saa/fehler/fehler.h"
#include "saa/mnu/mnu.h"
#include "saa/mnu/mnu_intern.h"
#include "saa/scr/scr.h"
#include "saa/win/win.h"

namespace saa {
namespace mnu {

namespace {

// One state serves the whole menu module: the bars with their blocks, the active bar's index, the
// saved screen row 1 and the interaction flags. MnuStart replaces it as a whole.
MnuState g_mnu;

constexpr uint8_t kTrennerLinks = 0xC3;   // ├
constexpr uint8_t kTrennerRechts = 0xB4;  // ┤
constexpr uint8_t kSenkrecht = 0xB3;      // │
constexpr uint8_t kAnschluss = 0xC1;      // ┴

// Scheme entries.
constexpr int kLeiste = 2;
constexpr int kTitelHell = 3;
constexpr int kLeisteHotkey = 4;
constexpr int kBox = 5;
constexpr int kPunktHell = 6;
constexpr int kGesperrtHell = 7;
constexpr int kGesperrt = 8;
constexpr int kPunktHotkey = 9;
constexpr int kStatus = 10;

// Scheme entries count from 1, so entry 5 reads index 4 of the scheme's row. Only the low byte
// goes into a cell's attribute.
uint8_t Farbe(const MenuLeiste& l, int eintrag) {
  return static_cast<uint8_t>(Farbschemata[l.scheme][static_cast<size_t>(eintrag - 1)] & 0xFF);
}

// Takes off one column for the first '#', matching Zerlege, which removes just that one. A second
// '#' would be shown and counted.
int AnzeigeLaenge(std::string_view t) {
  return static_cast<int>(t.size()) - (t.find('#') != std::string_view::npos ? 1 : 0);
}

// Screen area of the box including its shadow, two columns wider and one row higher. Saving and
// restoring the background must both use these sizes.
int Breite(const MenuLeiste& l, const MKB& m) { return m.boxW + (l.shadow ? 2 : 0); }
int Hoehe(const MenuLeiste& l, const MKB& m) { return m.boxH + (l.shadow ? 1 : 0); }

// Works out each menu's titleCol, boxX and hotkey as well as the cells of the bar line. Mouse
// hits, highlights and box opening rely on these values, so this must run again when the gap
// between titles changes.
void i_MnuGenMenuZeile(MenuLeiste& l, bool hell) {
  const ToolboxState& t = Toolbox();
  if (!l.barLine) {
    l.barLine = SaaGetMem<Zelle>(static_cast<size_t>(t.BarColumns));
    if (!l.barLine) SaaFehlerAusloesen(kMnuDatei0, "i_MnuGenMenuZeile", kFehlerSpeicher);
  }
  const uint8_t normal = Farbe(l, kLeiste);
  std::fill_n(l.barLine.get(), t.BarColumns, Zelle{' ', normal});
  int pos = 3;
  Ring(l, kMnuDatei0, "i_MnuGenMenuZeile", [&](MKB& m) {
    const Anzeige a = Zerlege(Text(m.decl[0]));
    m.titleLen = static_cast<int>(a.text.size());
    // The right-hand menu ignores the running position: at 80 columns a title of 15 characters
    // starts at 63 and ends at 77.
    if (m.id == kMenuRechts) pos = t.ScreenColumns - 2 - m.titleLen;
    m.titleCol = pos;
    // The box normally starts two columns left of its title. If it would run too far right it is
    // pushed back: at 80 columns with boxW 40, a title at 30 gives boxX 28, while one at 50 gives
    // 38, so the box ends at 77 and its shadow at 79.
    m.boxX = pos + m.boxW + 2 < t.ScreenColumns ? pos - 2 : t.ScreenColumns - 2 - m.boxW;
    // The extra step puts the right edge of a box at least as wide as its title on column
    // ScreenColumns - 2, just behind the title. Anschluss relies on this when it draws its
    // right-hand junction there.
    if (m.id == kMenuRechts) ++m.boxX;
    m.boxX = std::max(m.boxX, 1);
    m.hotkey = a.hotPos >= 0
                   ? Grossbuchstabe(static_cast<uint8_t>(a.text[static_cast<size_t>(a.hotPos)]))
                   : 0;
    for (int k = 0; k < m.titleLen; ++k, ++pos) {
      // Cells off the bar are skipped, but pos still advances, so a clipped title keeps its place
      // and the following ones stay aligned.
      if (pos < 1 || pos > t.BarColumns) continue;
      const bool hot = k == a.hotPos;
      l.barLine[static_cast<size_t>(pos - 1)] = {
          static_cast<uint8_t>(a.text[static_cast<size_t>(k)]),
          hot && hell ? Farbe(l, kLeisteHotkey) : normal};
    }
    pos += g_mnu.abstand;
    return false;
  });
}

void ZeigeLeiste(const MenuLeiste& l) {
  if (!l.barLine) return;
  const int w = Toolbox().BarColumns;
  MausVersteckt versteckt;
  ScrPufferZuFeld(1, 1, w, 1, std::span<const Zelle>(l.barLine.get(), static_cast<size_t>(w)));
}

// Draws the box without its shadow into boxBuffer, boxW cells to a row. Buffer row 0 is the top
// edge and row r is entry r. The bar must be active, because its buffers exist only then.
void i_MnuToBuffer(MenuLeiste& l, MKB& m) {
  Pruefe(&m, kMnuDatei0, "i_MnuToBuffer");
  const auto& rahmen = RahmenTabelle[0];
  const int w = m.boxW;
  Zelle* b = l.boxBuffer.get();
  const uint8_t normal = Farbe(l, kBox);
  const auto setze = [&](int x, int y, uint8_t c, uint8_t a) {
    b[static_cast<size_t>(y * w + x)] = {c, a};
  };
  std::fill_n(b, static_cast<size_t>(w) * static_cast<size_t>(m.boxH), Zelle{' ', normal});
  for (int x = 1; x < w - 1; ++x) {
    setze(x, 0, rahmen[4], normal);
    setze(x, m.boxH - 1, rahmen[5], normal);
  }
  setze(0, 0, rahmen[0], normal);
  setze(w - 1, 0, rahmen[1], normal);
  setze(0, m.boxH - 1, rahmen[2], normal);
  setze(w - 1, m.boxH - 1, rahmen[3], normal);
  for (int r = 1; r <= m.entryCount; ++r) {
    if (IstTrenner(m, r)) {
      setze(0, r, kTrennerLinks, normal);
      for (int x = 1; x < w - 1; ++x) setze(x, r, rahmen[4], normal);
      setze(w - 1, r, kTrennerRechts, normal);
      continue;
    }
    const PunktStatus& p = Punkt(m, r);
    const Anzeige a = Zerlege(Text(m.decl[static_cast<size_t>(r)]));
    setze(0, r, rahmen[6], normal);
    setze(w - 1, r, rahmen[7], normal);
    // Inside the frame, column 1 holds the marker, column 2 stays blank and the text starts at
    // column 3.
    if (p.marker) setze(1, r, g_mnu.markerZeichen, normal);
    for (int k = 0; k < static_cast<int>(a.text.size()) && 3 + k < w - 1; ++k) {
      const uint8_t c = static_cast<uint8_t>(a.text[static_cast<size_t>(k)]);
      // A disabled entry shows its hotkey letter in the same colour as the rest of its text.
      const int rolle =
          k == a.hotPos ? (p.enabled ? kPunktHotkey : kGesperrt) : (p.enabled ? kBox : kGesperrt);
      setze(3 + k, r, c, Farbe(l, rolle));
    }
  }
}

void StatusNachTitel(const MenuLeiste& l, const MKB& m) { StatusText(l, Hilfe(m.decl[0])); }

// Joins the title on row 1 to the box below it, with a bar on either side of the title and
// junctions in the top edge of the box. ZeigeLeiste overwrites the row 1 part, so callers that
// redraw the bar under an open box call this again.
void Anschluss(const MenuLeiste& l, const MKB& m) {
  if (m.boxW == 0) return;
  const uint8_t leiste = Farbe(l, kLeiste), box = Farbe(l, kBox);
  MausVersteckt versteckt;
  ScrSetzeZelle(m.titleCol - 1, 1, kSenkrecht, leiste);
  ScrSetzeZelle(m.titleCol + m.titleLen, 1, kSenkrecht, leiste);
  ScrSetzeZelle(m.titleCol - 1, 2, kAnschluss, box);
  if (m.id == kMenuRechts)
    ScrSetzeZelle(m.titleCol + m.titleLen, 2, kTrennerRechts, box);
  else if (m.titleLen < m.boxW - 3)
    ScrSetzeZelle(m.titleCol + m.titleLen, 2, kAnschluss, box);
}

// Puts the saved row 1 back and frees the box buffers, while the ring and barLine remain for a
// later activation. A box must be closed before this, since its saved background goes with
// underBuffer.
void Deaktivieren() {
  if (g_mnu.aktiv == kKeineLeiste) return;
  MenuLeiste& l = Aktiv();
  if (g_mnu.zeile1) {
    MausVersteckt versteckt;
    const int w = Toolbox().ScreenColumns;
    ScrPufferZuFeld(1, 1, w, 1, std::span<const Zelle>(g_mnu.zeile1.get(), static_cast<size_t>(w)));
  }
  l.boxBuffer.reset();
  l.underBuffer.reset();
  g_mnu.aktiv = kKeineLeiste;
}

// Links neu in directly before vor. It also works on a ring of one, where davor and vor are the
// same block. The back link is checked before any pointer changes.
void i_MnuSetzeZeiger(MKB* vor, MKB* neu) {
  MKB* davor = vor->prev;
  if (davor->next != vor) SaaFehlerAusloesen(kMnuDatei1, "i_MnuSetzeZeiger", kFehlerRing);
  neu->prev = davor;
  neu->next = vor;
  davor->next = neu;
  vor->prev = neu;
}

// Keeps the ring sorted by ascending id, with l.first on the smallest. Given 100, 200 and 300, a
// new 250 goes before 300, and a new 50 goes before 100 and becomes first. A duplicate id raises
// an error before anything is linked.
void i_MnuInsList(MenuLeiste& l, MKB* neu) {
  if (l.first == nullptr) {
    neu->prev = neu->next = neu;
    l.first = neu;
    return;
  }
  Ring(l, kMnuDatei1, "i_MnuInsList", [&](MKB& m) {
    if (m.id == neu->id) SaaFehlerAusloesen(kMnuDatei1, "i_MnuInsList", kFehlerDoppelteId);
    return false;
  });
  if (neu->id < l.first->id) {
    i_MnuSetzeZeiger(l.first, neu);
    l.first = neu;
  } else if (neu->id > l.first->prev->id) {
    // In a ring, the place before the first block is also the place after the last; l.first stays
    // as it is.
    i_MnuSetzeZeiger(l.first, neu);  // after the last
  } else {
    MKB* groesser = Ring(l, kMnuDatei1, "i_MnuInsList", [&](MKB& m) { return m.id > neu->id; });
    i_MnuSetzeZeiger(groesser, neu);
  }
}

bool LeisteGueltig(int bar) {
  if (bar < 0 || bar >= kMenuLeisten) return Fehler(kLeisteUngueltig);
  return true;
}

}  // namespace

// Upper-cases first, so both cases of a letter give one code. Umlauts keep their character value
// instead of going through AltCode.
uint16_t HotkeyCode(uint8_t zeichen) {
  const uint8_t c = Grossbuchstabe(zeichen);
  return IstUmlaut(c) ? c : AltCode(c);
}

// Removes the first '#' and notes the position of the character behind it: "Tux#Math" becomes
// "TuxMath" with hotPos 3, the M. A '#' at the very end is dropped too, but hotPos keeps its
// default, as there is no character to mark.
Anzeige Zerlege(std::string_view t) {
  Anzeige a;
  const size_t p = t.find('#');
  if (p == std::string_view::npos) {
    a.text = t;
    return a;
  }
  a.text = std::string(t.substr(0, p)) + std::string(t.substr(p + 1));
  if (p < a.text.size()) a.hotPos = static_cast<int>(p);
  return a;
}

// Writes the status row in entry 10. An open box that reaches down to the status row keeps its
// cells: the text then stands beside it (after it when the box starts at the left edge).
void StatusText(const MenuLeiste& l, std::string_view text) {
  if (!l.statusLine) return;
  const ToolboxState& t = Toolbox();
  // This range is empty, so without a box in the way no column is skipped and the text may use the
  // whole row.
  int von = t.ScreenColumns + 1, bis = t.ScreenColumns;  // columns the box covers
  const MKB* m = g_mnu.interaktion.aktuell;
  // The box starts on row 2, so its last row with shadow is 1 + Hoehe. With boxH 23 and a shadow
  // that is row 25.
  if (g_mnu.interaktion.BoxOffen() && m != nullptr && m->boxW > 0 &&
      1 + Hoehe(l, *m) >= t.StatusRow) {
    von = m->boxX;
    bis = m->boxX + Breite(l, *m) - 1;
  }
  // A box over columns 1 to 44 moves the text to column 45; one starting at 20 leaves it columns 1
  // to 19. Text that doesn't fit is cut off.
  const int start = von <= 1 ? bis + 1 : 1;
  const int ende = von <= 1 ? t.ScreenColumns : von - 1;
  const uint8_t a = Farbe(l, kStatus);
  MausVersteckt versteckt;
  for (int x = 1; x <= t.ScreenColumns; ++x) {
    if (x >= von && x <= bis) continue;
    const size_t i = static_cast<size_t>(x - start);
    // For columns left of start, i has wrapped to a huge value; the test on x comes first and
    // keeps it from being used.
    const bool imText = x >= start && x <= ende && i < text.size();
    ScrSetzeZelle(x, t.StatusRow, imText ? static_cast<uint8_t>(text[i]) : ' ', a);
  }
}

void StatusLeer(const MenuLeiste& l) { StatusText(l, {}); }

// Builds the bar line afresh and shows it.
void NeueLeiste(bool hell) {
  MenuLeiste& l = Aktiv();
  i_MnuGenMenuZeile(l, hell);
  // Remembered so that MnuFarben and MnuAbstand can redraw the bar with the hotkeys shown as they
  // were.
  g_mnu.hotkeysHell = hell;
  ZeigeLeiste(l);
}

// Highlights the title n steps along the ring from the current one.
void i_MnuTitel(int n) {
  MenuLeiste& l = Aktiv();
  Pruefe(g_mnu.interaktion.aktuell, kMnuDatei0, "i_MnuTitel");
  // Redrawing the bar removes the old highlight but also the junction on row 1, so an open box
  // gets it back. This must happen before aktuell moves, while it still names the menu the box
  // belongs to.
  if (g_mnu.interaktion.TitelAn()) {
    ZeigeLeiste(l);
    if (g_mnu.interaktion.BoxOffen()) Anschluss(l, *g_mnu.interaktion.aktuell);
  }
  for (; n > 0; --n) g_mnu.interaktion.aktuell = g_mnu.interaktion.aktuell->next;
  for (; n < 0; ++n) g_mnu.interaktion.aktuell = g_mnu.interaktion.aktuell->prev;
  Pruefe(g_mnu.interaktion.aktuell, kMnuDatei0, "i_MnuTitel");
  const MKB& m = *g_mnu.interaktion.aktuell;
  MausVersteckt versteckt;
  ScrFeldAttr(m.titleCol, 1, m.titleLen, 1, Farbe(l, kTitelHell));
  StatusNachTitel(l, m);
  g_mnu.interaktion.Titel(true);
}

void TitelAus() {
  MenuLeiste& l = Aktiv();
  Pruefe(g_mnu.interaktion.aktuell, kMnuDatei0, "i_MnuTitel");
  MausVersteckt versteckt;
  ZeigeLeiste(l);
  if (g_mnu.interaktion.BoxOffen()) Anschluss(l, *g_mnu.interaktion.aktuell);
  StatusLeer(l);
  g_mnu.interaktion.Titel(false);
}

// Restores the colours by attribute alone, leaving the characters on screen. The row first gets
// the plain box colour, then hotkey and disabled colours character by character, following the
// rules of i_MnuToBuffer.
void BalkenAus() {
  if (!g_mnu.interaktion.balkenAn) return;
  MenuLeiste& l = Aktiv();
  MKB& m = *g_mnu.interaktion.aktuell;
  Pruefe(&m, kMnuDatei0, "i_MnuBalken");
  const int r = m.selRow;
  // Entry r lies on screen row r + 2: the top edge is on row 2, so entry 1 is on row 3.
  const int y = r + 2;
  const PunktStatus& p = Punkt(m, r);
  const Anzeige a = Zerlege(Text(m.decl[static_cast<size_t>(r)]));
  MausVersteckt versteckt;
  ScrFeldAttr(m.boxX + 1, y, m.boxW - 2, 1, Farbe(l, kBox));
  for (int k = 0; k < static_cast<int>(a.text.size()) && 3 + k < m.boxW - 1; ++k) {
    int rolle = kBox;
    if (k == a.hotPos)
      rolle = p.enabled ? kPunktHotkey : kGesperrt;
    else if (a.text[static_cast<size_t>(k)] != ' ' && !p.enabled)
      rolle = kGesperrt;
    ScrSetzeAttr(m.boxX + 3 + k, y, Farbe(l, rolle));
  }
  StatusLeer(l);
  m.selRow = 0;
  g_mnu.interaktion.balkenAn = false;
}

// Highlights entry r of the open box; separators and rows outside the box are ignored.
void i_MnuBalken(int r) {
  MenuLeiste& l = Aktiv();
  MKB& m = *g_mnu.interaktion.aktuell;
  Pruefe(&m, kMnuDatei0, "i_MnuBalken");
  // Tested before BalkenAus, so a refused row leaves the present highlight standing.
  if (r < 1 || r > m.entryCount || IstTrenner(m, r)) return;
  BalkenAus();
  const PunktStatus& p = Punkt(m, r);
  // Must follow BalkenAus, which sets selRow back to 0.
  m.selIndex = PunktIndex(m, r);
  m.selRow = r;
  MausVersteckt versteckt;
  ScrFeldAttr(m.boxX + 1, r + 2, m.boxW - 2, 1, Farbe(l, p.enabled ? kPunktHell : kGesperrtHell));
  const std::string_view hilfe = Hilfe(m.decl[static_cast<size_t>(r)]);
  if (!hilfe.empty()) StatusText(l, hilfe);
  g_mnu.interaktion.balkenAn = true;
}

// Moves the highlight n selectable items on, wrapping.
void BalkenBewegen(int n) {
  MKB& m = *g_mnu.interaktion.aktuell;
  // Without a selectable item the loop below would never end, because separators don't reduce
  // rest.
  if (m.itemCount == 0) return;
  n = std::clamp(n, -m.entryCount, m.entryCount);
  const int schritt = n > 0 ? 1 : -1;
  int r = m.selRow;
  for (int rest = std::abs(n); rest > 0;) {
    // Separators are stepped over without counting. If row 3 of 4 is one, a step of 1 from row 2
    // ends on 4, and the next wraps to 1. With no highlight selRow is 0, so +1 starts at the top
    // and -1 at the bottom.
    r += schritt;
    if (r > m.entryCount) r = 1;
    if (r < 1) r = m.entryCount;
    if (!IstTrenner(m, r)) --rest;
  }
  i_MnuBalken(r);
}

void ErsterEintrag() { i_MnuBalken(1); }
void LetzterEintrag() { i_MnuBalken(g_mnu.interaktion.aktuell->entryCount); }

void BoxZu() {
  if (!g_mnu.interaktion.BoxOffen()) return;
  MenuLeiste& l = Aktiv();
  MKB& m = *g_mnu.interaktion.aktuell;
  Pruefe(&m, kMnuDatei2, "i_MnuFenster");
  BalkenAus();
  // The flag must fall before TitelAus, which would otherwise redraw the junction and leave the
  // box's columns out when it clears the status row.
  g_mnu.interaktion.Box(false);
  MausVersteckt versteckt;
  if (m.boxW > 0) {
    const int w = Breite(l, m), h = Hoehe(l, m);
    ScrPufferZuFeld(m.boxX, 2, w, h,
                    std::span<const Zelle>(l.underBuffer.get(), static_cast<size_t>(w * h)));
  }
  if (g_mnu.interaktion.TitelAn())
    TitelAus();
  else
    ZeigeLeiste(l);  // takes the junction off row 1
}

// Opens the box of menu m, which becomes the current one.
void i_MnuFenster(MKB* m) {
  Pruefe(m, kMnuDatei2, "i_MnuFenster");
  BoxZu();
  MenuLeiste& l = Aktiv();
  g_mnu.interaktion.aktuell = m;
  g_mnu.interaktion.Box(true);
  // A menu without entries counts as open but draws nothing; BoxZu makes the same distinction.
  if (m->boxW == 0) return;
  const int w = Breite(l, *m), h = Hoehe(l, *m);
  MausVersteckt versteckt;
  // The background must be saved before the box is drawn, and the area includes the shadow, which
  // goes straight to the screen and isn't part of boxBuffer.
  ScrFeldZuPuffer(m->boxX, 2, w, h,
                  std::span<Zelle>(l.underBuffer.get(), static_cast<size_t>(w * h)));
  i_MnuToBuffer(l, *m);
  ScrPufferZuFeld(
      m->boxX, 2, m->boxW, m->boxH,
      std::span<const Zelle>(l.boxBuffer.get(), static_cast<size_t>(m->boxW * m->boxH)));
  Anschluss(l, *m);
  if (l.shadow) ScrSchatten(m->boxX, 2, m->boxW, m->boxH);
}

// Finds the menu whose title covers column x: a title at 3 with 11 characters matches 3 to 13. The
// row is not looked at.
MKB* i_MnuAufMenutitel(int x) {
  return Ring(Aktiv(), kMnuDatei0, "i_MnuAufMenutitel",
              [&](MKB& m) { return m.titleCol <= x && x < m.titleCol + m.titleLen; });
}

}  // namespace mnu

using namespace mnu;

MnuState& GetMnuStateMutable() { return g_mnu; }
const MnuState& GetMnuState() { return g_mnu; }

// Each bar takes over the toolbox's current colour scheme, so that must be set before this call.
void MnuStart() {
  g_mnu = MnuState{};
  for (MenuLeiste& l : g_mnu.leisten) l.scheme = Toolbox().colourScheme;
}

// Adds one menu to a bar: decl[0] is the title, and the entries follow up to kMenuEnde or the end
// of the span. The block keeps a span onto the declaration and reads its texts when drawing, so
// the table must outlive the menu.
void MnuEinrichten(int bar, std::span<const MenuEintrag> decl) {
  if (!LeisteGueltig(bar)) return;
  if (decl.empty()) {
    Fehler(kArgument);
    return;
  }
  MenuLeiste& l = g_mnu.leisten[static_cast<size_t>(bar)];
  std::unique_ptr<MKB> neu = SaaGetMemObjekt<MKB>();
  if (!neu) SaaFehlerAusloesen(kMnuDatei1, "MnuEinrichten", kFehlerSpeicher);
  MKB& m = *neu;
  m.id = decl[0].id;
  m.decl = decl;
  m.titleLen = AnzeigeLaenge(Text(decl[0]));
  l.statusLine = !Hilfe(decl[0]).empty();

  // The box stands from row 2 and must end on the screen.
  const int maxEintraege = Toolbox().ScreenRows - 3;
  int laengster = 0;
  for (size_t i = 1; i < decl.size() && decl[i].id != kMenuEnde; ++i) {
    if (m.entryCount == maxEintraege)
      SaaFehlerAusloesen(kMnuDatei1, "MnuEinrichten", kFehlerZuvieleEintraege);
    l.statusLine = l.statusLine || !Hilfe(decl[i]).empty();
    ++m.entryCount;
    if (decl[i].id != kMenuTrenner) {
      ++m.itemCount;
      laengster = std::max(laengster, AnzeigeLaenge(Text(decl[i])));
    }
  }
  m.decl = decl.first(static_cast<size_t>(m.entryCount) + 1);

  // The vector owns the block, while the ring links through plain pointers. They stay valid when
  // the vector grows, since only the unique_ptr moves.
  MKB* roh = neu.get();
  l.blocks.push_back(std::move(neu));
  i_MnuInsList(l, roh);
  if (m.entryCount == 0) return;

  m.boxH = m.entryCount + 2;
  // Five columns on top of the longest text: two edges, the marker, a blank before the text and
  // one after it. A text of 30 gives 35.
  m.boxW = laengster + 5;
  m.items = SaaGetMem<PunktStatus>(static_cast<size_t>(std::max(m.itemCount, 1)));
  if (!m.items) SaaFehlerAusloesen(kMnuDatei1, "MnuEinrichten", kFehlerSpeicher);
  // r counts rows and k selectable items. With a separator on row 2, rows 1 and 3 use items 0 and
  // 1.
  for (int r = 1, k = 0; r <= m.entryCount; ++r) {
    if (IstTrenner(m, r)) continue;
    PunktStatus& p = m.items[static_cast<size_t>(k++)];
    p.command = decl[static_cast<size_t>(r)].id;
    const Anzeige a = Zerlege(Text(decl[static_cast<size_t>(r)]));
    if (a.hotPos >= 0) {
      p.hotkeyChar = Grossbuchstabe(static_cast<uint8_t>(a.text[static_cast<size_t>(a.hotPos)]));
      p.hotkey = HotkeyCode(p.hotkeyChar);
    }
  }
  // Room for the shadow is included even when it is off, so MnuSchatten can turn it on without new
  // buffers.
  const size_t zellen = static_cast<size_t>((m.boxW + 2) * (m.boxH + 1));
  if (zellen <= l.maxCells) return;
  l.maxCells = zellen;
  if (g_mnu.aktiv != bar) return;
  // The bar is active: its buffers must hold the new box too.
  l.boxBuffer = SaaGetMem<Zelle>(l.maxCells);
  l.underBuffer = SaaGetMem<Zelle>(l.maxCells);
  if (!l.boxBuffer || !l.underBuffer)
    SaaFehlerAusloesen(kMnuDatei1, "MnuEinrichten", kFehlerSpeicher);
}

bool MnuEntfernen(int bar) {
  if (!LeisteGueltig(bar)) return false;
  MenuLeiste& l = g_mnu.leisten[static_cast<size_t>(bar)];
  if (l.first == nullptr) return Fehler(kLeisteLeer);
  if (g_mnu.aktiv == bar) Deaktivieren();
  Ring(l, kMnuDatei1, "MnuEntfernen", [](MKB&) { return false; });
  // The ring points into the blocks, so first is cleared before they are freed.
  l.first = nullptr;
  l.blocks.clear();
  l.barLine.reset();
  l.maxCells = 0;
  l.statusLine = false;
  return true;
}

bool MnuAktivieren(int bar) {
  if (!LeisteGueltig(bar)) return false;
  MenuLeiste& l = g_mnu.leisten[static_cast<size_t>(bar)];
  if (l.first == nullptr) return Fehler(kLeisteLeer);
  if (g_mnu.aktiv == bar) return true;
  // The old bar must give row 1 back before it is saved below, or zeile1 would hold that bar
  // instead of the screen's own content.
  Deaktivieren();
  const ToolboxState& t = Toolbox();
  const size_t spalten = static_cast<size_t>(t.ScreenColumns);
  if (!g_mnu.zeile1) g_mnu.zeile1 = SaaGetMem<Zelle>(spalten);
  if (!g_mnu.statusPuffer && l.statusLine) g_mnu.statusPuffer = SaaGetMem<Zelle>(spalten);
  l.boxBuffer = SaaGetMem<Zelle>(l.maxCells);
  l.underBuffer = SaaGetMem<Zelle>(l.maxCells);
  if (!g_mnu.zeile1 || (l.statusLine && !g_mnu.statusPuffer) || !l.boxBuffer || !l.underBuffer)
    SaaFehlerAusloesen(kMnuDatei1, "MnuAktivieren", kFehlerSpeicher);
  g_mnu.aktiv = bar;
  i_MnuGenMenuZeile(l, false);
  g_mnu.hotkeysHell = false;
  ScrFeldZuPuffer(1, 1, t.ScreenColumns, 1, std::span<Zelle>(g_mnu.zeile1.get(), spalten));
  ZeigeLeiste(l);
  return true;
}

// Sets (1), clears (0) or toggles (2) the marker of the first item with this command and returns
// its new state. The screen is not touched: the marker shows when the box is next drawn.
bool MnuMarker(uint16_t command, int action) {
  if (action < 0 || action > 2) return Fehler(kArgument);
  for (const MenuLeiste& l : g_mnu.leisten) {
    PunktStatus* treffer = nullptr;
    Ring(l, kMnuDatei3, "MnuMarker", [&](MKB& m) {
      for (int k = 0; k < m.itemCount; ++k)
        if (m.items[static_cast<size_t>(k)].command == command) {
          treffer = &m.items[static_cast<size_t>(k)];
          return true;
        }
      return false;
    });
    if (treffer) {
      treffer->marker = action == 2 ? !treffer->marker : action == 1;
      return treffer->marker;
    }
  }
  return Fehler(kArgument);
}

bool MnuFarben(int scheme) {
  // Scheme 4 is accepted on every screen, 0 to 3 only when ScrMonochrom is false.
  if (scheme != 4 && (scheme < 0 || scheme > 3 || ScrMonochrom())) return Fehler(kArgument);
  SaaFarbschemaSetzen(static_cast<uint8_t>(scheme));
  for (MenuLeiste& l : g_mnu.leisten) l.scheme = static_cast<uint8_t>(scheme);
  if (g_mnu.aktiv != kKeineLeiste) NeueLeiste(g_mnu.hotkeysHell);
  return true;
}

// Breite and Hoehe read this flag when a box opens and again when it closes, so change it only
// while no box is open.
bool MnuSchatten(int bar, int flag) {
  if (!LeisteGueltig(bar)) return false;
  if (flag != 0 && flag != 1) return Fehler(kArgument);
  g_mnu.leisten[static_cast<size_t>(bar)].shadow = flag == 1;
  return true;
}

void MnuMarkerZeichen(uint8_t zeichen) { g_mnu.markerZeichen = zeichen; }

// Values outside 1 to 9 are ignored. The redraw also recomputes the title and box columns.
void MnuAbstand(int n) {
  if (n < 1 || n > 9 || n == g_mnu.abstand) return;
  g_mnu.abstand = n;
  if (g_mnu.aktiv != kKeineLeiste) NeueLeiste(g_mnu.hotkeysHell);
}

void MnuHilfeTaste(bool an) { g_mnu.hilfeTaste = an; }

// Title hotkey '1' with item hotkey 'A' gives "m.1.A"; an item hotkey of 0 gives "m.1", the key
// for the menu itself.
std::string MnuHilfeSchluessel(uint8_t titelHotkey, uint8_t punktHotkey) {
  std::string s = "m.";
  s += static_cast<char>(titelHotkey);
  if (punktHotkey != 0) {
    s += '.';
    s += static_cast<char>(punktHotkey);
  }
  return s;
}

}  // namespace saa

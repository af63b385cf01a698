/*
 * Keeps up to fifteen overlapping text windows above a desktop on a character screen. The stack in
 * g_win gives their order; a window's save buffer holds the background while the window is up and
 * its image while it is taken down. Bringing a window to the front or closing it swaps the two for
 * the windows that cover it, composed off screen by Unsichtbar, and then points the working area
 * at the new top window. Window-relative output, WinAusgabe included, is placed and cut by that
 * working area. WinInit must run before the first activation, because it puts the desktop at level
 * 0.
 */
#include "saa/win/win.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <streambuf>

#include "saa/event/event.h"
#include "saa/fehler/fehler.h"
#include "saa/scr/scr.h"
#include "saa/win/win_intern.h"

namespace saa {

// Single lines: ┌ ┐ └ ┘ ─ │; double: ╔ ╗ ╚ ╝ ═ ║; the corners join the lines that meet there.
const std::array<std::array<uint8_t, 8>, 16> RahmenTabelle = {{
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xC4, 0xB3, 0xB3},  // 0  all single
    {0xD6, 0xBF, 0xD3, 0xD9, 0xC4, 0xC4, 0xBA, 0xB3},  // 1  left double
    {0xDA, 0xBF, 0xD4, 0xBE, 0xC4, 0xCD, 0xB3, 0xB3},  // 2  bottom double
    {0xD6, 0xBF, 0xC8, 0xBE, 0xC4, 0xCD, 0xBA, 0xB3},  // 3  left, bottom
    {0xDA, 0xB7, 0xC0, 0xBD, 0xC4, 0xC4, 0xB3, 0xBA},  // 4  right double
    {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xC4, 0xBA, 0xBA},  // 5  left, right
    {0xDA, 0xB7, 0xD4, 0xBC, 0xC4, 0xCD, 0xB3, 0xBA},  // 6  bottom, right
    {0xD6, 0xB7, 0xC8, 0xBC, 0xC4, 0xCD, 0xBA, 0xBA},  // 7  left, bottom, right
    {0xD5, 0xB8, 0xC0, 0xD9, 0xCD, 0xC4, 0xB3, 0xB3},  // 8  top double
    {0xC9, 0xB8, 0xD3, 0xD9, 0xCD, 0xC4, 0xBA, 0xB3},  // 9  top, left
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xCD, 0xB3, 0xB3},  // 10 top, bottom
    {0xC9, 0xB8, 0xC8, 0xBE, 0xCD, 0xCD, 0xBA, 0xB3},  // 11 top, left, bottom
    {0xD5, 0xBB, 0xC0, 0xBD, 0xCD, 0xC4, 0xB3, 0xBA},  // 12 top, right
    {0xC9, 0xBB, 0xD3, 0xBD, 0xCD, 0xC4, 0xBA, 0xBA},  // 13 top, left, right
    {0xD5, 0xBB, 0xD4, 0xBC, 0xCD, 0xCD, 0xB3, 0xBA},  // 14 top, bottom, right
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xCD, 0xBA, 0xBA},  // 15 all double
}};

namespace {

WinState g_win;

constexpr uint8_t kSchattenMono = 176;  // ░
constexpr uint32_t kKlingelHz = 400;
constexpr uint32_t kKlingelMs = 200;

// Returns false so that a caller can set the code and fail in one statement.
bool Fehler(uint16_t code) {
  SaaFehlerSetzen(code);
  return false;
}

// Looks the pointer up among the live records before reading magic, so a pointer to a closed
// window is never dereferenced. The desktop is not in that list and is therefore refused too.
bool Gueltig(const Fenster* f) {
  if (f == nullptr) return false;
  const auto& alle = g_win.fenster;
  const bool bekannt =
      std::any_of(alle.begin(), alle.end(), [f](const auto& p) { return p.get() == f; });
  return bekannt && f->magic == kFensterMagic;
}

Fenster* Oben() { return g_win.stapel.ebene[static_cast<size_t>(g_win.stapel.anzahl)]; }

Fenster*& Ebene(int i) { return g_win.stapel.ebene[static_cast<size_t>(i)]; }

// The search starts at level 1, so the desktop, like a window that is not open, gives -1.
int EbeneVon(const Fenster* f) {
  for (int i = 1; i <= g_win.stapel.anzahl; ++i)
    if (Ebene(i) == f) return i;
  return -1;
}

uint16_t Bit(int ebene) { return static_cast<uint16_t>(1u << ebene); }

// The box a window covers, with its shadow.
struct Kasten {
  int x, y, w, h;
};

// The shadow adds two columns on the right and one row below: a 10 x 5 window with shadow covers
// 12 x 6, or 72 cells.
Kasten Aussen(const Fenster& f) {
  return {f.x, f.y, f.w + (f.shadow ? 2 : 0), f.h + (f.shadow ? 1 : 0)};
}

size_t Zellen(const Kasten& k) { return static_cast<size_t>(k.w) * static_cast<size_t>(k.h); }

// Compares the last covered cells, shadows included. A window at x = 1 with w = 10 and a shadow
// reaches column 12, so one starting at column 12 overlaps it and one starting at 13 does not.
bool Ueberlappen(const Fenster& a, const Fenster& b) {
  const Kasten ka = Aussen(a), kb = Aussen(b);
  return ka.x + ka.w - 1 >= kb.x && kb.x + kb.w - 1 >= ka.x && ka.y + ka.h - 1 >= kb.y &&
         kb.y + kb.h - 1 >= ka.y;
}

// Looks at the levels below k only, so a mask never names its own level or a higher one. Bit 0 is
// set without a test, since the desktop lies under every window.
uint16_t Ueberlappungsmaske(int k) {
  uint16_t maske = Bit(0);
  for (int i = 1; i < k; ++i)
    if (Ueberlappen(*Ebene(i), *Ebene(k))) maske |= Bit(i);
  return maske;
}

// Level L and every level above it whose window overlaps one already in the set.
uint16_t Hebemenge(int l) {
  uint16_t menge = Bit(l);
  // One upward pass is enough because masks name lower levels only. If 2 overlaps 1 and 3 overlaps
  // just 2, lifting level 1 gathers 2 first and then 3 through it.
  for (int j = l + 1; j <= g_win.stapel.anzahl; ++j)
    if (Ebene(j)->overlapMask & menge) menge |= Bit(j);
  return menge;
}

// Takes the window at level L off the stack; the windows above move down one level.
void AusStapel(int l) {
  FensterStapel& s = g_win.stapel;
  const uint16_t unten = static_cast<uint16_t>(Bit(l) - 1);
  for (int i = l; i < s.anzahl; ++i) {
    Fenster* f = Ebene(i + 1);
    // Bits below L stay, bit L is dropped and the higher bits move down with their windows. With L
    // = 2, a mask of 1101 binary (levels 0, 2, 3) becomes 0101 (levels 0, 2).
    f->overlapMask =
        static_cast<uint16_t>((f->overlapMask & unten) | ((f->overlapMask >> (l + 1)) << l));
    Ebene(i) = f;
  }
  Ebene(s.anzahl) = nullptr;
  --s.anzahl;
}

// Window-relative coordinates start at 1, so adding the frame corner to them lands just inside the
// frame. The desktop has no frame: its origin is 0, 0 and its full size counts.
void SetzeBereich(const Fenster& f) {
  Arbeitsbereich& b = g_win.bereich;
  if (&f == &g_win.desktop) {
    b = {0, 0, f.w, f.h, static_cast<uint8_t>(f.interiorAttr)};
  } else {
    b = {f.x, f.y, f.w - 2, f.h - 2, static_cast<uint8_t>(f.interiorAttr)};
  }
}

bool ImBereich(int x, int y) {
  const Arbeitsbereich& b = g_win.bereich;
  return x >= 1 && x <= b.breite && y >= 1 && y <= b.hoehe;
}

// Must run before the stack or the working area changes, since it stores the position in the
// window that is on top now, relative to the present area. It leaves the cursor hidden.
void CursorSichern() {
  const CursorInfo c = ScrLiesCursor();
  Fenster* oben = Oben();
  oben->cursorX = c.x - g_win.bereich.x0;
  oben->cursorY = c.y - g_win.bereich.y0;
  // A window's cursor shape is kept in its record by WinErzeugen and WinCursorForm; the desktop's
  // is read back from the screen.
  if (oben == &g_win.desktop) {
    oben->cursorStart = c.start;
    oben->cursorEnd = c.ende;
  }
  ScrCursorForm(32, 0);
}

// The stored position is where the cursor stood when it was saved, a position the BIOS had.
void CursorWiederherstellen() {
  const Fenster* oben = Oben();
  ScrCursorPos(g_win.bereich.x0 + oben->cursorX, g_win.bereich.y0 + oben->cursorY);
  if (!ImBereich(oben->cursorX, oben->cursorY)) {
    SaaFehlerSetzen(kWinAusserhalb);  // the cursor stays hidden
    return;
  }
  if (oben->cursorOn) ScrCursorForm(oben->cursorStart, oben->cursorEnd);
}

void ZeichneRahmen(const Fenster& f) {
  ScrRahmen(f.x, f.y, f.w, f.h, f.frameStyle, static_cast<uint8_t>(f.frameAttr));
  if (!f.title) return;
  // WinTitel keeps titles within w - 4; cut anyway so a title never leaves its frame.
  const std::string_view titel =
      std::string_view(*f.title).substr(0, static_cast<size_t>(std::max(0, f.w)));
  const int len = static_cast<int>(titel.size());
  // Positions 0 to 2 lie on the top edge and 3 to 5 on the bottom edge; the remainder by 3 then
  // chooses left, centre or right.
  const int zeile = f.titlePos <= kTitelObenRechts ? f.y : f.y + f.h - 1;
  int spalte = 0;
  switch (f.titlePos % 3) {
    case 0:
      spalte = f.x + 2;
      break;
    case 1:
      spalte = f.x + (f.w - len) / 2;
      break;
    default:
      spalte = f.x + f.w - 2 - len;
      break;
  }
  // The cut above keeps len within w, so the upper bound is not below the lower one, as std::clamp
  // requires.
  spalte = std::clamp(spalte, f.x, f.x + f.w - len);
  ScrTextAttr(spalte, zeile, titel, static_cast<uint8_t>(f.titleAttr));
}

// Changes attributes alone; the text in the window stays.
void FaerbeInneres(const Fenster& f) {
  ScrFeldAttr(f.x + 1, f.y + 1, f.w - 2, f.h - 2, static_cast<uint8_t>(f.interiorAttr));
}

// Redraws what changed while the window was not on top.
void Nachholen(Fenster& f) {
  if (&f == &g_win.desktop) return;
  if (f.frameDirty) ZeichneRahmen(f);
  if (f.interiorDirty) FaerbeInneres(f);
  f.frameDirty = f.interiorDirty = false;
}

bool AmOberstenPlatz(const Fenster& f) { return f.onStack && Oben() == &f; }

std::span<Zelle> Temporaer() { return SaaPufferAnfordern(); }

// ErstesMal allocates this many cells. The size still fits later because WinSchatten refuses a
// window that is on the stack.
std::span<Zelle> Sicherung(Fenster& f) { return {f.saveBuffer.get(), Zellen(Aussen(f))}; }

// Take down: the window's image goes to its save buffer, the background back onto the screen.
void Abbauen(Fenster& f) {
  // The save buffer still holds the background, so the image has to wait in the shared buffer
  // until that background is back on the screen. The image is w x h without the shadow and takes
  // the front of the save buffer.
  const std::span<Zelle> temp = Temporaer();
  const Kasten k = Aussen(f);
  const size_t bild = std::min(Zellen({f.x, f.y, f.w, f.h}), temp.size());
  ScrFeldZuPuffer(f.x, f.y, f.w, f.h, temp.first(bild));
  ScrPufferZuFeld(k.x, k.y, k.w, k.h, Sicherung(f));
  std::copy_n(temp.data(), bild, f.saveBuffer.get());
}

// Put up: the background under the box goes to the save buffer, the image onto the screen.
void Aufbauen(Fenster& f) {
  const std::span<Zelle> temp = Temporaer();
  const Kasten k = Aussen(f);
  const size_t bild = std::min(Zellen({f.x, f.y, f.w, f.h}), temp.size());
  // The image must leave the save buffer before the new background overwrites it. The shadow is
  // drawn afresh at the end, because it depends on what now lies beneath.
  std::copy_n(f.saveBuffer.get(), bild, temp.data());
  ScrFeldZuPuffer(k.x, k.y, k.w, k.h, Sicherung(f));
  ScrPufferZuFeld(f.x, f.y, f.w, f.h, temp.first(bild));
  if (f.shadow) ScrSchatten(f.x, f.y, f.w, f.h);
}

// Takes the windows of the lift set down, from the top to level L, and puts those above L back:
// afterwards the window at L has what lay beneath it on the screen.
void Abheben(int l, uint16_t menge) {
  const int oben = g_win.stapel.anzahl;
  // Downward order matters: a window's saved background includes the parts of lower windows it
  // covers, so it must go before they do. Putting back runs upward for the same reason. The window
  // at L stays down, its image in its save buffer.
  for (int j = oben; j >= l; --j)
    if (menge & Bit(j)) Abbauen(*Ebene(j));
  for (int j = l + 1; j <= oben; ++j)
    if (menge & Bit(j)) Aufbauen(*Ebene(j));
}

bool NachVorn(Fenster& f) {
  const int l = EbeneVon(&f);
  if (l < 0) return Fehler(kWinNichtImStapel);
  const MausVersteckt maus;
  Unsichtbar bild;
  CursorSichern();
  const uint16_t menge = Hebemenge(l);
  // If no window above covers it, directly or through others, its picture is already complete and
  // only its place in the stack changes.
  if (menge != Bit(l)) {
    Abheben(l, menge);
    Aufbauen(f);
  }
  Nachholen(f);
  SetzeBereich(f);
  AusStapel(l);
  // AusStapel has closed the gap and lowered the count; raising it again opens the top slot. With
  // four windows open and level 2 chosen, 3 and 4 become 2 and 3 and the window becomes 4.
  ++g_win.stapel.anzahl;
  Ebene(g_win.stapel.anzahl) = &f;
  // Computed after the move, since the windows that were above now lie below and belong in the
  // mask.
  f.overlapMask = Ueberlappungsmaske(g_win.stapel.anzahl);
  CursorWiederherstellen();
  bild.Zeigen();
  return true;
}

bool ErstesMal(Fenster& f) {
  if (g_win.stapel.anzahl >= kMaxFenster) return false;
  const Kasten k = Aussen(f);
  // Allocated before the screen or the stack is touched, so a shortage of memory leaves both as
  // they were.
  f.saveBuffer = SaaGetMem<Zelle>(Zellen(k));
  if (!f.saveBuffer) return Fehler(kWinKeinSpeicher);
  const MausVersteckt maus;
  CursorSichern();
  ++g_win.stapel.anzahl;
  Ebene(g_win.stapel.anzahl) = &f;
  // The background must be saved before the frame and shadow are drawn over it.
  ScrFeldZuPuffer(k.x, k.y, k.w, k.h, Sicherung(f));
  ZeichneRahmen(f);
  if (f.shadow) ScrSchatten(f.x, f.y, f.w, f.h);
  SetzeBereich(f);
  ScrFeld(f.x + 1, f.y + 1, f.w - 2, f.h - 2, ' ', static_cast<uint8_t>(f.interiorAttr));
  ScrCursorPos(f.x + 1, f.y + 1);
  f.onStack = true;
  // Changes made before the first showing had set these flags; the drawing above already used the
  // current values.
  f.frameDirty = f.interiorDirty = false;
  f.overlapMask = Ueberlappungsmaske(g_win.stapel.anzahl);
  return true;
}

// Frame, title or frame colour changed: redraw at once on top, later otherwise.
void RahmenGeaendert(Fenster& f) {
  if (AmOberstenPlatz(f)) {
    const MausVersteckt maus;
    ZeichneRahmen(f);
  } else {
    // Drawing now could paint over a window above, or show a window that is not open. Nachholen
    // catches up when the window reaches the top.
    f.frameDirty = true;
  }
}

// Destroys the record together with its save buffer, so the window must be off the stack by then.
void Freigeben(Fenster* f) {
  auto& alle = g_win.fenster;
  alle.erase(std::remove_if(alle.begin(), alle.end(), [f](const auto& p) { return p.get() == f; }),
             alle.end());
}

// Writes characters (and attributes, attr >= 0) from (x, y) of the working area, row after
// row, up to its bottom-right cell.
void SchreibeImBereich(int x, int y, std::string_view text, int attr) {
  // A start outside the area writes nothing, and at most 255 characters are taken. Unlike
  // WinSchreibe, this neither scrolls nor moves the cursor, and it gives no character a control
  // meaning.
  if (!ImBereich(x, y)) return;
  const Arbeitsbereich& b = g_win.bereich;
  const MausVersteckt maus;
  text = text.substr(0, std::min<size_t>(text.size(), 255));
  for (const char c : text) {
    const auto zeichen = static_cast<uint8_t>(c);
    if (attr >= 0)
      ScrSetzeZelle(b.x0 + x, b.y0 + y, zeichen, static_cast<uint8_t>(attr));
    else
      ScrSetzeZeichen(b.x0 + x, b.y0 + y, zeichen);
    if (++x > b.breite) {
      x = 1;
      if (++y > b.hoehe) break;
    }
  }
}

// A rectangle of the working area cut to its right and bottom edges; false if (x, y) is outside.
bool FeldImBereich(int x, int y, int& w, int& h) {
  if (!ImBereich(x, y)) return false;
  // With a width of 20, a field at x = 18 with w = 10 is cut to 3 columns: 18, 19 and 20. The
  // caller's w and h are changed in place.
  w = std::min(w, g_win.bereich.breite - x + 1);
  h = std::min(h, g_win.bereich.hoehe - y + 1);
  return w > 0 && h > 0;
}

// The buffer behind WinAusgabe.
class AusgabePuffer : public std::streambuf {
 public:
  static constexpr size_t kGroesse = 222;
  AusgabePuffer() { Verwerfen(); }
  void Verwerfen() { setp(puffer_.data(), puffer_.data() + puffer_.size()); }

 protected:
  int_type overflow(int_type c) override {
    // Emptying the buffer first makes room for the character that did not fit.
    Ausgeben();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override {
    Ausgeben();
    return 0;
  }

 private:
  void Ausgeben() {
    std::string text;
    for (const char* p = pbase(); p < pptr(); ++p) {
      // WinSchreibe starts a new line on CR and ignores LF, so a bare '\n' would not move the
      // cursor down.
      if (*p == '\n') text += '\r';
      text += *p;
    }
    // The text is already a copy, so the buffer can be emptied before WinSchreibe runs; output
    // made meanwhile would not repeat it.
    Verwerfen();
    if (!text.empty()) WinSchreibe(text);
  }
  std::array<char, kGroesse> puffer_{};
};

AusgabePuffer g_ausgabePuffer;

}  // namespace

// Defined after its buffer, because objects in one source file are constructed in order of
// definition.
std::ostream WinAusgabe(&g_ausgabePuffer);

namespace {
// Makes the stream flush after each output operation even before WinInit has run.
[[maybe_unused]] const bool kAusgabeUngepuffert = [] {
  WinAusgabe.setf(std::ios::unitbuf);
  return true;
}();
}  // namespace

WinState& GetWinStateMutable() { return g_win; }
const WinState& GetWinState() { return g_win; }

void WinInit() {
  // Replacing the state destroys the earlier window records, so pointers to them are dead. The
  // desktop is part of g_win and keeps its address.
  g_win = WinState{};
  const ToolboxState& t = Toolbox();
  Fenster& d = g_win.desktop;
  d.x = 0;
  d.y = 0;
  d.w = t.ScreenColumns;
  d.h = t.ScreenRows;
  d.frameStyle = 0;
  d.titlePos = kTitelObenMitte;
  d.cursorOn = true;
  d.shadow = false;
  d.onStack = true;
  d.interiorAttr = 7;
  const CursorInfo c = ScrLiesCursor();
  d.cursorX = c.x;
  d.cursorY = c.y;
  d.cursorStart = c.start;
  d.cursorEnd = c.ende;
  g_win.stapel.ebene[0] = &d;
  g_win.stapel.anzahl = 0;
  SetzeBereich(d);
  g_ausgabePuffer.Verwerfen();
  WinAusgabe.copyfmt(std::ostream(nullptr));  // decimal, blank fill, no width: a fresh stream
  WinAusgabe.clear();
  // copyfmt has just replaced the format flags, unitbuf among them, so it must be set again.
  WinAusgabe.setf(std::ios::unitbuf);
}

Fenster* WinErzeugen(int x, int y, int w, int h) {
  const ToolboxState& t = Toolbox();
  // Coordinates count from 1 and the last frame cell may lie on the limit: with BarColumns 80, a
  // window with w = 10 fits up to x = 71. A window that fails here and is also too small reports
  // this code.
  if (x < 1 || y < 1 || x + w > t.BarColumns + 1 || y + h > t.StatusRow + 1) {
    Fehler(kWinPasstNicht);
    return nullptr;
  }
  if (w < 2 || h < 2) {
    Fehler(kWinArgument);
    return nullptr;
  }
  std::unique_ptr<Fenster> f = SaaGetMemObjekt<Fenster>();
  if (!f) {
    Fehler(kWinKeinSpeicher);
    return nullptr;
  }
  f->x = x;
  f->y = y;
  f->w = w;
  f->h = h;
  const bool mono = ScrMonochrom();
  f->cursorStart = mono ? 11 : 6;
  f->cursorEnd = mono ? 12 : 7;
  f->titleAttr = mono ? 7 : ScrAttribut(4, 7);
  f->frameAttr = mono ? 7 : ScrAttribut(4, 7);
  f->interiorAttr = mono ? 7 : ScrAttribut(0, 7);
  // The vector holds pointers, so a record keeps its address when the vector grows and the
  // pointers handed out stay valid.
  g_win.fenster.push_back(std::move(f));
  return g_win.fenster.back().get();
}

bool WinTitel(Fenster* fenster, std::string_view titel, int pos) {
  if (!Gueltig(fenster)) return Fehler(kWinUngueltig);
  if (pos < 0 || pos >= 6) return Fehler(kWinArgument);
  // Compared as signed numbers: w - 4 is negative for a width of 2 or 3, and as an unsigned value
  // it would admit any title.
  if (static_cast<int>(titel.size()) > fenster->w - 4) return Fehler(kWinTitelZuLang);
  // Checked before the old title is dropped, so a failure leaves the window as it was. An empty
  // title removes the present one.
  if (!titel.empty() && !SaaSpeicherFrei(titel.size() + 1)) return Fehler(kWinKeinSpeicher);
  fenster->title.reset();
  if (!titel.empty()) fenster->title.emplace(titel);
  fenster->titlePos = static_cast<uint8_t>(pos);
  RahmenGeaendert(*fenster);
  return true;
}

bool WinFarben(Fenster* fenster, int titleAttr, int frameAttr, int interiorAttr) {
  if (!Gueltig(fenster)) return Fehler(kWinUngueltig);
  // The three values are checked before the first is stored, so a bad one changes nothing. A 0
  // keeps the present colour.
  for (const int a : {titleAttr, frameAttr, interiorAttr})
    if (a < 0 || a > 255) return Fehler(kWinArgument);
  if (titleAttr != 0) fenster->titleAttr = static_cast<uint16_t>(titleAttr);
  if (frameAttr != 0) fenster->frameAttr = static_cast<uint16_t>(frameAttr);
  if (titleAttr != 0 || frameAttr != 0) RahmenGeaendert(*fenster);
  if (interiorAttr != 0) {
    fenster->interiorAttr = static_cast<uint16_t>(interiorAttr);
    if (AmOberstenPlatz(*fenster)) {
      const MausVersteckt maus;
      FaerbeInneres(*fenster);
      // The working area has its own copy of the attribute, with which WinRollen blanks rows; it
      // must follow the window's.
      g_win.bereich.attr = static_cast<uint8_t>(interiorAttr);
    } else {
      fenster->interiorDirty = true;
    }
  }
  return true;
}

bool WinRahmen(Fenster* fenster, int stil) {
  if (!Gueltig(fenster)) return Fehler(kWinUngueltig);
  if (stil < 0 || stil >= 16) return Fehler(kWinArgument);
  fenster->frameStyle = static_cast<uint8_t>(stil);
  RahmenGeaendert(*fenster);
  return true;
}

bool WinSchatten(Fenster* fenster) {
  if (!Gueltig(fenster)) return Fehler(kWinUngueltig);
  // The save buffer is sized when the window is first shown and would be too small for a shadow
  // added later.
  if (fenster->onStack) return Fehler(kWinArgument);
  const ToolboxState& t = Toolbox();
  // Both shadow columns and the shadow row must fit: with BarColumns 80 and w = 10, x may be at
  // most 69.
  if (fenster->x + fenster->w + 1 > t.BarColumns || fenster->y + fenster->h > t.StatusRow)
    return Fehler(kWinAusserhalb);
  fenster->shadow = true;
  return true;
}

Unsichtbar::Unsichtbar() {
  const ScrState& s = GetScrState();
  if (s.ziel == nullptr) return;
  puffer_ = SaaGetMem<Zelle>(kBildZellen);
  if (!puffer_) return;
  virtuell_ = s.virtuell;
  seitenModus_ = s.seitenModus;
  // Starts from the present screen, since Zeigen copies the complete image back and cells not
  // drawn meanwhile must keep their content.
  std::memcpy(puffer_.get(), s.ziel, kBildZellen * sizeof(Zelle));
  ScrVirtuell({puffer_.get(), static_cast<size_t>(kBildZellen)});
  ScrSeitenModus(kModusVirtuell);
}

Unsichtbar::~Unsichtbar() { Zeigen(); }

void Unsichtbar::Zeigen() {
  if (!puffer_) return;
  // The caller's screen and mode come back first, so that the target read below is the caller's
  // again and not this copy.
  ScrVirtuell(virtuell_);
  ScrSeitenModus(seitenModus_);
  if (uint8_t* ziel = GetScrState().ziel)
    std::memcpy(ziel, puffer_.get(), kBildZellen * sizeof(Zelle));
  // Makes a second call do nothing, so the destructor may follow an explicit Zeigen.
  puffer_.reset();
}

bool WinAktivieren(Fenster* fenster) {
  if (!Gueltig(fenster)) return Fehler(kWinUngueltig);
  if (AmOberstenPlatz(*fenster)) return true;
  // Abbauen and Aufbauen need the shared buffer, so a missing one is reported before the stack or
  // the screen changes.
  if (Temporaer().empty()) SaaFehlerAusloesen(kWinDatei, "WinAktivieren", kFehlerSpeicher);
  if (fenster->onStack) return NachVorn(*fenster);
  return ErstesMal(*fenster);
}

bool WinSchliessen(Fenster* fenster) {
  if (!Gueltig(fenster)) return Fehler(kWinUngueltig);
  const int l = EbeneVon(fenster);
  // A window that was never shown has nothing on the screen and goes straight to Freigeben.
  if (l > 0) {
    const MausVersteckt maus;
    Unsichtbar bild;
    CursorSichern();
    const uint16_t menge = Hebemenge(l);
    if (menge != Bit(l)) {
      Abheben(l, menge);
    } else {
      Abbauen(*fenster);
    }
    AusStapel(l);
    // Read after AusStapel. If the closed window was not on top, this is the same top window as
    // before, and its cursor returns to where CursorSichern found it.
    Fenster& neu = *Oben();
    SetzeBereich(neu);
    Nachholen(neu);
    bild.Zeigen();
    CursorWiederherstellen();
  }
  Freigeben(fenster);
  return true;
}

void WinText(int x, int y, std::string_view text) { SchreibeImBereich(x, y, text, -1); }

void WinTextAttr(int x, int y, std::string_view text, uint8_t attr) {
  SchreibeImBereich(x, y, text, attr);
}

void WinFeldAttr(int x, int y, int w, int h, uint8_t attr) {
  if (!FeldImBereich(x, y, w, h)) return;
  const MausVersteckt maus;
  ScrFeldAttr(g_win.bereich.x0 + x, g_win.bereich.y0 + y, w, h, attr);
}

void WinFeldZeichen(int x, int y, int w, int h, uint8_t zeichen) {
  if (!FeldImBereich(x, y, w, h)) return;
  const MausVersteckt maus;
  ScrFeldZeichen(g_win.bereich.x0 + x, g_win.bereich.y0 + y, w, h, zeichen);
}

void WinFeld(int x, int y, int w, int h, uint8_t zeichen, uint8_t attr) {
  if (!FeldImBereich(x, y, w, h)) return;
  const MausVersteckt maus;
  ScrFeld(g_win.bereich.x0 + x, g_win.bereich.y0 + y, w, h, zeichen, attr);
}

bool WinCursorPos(int x, int y) {
  if (!ImBereich(x, y)) return Fehler(kWinAusserhalb);
  ScrCursorPos(g_win.bereich.x0 + x, g_win.bereich.y0 + y);
  return true;
}

bool WinCursorForm(int start, int ende) {
  if (start < 0 || start > 14 || ende < 0 || ende > 14) return Fehler(kWinArgument);
  Fenster* oben = Oben();
  oben->cursorStart = static_cast<uint8_t>(start);
  oben->cursorEnd = static_cast<uint8_t>(ende);
  // A hidden cursor stays hidden; the shape is kept in the record until the cursor is shown.
  if (oben->cursorOn) ScrCursorForm(oben->cursorStart, oben->cursorEnd);
  return true;
}

void WinRollen(int n) {
  if (n <= 0) return;
  const Arbeitsbereich& b = g_win.bereich;
  const MausVersteckt maus;
  if (b.hoehe < 2 || n >= b.hoehe) {
    ScrFeld(b.x0 + 1, b.y0 + 1, b.breite, b.hoehe, ' ', b.attr);
    return;
  }
  // With 10 rows and n = 3, rows 4 to 10 move to 1 to 7, and the next line blanks 8 to 10.
  ScrKopiereFeld(b.x0 + 1, b.y0 + 1 + n, b.breite, b.hoehe - n, b.x0 + 1, b.y0 + 1);
  ScrFeld(b.x0 + 1, b.y0 + 1 + b.hoehe - n, b.breite, n, ' ', b.attr);
}

void WinSchreibe(std::string_view text) {
  const Arbeitsbereich& b = g_win.bereich;
  // Writing goes on from the screen's cursor, not from a position in the window record; if it
  // stands outside the working area, nothing is written.
  const CursorInfo c = ScrLiesCursor();
  int x = c.x - b.x0;
  int y = c.y - b.y0;
  if (!ImBereich(x, y)) return;
  const MausVersteckt maus;
  const auto neueZeile = [&] {
    x = 1;
    if (y < b.hoehe)
      ++y;
    else
      WinRollen(1);
  };
  for (const char c8 : text) {
    switch (const auto ch = static_cast<uint8_t>(c8)) {
      case 7:
        Ton(kKlingelHz, kKlingelMs);
        break;
      case 13:
        neueZeile();
        break;
      case 10:
        break;
      case 8:
        // Moves left without erasing and stops at column 1.
        if (x > 1) --x;
        break;
      default:
        ScrSetzeZeichen(b.x0 + x, b.y0 + y, ch);
        // Wraps as soon as the last column is filled: in a 20-column area, 20 characters followed
        // by CR move down two lines.
        if (++x > b.breite) neueZeile();
        break;
    }
  }
  ScrCursorPos(b.x0 + x, b.y0 + y);
}

void ScrRahmen(int x, int y, int w, int h, int stil, uint8_t attr) {
  // The mask keeps the index within the 16 rows of the table, whatever style is passed.
  const auto& s = RahmenTabelle[static_cast<size_t>(stil) & 15];
  ScrFeld(x + 1, y, w - 2, 1, s[4], attr);
  ScrFeld(x + 1, y + h - 1, w - 2, 1, s[5], attr);
  ScrFeld(x, y + 1, 1, h - 2, s[6], attr);
  ScrFeld(x + w - 1, y + 1, 1, h - 2, s[7], attr);
  ScrSetzeZelle(x, y, s[0], attr);
  ScrSetzeZelle(x + w - 1, y, s[1], attr);
  ScrSetzeZelle(x, y + h - 1, s[2], attr);
  ScrSetzeZelle(x + w - 1, y + h - 1, s[3], attr);
}

void ScrSchatten(int x, int y, int w, int h) {
  const ToolboxState& t = Toolbox();
  const auto schatte = [](int sx, int sy, int sw, int sh) {
    // In colour just the attributes change, so the text beneath stays; in monochrome a fill
    // character replaces it.
    if (ScrMonochrom())
      ScrFeld(sx, sy, sw, sh, kSchattenMono, 0x07);
    else
      ScrFeldAttr(sx, sy, sw, sh, ScrAttribut(8, 0));
  };
  if (x + w <= t.ScreenColumns) {
    const int breite = x + w == t.ScreenColumns ? 1 : 2;
    // The right strip starts one row below the window's top and ends on the shadow row, or one row
    // earlier if that row is off the screen.
    schatte(x + w, y + 1, breite, y + h > t.ScreenRows ? h - 1 : h);
  }
  // The last two columns of this row belong to the right strip. For a 20 x 6 window at 10, 5 that
  // strip covers columns 30 and 31 in rows 6 to 11, and this one covers columns 12 to 29 in row
  // 11.
  if (y + h <= t.ScreenRows) schatte(x + 2, y + h, w - 2, 1);
}

}  // namespace saa

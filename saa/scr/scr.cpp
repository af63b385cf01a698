/*
 * Turns 1-based coordinates into cell indexes, cuts them to the 2000-cell screen and reads or
 * writes the character and attribute bytes behind one target pointer, `g_scr.ziel`. `Folge`
 * derives that pointer from the page mode, the physical page and the virtual screen, so changes to
 * these in `ScrSeite`, `ScrSeitenModus` and `ScrVirtuell` are followed by a call to it. While the
 * target is null, drawing does nothing and cell reads give 0. `ToolboxInit` resets the colour
 * scheme that `ScrInit` chooses, so it has to run first.
 */
#include "saa/scr/scr.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/machine/machine.h"
#include "saa/scr/scr_intern.h"
#include "saa/scr/toolbox_intern.h"

namespace saa {

namespace {

ToolboxState g_toolbox;
ScrState g_scr;

constexpr int kTabellenZeilen = 60;

// Byte offset of the first cell of row r (1..60); the screen is 80 cells wide.
constexpr std::array<int, kTabellenZeilen + 1> kZeilenOffset = [] {
  // Entry 0 stays unused so that a row number indexes the table directly; row 2 gives 160 and row
  // 25 gives 3840.
  std::array<int, kTabellenZeilen + 1> t{};
  for (int r = 1; r <= kTabellenZeilen; ++r) t[static_cast<size_t>(r)] = (r - 1) * kSpalten * 2;
  return t;
}();

uint8_t* Ziel() { return g_scr.ziel; }

// Cell index of (x, y) on the 2000-cell screen, or -1 outside it.
int Index(int x, int y) {
  if (y < 1 || y > kTabellenZeilen) return -1;
  // Only the resulting index is checked, not the column: (81, 1) gives 80, the first cell of row
  // 2, while (0, 1) gives -1.
  const int i = kZeilenOffset[static_cast<size_t>(y)] / 2 + (x - 1);
  return i >= 0 && i < kBildZellen ? i : -1;
}

// A run of n cells from (x, y), cut to the screen: first cell, count, cells cut at the front.
struct Lauf {
  int erste = 0;
  int anzahl = 0;
  int vorn = 0;
};

// Start and end are clamped separately, and `vorn` tells the caller how much of its source to
// skip. For (-2, 1) and n = 5 the start is -3, so the result is first cell 0, count 2, front 3. An
// empty result has count 0, which makes the callers' loops and copies do nothing.
Lauf Schneide(int x, int y, int n) {
  if (y < 1 || y > kTabellenZeilen || n <= 0) return {};
  const int start = kZeilenOffset[static_cast<size_t>(y)] / 2 + (x - 1);
  const int von = std::max(start, 0);
  const int bis = std::min(start + n, kBildZellen);
  if (von >= bis) return {};
  return {von, bis - von, von - start};
}

// Needs a non-null target and an index already limited by `Index` or `Schneide`; it checks
// neither.
uint8_t* Zellbyte(int index) { return Ziel() + static_cast<size_t>(index) * 2; }

// A negative `zeichen` or `attr` leaves that byte of each cell as it is. Both are int so that all
// byte values 0 to 255 remain usable.
void FuelleLauf(const Lauf& l, int zeichen, int attr) {
  if (!Ziel()) return;
  uint8_t* p = Zellbyte(l.erste);
  for (int i = 0; i < l.anzahl; ++i, p += 2) {
    if (zeichen >= 0) p[0] = static_cast<uint8_t>(zeichen);
    if (attr >= 0) p[1] = static_cast<uint8_t>(attr);
  }
}

void FuelleFeld(int x, int y, int w, int h, int zeichen, int attr) {
  // Each row is cut on its own, so rows above or below the screen drop out without stopping the
  // rest.
  for (int r = 0; r < h; ++r) FuelleLauf(Schneide(x, y + r, w), zeichen, attr);
}

void SchreibeText(int x, int y, std::string_view text, int attr) {
  if (!Ziel()) return;
  text = text.substr(0, std::min<size_t>(text.size(), 255));
  const Lauf l = Schneide(x, y, static_cast<int>(text.size()));
  uint8_t* p = Zellbyte(l.erste);
  for (int i = 0; i < l.anzahl; ++i, p += 2) {
    // Skipping `vorn` characters keeps the visible text in its place when its beginning lies
    // before the first cell.
    p[0] = static_cast<uint8_t>(text[static_cast<size_t>(l.vorn + i)]);
    if (attr >= 0) p[1] = static_cast<uint8_t>(attr);
  }
}

// The cast works because a `Zelle` has the same two-byte layout as a cell in text memory. Without
// this call after a change, drawing would continue into the old page or buffer.
void Folge() {
  g_scr.ziel = g_scr.seitenModus == kModusVirtuell
                   ? reinterpret_cast<uint8_t*>(g_scr.virtuell.data())
                   : g_scr.physisch;
}

}  // namespace

const ToolboxState& Toolbox() { return g_toolbox; }
ToolboxState& ToolboxMutable() { return g_toolbox; }
void SaaFehlerSetzen(uint16_t code) { g_toolbox.SaaFehler = code; }
void SaaFarbschemaSetzen(uint8_t scheme) { g_toolbox.colourScheme = scheme; }

void ToolboxInit() {
  g_toolbox = ToolboxState{};
  g_toolbox.SaaFehler = 0;
  g_toolbox.ScreenColumns = kSpalten;
  g_toolbox.ScreenRows = kZeilen;
  g_toolbox.BarColumns = g_toolbox.ScreenColumns;
  g_toolbox.StatusRow = g_toolbox.ScreenRows;
}

ScrState& GetScrStateMutable() { return g_scr; }
const ScrState& GetScrState() { return g_scr; }

void ScrInit() {
  // This also forgets a declared virtual screen and clears `seiteGesetzt`, so the next call sets
  // the page mode afresh.
  g_scr = ScrState{};
  ScrSeite(2, 0);
  g_scr.videoModus = pc::BiosGetVideoMode();
  g_toolbox.colourScheme = g_scr.videoModus == kMonoModus ? 4 : 0;
}

bool ScrMonochrom() { return g_scr.videoModus == kMonoModus; }

uint8_t ScrAttribut(uint8_t vordergrund, uint8_t hintergrund) {
  // The background goes into the high four bits: foreground 7 on background 1 gives 7 | 16 = 23. A
  // foreground above 15 would spill into the background bits.
  return static_cast<uint8_t>(vordergrund | hintergrund * 16);
}

void ScrSetzeAttr(int x, int y, uint8_t attr) {
  if (const int i = Index(x, y); i >= 0 && Ziel()) Zellbyte(i)[1] = attr;
}

uint8_t ScrLiesAttr(int x, int y) {
  const int i = Index(x, y);
  return i >= 0 && Ziel() ? Zellbyte(i)[1] : 0;
}

void ScrSetzeZeichen(int x, int y, uint8_t zeichen) {
  if (const int i = Index(x, y); i >= 0 && Ziel()) Zellbyte(i)[0] = zeichen;
}

uint8_t ScrLiesZeichen(int x, int y) {
  const int i = Index(x, y);
  return i >= 0 && Ziel() ? Zellbyte(i)[0] : 0;
}

void ScrSetzeZelle(int x, int y, uint8_t zeichen, uint8_t attr) {
  if (const int i = Index(x, y); i >= 0 && Ziel()) {
    Zellbyte(i)[0] = zeichen;
    Zellbyte(i)[1] = attr;
  }
}

uint16_t ScrLiesZelle(int x, int y) {
  const int i = Index(x, y);
  if (i < 0 || !Ziel()) return 0;
  // Character 0x41 with attribute 0x07 gives 0x0741.
  return static_cast<uint16_t>(Zellbyte(i)[0] | Zellbyte(i)[1] << 8);
}

void ScrText(int x, int y, std::string_view text) { SchreibeText(x, y, text, -1); }
void ScrTextAttr(int x, int y, std::string_view text, uint8_t attr) {
  SchreibeText(x, y, text, attr);
}

void ScrFuelleAttr(uint8_t attr) { FuelleLauf({0, kBildZellen, 0}, -1, attr); }
void ScrFuelleZeichen(uint8_t zeichen) { FuelleLauf({0, kBildZellen, 0}, zeichen, -1); }
void ScrFuelle(uint8_t zeichen, uint8_t attr) { FuelleLauf({0, kBildZellen, 0}, zeichen, attr); }

void ScrFeldAttr(int x, int y, int w, int h, uint8_t attr) { FuelleFeld(x, y, w, h, -1, attr); }
void ScrFeldZeichen(int x, int y, int w, int h, uint8_t zeichen) {
  FuelleFeld(x, y, w, h, zeichen, -1);
}
void ScrFeld(int x, int y, int w, int h, uint8_t zeichen, uint8_t attr) {
  FuelleFeld(x, y, w, h, zeichen, attr);
}

void ScrPufferZuFeld(int x, int y, int w, int h, std::span<const Zelle> puffer) {
  if (!Ziel() || w <= 0) return;
  for (int r = 0; r < h; ++r) {
    const size_t zeile = static_cast<size_t>(r) * static_cast<size_t>(w);
    if (zeile >= puffer.size()) break;
    // The last row may be only partly held: with w = 10 and 25 cells, row index 2 starts at 20 and
    // copies 5, and row index 3 ends the loop.
    const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(w), puffer.size() - zeile));
    const Lauf l = Schneide(x, y + r, n);
    if (l.anzahl > 0)
      std::memcpy(Zellbyte(l.erste), puffer.data() + zeile + static_cast<size_t>(l.vorn),
                  static_cast<size_t>(l.anzahl) * sizeof(Zelle));
  }
}

void ScrFeldZuPuffer(int x, int y, int w, int h, std::span<Zelle> puffer) {
  if (!Ziel() || w <= 0) return;
  for (int r = 0; r < h; ++r) {
    const size_t zeile = static_cast<size_t>(r) * static_cast<size_t>(w);
    if (zeile >= puffer.size()) break;
    const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(w), puffer.size() - zeile));
    const Lauf l = Schneide(x, y + r, n);
    // Buffer cells whose screen position was cut off keep their previous contents.
    if (l.anzahl > 0)
      std::memcpy(puffer.data() + zeile + static_cast<size_t>(l.vorn), Zellbyte(l.erste),
                  static_cast<size_t>(l.anzahl) * sizeof(Zelle));
  }
}

// In an overlapping copy, moving up or left keeps the contents, but moving right or down rereads
// cells already written: ABC copied one column right leaves AAAA.
void ScrKopiereFeld(int x1, int y1, int w, int h, int x2, int y2) {
  if (!Ziel() || w <= 0) return;
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      const int von = Index(x1 + c, y1 + r);
      const int nach = Index(x2 + c, y2 + r);
      if (von < 0 || nach < 0) continue;
      Zellbyte(nach)[0] = Zellbyte(von)[0];
      Zellbyte(nach)[1] = Zellbyte(von)[1];
    }
  }
}

uint8_t ScrVideoModus() { return pc::BiosGetVideoMode(); }

void ScrCursorForm(uint8_t start, uint8_t ende) { pc::BiosSetCursorShape(start, ende); }

void ScrCursorPos(int x, int y) {
  // The limit of 256 keeps x - 1 and y - 1 within a byte; 257 would otherwise wrap to 0.
  if (x < 1 || x > 256 || y < 1 || y > 256) return;
  pc::BiosSetCursorPosition(g_scr.seite, static_cast<uint8_t>(x - 1), static_cast<uint8_t>(y - 1));
}

CursorInfo ScrLiesCursor() {
  const pc::CursorPosition p = pc::BiosGetCursorPosition(g_scr.seite);
  const pc::Video& v = pc::GetVideo();
  return {p.column + 1, p.row + 1, v.cursor_start, v.cursor_end};
}

bool ScrSeite(int how, int seite) {
  // Runs before the arguments are checked, so even a rejected first call reads the video mode and
  // selects page mode 11.
  if (!g_scr.seiteGesetzt) {
    g_scr.seiteGesetzt = true;
    g_scr.videoModus = pc::BiosGetVideoMode();
    g_scr.seitenModus = kModusBild;
  }
  if (how < 0 || how >= 3 || seite < 0 || seite >= pc::kTextPages) {
    g_toolbox.SaaFehler = kScrArgument;
    return false;
  }
  const auto page = static_cast<uint8_t>(seite);
  if (how == 0 || how == 2) pc::BiosSetActivePage(page);
  if (how == 1 || how == 2) {
    g_scr.seite = page;
    g_scr.physisch = pc::TextPage(page);
    // In virtual mode the target stays on the virtual screen; the new page then matters for the
    // cursor calls, the two whole-screen copies and a later return to mode 11.
    Folge();
  }
  return true;
}

bool ScrSeitenModus(int modus) {
  if (modus == g_scr.seitenModus) return true;
  if (modus == kModusVirtuell) {
    if (g_scr.virtuell.data() == nullptr) {
      g_toolbox.SaaFehler = kScrKeinVirtuell;
      return false;
    }
  } else if (modus != kModusBild) {
    g_toolbox.SaaFehler = kScrArgument;
    return false;
  }
  g_scr.seitenModus = modus;
  Folge();
  return true;
}

bool ScrVirtuell(std::span<Zelle> puffer) {
  if (puffer.data() != nullptr && puffer.size() < static_cast<size_t>(kBildZellen)) {
    g_toolbox.SaaFehler = kScrPufferUnbrauchbar;
    return false;
  }
  // Only the span is kept, so the caller's buffer must outlive its use here. Cells beyond the
  // first 2000 are ignored.
  g_scr.virtuell = puffer.data() ? puffer.first(static_cast<size_t>(kBildZellen)) : puffer;
  // Falling back to the physical page keeps output from being dropped on a null target.
  if (g_scr.seitenModus == kModusVirtuell && puffer.data() == nullptr)
    g_scr.seitenModus = kModusBild;
  Folge();
  return true;
}

bool ScrBildZuVirtuell() {
  if (g_scr.virtuell.data() == nullptr || !g_scr.physisch) {
    g_toolbox.SaaFehler = kScrKeinVirtuell;
    return false;
  }
  // Uses both memories directly instead of `ziel`, so it works in either page mode, once
  // `ScrSeite` has set an output page.
  std::memcpy(g_scr.virtuell.data(), g_scr.physisch, kBildZellen * sizeof(Zelle));
  return true;
}

bool ScrVirtuellZuBild() {
  if (g_scr.virtuell.data() == nullptr || !g_scr.physisch) {
    g_toolbox.SaaFehler = kScrKeinVirtuell;
    return false;
  }
  std::memcpy(g_scr.physisch, g_scr.virtuell.data(), kBildZellen * sizeof(Zelle));
  return true;
}

}  // namespace saa

// Windows: overlapping framed text windows in a stack of 16 levels (the desktop at level 0),
// activation that saves what lies beneath, bringing to the front, closing that restores the
// screen, the working area that window-relative output goes to, the frame and shadow
// primitives, and WinAusgabe, an output stream that prints into the working area.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "saa/scr/scr.h"

namespace saa {

inline constexpr uint16_t kFensterMagic = 19282;  // 0x4B52
inline constexpr int kStapelEbenen = 16;          // level 0 is the desktop
inline constexpr int kMaxFenster = kStapelEbenen - 1;

// Source file that fatal reports of this module name.
inline constexpr std::string_view kWinDatei = "SAAWIN3.INC";

// SaaFehler codes of the failing window operations.
inline constexpr uint16_t kWinUngueltig = 1;      // not a live window record
inline constexpr uint16_t kWinPasstNicht = 2;     // the window does not fit the screen
inline constexpr uint16_t kWinKeinSpeicher = 3;   // memory short
inline constexpr uint16_t kWinArgument = 4;       // an argument out of its range, or too small
inline constexpr uint16_t kWinTitelZuLang = 5;    // the title is wider than the frame allows
inline constexpr uint16_t kWinAusserhalb = 6;     // outside the working area or the screen
inline constexpr uint16_t kWinNichtImStapel = 8;  // the window is not on the stack

// Title positions.
inline constexpr uint8_t kTitelObenLinks = 0;
inline constexpr uint8_t kTitelObenMitte = 1;
inline constexpr uint8_t kTitelObenRechts = 2;
inline constexpr uint8_t kTitelUntenLinks = 3;
inline constexpr uint8_t kTitelUntenMitte = 4;
inline constexpr uint8_t kTitelUntenRechts = 5;

struct Fenster {
  uint16_t magic = kFensterMagic;
  int x = 0, y = 0;              // top-left frame corner
  int w = 0, h = 0;              // including the frame
  int cursorX = 1, cursorY = 1;  // saved cursor, relative to the working area
  uint8_t cursorStart = 6, cursorEnd = 7;
  uint16_t titleAttr = 0, frameAttr = 0, interiorAttr = 0;
  std::optional<std::string> title;
  uint16_t overlapMask = 1;  // bit i: overlaps the window at level i below it
  uint8_t frameStyle = 0;
  uint8_t titlePos = kTitelObenMitte;
  bool shadow = false;
  bool cursorOn = false;
  bool onStack = false;
  bool frameDirty = false;              // frame or title changed while not on top
  bool interiorDirty = false;           // interior attribute changed while not on top
  std::unique_ptr<Zelle[]> saveBuffer;  // w x h cells, (w + 2) x (h + 1) with shadow
};

struct FensterStapel {
  std::array<Fenster*, kStapelEbenen> ebene{};
  int anzahl = 0;  // open windows above the desktop; the top window is ebene[anzahl]
};

// Where window-relative output goes: the interior of the top window.
struct Arbeitsbereich {
  int x0 = 0, y0 = 0;           // the frame corner (0, 0 for the desktop)
  int breite = 80, hoehe = 25;  // inner width and height
  uint8_t attr = 7;
};

struct WinState {
  Fenster desktop;
  FensterStapel stapel;
  Arbeitsbereich bereich;
  std::vector<std::unique_ptr<Fenster>> fenster;  // every record handed out and not yet closed
};
// A read-only view; the module and its tests write it through saa/win/win_intern.h.
const WinState& GetWinState();

// Start-up: the desktop (cursor read from the screen) alone on the stack and as working area,
// every window record of an earlier run freed, WinAusgabe emptied.
void WinInit();

// The 16 frame sets: top-left, top-right, bottom-left, bottom-right, top, bottom, left, right.
// The style number's bits say which sides are double: 0 left, 1 bottom, 2 right, 3 top.
extern const std::array<std::array<uint8_t, 8>, 16> RahmenTabelle;

// New window with the defaults, not shown; nullptr with SaaFehler 2 (does not fit the screen),
// 3 (memory short) or 4 (narrower or lower than its frame).
Fenster* WinErzeugen(int x, int y, int w, int h);
bool WinTitel(Fenster* fenster, std::string_view titel, int pos);
bool WinFarben(Fenster* fenster, int titleAttr, int frameAttr, int interiorAttr);
bool WinRahmen(Fenster* fenster, int stil);
bool WinSchatten(Fenster* fenster);
bool WinAktivieren(Fenster* fenster);
bool WinSchliessen(Fenster* fenster);  // frees the record: the pointer is dead afterwards

void WinText(int x, int y, std::string_view text);
void WinTextAttr(int x, int y, std::string_view text, uint8_t attr);
void WinFeldAttr(int x, int y, int w, int h, uint8_t attr);
void WinFeldZeichen(int x, int y, int w, int h, uint8_t zeichen);
void WinFeld(int x, int y, int w, int h, uint8_t zeichen, uint8_t attr);
bool WinCursorPos(int x, int y);
bool WinCursorForm(int start, int ende);
void WinRollen(int n);
void WinSchreibe(std::string_view text);

void ScrRahmen(int x, int y, int w, int h, int stil, uint8_t attr);
void ScrSchatten(int x, int y, int w, int h);

// Composes screen output off screen. While it lives, output goes to a copy of the target that
// was current at its construction (the physical page or the caller's virtual screen); Zeigen, or
// the end of its scope, copies the composed screen onto that target in one step and gives the
// caller back its virtual screen, page mode and target. Compositions nest: an inner one shows
// into the outer one's copy. Without memory for the copy, output goes straight to the target.
class Unsichtbar {
 public:
  Unsichtbar();
  ~Unsichtbar();
  Unsichtbar(const Unsichtbar&) = delete;
  Unsichtbar& operator=(const Unsichtbar&) = delete;

  void Zeigen();
  bool Aktiv() const { return puffer_ != nullptr; }

 private:
  std::unique_ptr<Zelle[]> puffer_;
  std::span<Zelle> virtuell_;  // the caller's virtual screen
  int seitenModus_ = kModusBild;
};

// Output stream into the working area: 222 characters are buffered and go to WinSchreibe after
// every output operation and whenever the buffer fills; a line end '\n' is written as CR LF.
extern std::ostream WinAusgabe;

}  // namespace saa

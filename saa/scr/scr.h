// Text screen output: cells, texts, attributes and rectangles written straight into the text
// memory of the display page (or of a caller's virtual screen), the hardware cursor and the
// display page. Coordinates are 1-based columns 1..80 and rows 1..25; the cell index of (x, y)
// is (y - 1) * 80 + (x - 1) and simply runs on past the end of a row. Cells outside the
// 2000-cell screen are never touched: writes there are dropped, reads give 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace saa {

// One screen cell as it lies in text memory: the character (code page 437), then its attribute.
struct Zelle {
  uint8_t zeichen = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Zelle&) const = default;
};
static_assert(sizeof(Zelle) == 2);

inline constexpr int kSpalten = 80;
inline constexpr int kZeilen = 25;
inline constexpr int kBildZellen = kSpalten * kZeilen;  // 2000

// SaaFehler codes of the failing screen operations.
inline constexpr uint16_t kScrKeinVirtuell = 20;       // no virtual screen declared
inline constexpr uint16_t kScrPufferUnbrauchbar = 21;  // a virtual screen of fewer than 2000 cells
inline constexpr uint16_t kScrArgument = 22;           // an invalid argument

// Page modes of ScrSeitenModus.
inline constexpr int kModusVirtuell = 10;
inline constexpr int kModusBild = 11;

inline constexpr uint8_t kMonoModus = 7;  // BIOS video mode of a monochrome adapter

// Settings shared by the whole toolbox (set by its start-up, see ToolboxInit).
struct ToolboxState {
  uint16_t SaaFehler = 0;  // last error of a failing toolbox operation; never cleared by them
  int ScreenColumns = 80;
  int ScreenRows = 25;
  int BarColumns = 80;       // width of the menu line
  int StatusRow = 25;        // row of the status line
  uint8_t colourScheme = 0;  // current colour scheme of the menus: 0 colour, 4 monochrome
};
// A read-only view; the screen module writes it through saa/scr/toolbox_intern.h, the other
// toolbox modules through the two procedures below.
const ToolboxState& Toolbox();

// A toolbox operation failed with `code`: it stays in SaaFehler until the next failure.
void SaaFehlerSetzen(uint16_t code);
// The menus' current colour scheme (0 colour ... 4 monochrome).
void SaaFarbschemaSetzen(uint8_t scheme);

// The toolbox-wide settings: SaaFehler 0, 80 x 25, menu line as wide as the screen, status line
// on the last row.
void ToolboxInit();

// Output state of the screen layer.
struct ScrState {
  uint8_t* physisch = nullptr;   // the text page output goes to in page mode 11
  std::span<Zelle> virtuell;     // the caller's virtual screen, empty = none
  int seitenModus = kModusBild;  // 11 physical page, 10 virtual screen
  uint8_t* ziel = nullptr;       // current target
  uint8_t seite = 0;             // page for cursor calls
  uint8_t videoModus = 3;        // BIOS video mode read at start; 7 = monochrome
  bool seiteGesetzt = false;     // ScrSeite has run once
};
// A read-only view; the module and its tests write it through saa/scr/scr_intern.h.
const ScrState& GetScrState();

// Start-up: page 0 shown and written, video mode read, colour scheme 4 on monochrome else 0.
// Resets the output state first, so it can run again.
void ScrInit();

bool ScrMonochrom();  // the video mode read at start is 7

uint8_t ScrAttribut(uint8_t vordergrund, uint8_t hintergrund);

void ScrSetzeAttr(int x, int y, uint8_t attr);
uint8_t ScrLiesAttr(int x, int y);
void ScrSetzeZeichen(int x, int y, uint8_t zeichen);
uint8_t ScrLiesZeichen(int x, int y);
void ScrSetzeZelle(int x, int y, uint8_t zeichen, uint8_t attr);
uint16_t ScrLiesZelle(int x, int y);  // character in the low byte, attribute in the high byte

// Writes up to 255 characters rightwards from (x, y); ScrText keeps the attributes.
void ScrText(int x, int y, std::string_view text);
void ScrTextAttr(int x, int y, std::string_view text, uint8_t attr);

void ScrFuelleAttr(uint8_t attr);
void ScrFuelleZeichen(uint8_t zeichen);
void ScrFuelle(uint8_t zeichen, uint8_t attr);

void ScrFeldAttr(int x, int y, int w, int h, uint8_t attr);
void ScrFeldZeichen(int x, int y, int w, int h, uint8_t zeichen);
void ScrFeld(int x, int y, int w, int h, uint8_t zeichen, uint8_t attr);

// Copies between the w x h rectangle at (x, y) and a packed buffer (w cells per row). A buffer
// shorter than w * h cells gives or takes only the cells it holds.
void ScrPufferZuFeld(int x, int y, int w, int h, std::span<const Zelle> puffer);
void ScrFeldZuPuffer(int x, int y, int w, int h, std::span<Zelle> puffer);
// Copies the rectangle at (x1, y1) to (x2, y2), row by row from the top, each from the left.
void ScrKopiereFeld(int x1, int y1, int w, int h, int x2, int y2);

uint8_t ScrVideoModus();  // the current BIOS video mode

// Cursor shape by scan lines; (32, 0) hides it.
void ScrCursorForm(uint8_t start, uint8_t ende);
void ScrCursorPos(int x, int y);  // on the page for cursor calls; ignored off the BIOS range
struct CursorInfo {
  int x = 1, y = 1;  // 1-based
  uint8_t start = 6, ende = 7;
};
CursorInfo ScrLiesCursor();

// how 0: show the page; 1: send output there; 2: both. SaaFehler 22 for how >= 3 or a page the
// adapter does not have.
bool ScrSeite(int how, int seite);
bool ScrSeitenModus(int modus);  // 10 virtual screen (20 without one), 11 physical page
// Declares the virtual screen; an empty span (no data) clears it, a buffer of fewer than 2000
// cells is refused with 21.
bool ScrVirtuell(std::span<Zelle> puffer);
bool ScrBildZuVirtuell();
bool ScrVirtuellZuBild();

}  // namespace saa

// Menu bar: menus declared as constant tables, installed into one of ten bars (a ring per bar,
// sorted by menu id), the bar line on row 1 with its hotkey letters, pull-down boxes with check
// marks, highlights and the status row, the colour schemes (leiste.cpp); and MnuEventHolen, the
// event source that runs the whole menu interaction (Alt, cursor keys, hotkeys, mouse, F1 help)
// inside one call (ereignis.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "saa/event/event.h"
#include "saa/scr/scr.h"

namespace saa {

inline constexpr uint16_t kMkbMagic = 19787;  // 0x4D4B
inline constexpr uint16_t kMenuTrenner = 65534;
inline constexpr uint16_t kMenuEnde = 65535;
inline constexpr uint16_t kMenuRechts = 32000;  // this menu's title stands at the right end
inline constexpr int kMenuLeisten = 10;
inline constexpr int kKeineLeiste = 1000;  // no active bar
inline constexpr size_t kMenuTextMax = 40;
inline constexpr size_t kMenuHilfeMax = 80;
inline constexpr uint8_t kMarkerHaken = 251;  // √

// Source files that fatal reports of this module name.
inline constexpr std::string_view kMnuDatei0 = "SaaMnu0.inc";
inline constexpr std::string_view kMnuDatei1 = "SaaMnu1.inc";
inline constexpr std::string_view kMnuDatei2 = "SaaMnu2.inc";
inline constexpr std::string_view kMnuDatei3 = "SaaMnu3.inc";

// One entry of a menu declaration. Entry 0 is the title (id = the menu's id), then items (id =
// the MenuCommand) and separators (kMenuTrenner), then kMenuEnde. Texts are code page 437; one
// '#' marks the hotkey, the character after it. Longer texts are cut at 40 and 80 characters.
struct MenuEintrag {
  uint16_t id = kMenuEnde;
  std::string_view text;
  std::string_view help;  // status-row text while highlighted; may be empty
};

// State of one selectable item.
struct PunktStatus {
  uint16_t hotkey = 0;     // key code to compare with: the umlaut itself or an AltCode
  uint8_t hotkeyChar = 0;  // upper-cased character after '#', 0 = none
  bool marker = false;
  bool enabled = true;
  uint16_t command = 0;
};

// Menu control block, one per installed menu.
struct MKB {
  uint16_t magic = kMkbMagic;
  uint16_t id = 0;
  int titleCol = 0;  // column of the title's first character (set when the bar line is built)
  int titleLen = 0;  // displayed length of the title
  int boxX = 0;      // column of the box's left frame
  int boxW = 0;      // including the frame; 0 without items
  int boxH = 0;      // including the frame; 0 without items
  int selRow = 0;    // 1-based entry number of the highlighted entry, separators counted; 0 none
  int selIndex = 0;  // the highlighted item among the selectable ones, 0-based
  std::span<const MenuEintrag> decl;  // not copied
  int entryCount = 0;                 // entries after the title, separators included
  uint16_t hotkey = 0;                // upper-cased title hotkey (set when the bar line is built)
  std::unique_ptr<PunktStatus[]> items;  // one per selectable item, in declaration order
  int itemCount = 0;
  MKB* prev = nullptr;
  MKB* next = nullptr;
};

struct MenuLeiste {
  MKB* first = nullptr;  // lowest id; the ring runs through next / prev
  bool shadow = false;
  uint8_t scheme = 0;
  bool statusLine = false;  // whether the menu installed last has any help text
  std::unique_ptr<Zelle[]> barLine;
  std::unique_ptr<Zelle[]> boxBuffer, underBuffer;  // maxCells each, while the bar is active
  size_t maxCells = 0;                       // largest (boxW + 2) x (boxH + 1) of the bar's menus
  std::vector<std::unique_ptr<MKB>> blocks;  // owns the ring's blocks
};

// Where the menu interaction stands, named by what is shown.
enum class MenuModus : uint8_t {
  kAus,          // outside menu mode
  kEingetreten,  // menu mode entered, nothing shown yet
  kTitel,        // a title highlighted, no box open
  kBox,          // a box open, with or without a highlighted item
  kBoxTitel,     // a box open and its own title highlighted (only while dragging)
};

// What the interaction reads: the toolbox's events and mouse, unless a test gives its own.
struct MenuQuelle {
  std::function<void(Event& ev)> holen;  // the next event, EVENT_NULL when there is none
  std::function<void()> warten;          // nothing new: sleep until there is
  std::function<void(uint16_t& buttons, uint16_t& x, uint16_t& y)> mausPosition;
  std::function<void(uint16_t buttons, uint16_t x, uint16_t y)> mausWarten;  // until it moves
  std::function<void(uint16_t buttons)> tastenGemeldet;  // these buttons raise no event
  std::function<bool()> altGenommen;  // the front end kept the last Alt for a combination
};
MenuQuelle ToolboxQuelle();

// The menu interaction: its mode and what it keeps from one event to the next.
struct MenuInteraktion {
  MenuModus modus = MenuModus::kAus;
  bool balkenAn = false;  // an item of the open box is highlighted
  MKB* aktuell = nullptr;
  bool altWartet = false;      // Alt went down outside menu mode; hotkey letters highlighted
  bool boxDurchTaste = false;  // swallow the next Alt release once
  CursorInfo cursor;           // text cursor saved during menu mode
  MenuQuelle quelle = ToolboxQuelle();

  bool ImMenu() const { return modus != MenuModus::kAus; }
  bool TitelAn() const { return modus == MenuModus::kTitel || modus == MenuModus::kBoxTitel; }
  bool BoxOffen() const { return modus == MenuModus::kBox || modus == MenuModus::kBoxTitel; }
  // The mode after the title highlight or the box changes (in menu mode).
  void Titel(bool an);
  void Box(bool offen);
};

struct MnuState {
  std::array<MenuLeiste, kMenuLeisten> leisten;
  int aktiv = kKeineLeiste;
  std::unique_ptr<Zelle[]> zeile1;        // screen row 1 before activation
  std::unique_ptr<Zelle[]> statusPuffer;  // the status row during menu mode
  uint8_t markerZeichen = kMarkerHaken;
  int abstand = 2;
  bool hilfeTaste = false;
  bool hotkeysHell = false;  // the bar line was built with hotkey letters highlighted
  MenuInteraktion interaktion;
};
// A read-only view of the module's record.
const MnuState& GetMnuState();

// Start-up: no active bar, every bar empty and without buffers, every bar in the current scheme,
// marker 251, gap 2, F1 help off, interaction idle. Frees what an earlier run left.
void MnuStart();

// Installs one menu into bar 0..9 (106 for another bar, 104 for an empty declaration). Fatal
// 1000 (memory), 1009 (id already in the bar), 1008 (broken ring), 1020 (more entries than fit
// below the bar).
void MnuEinrichten(int bar, std::span<const MenuEintrag> decl);
// Deactivates the bar if active and frees it; false with 106 / 107 (no menus).
bool MnuEntfernen(int bar);
// Makes the bar the active one and draws it on row 1; false with 106 / 107.
bool MnuAktivieren(int bar);
// Check mark of the item with that command in any bar: 0 clear, 1 set, 2 toggle. Returns the
// new state; false with 104 for an unknown command or action.
bool MnuMarker(uint16_t command, int action);
// Colour scheme for all bars: 0-3 on colour adapters, 4 always; false with 104 otherwise.
bool MnuFarben(int scheme);
// Drop shadow for the bar's boxes: flag 1 on, 0 off; 106 / 104.
bool MnuSchatten(int bar, int flag);
void MnuMarkerZeichen(uint8_t zeichen);
void MnuAbstand(int n);  // 1-9 blanks between titles
void MnuHilfeTaste(bool an);

// The next event for a menu-driven screen: passes events through and runs the whole menu
// interaction when the user enters the menus; a choice comes back as EVENT_BEFEHL with its
// command. EVENT_ALT_RELEASE is never returned.
void MnuEventHolen(Event& ev);
// Where MnuEventHolen reads its input from now on (MnuStart gives the toolbox's again).
void MnuQuelleSetzen(MenuQuelle quelle);

// Topic key of the F1 help: "m." + the title's hotkey, "." + the item's hotkey when given.
std::string MnuHilfeSchluessel(uint8_t titelHotkey, uint8_t punktHotkey);

}  // namespace saa

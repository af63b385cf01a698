/*
 * Builds, redraws and takes down a text screen made of a coloured desktop, a menu bar, a hint row
 * and two overlapping windows. The drawing steps share g_main, which holds the menus, the banner
 * and both window pointers. MainScreenInit comes first, then SetBanner, then ShowMainScreen, which
 * also installs the menus; LeaveMainScreen undoes that.
 */
#include "rewards/mainscreen/mainscreen.h"

#include "platform/machine/colours.h"
#include "rewards/mainscreen/mainscreen_intern.h"
#include "saa/box/box.h"
#include "saa/event/event.h"
#include "saa/mnu/mnu.h"
#include "saa/scr/scr.h"

namespace rewards {

// Split after \x81 because a hex escape swallows every hex digit that follows, and the c of "cke"
// is one.
const std::string_view kStatusHint =
    " Dr\x81"
    "cke die Taste [Alt], w\x84hle dann mit den Cursor-Tasten+ENTER oder Mausklick.";

// Eleven lines for twelve interior rows: the line feed after the last one leaves the cursor on row
// 12, still inside the window.
const std::array<std::string_view, 11> kIntroText = {
    "          M A T H E  -  Z i f f e l           ",
    "    Mathematik-Aufgaben f\x81r die  2. Klasse    ",
    "",
    " Ich bin  \"ZIFFEL\",  ein  interessantes Lern- ",
    " Programm f\x81r IBM-kompatible Personalcomputer.",
    "                                              ",
    " F\x81r  jede  richtige  L\x94sung  bekommst du ein ",
    "                \"Dickes Lob\" !                ",
    " Nach jeweils \"Sieben Richtigen\"  erh\x84ltst du ",
    "       eine sch\x94ne \"Extra-\x9a"
    "berraschung\".      ",
    " Nat\x81rlich z\x84hle ich aber auch deine  Fehler. ",
};

const std::array<std::string_view, 2> kContactLines = {
    " Hilfe: Alt, F1",
    " GPL-2.0-or-later",
};

namespace {

constexpr int kBar = 0;
using namespace pc::colour;
constexpr uint8_t kFullBlock = 219;
constexpr uint8_t kCheckMark = 251;
constexpr uint8_t kWhiteOnRed = kWhite + 16 * kRed;
constexpr int kStatusEntry = 10;
constexpr int kFrameStyle = 5;  // double vertical sides, single horizontal lines

MainScreenState g_main;

// Takes the upper window first: the two overlap on row 18, columns 57 to 62. Nulling the pointers
// makes a repeated call harmless.
void CloseWindows() {
  if (g_main.contact_window) saa::WinSchliessen(g_main.contact_window);
  if (g_main.intro_window) saa::WinSchliessen(g_main.intro_window);
  g_main.contact_window = nullptr;
  g_main.intro_window = nullptr;
}

void DrawDesktopAndMenuSettings() {
  CloseWindows();
  saa::ScrFuelle(kFullBlock, kLightRed);
  saa::MnuFarben(0);
  saa::MnuMarkerZeichen(kCheckMark);
  saa::MnuAbstand(1);
}

// The row is blanked first because the hint has 79 characters and would leave column 80 as it was.
void DrawStatusRow() {
  const saa::ToolboxState& t = saa::Toolbox();
  saa::ScrFeld(1, t.StatusRow, t.ScreenColumns, 1, ' ', saa::SaaFarbe(kStatusEntry));
  saa::ScrText(1, t.StatusRow, kStatusHint);
}

void WriteLines(auto const& lines) {
  for (const std::string_view line : lines) saa::WinAusgabe << line << '\n';
}

void DrawWindows() {
  saa::MausAn();

  g_main.intro_window = saa::WinErzeugen(14, 5, 49, 14);
  saa::WinTitel(g_main.intro_window, g_main.banner, saa::kTitelUntenMitte);
  saa::WinRahmen(g_main.intro_window, kFrameStyle);
  saa::WinSchatten(g_main.intro_window);
  // WinFeldAttr and WinAusgabe are given no window, so the target has to be activated before them.
  saa::WinAktivieren(g_main.intro_window);
  saa::WinFeldAttr(1, 1, 47, 2, kWhiteOnRed);
  WriteLines(kIntroText);

  g_main.contact_window = saa::WinErzeugen(57, 18, 20, 5);
  saa::WinRahmen(g_main.contact_window, kFrameStyle);
  saa::WinSchatten(g_main.contact_window);
  saa::WinAktivieren(g_main.contact_window);
  // Wider than the window on purpose: the toolbox cuts it to the 18 interior columns.
  saa::WinFeldAttr(1, 1, 47, 2, kWhiteOnRed);
  WriteLines(kContactLines);
}

}  // namespace

const MainScreenState& MainScreen() { return g_main; }
MainScreenState& MainScreenMutable() { return g_main; }

// Forgets the window pointers without closing anything and resets the banner, so call it while no
// windows are open and before SetBanner.
void MainScreenInit(MenuTree menus) {
  g_main = MainScreenState{};
  g_main.menus = menus;
}

// Only stores the text, cut to kBannerMax; it appears when DrawWindows next runs.
void SetBanner(std::string_view banner) { g_main.banner = banner.substr(0, kBannerMax); }

void ShowMainScreen() {
  DrawDesktopAndMenuSettings();
  for (const std::span<const saa::MenuEintrag> menu : g_main.menus) saa::MnuEinrichten(kBar, menu);
  saa::MnuHilfeTaste(true);
  saa::MnuSchatten(kBar, 1);
  saa::MnuAktivieren(kBar);
  DrawStatusRow();
  DrawWindows();
}

// Relies on the menus ShowMainScreen installed, so it cannot follow LeaveMainScreen, which removes
// them.
void RedrawMainScreen() {
  DrawDesktopAndMenuSettings();
  saa::MnuSchatten(kBar, 1);
  saa::MnuAktivieren(kBar);
  DrawStatusRow();
  saa::CursorVerstecken();
  DrawWindows();
}

void LeaveMainScreen() {
  CloseWindows();
  saa::MnuEntfernen(kBar);
  saa::MausAus();
  saa::ScrFuelle(' ', 7);
}

}  // namespace rewards

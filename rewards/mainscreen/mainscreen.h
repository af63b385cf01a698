// The text-mode main screen: the light red desktop, the menu bar with the menus it is given,
// the hint in the status row, the framed introduction window and the small contact window.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "saa/mnu/mnu.h"
#include "saa/win/win.h"

namespace rewards {

// Title of the introduction window, set by the program shell at start-up.
inline constexpr std::string_view kBanner = " Dr. Tavo - SOFTWARE *** Ostwalm ";
inline constexpr size_t kBannerMax = 50;

// Status row hint (79 characters, code page 437).
extern const std::string_view kStatusHint;
// The introduction window's eleven lines: title, subtitle, an empty line, eight text lines.
extern const std::array<std::string_view, 11> kIntroText;
// The contact window's two lines, at most 17 characters each.
extern const std::array<std::string_view, 2> kContactLines;

// The menus of the bar, in installation order; the program owns them.
using MenuTree = std::span<const std::span<const saa::MenuEintrag>>;

struct MainScreenState {
  saa::Fenster* intro_window = nullptr;
  saa::Fenster* contact_window = nullptr;
  std::string banner;  // at most kBannerMax characters
  MenuTree menus;
};
// A read-only view of the module's record.
const MainScreenState& MainScreen();

// Start-up: no windows, no banner; the menus the screen installs each time it is built.
void MainScreenInit(MenuTree menus = {});
// Sets the introduction window's title, cut at kBannerMax characters.
void SetBanner(std::string_view banner);

// Builds the whole screen and installs the menus into menu bar 0.
void ShowMainScreen();
// Builds the screen again over menus that are still installed (after a settings dialog) and
// hides the text cursor.
void RedrawMainScreen();
// Closes both windows, removes the menus, hides the mouse cursor and blanks the screen.
void LeaveMainScreen();

}  // namespace rewards

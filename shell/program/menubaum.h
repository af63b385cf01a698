// The program's menu tree: its six menus declared as MenuEintrag tables, which the main screen
// installs into bar 0.
#pragma once

#include <array>
#include <span>

#include "saa/mnu/mnu.h"

namespace shell {

inline constexpr int kProgramMenus = 6;

// The six declarations in installation order: ids 100, 200, 300, 400, 600, 32000.
const std::array<std::span<const saa::MenuEintrag>, kProgramMenus>& ProgramMenus();

// MnuEinrichten for each of the six menus, in that order, into the bar.
void InstallProgramMenus(int bar);

}  // namespace shell

// The program's menu tree: six menus declared as MenuEintrag tables, installed into bar 0.
#pragma once

#include <array>
#include <span>

#include "saa/mnu/mnu.h"

namespace saa {

inline constexpr int kProgrammMenus = 6;

// The six declarations in installation order: ids 100, 200, 300, 400, 600, 32000.
const std::array<std::span<const MenuEintrag>, kProgrammMenus>& ProgrammMenus();

// MnuEinrichten for each of the six menus, in that order, into the bar (0 for the program).
void MnuBaumEinrichten(int bar = 0);

}  // namespace saa

// Inside the toolbox: the writable toolbox-wide settings, for the toolbox's own modules (the
// error code of a failing operation, the menus' colour scheme) and for tests.
#pragma once

#include "saa/scr/scr.h"

namespace saa {

ToolboxState& ToolboxMutable();

}  // namespace saa

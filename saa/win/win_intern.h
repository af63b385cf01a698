// Inside the window layer: its record, writable, for the module and for tests.
#pragma once

#include "saa/win/win.h"

namespace saa {

WinState& GetWinStateMutable();

}  // namespace saa

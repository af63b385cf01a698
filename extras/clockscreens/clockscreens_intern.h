// Inside the clock screens module: its record, writable, for the module and for tests.
#pragma once

#include "extras/clockscreens/clockscreens.h"

namespace extras {

ClockScreensState& GetClockScreensStateMutable();

}  // namespace extras

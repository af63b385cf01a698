// Inside the clock module: its record, writable, for the module and for tests.
#pragma once

#include "extras/clock/clock.h"

namespace extras {

ClockState& GetClockStateMutable();

}  // namespace extras

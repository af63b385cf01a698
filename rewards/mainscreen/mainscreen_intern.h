// Inside the main screen: its record, writable, for the module and for tests.
#pragma once

#include "rewards/mainscreen/mainscreen.h"

namespace rewards {

MainScreenState& MainScreenMutable();

}  // namespace rewards

// Inside the event layer: its record, writable, for the module and for tests.
#pragma once

#include "saa/event/event.h"

namespace saa {

EventState& GetEventStateMutable();

}  // namespace saa

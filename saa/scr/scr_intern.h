// Inside the screen layer: its record, writable, for the module and for tests.
#pragma once

#include "saa/scr/scr.h"

namespace saa {

ScrState& GetScrStateMutable();

}  // namespace saa

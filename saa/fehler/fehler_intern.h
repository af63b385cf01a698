// Inside the error layer: its record, writable, for the module and for tests.
#pragma once

#include "saa/fehler/fehler.h"

namespace saa {

FehlerState& GetFehlerStateMutable();

}  // namespace saa

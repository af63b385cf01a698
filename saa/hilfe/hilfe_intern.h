// Inside the help module: its record, writable, for the module and for tests.
#pragma once

#include "saa/hilfe/hilfe.h"

namespace saa {

HilfeState& GetHilfeStateMutable();

}  // namespace saa

// Inside the exercise session: its record, writable, for the module and for tests.
#pragma once

#include "shell/session/session.h"

namespace shell {

SessionState& GetSessionStateMutable();

}  // namespace shell

// Inside the program shell: its record, writable, for the module and for tests.
#pragma once

#include "shell/program/program.h"

namespace shell {

ProgramState& ProgramMutable();

}  // namespace shell

// Inside the task generators: the module's record, writable, for the module and for tests.
#pragma once

#include "tasks/task.h"

namespace tasks {

TasksState& TasksMutable();

}  // namespace tasks

// Inside the program-wide state: its records, writable, for the module and for tests.
#pragma once

#include <cstdint>

#include "rewards/state/state.h"

namespace rewards {

SettingsRecord& SettingsMutable();
SessionStatsRecord& SessionStatsMutable();
uint8_t& LastKeyMutable();

}  // namespace rewards

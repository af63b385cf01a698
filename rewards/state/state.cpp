#include "rewards/state/state.h"

namespace rewards {

namespace {
struct State {
  SettingsRecord settings;
  SessionStatsRecord stats;
  uint8_t lastKey = 0;
};
State g_state;
}  // namespace

SettingsRecord& Settings() { return g_state.settings; }
SessionStatsRecord& SessionStats() { return g_state.stats; }
uint8_t& LastKey() { return g_state.lastKey; }

void StateInit() { g_state = State{}; }

}  // namespace rewards

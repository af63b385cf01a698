/*
 * Keeps the settings, the session counters and the last key in one file-local object; the
 * accessors return references into it, so a change through one function shows at once through the
 * others.
 */
#include "rewards/state/state.h"

#include "rewards/state/state_intern.h"

namespace rewards {

namespace {
struct State {
  SettingsRecord settings;
  SessionStatsRecord stats;
  uint8_t lastKey = 0;
};
State g_state;
}  // namespace

const SettingsRecord& Settings() { return g_state.settings; }
SettingsRecord& SettingsMutable() { return g_state.settings; }
void SetSoundOn(bool on) { g_state.settings.soundOn = on; }
void SetPauseInterval(int16_t tasks) { g_state.settings.pauseInterval = tasks; }
void SetProtocolOn(bool on) { g_state.settings.protocolOn = on; }

const SessionStatsRecord& SessionStats() { return g_state.stats; }
SessionStatsRecord& SessionStatsMutable() { return g_state.stats; }
void ResetSessionStats() { g_state.stats = SessionStatsRecord{}; }
void CountTaskDone() { ++g_state.stats.tasksDone; }
void CountError() { ++g_state.stats.errors; }

// With an interval of 7 the seventh call finds the count at 7, clears it and returns true.
bool CountTowardsPause() {
  if (++g_state.stats.sinceLastPause != g_state.settings.pauseInterval) return false;
  g_state.stats.sinceLastPause = 0;
  return true;
}

uint8_t LastKey() { return g_state.lastKey; }
uint8_t& LastKeyMutable() { return g_state.lastKey; }
void SetLastKey(uint8_t key) { g_state.lastKey = key; }

// Assigns over the same object, so references handed out earlier stay valid and now read the
// defaults.
void StateInit() { g_state = State{}; }

}  // namespace rewards

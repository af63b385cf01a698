// The program-wide state that the shell, the exercise session and the reward screens share:
// the settings of one run, the counters of the running session and the last key read. It sits
// below the reward screens that read and change it.
#pragma once

#include <cstdint>

namespace rewards {

// Set at start-up and never reset while the program runs; nothing is kept on disk.
struct SettingsRecord {
  bool soundOn = true;        // the sound dialog; read by PlayChirp
  int16_t pauseInterval = 7;  // tasks between kaleidoscope pauses, 3 to 100
  bool protocolOn = false;    // toggled with "P" in a session
};
// A read-only view; the dialogs and the session's "P" change it through these.
const SettingsRecord& Settings();
void SetSoundOn(bool on);
void SetPauseInterval(int16_t tasks);
void SetProtocolOn(bool on);

// Counters of the running session, reset when a session starts.
struct SessionStatsRecord {
  int16_t tasksDone = 0;
  int16_t errors = 0;
  int16_t sinceLastPause = 0;
};
const SessionStatsRecord& SessionStats();
void ResetSessionStats();
void CountTaskDone();
void CountError();
// Counts one task towards the next kaleidoscope pause; true, with the count back at 0, when the
// pause is due.
bool CountTowardsPause();

// The last key read by the session's key loop or by the next-task wait (for an extended key,
// the scan code that followed its 0).
uint8_t LastKey();
void SetLastKey(uint8_t key);

// The start-up defaults: sound on, pause after 7 tasks, protocol off; counters 0, no key.
void StateInit();

}  // namespace rewards

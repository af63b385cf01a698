// The two settings dialogs: whether the signal sound plays, and after how many tasks the
// kaleidoscope pause comes. Both draw over the main screen and rebuild it when they end.
#pragma once

namespace rewards {

// Reads A (off) or E (on) for Settings().soundOn.
void AskSoundSetting();

// Reads a new pause interval from 3 to 100 into Settings().pauseInterval; asks again until the
// number is in range, then confirms and leaves the key that closed the confirmation waiting.
void AskPauseInterval();

}  // namespace rewards

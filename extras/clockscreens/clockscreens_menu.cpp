/*
 * Wraps each clock screen so the main screen is left before it and rebuilt after it.
 */
#include "extras/clockscreens/clockscreens.h"
#include "rewards/mainscreen/mainscreen.h"

namespace extras {

void ShowTimeScreen() {
  rewards::LeaveMainScreen();
  RunShowTime();
  rewards::ShowMainScreen();
}

void SetClockScreen() {
  rewards::LeaveMainScreen();
  RunSetClock();
  rewards::ShowMainScreen();
}

}  // namespace extras

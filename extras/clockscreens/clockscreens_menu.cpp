#include "extras/clockscreens/clockscreens.h"
#include "rewards/mainscreen/mainscreen.h"

namespace extras {

void ShowTimeScreen() {
  LeaveMainScreen();
  RunShowTime();
  ShowMainScreen();
}

void SetClockScreen() {
  LeaveMainScreen();
  RunSetClock();
  ShowMainScreen();
}

}  // namespace extras

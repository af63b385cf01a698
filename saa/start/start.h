// Start-up of the text-mode toolbox, in the order its layers build on each other.
#pragma once

namespace saa {

// Toolbox settings (SaaFehler 0, 80 x 25, menu line and status row), beep settings and mouse
// module, error report (its screen buffer; its exit routine is chained in front of the earlier
// ones), text screen, windows, help database (nothing loaded), menus. Runs inside the program
// body, after the machine is initialised; tests call it again for a fresh toolbox.
void SaaStart();

}  // namespace saa

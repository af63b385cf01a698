/*
 * Starts the toolbox layer by layer, settings first and menus last, registering the exit routine
 * once the text screen is up.
 */
#include "saa/start/start.h"

#include "platform/machine/machine.h"
#include "saa/event/event.h"
#include "saa/fehler/fehler.h"
#include "saa/hilfe/hilfe.h"
#include "saa/mnu/mnu.h"
#include "saa/scr/scr.h"
#include "saa/win/win.h"

namespace saa {

void SaaStart() {
  ToolboxInit();
  EventInit();
  FehlerInit();
  ScrInit();
  pc::AddExitRoutine(SaaExit);
  WinInit();
  HilfeInit();
  MnuStart();
}

}  // namespace saa

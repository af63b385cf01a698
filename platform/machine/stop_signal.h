// Ending by a signal (a desktop logging out, a closed terminal, Ctrl+C): the handlers of
// SIGTERM, SIGHUP and SIGINT only note the signal. The machine's input reads and waits see the
// note and end the program as Halt does (exit routines, open documents, the record); main then
// ends by the same signal, so that the parent sees how the program ended.
#pragma once

namespace pc {

// Installs the handlers (once; later calls do nothing).
void CatchStopSignals();
// The last signal caught, 0 when none.
int StopSignal();
// True while a signal caught has not been taken (for a front end's waits: return early).
bool StopRequested();
// True once for each signal caught since the last call: the program should end now.
bool TakeStopRequest();
// Nothing when no signal was caught; else the signal's default action, raised again: the
// process ends by it.
void EndByStopSignal();

}  // namespace pc

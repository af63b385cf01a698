// The program modules of a screen test program, started as the program's start-up brings them
// up (link saa_start, graphics, rewards_state and tasks).
#pragma once

#include "graphics/graphics.h"
#include "platform/machine/machine.h"
#include "saa/start/start.h"
#include "rewards/state/state.h"
#include "tasks/random.h"

namespace testsupport {

// The toolbox, graphics with its viewport table, the settings defaults and the random source on
// the machine's clock.
inline void StartProgramModules() {
  saa::SaaStart();
  graphics::InitGraphics();
  graphics::ResetViewports();
  rewards::StateInit();
  tasks::InitRandom(pc::TimeOfDay_ns);
}

}  // namespace testsupport

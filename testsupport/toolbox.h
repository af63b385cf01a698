// A fresh machine with the text-mode toolbox started on it (link saa_start to use it).
#pragma once

#include "platform/machine/machine.h"
#include "saa/start/start.h"

namespace testsupport {

inline void FreshToolbox(const pc::MachineConfig& config = {}, pc::FrontEnd* front_end = nullptr,
                         bool monochrome = false) {
  pc::InitMachine(config, front_end);
  if (monochrome) pc::BiosSetVideoMode(pc::mode::kText80Mono);
  saa::SaaStart();
}

}  // namespace testsupport

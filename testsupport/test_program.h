// The small programs that end-to-end tests start headless, launched like the real programs.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/launch/launch.h"

namespace testsupport {

struct TestProgram {
  const char* name;
  const char* title;
  const char* usage;  // the program's own arguments, for --help
  bool uses_printer = false;
};

inline int LaunchTestProgram(int argc, char** argv, const TestProgram& program,
                             const std::function<void(const std::vector<std::string>&)>& body) {
  pc::ProgramInfo info;
  info.name = program.name;
  info.title = program.title;
  info.version = "1";
  info.usage = program.usage;
  info.uses_printer = program.uses_printer;
  return pc::Launch(argc, argv, info, body);
}

}  // namespace testsupport

// The small programs that end-to-end tests start headless, launched like the real programs.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/launch/launch.h"
#include "platform/machine/machine.h"

namespace testsupport {

struct TestProgram {
  const char* name;
  const char* title;
  const char* usage;  // the program's own arguments, for --help
  bool uses_printer = false;
  // A document printer's layout (the program's own); unset: documents cannot be laid out.
  std::function<bool(const pc::Document& doc, std::string& pdf, std::string& error)>
      render_document{};
};

inline int LaunchTestProgram(int argc, char** argv, const TestProgram& program,
                             const std::function<void(const std::vector<std::string>&)>& body) {
  pc::ProgramInfo info;
  info.name = program.name;
  info.title = program.title;
  info.version = "1";
  info.usage = program.usage;
  info.uses_printer = program.uses_printer;
  info.render_document = program.render_document;
  return pc::Launch(argc, argv, info, body);
}

// A scene of a test program that shows one of several, by the name its first argument gives.
struct Scene {
  const char* name;
  std::function<void(const std::vector<std::string>& args)> show;
};

// Shows the scene args[0] names; for a name no scene has, ends the program with exit code 2.
inline void ShowScene(const std::vector<std::string>& args, const std::vector<Scene>& scenes) {
  const std::string name = args.empty() ? "" : args[0];
  for (const Scene& scene : scenes) {
    if (name == scene.name) {
      scene.show(args);
      return;
    }
  }
  std::fprintf(stderr, "unknown scene '%s'\n", name.c_str());
  pc::Halt(2);
}

}  // namespace testsupport

// Starting a program on the machine: front-end options, the front end, the machine, the run.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pc {

struct ProgramInfo {
  std::string name;           // "ziffel", "zeigbild", ...
  std::string title;          // window title
  std::string version;
  std::string usage;          // synopsis of the program's own arguments, one line, for --help
  std::string description;    // what the program does and its own options, for --help
  bool uses_printer = false;  // open LPT1 at start
  bool tty_to_stdout = false; // console output also goes to the terminal (UTF-8)
  bool window_on_demand = false;  // needs a display only once it shows a picture
};

// Takes the front end's own options out of argv (see --help), creates the window or the headless
// front end, initialises the machine and runs program_main with the remaining arguments through
// RunProgram. Returns the exit code for main.
int Launch(int argc, char** argv, const ProgramInfo& info,
           const std::function<void(const std::vector<std::string>& args)>& program_main);

}  // namespace pc

// ziffel: the arithmetic trainer's entry point.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "platform/launch/launch.h"
#include "platform/machine/machine.h"
#include "shell/printing/worksheet.h"
#include "shell/program/program.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (std::find(args.begin(), args.end(), "--worksheet") != args.end())
    return RunWorksheetCommand(args, std::cout, std::cerr);

  const pc::ProgramInfo info{
      .name = "ziffel",
      .title = "MATHE-Ziffel",
      .version = "0.1.0",
      .usage = "",
      .description = "Worksheets without the screen:\n"
                     "  ziffel --worksheet TOPIC [--count N] [--answers] [--json]\n"
                     "                       (see ziffel --worksheet --help)\n",
      .uses_printer = true,
      .tty_to_stdout = false,
  };
  return pc::Launch(argc, argv, info,
                    [](const std::vector<std::string>&) { shell::ProgramMain(); });
}

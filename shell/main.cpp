// ziffel: the arithmetic trainer's entry point.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "platform/launch/launch.h"
#include "platform/machine/machine.h"
#include "platform/printer/document_printer.h"
#include "shell/printing/worksheet.h"
#include "shell/program/program.h"
#include "tasks/random.h"

namespace {

bool IsWorksheet(const std::vector<std::string>& args) {
  return std::find(args.begin(), args.end(), "--worksheet") != args.end();
}

// Without --worksheet the program takes no arguments.
std::string CheckArgs(const std::vector<std::string>& args) {
  if (args.empty() || IsWorksheet(args)) return {};
  if (args[0].rfind("--", 0) == 0) return "option " + args[0] + " needs --worksheet";
  return "unexpected argument '" + args[0] + "'";
}

}  // namespace

int main(int argc, char** argv) {
  const pc::ProgramInfo info{
      .name = "ziffel",
      .title = "MATHE-Ziffel",
      .version = "0.1.0",
      .usage = "",
      .description =
          "Worksheets without the screen:\n"
          "  ziffel --worksheet TOPIC [--count N] [--answers] [--json]\n"
          "  ziffel --worksheet TOPIC --pdf FILE [--count N] [--answers] [--key] [--title TEXT]\n"
          "                       (see ziffel --worksheet --help)\n",
      .uses_printer = true,
      .tty_to_stdout = false,
      .options = {{"--worksheet", "TOPIC", true},
                  {"--count", "N"},
                  {"--answers"},
                  {"--json"},
                  {"--pdf", "FILE"},
                  {"--key"},
                  {"--title", "TEXT"}},
      .check_args = CheckArgs,
      .needs_screen = [](const std::vector<std::string>& args) { return !IsWorksheet(args); },
  };
  const auto run_ziffel = [](const std::vector<std::string>&) { shell::ProgramMain(); };
  return pc::Launch(argc, argv, info, [&](const std::vector<std::string>& args) {
    tasks::InitRandom(pc::TimeOfDay_ns);
    if (IsWorksheet(args)) {
      if (const int code = RunWorksheetCommand(args, std::cout, std::cerr, pc::TimeOfDay_ns,
                                               pc::DocumentDate(pc::Now())))
        pc::Halt(code);
      return;
    }
    run_ziffel(args);
  });
}

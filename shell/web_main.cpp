// ziffel in the browser page: the program alone, without the command-line commands (worksheets,
// the report) and without the record, which needs a database the page does not have.
#include "platform/launch/launch.h"
#include "platform/machine/machine.h"
#include "shell/printing/layout.h"
#include "shell/program/program.h"
#include "tasks/random.h"

int main(int argc, char** argv) {
  const pc::ProgramInfo info{
      .name = "ziffel",
      .title = "MATHE-Ziffel",
      .uses_printer = true,
      .render_document =
          [](const pc::Document& doc, std::string& pdf, std::string& error) {
            return printing::DocumentPdf(doc, {}, pdf, error);
          },
      .tty_to_stdout = false,
  };
  return pc::Launch(argc, argv, info, [](const std::vector<std::string>& /*args*/) {
    tasks::InitRandom(pc::TimeOfDay_ns);
    shell::ProgramMain();
  });
}

// A small program on the launcher for the error box's end-to-end test: it starts the toolbox,
// fills the screen, opens a window and then ends through the fatal error named by its
// arguments (number, routine, file), or normally with "ende".
#include <string>
#include <vector>

#include "saa/fehler/fehler.h"
#include "saa/scr/scr.h"
#include "saa/start/start.h"
#include "saa/win/win.h"
#include "testsupport/test_program.h"

namespace {

void Main(const std::vector<std::string>& args) {
  saa::SaaStart();
  saa::ScrFuelle('.', 0x07);
  saa::ScrText(1, 1, "Vor dem Fehler");
  saa::Fenster* f = saa::WinErzeugen(30, 15, 20, 5);
  saa::WinTitel(f, "Fenster", 1);
  saa::WinAktivieren(f);
  if (args.size() == 3)
    saa::SaaFehlerAusloesen(args[2], args[1], static_cast<uint16_t>(std::stoi(args[0])));
}

}  // namespace

int main(int argc, char** argv) {
  return testsupport::LaunchTestProgram(argc, argv,
                                        {.name = "saa_fehler_programm",
                                         .title = "Error box test program",
                                         .usage = "[NUMBER ROUTINE FILE]"},
                                        Main);
}

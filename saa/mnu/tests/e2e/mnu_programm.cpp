// A small program on the launcher for the menus' end-to-end test: a desktop with the program's
// six menus in bar 0 and a status hint, then the menu loop; every command chosen is printed on
// a line of its own and its check mark toggled. 601 ends the program.
#include <iostream>
#include <string>
#include <vector>

#include "saa/box/box.h"
#include "saa/event/event.h"
#include "saa/mnu/mnu.h"
#include "saa/scr/scr.h"
#include "saa/start/start.h"
#include "shell/program/menubaum.h"
#include "testsupport/test_program.h"

namespace {

constexpr uint16_t kEnde = 601;

void Main(const std::vector<std::string>& /*args*/) {
  saa::SaaStart();
  saa::ScrFuelle(219, 12);
  saa::MnuFarben(0);
  saa::MnuMarkerZeichen(saa::kMarkerHaken);
  saa::MnuAbstand(1);
  shell::InstallProgramMenus(0);
  saa::MnuHilfeTaste(true);
  saa::MnuSchatten(0, 1);
  saa::MnuAktivieren(0);
  saa::ScrFeld(1, 25, 80, 1, ' ', saa::SaaFarbe(10));
  saa::ScrText(1, 25, " Hinweis");
  saa::CursorVerstecken();
  saa::MausAn();
  for (;;) {
    saa::Event ev;
    saa::MnuEventHolen(ev);
    if (ev.kind != saa::EventKind::EVENT_BEFEHL) continue;
    std::cout << ev.command << std::endl;
    if (ev.command == kEnde) break;
    saa::MnuMarker(ev.command, 2);
  }
  saa::MnuEntfernen(0);
}

}  // namespace

int main(int argc, char** argv) {
  return testsupport::LaunchTestProgram(
      argc, argv, {.name = "saa_mnu_programm", .title = "Menu test program", .usage = ""}, Main);
}

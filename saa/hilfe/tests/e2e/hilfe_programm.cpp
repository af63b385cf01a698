// A small program on the launcher for the end-to-end tests of message boxes and help: it starts
// the toolbox, fills the screen with dots and then runs what its arguments name:
//   meldung TYPE TEXT...   SaaMeldung of the texts joined by CR
//   box TITLE KEYS TYPE    SaaBox on a 40 x 9 window at (20, 8), waits for Enter
//   hilfe KEY...           SaaHilfe for each key in turn (only the current folder is searched)
//   ort DIR KEY...         the same, with DIR searched after the current folder
#include <string>
#include <vector>

#include "platform/cp437/cp437.h"
#include "saa/box/box.h"
#include "saa/event/event.h"
#include "saa/hilfe/hilfe.h"
#include "saa/hilfe/hilfe_intern.h"
#include "saa/scr/scr.h"
#include "saa/start/start.h"
#include "saa/win/win.h"
#include "testsupport/test_program.h"

namespace {

void Main(const std::vector<std::string>& args) {
  saa::SaaStart();
  saa::CursorVerstecken();
  saa::ScrFuelle('.', 0x07);
  if (args.empty()) return;
  const std::string& was = args[0];
  if (was == "meldung" && args.size() >= 2) {
    std::string text;
    for (size_t i = 2; i < args.size(); ++i) text += (i > 2 ? "\r" : "") + pc::Utf8ToCp437(args[i]);
    saa::SaaMeldung(text, std::stoi(args[1]));
  } else if (was == "box" && args.size() == 4) {
    saa::Fenster* f = saa::WinErzeugen(20, 8, 40, 9);
    if (!saa::SaaBox(pc::Utf8ToCp437(args[1]), f, std::stoi(args[2]), std::stoi(args[3]))) return;
    saa::Event ev;
    do saa::EventHolen(ev);
    while (ev.kind != saa::EventKind::EVENT_TASTE || ev.key != saa::taste::kEnter);
    saa::WinSchliessen(f);
  } else if (was == "hilfe" || (was == "ort" && args.size() >= 2)) {
    saa::HilfeState& h = saa::GetHilfeStateMutable();
    h.suchorte.clear();
    size_t erster = 1;
    if (was == "ort") {
      h.suchorte.emplace_back(args[1]);
      erster = 2;
    }
    for (size_t i = erster; i < args.size(); ++i) saa::SaaHilfe(pc::Utf8ToCp437(args[i]));
  }
}

}  // namespace

int main(int argc, char** argv) {
  return testsupport::LaunchTestProgram(
      argc, argv,
      {.name = "saa_hilfe_programm",
       .title = "Message box and help test program",
       .usage = "meldung TYPE TEXT... | box TITLE KEYS TYPE | hilfe KEY... | ort DIR KEY..."},
      Main);
}

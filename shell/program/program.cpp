/*
 * Turns menu commands into actions, from start-up to the end of the program. ProgramMain runs
 * StartUp once and then stays in MainLoop, which fetches events into the shared g_program record
 * and passes commands to Dispatch. Dispatch finds the command's row and runs its action to
 * completion before the next event is fetched. The way out of the loop shown here is EndProgram,
 * which halts the process.
 */
#include "shell/program/program.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/graphics.h"
#include "platform/console/console.h"
#include "platform/cp437/cp437.h"
#include "platform/machine/machine.h"
#include "rewards/children/children.h"
#include "rewards/mainscreen/mainscreen.h"
#include "rewards/praise/praise.h"
#include "rewards/state/state.h"
#include "rewards/title/title.h"
#include "saa/box/box.h"
#include "saa/hilfe/hilfe.h"
#include "saa/mnu/mnu.h"
#include "saa/start/start.h"
#include "shell/printing/delivery.h"
#include "shell/program/program_intern.h"
#include "shell/record/record.h"
#include "shell/program/texts.h"
#include "tasks/random.h"
#include "tasks/task.h"

namespace shell {

using rewards::StateInit;

namespace {

constexpr int kInformationBox = 2;
constexpr int kToggle = 2;

ProgramState g_program;

}  // namespace

const ProgramState& Program() { return g_program; }
ProgramState& ProgramMutable() { return g_program; }

const CommandRow* FindCommandRow(uint16_t command) {
  const auto table = CommandTable();
  // Both ends of a range belong to it, and the first match wins, so overlapping rows would hide
  // the later one.
  const auto row = std::find_if(table.begin(), table.end(), [command](const CommandRow& r) {
    return r.first <= command && command <= r.last;
  });
  return row == table.end() ? nullptr : &*row;
}

void Dispatch(uint16_t command) {
  const CommandRow* row = FindCommandRow(command);
  if (!row) return;
  if (row->mark) saa::MnuMarker(command, kToggle);
  if (row->screen == CommandScreen::kMainScreen) {
    row->action(command);
    return;
  }
  rewards::LeaveMainScreen();
  row->action(command);
  rewards::ShowMainScreen();
}

void ShowInformation(uint16_t command) {
  rewards::PlayChirp();
  saa::SaaMeldung(InformationText(command), kInformationBox);
  rewards::PlayChirp();
}

void EndProgram(uint16_t) {
  saa::SaaMeldung(kFarewellText, kInformationBox);
  rewards::PlayChirp();
  rewards::LeaveMainScreen();
  con::TextColor(7);
  con::TextBackground(0);
  con::ClrScr();
  saa::CursorZeigen();
  pc::Halt(0);
}

void ContinueProgram(uint16_t) {}

int16_t ExerciseTopic(uint16_t command) {
  // Command 112 gives 10 * 12 + 1 = 121: the last digit is the menu and the digits before it are
  // the item.
  return static_cast<int16_t>(10 * (command % 100) + command / 100);
}

void StartUp() {
  // The modules bottom up; the launcher has opened the printer already.
  g_program = ProgramState{};
  con::InitConsole();
  graphics::InitGraphics();
  graphics::ResetViewports();
  saa::SaaStart();
  const char* home = std::getenv("HOME");
  // getenv returns null when HOME is unset, so an empty string is passed instead. The place is
  // converted because the program's texts are in code page 437.
  saa::HilfePlatzhalter(printing::kHelpPlaceholder,
                        pc::Utf8ToCp437(printing::PlaceForHelp(pc::PrinterWhere(), home ? home : "")));
  rewards::MainScreenInit();
  tasks::InitRandom(pc::TimeOfDay_ns);
  tasks::InitTasks();

  StateInit();  // sound on, a pause every 7 tasks, protocol off
  rewards::SetBanner(rewards::kBanner);

  saa::CursorVerstecken();
  saa::MausAn();
  rewards::RunTitleSequence();
  // The run's child: named with --kind, else asked from the family's list.
  if (record::GetRecordState().child.empty())
    record::SetChild(rewards::ChooseChild(rewards::ReadChildren(rewards::ChildrenFile())));

  tasks::ForgetLastB();
  rewards::ShowMainScreen();
}

void MainLoop() {
  // A reference, not a copy, so Program() shows the event last fetched.
  saa::Event& ev = g_program.event;
  for (;;) {
    saa::MnuEventHolen(ev);
    if (ev.kind == saa::EventKind::EVENT_BEFEHL) Dispatch(ev.command);
    // Waiting only after an empty poll keeps the loop from spinning, while pending events are
    // fetched without delay.
    if (ev.kind == saa::EventKind::EVENT_NULL) saa::EventWarten();
  }
}

void ProgramMain() {
  StartUp();
  MainLoop();
}

}  // namespace shell

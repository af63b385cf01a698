// The dispatch table: one row per menu command or range of commands.
//
// A screen joins the menu with one row here, for example
//   {401, 401, kMark, [](uint16_t) { ShowTimeScreen(); }},
// plus its header above and its library in this folder's CMakeLists.txt.
#include <array>

#include "rewards/mainscreen/mainscreen.h"
#include "shell/program/program.h"
#include "shell/session/session.h"
#include "tasks/task.h"

namespace shell {

namespace {

// An exercise session of the command's topic, with the main screen taken down around it.
void RunExercise(uint16_t command) {
  tasks::g_tasks.topicCode = ExerciseTopic(command);
  rewards::LeaveMainScreen();
  RunSession();
  rewards::ShowMainScreen();
}

constexpr CommandRow kCommandRows[] = {
    {101, 112, kMark, RunExercise},
    {201, 210, kMark, RunExercise},
    {301, 310, kMark, RunExercise},
    {601, 601, kNoMark, EndProgram},
    {602, 602, kNoMark, ContinueProgram},
    {32001, 32008, kMark, ShowInformation},
    {32011, 32015, kMark, ShowInformation},
};

}  // namespace

std::span<const CommandRow> CommandTable() { return kCommandRows; }

}  // namespace shell

// The dispatch table: one row per menu command or range of commands.
//
// A screen joins the menu with one row here, for example
//   {401, 401, kMark, [](uint16_t) { ShowTimeScreen(); }},
// plus its header above and its library in this folder's CMakeLists.txt.
#include <array>

#include "extras/clockscreens/clockscreens.h"
#include "extras/guessing/guessing.h"
#include "graphics/graphics.h"
#include "rewards/dialogs/dialogs.h"
#include "rewards/mainscreen/mainscreen.h"
#include "rewards/praise/praise.h"
#include "rewards/puzzle/puzzle.h"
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
    {401, 401, kMark, [](uint16_t) { extras::ShowTimeScreen(); }},
    {402, 402, kMark, [](uint16_t) { extras::SetClockScreen(); }},
    {403, 403, kMark, [](uint16_t) { extras::ProgramGuessesScreen(); }},
    {404, 404, kMark, [](uint16_t) { extras::ChildGuessesScreen(); }},
    {601, 601, kNoMark, EndProgram},
    {602, 602, kNoMark, ContinueProgram},
    {603, 603, kNoMark,
     [](uint16_t) {
       rewards::LeaveMainScreen();
       rewards::RunLetterPuzzle();
       graphics::CloseGraphics();
       rewards::ShowMainScreen();
     }},
    {32001, 32008, kMark, ShowInformation},
    {32009, 32009, kMark,
     [](uint16_t) {
       rewards::PlayChirp();
       rewards::AskSoundSetting();
     }},
    {32010, 32010, kMark,
     [](uint16_t) {
       rewards::PlayChirp();
       rewards::AskPauseInterval();
     }},
    {32011, 32015, kMark, ShowInformation},
};

}  // namespace

std::span<const CommandRow> CommandTable() { return kCommandRows; }

}  // namespace shell

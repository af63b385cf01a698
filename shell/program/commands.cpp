// The dispatch table: one row per menu command or range of commands.
//
// A screen joins the menu with one row here, for example
//   {Nr(B::kExtrawurstA), Nr(B::kExtrawurstA), kMark, [](uint16_t) { ShowTimeScreen(); }},
// plus its header above and its library in this folder's CMakeLists.txt.
#include <array>

#include "extras/clockscreens/clockscreens.h"
#include "extras/guessing/guessing.h"
#include "graphics/graphics.h"
#include "rewards/dialogs/dialogs.h"
#include "rewards/mainscreen/mainscreen.h"
#include "rewards/praise/praise.h"
#include "rewards/puzzle/puzzle.h"
#include "saa/mnu/befehle.h"
#include "shell/program/program.h"
#include "shell/session/session.h"
#include "tasks/task.h"

namespace shell {

namespace {

using saa::Nr;
using B = saa::MenuBefehl;

// An exercise session of the command's topic, with the main screen taken down around it.
void RunExercise(uint16_t command) {
  tasks::g_tasks.topicCode = ExerciseTopic(command);
  rewards::LeaveMainScreen();
  RunSession();
  rewards::ShowMainScreen();
}

constexpr CommandRow kCommandRows[] = {
    {Nr(B::kTeil1A), Nr(B::kTeil1L), kMark, RunExercise},
    {Nr(B::kTeil2A), Nr(B::kTeil2J), kMark, RunExercise},
    {Nr(B::kTeil3A), Nr(B::kTeil3J), kMark, RunExercise},
    {Nr(B::kExtrawurstA), Nr(B::kExtrawurstA), kMark, [](uint16_t) { extras::ShowTimeScreen(); }},
    {Nr(B::kExtrawurstB), Nr(B::kExtrawurstB), kMark, [](uint16_t) { extras::SetClockScreen(); }},
    {Nr(B::kExtrawurstC), Nr(B::kExtrawurstC), kMark,
     [](uint16_t) { extras::ProgramGuessesScreen(); }},
    {Nr(B::kExtrawurstD), Nr(B::kExtrawurstD), kMark,
     [](uint16_t) { extras::ChildGuessesScreen(); }},
    {Nr(B::kEndeE), Nr(B::kEndeE), kNoMark, EndProgram},
    {Nr(B::kEndeF), Nr(B::kEndeF), kNoMark, ContinueProgram},
    {Nr(B::kEndeS), Nr(B::kEndeS), kNoMark,
     [](uint16_t) {
       rewards::LeaveMainScreen();
       rewards::RunLetterPuzzle();
       graphics::CloseGraphics();
       rewards::ShowMainScreen();
     }},
    {Nr(B::kInformationenG), Nr(B::kInformationenUe), kMark, ShowInformation},
    {Nr(B::kInformationenT), Nr(B::kInformationenT), kMark,
     [](uint16_t) {
       rewards::PlayChirp();
       rewards::AskSoundSetting();
     }},
    {Nr(B::kInformationenO), Nr(B::kInformationenO), kMark,
     [](uint16_t) {
       rewards::PlayChirp();
       rewards::AskPauseInterval();
     }},
    {Nr(B::kInformationenP), Nr(B::kInformationenW), kMark, ShowInformation},
};

}  // namespace

std::span<const CommandRow> CommandTable() { return kCommandRows; }

}  // namespace shell

// The dispatch table: one row per menu command or range of commands.
//
// A screen joins the menu with one row here, for example
//   {Nr(B::kExtrawurstA), Nr(B::kExtrawurstA), kMark, [](uint16_t) { RunShowTime(); }, kOwn},
// plus its header above and its library in this folder's CMakeLists.txt.
#include <array>

#include "extras/clockscreens/clockscreens.h"
#include "extras/guessing/guessing.h"
#include "graphics/graphics.h"
#include "rewards/dialogs/dialogs.h"
#include "rewards/praise/praise.h"
#include "rewards/puzzle/puzzle.h"
#include "shell/program/befehle.h"
#include "shell/program/program.h"
#include "shell/session/session.h"
#include "tasks/task.h"

namespace shell {

namespace {

using B = MenuBefehl;

// An exercise session of the command's topic.
void RunExercise(uint16_t command) {
  tasks::SetTopic(ExerciseTopic(command));
  RunSession();
}

constexpr CommandScreen kOwn = CommandScreen::kOwnScreen;

constexpr CommandRow kCommandRows[] = {
    {Nr(B::kTeil1A), Nr(B::kTeil1L), kMark, RunExercise, kOwn},
    {Nr(B::kTeil2A), Nr(B::kTeil2J), kMark, RunExercise, kOwn},
    {Nr(B::kTeil3A), Nr(B::kTeil3J), kMark, RunExercise, kOwn},
    {Nr(B::kExtrawurstA), Nr(B::kExtrawurstA), kMark, [](uint16_t) { extras::RunShowTime(); },
     kOwn},
    {Nr(B::kExtrawurstB), Nr(B::kExtrawurstB), kMark, [](uint16_t) { extras::RunSetClock(); },
     kOwn},
    {Nr(B::kExtrawurstC), Nr(B::kExtrawurstC), kMark,
     [](uint16_t) { extras::ProgramGuessesScreen(); }, kOwn},
    {Nr(B::kExtrawurstD), Nr(B::kExtrawurstD), kMark,
     [](uint16_t) { extras::ChildGuessesScreen(); }, kOwn},
    {Nr(B::kEndeE), Nr(B::kEndeE), kNoMark, EndProgram},
    {Nr(B::kEndeF), Nr(B::kEndeF), kNoMark, ContinueProgram},
    {Nr(B::kEndeS), Nr(B::kEndeS), kNoMark,
     [](uint16_t) {
       rewards::RunLetterPuzzle();
       graphics::CloseGraphics();
     },
     kOwn},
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

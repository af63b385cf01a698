// The program shell: start-up, the main loop that turns menu commands into actions, the table
// of command rows and the end of the program.
#pragma once

#include <cstdint>
#include <span>

#include "saa/event/event.h"

namespace shell {

// What one menu command does; the command is passed so that a row can serve a range.
using CommandAction = void (*)(uint16_t command);

inline constexpr bool kMark = true;  // toggle the item's check mark before the action
inline constexpr bool kNoMark = false;

// Where a command's action runs: over the main screen (boxes and dialogs), or on a screen of its
// own, with the main screen taken down before and built anew after it.
enum class CommandScreen : uint8_t { kMainScreen, kOwnScreen };

struct CommandRow {
  uint16_t first = 0;  // the commands first..last share the row
  uint16_t last = 0;
  bool mark = kNoMark;
  CommandAction action = nullptr;
  CommandScreen screen = CommandScreen::kMainScreen;
};

// The dispatch table (commands.cpp). A command that no row holds is ignored.
std::span<const CommandRow> CommandTable();
const CommandRow* FindCommandRow(uint16_t command);
// Marks the item if the row says so, then runs the row's action to its end, off the main screen
// when the row says so.
void Dispatch(uint16_t command);

// Actions of the table's own rows.
void ShowInformation(uint16_t command);  // chirp, the item's text in the information box, chirp
[[noreturn]] void EndProgram(uint16_t command);
void ContinueProgram(uint16_t command);  // nothing: the menu is closed already

// The exercise topic of an exercise command: 10 x (command mod 100) + command div 100.
int16_t ExerciseTopic(uint16_t command);

struct ProgramState {
  saa::Event event;  // written by the menu loop
};
// A read-only view of the shell's record.
const ProgramState& Program();

// Start-up of every module bottom up, the settings, the cursors, the title sequence, the child
// of the run (asked from the family's list when it names several) and the main screen.
void StartUp();
// Polls the menus and carries out one command at a time; the end command leaves the program.
[[noreturn]] void MainLoop();
// The program body: StartUp, then MainLoop.
[[noreturn]] void ProgramMain();

}  // namespace shell

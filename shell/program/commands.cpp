// The dispatch table: one row per menu command or range of commands.
//
// A screen joins the menu with one row here, for example
//   {401, 401, kMark, [](uint16_t) { ShowTimeScreen(); }},
// plus its header above and its library in this folder's CMakeLists.txt.
#include <array>

#include "extras/clockscreens/clockscreens.h"
#include "shell/program/program.h"

namespace shell {

namespace {

constexpr CommandRow kCommandRows[] = {
    {601, 601, kNoMark, EndProgram},
    {602, 602, kNoMark, ContinueProgram},
    {401, 401, kMark, [](uint16_t) { extras::ShowTimeScreen(); }},
    {402, 402, kMark, [](uint16_t) { extras::SetClockScreen(); }},
    {32001, 32008, kMark, ShowInformation},
    {32011, 32015, kMark, ShowInformation},
};

}  // namespace

std::span<const CommandRow> CommandTable() { return kCommandRows; }

}  // namespace shell

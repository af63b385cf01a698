// The program's menu commands: each menu's id and the command of each of its items, named after
// the menu and the item's hotkey letter (the letters of the help keys, M.1.A for kTeil1A). The
// program's menu tree declares them, its command table dispatches them.
#pragma once

#include <cstdint>

namespace shell {

enum class MenuBefehl : uint16_t {
  kTeil1 = 100,  // plus and minus up to 100
  kTeil1A,
  kTeil1B,
  kTeil1C,
  kTeil1D,
  kTeil1E,
  kTeil1F,
  kTeil1G,
  kTeil1H,
  kTeil1I,
  kTeil1J,
  kTeil1K,
  kTeil1L,
  kTeil2 = 200,  // up to 200, the small multiplication table, division
  kTeil2A,
  kTeil2B,
  kTeil2C,
  kTeil2D,
  kTeil2E,
  kTeil2F,
  kTeil2G,
  kTeil2H,
  kTeil2I,
  kTeil2J,
  kTeil3 = 300,  // mixed tasks with brackets
  kTeil3A,
  kTeil3B,
  kTeil3C,
  kTeil3D,
  kTeil3E,
  kTeil3F,
  kTeil3G,
  kTeil3H,
  kTeil3I,
  kTeil3J,
  kExtrawurst = 400,
  kExtrawurstA,  // the two clocks
  kExtrawurstB,  // set the clock
  kExtrawurstC,  // the program guesses
  kExtrawurstD,  // the child guesses
  kEnde = 600,
  kEndeE,  // end the program
  kEndeF,  // go on
  kEndeS,  // the letter puzzle
  kInformationen = 32000,
  kInformationenG,  // the other learning programs, G … K
  kInformationenM,
  kInformationenA,
  kInformationenS,
  kInformationenB,
  kInformationenH,
  kInformationenK,
  kInformationenUe,  // how to use the program
  kInformationenT,   // sound on or off
  kInformationenO,   // how often the pause comes
  kInformationenP,   // the protocol
  kInformationenR,   // the worksheet
  kInformationenL,   // the licence
  kInformationenF,   // help and the source
  kInformationenW,   // best wishes
};

constexpr uint16_t Nr(MenuBefehl b) { return static_cast<uint16_t>(b); }

}  // namespace shell

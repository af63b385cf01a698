// Gleitfix: a sliding puzzle of the letters A to O on a 4 x 4 board in text mode.
#pragma once

#include <array>
#include <cstdint>

namespace rewards {

inline constexpr int kPuzzleSeite = 4;
inline constexpr int kPuzzleFelder = kPuzzleSeite * kPuzzleSeite;
inline constexpr uint8_t kPuzzleLuecke = 15;  // the value of the gap; 0..14 are A..O

// The board of the running puzzle, position by position, row by row.
struct PuzzleState {
  std::array<uint8_t, kPuzzleFelder> feld{};
  int luecke = kPuzzleFelder - 1;  // position of the gap
  char letzteTaste = 0;
};
const PuzzleState& GetPuzzleState();

// Runs the puzzle until Esc: shuffled by legal moves, solved boards greeted with three bells and
// shuffled anew. Leaves the normal cursor shape and the whole screen as text window.
void RunLetterPuzzle();

}  // namespace rewards

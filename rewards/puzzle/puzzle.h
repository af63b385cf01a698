// Gleitfix: a sliding puzzle of the letters A to O on a 4 x 4 board in text mode.
#pragma once

#include <array>
#include <cstdint>

namespace rewards {

inline constexpr int kPuzzleSide = 4;
inline constexpr int kPuzzleCells = kPuzzleSide * kPuzzleSide;
inline constexpr uint8_t kPuzzleGap = 15;  // the value of the gap; 0..14 are A..O

// The board of the running puzzle, position by position, row by row.
struct PuzzleState {
  std::array<uint8_t, kPuzzleCells> board{};
  int gap = kPuzzleCells - 1;  // position of the gap
  char last_key = 0;
};
const PuzzleState& GetPuzzleState();

// Runs the puzzle until Esc: shuffled by legal moves, solved boards greeted with three bells and
// shuffled anew. Leaves the normal cursor shape and the whole screen as text window.
void RunLetterPuzzle();

}  // namespace rewards

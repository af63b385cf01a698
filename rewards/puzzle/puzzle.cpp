/*
 * Runs a sliding-letter puzzle on the text screen until Esc. The board starts in order, is
 * shuffled by random legal moves, so it can always be solved, and then follows the cursor keys
 * through the same move routine. Cells change only by being drawn, which keeps the screen, the
 * board and the recorded gap in step.
 */
#include "rewards/puzzle/puzzle.h"

#include <string>
#include <string_view>

#include "platform/console/console.h"
#include "tasks/random.h"

namespace rewards {

namespace {

// " Ordne mit den Pfeiltasten <-^v-> die Buchstaben ...", code page 437 (arrows 27, 24, 25, 26).
constexpr std::string_view kTitle =
    " Ordne mit den Pfeiltasten \x1B\x18\x19\x1A die Buchstaben nach dem Alphabet.  Ende mit ESC";

constexpr int kBoardColumn = 31;  // left column of the board
constexpr int kBoardRow = 8;      // top row of the board
constexpr int kTileWidth = 5;
constexpr int kTileHeight = 3;

constexpr int kShuffleMoves = 1000;

constexpr char kExtended = 0;
constexpr char kUnsolved = 1;
constexpr char kEsc = 27;

// Scan codes of the cursor keys; the shuffle uses the directions 0 to 3 in the same order.
constexpr int kUp = 72, kLeft = 75, kRight = 77, kDown = 80;

PuzzleState g_puzzle;

// Position 0 covers columns 31 to 35 and rows 8 to 10, and value 0 shows as A. Drawing kPuzzleGap
// also records p as the gap, which the next move starts from.
void DrawPosition(int p, uint8_t value) {
  const int x = kBoardColumn + kTileWidth * (p % kPuzzleSide);
  const int y = kBoardRow + kTileHeight * (p / kPuzzleSide);
  con::Window(x, y, x + kTileWidth - 1, y + kTileHeight - 1);
  con::ClrScr();
  if (value == kPuzzleGap) {
    g_puzzle.gap = p;
  } else {
    // One row more than the tile, so that the wrap after the last character scrolls nothing.
    con::Window(x, y, x + kTileWidth - 1, y + kTileHeight);
    std::string tile = "\xDA\xC4\xC4\xC4\xBF\xB3 ? \xB3\xC0\xC4\xC4\xC4\xD9";
    tile[7] = static_cast<char>('A' + value);
    con::Write(tile);
  }
  g_puzzle.board[static_cast<size_t>(p)] = value;
}

// The direction is the way the tile slides: up takes the tile below the gap. At an edge t stays g
// and the gap is merely redrawn.
void Move(int direction) {
  const int g = g_puzzle.gap;
  int t = g;
  switch (direction) {
    case 0:
    case kUp:
      if (g / kPuzzleSide < kPuzzleSide - 1) t = g + kPuzzleSide;
      break;
    case 1:
    case kLeft:
      if (g % kPuzzleSide < kPuzzleSide - 1) t = g + 1;
      break;
    case 2:
    case kRight:
      if (g % kPuzzleSide > 0) t = g - 1;
      break;
    case 3:
    case kDown:
      if (g / kPuzzleSide > 0) t = g - kPuzzleSide;
      break;
    default:
      break;
  }
  // The tile goes into the old gap first, because the second call overwrites its value at t.
  DrawPosition(g, g_puzzle.board[static_cast<size_t>(t)]);
  DrawPosition(t, kPuzzleGap);
}

bool Solved() {
  // The last cell needs no check, as only the gap is left for it.
  for (int p = 0; p < kPuzzleCells - 1; ++p)
    if (g_puzzle.board[static_cast<size_t>(p)] != p) return false;
  return true;
}

}  // namespace

const PuzzleState& GetPuzzleState() { return g_puzzle; }

void RunLetterPuzzle() {
  g_puzzle = PuzzleState{};
  con::CursorShape(15, 1);
  con::Window(1, 1, 80, 25);
  con::TextBackground(7);
  con::ClrScr();
  con::TextColor(14);
  con::TextBackground(1);
  con::GotoXY(1, 1);
  con::ClrEol();
  con::Write(kTitle);

  for (int p = 0; p < kPuzzleCells; ++p) DrawPosition(p, static_cast<uint8_t>(p));

  tasks::ReseedRandom();
  char& key = g_puzzle.last_key;
  key = kExtended;
  do {
    // Zero also stands for a new round: it is set before the loop and after a solving move, while
    // kUnsolved keeps the board.
    if (key == kExtended)
      for (int i = 0; i < kShuffleMoves; ++i) Move(static_cast<int>(tasks::RandomBelow(4)));
    key = con::ReadKey();
    if (key == kExtended) {
      Move(static_cast<uint8_t>(con::ReadKey()));
      key = Solved() ? kExtended : kUnsolved;
    }
    if (key == kExtended) con::Write("\a\a\a");
  } while (key != kEsc);

  con::CursorShape(7, 8);
  con::Window(1, 1, 80, 25);
}

}  // namespace rewards

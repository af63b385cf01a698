// The puzzle end to end: moves from the solved board, the solved test after extended keys only,
// the three bells and the fresh shuffle, a real shuffle that can be solved, and the console
// given back.
#include <algorithm>
#include <string>
#include <vector>

#include "testsupport/headless_test.h"

namespace {

constexpr const char* kProgram = GLEITFIX_PROGRAM;
constexpr uint8_t kTile = 0x1E;  // yellow on blue

// The board as the screen shows it: 'A' + value per position, ' ' for the gap.
std::string Board(const testsupport::TextShot& b) {
  std::string board;
  for (int p = 0; p < 16; ++p) {
    const int x = 31 + 5 * (p % 4), y = 8 + 3 * (p / 4);
    const std::string mitte = b.Text(x, y + 1, 5);
    if (b.Text(x, y, 5) == "     " && mitte == "     " && b.Text(x, y + 2, 5) == "     ") {
      board += ' ';
    } else {
      EXPECT_EQ(b.Text(x, y, 5), "┌───┐") << "position " << p;
      EXPECT_EQ(b.Text(x, y + 2, 5), "└───┘") << "position " << p;
      EXPECT_EQ(mitte.substr(0, 4) + mitte.substr(5), "│  │") << "position " << p;
      board += mitte[4];
    }
    for (int dy = 0; dy < 3; ++dy) EXPECT_TRUE(b.AttrIs(x, y + dy, 5, 1, kTile)) << p;
  }
  return board;
}

const std::string kSolved = "ABCDEFGHIJKLMNO ";

int Bells(const std::vector<testsupport::Tone>& tones) {
  int n = 0;
  for (const testsupport::Tone& t : tones) {
    EXPECT_EQ(t, (testsupport::Tone{896, 200})) << "at " << t.start_ms << " ms";
    ++n;
  }
  return n;
}

class LetterPuzzle : public testsupport::HeadlessTest {};

TEST_F(LetterPuzzle, MovesFromTheSolvedBoardAndTheSolvedTestAfterExtendedKeysOnly) {
  // Every shuffle move goes up, which is impossible with the gap in the bottom row.
  const std::string script =
      "wait 200\nshot start\n"
      "type x\nwait 1000\nshot x\n"         // a plain key: no move, no test, no bells
      "key F1\nwait 1000\nshot f1\n"        // no move, but the solved test: three bells
      "key Up\nwait 1000\nshot hoch\n"      // nothing below the gap: solved again, bells
      "key Down\nwait 200\nshot runter\n"   // L down into the gap
      "key F1\nwait 200\n"                  // unsolved: no bells
      "key Up\nwait 1000\nshot zurueck\n"   // L back up: solved, bells
      "key Right\nwait 200\nshot rechts\n"  // O right into the gap
      "key Esc\n";
  ASSERT_EQ(Run(kProgram, script, "0"), 0) << Errors();

  const testsupport::TextShot start = Shot("start");
  ASSERT_TRUE(start.Complete());
  EXPECT_EQ(start.Row(1),
            " Ordne mit den Pfeiltasten ←↑↓→ die Buchstaben nach dem Alphabet.  Ende mit ESC ");
  EXPECT_TRUE(start.AttrIs(1, 1, 80, 1, kTile));
  for (int y = 2; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) {
      if (y < 8 || y > 19 || x < 31 || x > 50) {
        ASSERT_EQ(start.Attr(x, y) >> 4, 7) << x << ',' << y;
      }
    }
  }
  EXPECT_TRUE(start.AttrIs(46, 17, 5, 1, kTile));  // the gap is a blue block
  EXPECT_EQ(Board(start), kSolved);

  EXPECT_EQ(Board(Shot("x")), kSolved);
  EXPECT_EQ(Board(Shot("f1")), kSolved);
  EXPECT_EQ(Board(Shot("hoch")), kSolved);
  EXPECT_EQ(Board(Shot("runter")), "ABCDEFGHIJK MNOL");
  EXPECT_EQ(Board(Shot("zurueck")), kSolved);
  EXPECT_EQ(Board(Shot("rechts")), "ABCDEFGHIJKLMN O");

  // Three bells each after F1, the first Up and the second Up, one by one.
  const std::vector<testsupport::Tone> tones = Tones();
  EXPECT_EQ(Bells(tones), 9);
  ASSERT_EQ(tones.size(), 9u);
  for (size_t i = 1; i < tones.size(); ++i)
    EXPECT_GT(tones[i].start_ms, tones[i - 1].start_ms + tones[i - 1].ms) << "bells run together";

  EXPECT_EQ(Output(), "cursor 7 8 window 1 1 80 25\n");
}

TEST_F(LetterPuzzle, SolvingGivesThreeBellsAndAFreshShuffle) {
  // Gap up, then left and right by turns, ending left: K and L out of place.
  std::string directions = "3";
  for (int i = 0; i < 499; ++i) directions += "21";
  directions += "2";
  const std::string script =
      "wait 200\nshot gemischt\nkey Left\nwait 200\nshot fast\nkey Up\nwait 2000\nshot neu\n"
      "key Esc\n";
  ASSERT_EQ(Run(kProgram, script, directions), 0) << Errors();

  const std::string shuffled = "ABCDEFGHIJ KMNOL";
  EXPECT_EQ(Board(Shot("gemischt")), shuffled);
  EXPECT_EQ(Board(Shot("fast")), "ABCDEFGHIJK MNOL");
  EXPECT_EQ(Board(Shot("neu")), shuffled);  // the same 1000 draws again
  EXPECT_EQ(Bells(Tones()), 3);
}

TEST_F(LetterPuzzle, TheShuffleLeavesASolvablePuzzleAndEscEndsItUnsolved) {
  ASSERT_EQ(Run(kProgram, "wait 200\nshot gemischt\nkey Esc\n"), 0) << Errors();
  const std::string board = Board(Shot("gemischt"));
  ASSERT_EQ(board.size(), 16u);
  EXPECT_NE(board, kSolved);

  // Every letter once; solvable when the permutation's parity equals the gap's distance from
  // the last position.
  std::vector<int> values;
  for (char c : board) values.push_back(c == ' ' ? 15 : c - 'A');
  std::vector<int> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < 16; ++i) ASSERT_EQ(sorted[static_cast<size_t>(i)], i) << board;
  int inversions = 0;
  for (size_t i = 0; i < 16; ++i)
    for (size_t j = i + 1; j < 16; ++j) inversions += values[i] > values[j];
  const int gap = static_cast<int>(board.find(' '));
  const int distance = (3 - gap / 4) + (3 - gap % 4);
  EXPECT_EQ(inversions % 2, distance % 2) << board;

  EXPECT_TRUE(Tones().empty());
  EXPECT_EQ(Output(), "cursor 7 8 window 1 1 80 25\n");
}

}  // namespace

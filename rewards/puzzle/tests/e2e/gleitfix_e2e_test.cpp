// The puzzle end to end: moves from the solved board, the solved test after extended keys only,
// the three bells and the fresh shuffle, a real shuffle that can be solved, and the console
// given back.
#include <algorithm>
#include <string>
#include <vector>

#include "rewards/puzzle/tests/e2e/lauf.h"

namespace {

constexpr const char* kProgramm = GLEITFIX_PROGRAMM;
constexpr uint8_t kKachel = 0x1E;  // yellow on blue

// The board as the screen shows it: 'A' + value per position, ' ' for the gap.
std::string Brett(const lauf::Bild& b) {
  std::string brett;
  for (int p = 0; p < 16; ++p) {
    const int x = 31 + 5 * (p % 4), y = 8 + 3 * (p / 4);
    const std::string mitte = b.Text(x, y + 1, 5);
    if (b.Text(x, y, 5) == "     " && mitte == "     " && b.Text(x, y + 2, 5) == "     ") {
      brett += ' ';
    } else {
      EXPECT_EQ(b.Text(x, y, 5), "┌───┐") << "position " << p;
      EXPECT_EQ(b.Text(x, y + 2, 5), "└───┘") << "position " << p;
      EXPECT_EQ(mitte.substr(0, 4) + mitte.substr(5), "│  │") << "position " << p;
      brett += mitte[4];
    }
    for (int dy = 0; dy < 3; ++dy) EXPECT_TRUE(b.AttrIst(x, y + dy, 5, kKachel)) << p;
  }
  return brett;
}

const std::string kGeordnet = "ABCDEFGHIJKLMNO ";

int Glocken(const std::vector<lauf::Ton>& toene) {
  int n = 0;
  for (const lauf::Ton& t : toene) {
    EXPECT_EQ(t, (lauf::Ton{896, 200})) << "at " << t.ab_ms << " ms";
    ++n;
  }
  return n;
}

class GleitfixTest : public lauf::HeadlessTest {};

TEST_F(GleitfixTest, MovesFromTheSolvedBoardAndTheSolvedTestAfterExtendedKeysOnly) {
  // Every shuffle move goes up, which is impossible with the gap in the bottom row.
  const std::string script =
      "wait 200\nshot start\n"
      "type x\nwait 1000\nshot x\n"          // a plain key: no move, no test, no bells
      "key F1\nwait 1000\nshot f1\n"         // no move, but the solved test: three bells
      "key Up\nwait 1000\nshot hoch\n"       // nothing below the gap: solved again, bells
      "key Down\nwait 200\nshot runter\n"    // L down into the gap
      "key F1\nwait 200\n"                   // unsolved: no bells
      "key Up\nwait 1000\nshot zurueck\n"    // L back up: solved, bells
      "key Right\nwait 200\nshot rechts\n"   // O right into the gap
      "key Esc\n";
  ASSERT_EQ(Starte(kProgramm, script, "0"), 0) << Fehler();

  const lauf::Bild start = Shot("start");
  ASSERT_TRUE(start.Da());
  EXPECT_EQ(start.Zeile(1),
            " Ordne mit den Pfeiltasten ←↑↓→ die Buchstaben nach dem Alphabet.  Ende mit ESC ");
  EXPECT_TRUE(start.AttrIst(1, 1, 80, kKachel));
  for (int y = 2; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) {
      if (y < 8 || y > 19 || x < 31 || x > 50) {
        ASSERT_EQ(start.Attr(x, y) >> 4, 7) << x << ',' << y;
      }
    }
  }
  EXPECT_TRUE(start.AttrIst(46, 17, 5, kKachel));  // the gap is a blue block
  EXPECT_EQ(Brett(start), kGeordnet);

  EXPECT_EQ(Brett(Shot("x")), kGeordnet);
  EXPECT_EQ(Brett(Shot("f1")), kGeordnet);
  EXPECT_EQ(Brett(Shot("hoch")), kGeordnet);
  EXPECT_EQ(Brett(Shot("runter")), "ABCDEFGHIJK MNOL");
  EXPECT_EQ(Brett(Shot("zurueck")), kGeordnet);
  EXPECT_EQ(Brett(Shot("rechts")), "ABCDEFGHIJKLMN O");

  // Three bells each after F1, the first Up and the second Up, one by one.
  const std::vector<lauf::Ton> toene = Toene();
  EXPECT_EQ(Glocken(toene), 9);
  ASSERT_EQ(toene.size(), 9u);
  for (size_t i = 1; i < toene.size(); ++i)
    EXPECT_GT(toene[i].ab_ms, toene[i - 1].ab_ms + toene[i - 1].ms) << "bells run together";

  EXPECT_EQ(Ausgabe(), "cursor 7 8 window 1 1 80 25\n");
}

TEST_F(GleitfixTest, SolvingGivesThreeBellsAndAFreshShuffle) {
  // Gap up, then left and right by turns, ending left: K and L out of place.
  std::string richtungen = "3";
  for (int i = 0; i < 499; ++i) richtungen += "21";
  richtungen += "2";
  const std::string script =
      "wait 200\nshot gemischt\nkey Left\nwait 200\nshot fast\nkey Up\nwait 2000\nshot neu\n"
      "key Esc\n";
  ASSERT_EQ(Starte(kProgramm, script, richtungen), 0) << Fehler();

  const std::string gemischt = "ABCDEFGHIJ KMNOL";
  EXPECT_EQ(Brett(Shot("gemischt")), gemischt);
  EXPECT_EQ(Brett(Shot("fast")), "ABCDEFGHIJK MNOL");
  EXPECT_EQ(Brett(Shot("neu")), gemischt);  // the same 1000 draws again
  EXPECT_EQ(Glocken(Toene()), 3);
}

TEST_F(GleitfixTest, TheShuffleLeavesASolvablePuzzleAndEscEndsItUnsolved) {
  ASSERT_EQ(Starte(kProgramm, "wait 200\nshot gemischt\nkey Esc\n"), 0) << Fehler();
  const std::string brett = Brett(Shot("gemischt"));
  ASSERT_EQ(brett.size(), 16u);
  EXPECT_NE(brett, kGeordnet);

  // Every letter once; solvable when the permutation's parity equals the gap's distance from
  // the last position.
  std::vector<int> wert;
  for (char c : brett) wert.push_back(c == ' ' ? 15 : c - 'A');
  std::vector<int> sortiert = wert;
  std::sort(sortiert.begin(), sortiert.end());
  for (int i = 0; i < 16; ++i) ASSERT_EQ(sortiert[static_cast<size_t>(i)], i) << brett;
  int fehlstellungen = 0;
  for (size_t i = 0; i < 16; ++i)
    for (size_t j = i + 1; j < 16; ++j) fehlstellungen += wert[i] > wert[j];
  const int luecke = static_cast<int>(brett.find(' '));
  const int abstand = (3 - luecke / 4) + (3 - luecke % 4);
  EXPECT_EQ(fehlstellungen % 2, abstand % 2) << brett;

  EXPECT_TRUE(Toene().empty());
  EXPECT_EQ(Ausgabe(), "cursor 7 8 window 1 1 80 25\n");
}

}  // namespace

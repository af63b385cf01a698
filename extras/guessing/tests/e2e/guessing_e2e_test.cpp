// The guessing games end to end: layouts with their colours, every tone, the bound rules of the
// program's guesses, the child's entries (0, above 100, more than five digits, Enter alone), the
// try counter, another round with Space and Esc back to an intact main screen.
#include <string>
#include <vector>

#include "testsupport/headless_test.h"

namespace {

constexpr const char* kProgram = GUESSING_PROGRAM;
constexpr uint8_t kPanel = 0x6E;  // yellow on brown
constexpr uint8_t kWhite = 0x6F;  // white on brown
constexpr uint8_t kBlack = 0x70;  // black on light grey

using testsupport::Tone;

class GuessingGames : public testsupport::HeadlessTest {
 protected:
  // The number between two texts of a row.
  static int NumberBetween(const testsupport::TextShot& b, int y, const std::string& before,
                           const std::string& after) {
    const std::string z = b.Row(y);
    const size_t a = z.find(before);
    const size_t e = z.find(after, a == std::string::npos ? 0 : a + before.size());
    if (a == std::string::npos || e == std::string::npos) return -1;
    return std::stoi(z.substr(a + before.size(), e - a - before.size()));
  }
};

// ------------------------------------------------------------------ the program guesses

struct Round {
  const char* name;
  const char* draws;         // random draws: the first guess, then 0 or 1 per guess
  const char* answers;       // V or H
  std::vector<int> guesses;  // the guesses shown, the first one included
};

class Bounds : public GuessingGames, public ::testing::WithParamInterface<Round> {};

TEST_P(Bounds, GuessesFollowTheBoundRules) {
  const Round& r = GetParam();
  std::string script = "wait 1000\nshot t0\n";
  int n = 0;
  for (const char* a = r.answers; *a; ++a)
    script += std::string("type ") + *a + "\nwait 1500\nshot t" + std::to_string(++n) + "\n";
  script += "key Esc\nwait 200\ntype q\n";
  ASSERT_EQ(Run(kProgram, script, std::string("errate ") + r.draws), 0) << Errors();

  std::vector<int> shown;
  for (int i = 0; i <= n; ++i)
    shown.push_back(NumberBetween(Shot("t" + std::to_string(i)), 10, "geheime Zahl ", " ?!"));
  EXPECT_EQ(shown, r.guesses);
}

INSTANTIATE_TEST_SUITE_P(
    Rounds, Bounds,
    ::testing::Values(
        // After V the top is g + 2, after H the bottom is g; the range closes to 40..41, where
        // H opens it up to 100 again, or V down to 1, both keeping the last direction (up).
        Round{"ReopenUp",
              "50,0,1,0,0,0,0,0,0,0",
              "VHVHHHHHH",
              {50, 25, 39, 31, 36, 38, 39, 40, 40, 70}},
        Round{"ReopenDown",
              "50,0,1,0,0,0,0,0,0,0",
              "VHVHHHHHV",
              {50, 25, 39, 31, 36, 38, 39, 40, 40, 60}},
        // A draw of 0 gives 1 at first; below 1 is clamped to 1.
        Round{"BottomClamp", "0", "VV", {1, 1, 1}},
        // Thinking of 100: only the random 1 climbs from 99 to 100.
        Round{"UpTo100", "95,0,0,0,0,1", "HHHHH", {95, 97, 98, 99, 99, 100}},
        // 99 + (101 - 99) div 2 + 1 is clamped to 100.
        Round{"TopClamp", "99,0,1,1,1,1,1", "VHHHHH", {99, 49, 76, 89, 96, 99, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GuessingGames, ProgramGuessesScreenRoundLayoutTonesAndEnd) {
  // Guess 50, V, then x and cursor up (scan code 72, "H"): asked again about 25; j: found.
  // Space: a new round; Esc leaves.
  const std::string script =
      "wait 1000\nshot frage\ntype V\nwait 1500\ntype x\nwait 500\nshot echo\nwait 1000\n"
      "key Up\nwait 1500\nshot wieder\ntype j\nwait 2000\nshot gefunden\nkey Space\n"
      "wait 1000\nshot neu\nkey Esc\nwait 500\ntype q\n";
  ASSERT_EQ(Run(kProgram, script, "errate 50,0,30"), 0) << Errors();

  const testsupport::TextShot f = Shot("frage");
  ASSERT_TRUE(f.Complete());
  EXPECT_EQ(f.Text(8, 5, 69),
            "I C H   E R R A T E   J E D E   G E H E I M Z A H L   B I S   1 0 0, ");
  EXPECT_EQ(f.Text(14, 7, 53), "D I E   D U   D I R   G E M E R K T   H A S T   ! ! !");
  EXPECT_TRUE(f.AttrIs(8, 5, 69, 1, kBlack));
  for (int y : {9, 11, 13, 14, 15, 16, 17}) EXPECT_TRUE(f.AttrIs(14, y, 55, 1, kPanel)) << y;
  EXPECT_EQ(f.Text(14, 10, 55),
            "  Ist es etwa die super geheime Zahl 50 ?!" + std::string(13, ' '));
  EXPECT_TRUE(f.AttrIs(14, 10, 37, 1, kPanel));
  EXPECT_TRUE(f.AttrIs(51, 10, 2, 1, kWhite));
  EXPECT_TRUE(f.AttrIs(53, 10, 3, 1, kPanel));
  EXPECT_EQ(f.Text(14, 14, 23), "  Gib J, V oder H ein: ");
  EXPECT_EQ(f.Text(14, 16, 55), "  (J für Ja, V für weiter vorn, H für weiter hinten)   ");
  EXPECT_EQ(f.Text(14, 20, 54), "              <Esc> - Taste  =  E N D E               ");
  EXPECT_TRUE(f.AttrIs(14, 20, 54, 1, kBlack));
  EXPECT_EQ(f.Attr(13, 10) >> 4, 7);
  EXPECT_EQ(f.Attr(69, 10) >> 4, 7);

  EXPECT_EQ(Shot("echo").Text(14, 14, 24), "  Gib J, V oder H ein: x");
  EXPECT_EQ(NumberBetween(Shot("wieder"), 10, "geheime Zahl ", " ?!"), 25);

  const testsupport::TextShot g = Shot("gefunden");
  EXPECT_EQ(g.Text(14, 10, 55),
            "  So, so, das ist also die super geheime Zahl 25 !!" + std::string(4, ' '));
  EXPECT_TRUE(g.AttrIs(60, 10, 2, 1, kWhite));
  EXPECT_TRUE(g.AttrIs(62, 10, 3, 1, kPanel));
  EXPECT_EQ(g.Text(14, 15, 55), "  ! ! !  Das habe ich mir doch gleich gedacht  ! ! !   ");
  EXPECT_EQ(g.Text(14, 20, 55), "  Leertaste = nochmal,     < Esc > - Taste = E N D E   ");
  for (int y : {9, 11, 13, 14, 15, 16, 17, 19, 20, 21})
    EXPECT_TRUE(g.AttrIs(14, y, 55, 1, kPanel)) << y;
  EXPECT_EQ(g.Text(14, 14, 55), std::string(55, ' '));
  EXPECT_EQ(g.Attr(14, 18) >> 4, 7);

  EXPECT_EQ(NumberBetween(Shot("neu"), 10, "geheime Zahl ", " ?!"), 30);

  const std::vector<Tone> round = {{880, 50}, {440, 100}};
  std::vector<Tone> expected = round;
  expected.insert(expected.end(), {{1000, 100}, {800, 100}});                         // V
  expected.push_back({1000, 100});                                                    // x
  expected.push_back({1000, 100});                                                    // cursor up
  expected.insert(expected.end(), {{1000, 100}, {500, 50}, {800, 150}, {500, 100}});  // j
  expected.insert(expected.end(), round.begin(), round.end());
  EXPECT_EQ(Tones(), expected);

  EXPECT_EQ(Output(), "fenster 2 1 cursor 32\n");
  ExpectSameScreen(Shot("start"), Shot("ende"));
}

// ------------------------------------------------------------------ the child guesses

TEST_F(GuessingGames, ChildGuessesScreenEntriesHintsAndTheTryCounter) {
  // The secret is 42 (draw 41). Enter alone on the first try asks it again; 0 is too small;
  // 101 and 123456 (kept as 12345) are not taken; 50 is too big; Enter alone takes 50 again;
  // then tries 4 to 9 with 41 and 43 (Alt+M, an extended key with the scan code of "2", typed
  // within each), and 42 at the tenth try.
  std::string script =
      "wait 4500\nshot frage\nkey Enter\nwait 500\nshot leer\n"
      "type 0\nkey Enter\nwait 1500\nshot null\n"
      "type 101\nkey Enter\nwait 300\nshot hundert1\ntype 123456\nkey Enter\nwait 300\n"
      "type 50\nkey Enter\nwait 1500\nshot fuenfzig\nkey Enter\nwait 1500\nshot nochmal\n";
  for (int i = 0; i < 6; ++i)
    script +=
        std::string("type 4\nalt m\ntype ") + (i % 2 ? "3" : "1") + "\nkey Enter\nwait 1500\n";
  script +=
      "shot zehn\ntype 42\nkey Enter\nwait 3500\nshot richtig\n"
      "key Space\nwait 4500\nkey Enter\nwait 500\nshot runde2\nkey Esc\nwait 500\ntype q\n";
  ASSERT_EQ(Run(kProgram, script, "rate 41"), 0) << Errors();

  const testsupport::TextShot f = Shot("frage");
  ASSERT_TRUE(f.Complete());
  EXPECT_EQ(f.Text(14, 7, 55), "   R A T E   E I N E   Z A H L   B I S  1 0 0   ! !    ");
  EXPECT_TRUE(f.AttrIs(14, 7, 55, 1, kBlack));
  EXPECT_EQ(f.Text(14, 10, 55), "   Gib deinen  1. Versuch ein: " + std::string(24, ' '));
  for (int y : {9, 10, 11}) EXPECT_TRUE(f.AttrIs(14, y, 55, 1, kPanel)) << y;
  EXPECT_EQ(f.Text(14, 20, 54), "              <Esc> - Taste  =  E N D E               ");
  EXPECT_TRUE(f.AttrIs(14, 20, 54, 1, kBlack));

  EXPECT_EQ(Shot("leer").Text(14, 10, 33), "   Gib deinen  1. Versuch ein:   ");

  const testsupport::TextShot n = Shot("null");
  EXPECT_EQ(n.Text(14, 14, 55), "    0 ist es nicht." + std::string(36, ' '));
  EXPECT_TRUE(n.AttrIs(14, 14, 5, 1, kWhite));
  EXPECT_TRUE(n.AttrIs(19, 14, 14, 1, kPanel));
  EXPECT_EQ(n.Text(14, 16, 55), "    Versuch es mit einer GRÖSSEREN Zahl!" + std::string(15, ' '));
  EXPECT_EQ(n.Text(14, 10, 33), "   Gib deinen  2. Versuch ein:   ");

  const testsupport::TextShot h = Shot("hundert1");
  EXPECT_EQ(h.Text(14, 10, 33), "   Gib deinen  2. Versuch ein:   ");  // asked again
  EXPECT_EQ(h.Text(14, 14, 19), "    0 ist es nicht.");                // not judged

  const testsupport::TextShot k = Shot("fuenfzig");
  EXPECT_EQ(k.Text(14, 14, 20), "    50 ist es nicht.");
  EXPECT_EQ(k.Text(14, 16, 40), "    Versuch es mit einer KLEINEREN Zahl!");
  EXPECT_EQ(k.Text(14, 10, 33), "   Gib deinen  3. Versuch ein:   ");
  EXPECT_EQ(Shot("nochmal").Text(14, 10, 33), "   Gib deinen  4. Versuch ein:   ");
  EXPECT_EQ(Shot("nochmal").Text(14, 14, 20), "    50 ist es nicht.");
  EXPECT_EQ(Shot("zehn").Text(14, 10, 33), "   Gib deinen 10. Versuch ein:   ");

  const testsupport::TextShot r = Shot("richtig");
  EXPECT_EQ(r.Text(14, 14, 43), "           ***  Hurra, 42 ist richtig.  ***");
  EXPECT_TRUE(r.AttrIs(14, 14, 23, 1, kPanel));
  EXPECT_TRUE(r.AttrIs(37, 14, 2, 1, kWhite));
  EXPECT_TRUE(r.AttrIs(39, 14, 18, 1, kPanel));
  EXPECT_EQ(r.Text(14, 16, 55), " Ich gratuliere! Du hast es in 10 Versuchen geschafft. ");
  EXPECT_EQ(r.Text(14, 20, 55), " Leertaste = nochmal,      < Esc > - Taste = E N D E   ");
  for (int y : {19, 20, 21}) EXPECT_TRUE(r.AttrIs(14, y, 55, 1, kPanel)) << y;

  // A new round: Enter alone on its first try judges nothing either.
  const testsupport::TextShot z = Shot("runde2");
  EXPECT_EQ(z.Text(14, 10, 33), "   Gib deinen  1. Versuch ein:   ");
  EXPECT_EQ(z.Text(14, 14, 55), std::string(55, ' '));

  std::vector<Tone> expected = {{880, 50}, {440, 100}};
  expected.insert(expected.end(), {{1000, 100}, {800, 100}});  // 0
  expected.insert(expected.end(), {{1000, 100}, {500, 50}});   // 50
  expected.insert(expected.end(), {{1000, 100}, {500, 50}});   // Enter: 50 again
  for (int i = 0; i < 3; ++i)
    expected.insert(expected.end(), {{1000, 100}, {800, 100}, {1000, 100}, {500, 50}});
  expected.insert(expected.end(), {{1000, 100}, {440, 500}, {880, 500}, {440, 1000}});  // 42
  expected.insert(expected.end(), {{880, 50}, {440, 100}});
  EXPECT_EQ(Tones(), expected);

  EXPECT_EQ(Output(), "fenster 2 1 cursor 32\n");
  ExpectSameScreen(Shot("start"), Shot("ende"));
}

TEST_F(GuessingGames, TheTryCounterCountsOnPast255) {
  std::string script = "wait 4500\n";
  for (int i = 0; i < 256; ++i) script += "type 41\nkey Enter\nwait 1200\n";
  script +=
      "shot frage257\ntype 42\nkey Enter\nwait 3500\nshot richtig\nkey Esc\nwait 500\ntype q\n";
  ASSERT_EQ(Run(kProgram, script, "rate 41"), 0) << Errors();
  EXPECT_EQ(Shot("frage257").Text(14, 10, 34), "   Gib deinen 257. Versuch ein:   ");
  EXPECT_EQ(Shot("richtig").Text(14, 16, 56),
            " Ich gratuliere! Du hast es in 257 Versuchen geschafft. ");
}

TEST_F(GuessingGames, BothGamesAgainAndAgainLeaveTheMainScreenAsAtStart) {
  // Three games of each kind, ended by Esc at a question, by a key after a round and by Esc
  // while typing.
  ASSERT_EQ(Run(kProgram,
                "wait 1000\nkey Esc\nwait 500\ntype w\nwait 1000\ntype j\nwait 2000\ntype x\n"
                "wait 500\ntype w\nwait 1000\nkey Esc\nwait 500\ntype q\n",
                "errate"),
            0)
      << Errors();
  EXPECT_EQ(Output(), "fenster 2 1 cursor 32\nfenster 2 1 cursor 32\nfenster 2 1 cursor 32\n");
  ExpectSameScreen(Shot("start"), Shot("ende"));

  ASSERT_EQ(Run(kProgram,
                "wait 4500\ntype 12\nkey Esc\nwait 500\ntype w\nwait 4500\nkey Esc\nwait 500\n"
                "type q\n",
                "rate"),
            0)
      << Errors();
  EXPECT_EQ(Output(), "fenster 2 1 cursor 32\nfenster 2 1 cursor 32\n");
  ExpectSameScreen(Shot("start"), Shot("ende"));
}

}  // namespace

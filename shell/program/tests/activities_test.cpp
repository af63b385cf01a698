// ziffel end to end through the headless front end: the sound and pause dialogs, the letter
// puzzle and the two guessing games chosen from the menus, each back to the main screen as it
// was after start-up, with the sound setting governing the chirp and nothing else.
#include <string>
#include <vector>

#include "rewards/puzzle/tests/e2e/lauf.h"

namespace {

constexpr const char* kZiffel = ZIFFEL_PROGRAM;

// A key ends the title sequence; the main screen stands when the wait is over.
const std::string kVorspann = "wait 200\nkey Space\nwait 3000\n";
constexpr int64_t kVorspann_ms = 3300;

class Aktivitaeten : public lauf::HeadlessTest {};

TEST_F(Aktivitaeten, EveryScreenFromTheMenuAndBackToTheMainScreen) {
  const std::string script =
      kVorspann +
      "shot start\n"
      "alt i\nkey t\nwait 800\nshot tondialog\ntype a\nwait 300\nshot nach_ton\n"  // 32009: sound off
      "alt i\nkey o\nwait 300\ntype 12\nkey Enter\nwait 300\nshot klar\n"    // 32010: 12, silent
      "type k\nwait 300\nshot nach_pause\n"
      "alt e\nkey s\nwait 300\nshot gleitfix\nkey Esc\nwait 300\nshot nach_gleitfix\n"  // 603
      "alt x\nkey c\nwait 1000\nshot errate\nkey Esc\nwait 300\nshot nach_errate\n"  // 403
      "alt x\nkey d\nwait 4500\nshot rate\nkey Esc\nwait 300\nshot nach_rate\n"      // 404
      "alt i\nkey t\nwait 300\ntype e\nwait 300\n"                                 // sound on
      "shot zurueck\nalt e\nkey e\nwait 500\nkey Enter\n";
  ASSERT_EQ(Starte(kZiffel, script, "", "--no-mouse"), 0) << Fehler();

  const lauf::Bild start = Shot("start");
  ASSERT_TRUE(start.Da());
  EXPECT_NE(start.Zeile(1).find("Extrawurst"), std::string::npos) << start.Zeile(1);

  EXPECT_EQ(Shot("tondialog").Text(17, 14, 40), " Tippe bitte A für aus oder E für ein : ");
  EXPECT_EQ(Shot("klar").Text(15, 10, 46), "    Alles klar, nun zeige ich nach 12 Aufgaben");
  EXPECT_EQ(Shot("gleitfix").Text(1, 1, 27), " Ordne mit den Pfeiltasten ");
  EXPECT_EQ(Shot("errate").Text(14, 7, 53), "D I E   D U   D I R   G E M E R K T   H A S T   ! ! !");
  EXPECT_EQ(Shot("rate").Text(14, 10, 31), "   Gib deinen  1. Versuch ein: ");

  for (const char* name :
       {"nach_ton", "nach_pause", "nach_gleitfix", "nach_errate", "nach_rate", "zurueck"}) {
    const lauf::Bild b = Shot(name);
    ASSERT_TRUE(b.Da()) << name;
    for (int y = 1; y <= 25; ++y) {
      EXPECT_EQ(b.Zeile(y), start.Zeile(y)) << name << ", row " << y;
      EXPECT_TRUE(b.attr[static_cast<size_t>(y - 1)] == start.attr[static_cast<size_t>(y - 1)])
          << name << ", attributes of row " << y;
    }
  }

  // After the title: the chirp before the sound dialog, then none while the sound is off (the
  // pause dialog's three, the sound dialog's second), and the farewell's; the games' tones
  // sound all the same.
  const std::vector<lauf::Ton> toene = Toene();
  int chirps = 0, runden = 0;
  for (const lauf::Ton& t : toene) {
    if (t.ab_ms < kVorspann_ms) continue;
    chirps += t.hz == 1500;
    runden += t == lauf::Ton{880, 50};
  }
  EXPECT_EQ(chirps, 2);
  EXPECT_EQ(runden, 2);
}

}  // namespace

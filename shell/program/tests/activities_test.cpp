// ziffel end to end through the headless front end: the sound and pause dialogs, the letter
// puzzle and the two guessing games chosen from the menus, each back to the main screen as it
// was after start-up, with the sound setting governing the chirp and nothing else.
#include <string>
#include <vector>

#include "testsupport/headless_test.h"

namespace {

constexpr const char* kZiffel = ZIFFEL_PROGRAM;

// A key ends the title sequence; the main screen stands when the wait is over.
const std::string kPrelude = "wait 200\nkey Space\nwait 3000\n";
constexpr int64_t kPrelude_ms = 3300;

class Activities : public testsupport::HeadlessTest {};

TEST_F(Activities, EveryScreenFromTheMenuAndBackToTheMainScreen) {
  const std::string script =
      kPrelude +
      "shot start\n"
      "alt i\nkey t\nwait 800\nshot tondialog\ntype a\nwait 300\nshot nach_ton\n"  // 32009: sound
                                                                                   // off
      "alt i\nkey o\nwait 300\ntype 12\nkey Enter\nwait 300\nshot klar\n"  // 32010: 12, silent
      "type k\nwait 300\nshot nach_pause\n"
      "alt e\nkey s\nwait 300\nshot gleitfix\nkey Esc\nwait 300\nshot nach_gleitfix\n"  // 603
      "alt x\nkey c\nwait 1000\nshot errate\nkey Esc\nwait 300\nshot nach_errate\n"     // 403
      "alt x\nkey d\nwait 4500\nshot rate\nkey Esc\nwait 300\nshot nach_rate\n"         // 404
      "alt i\nkey t\nwait 300\ntype e\nwait 300\n"                                      // sound on
      "shot zurueck\nalt e\nkey e\nwait 500\nkey Enter\n";
  ASSERT_EQ(Run(kZiffel, script, "", "--no-mouse"), 0) << Errors();

  const testsupport::TextShot start = Shot("start");
  ASSERT_TRUE(start.Complete());
  EXPECT_NE(start.Row(1).find("Extrawurst"), std::string::npos) << start.Row(1);

  EXPECT_EQ(Shot("tondialog").Text(17, 14, 40), " Tippe bitte A für aus oder E für ein : ");
  EXPECT_EQ(Shot("klar").Text(15, 10, 46), "    Alles klar, nun zeige ich nach 12 Aufgaben");
  EXPECT_EQ(Shot("gleitfix").Text(1, 1, 27), " Ordne mit den Pfeiltasten ");
  EXPECT_EQ(Shot("errate").Text(14, 7, 53),
            "D I E   D U   D I R   G E M E R K T   H A S T   ! ! !");
  EXPECT_EQ(Shot("rate").Text(14, 10, 31), "   Gib deinen  1. Versuch ein: ");

  for (const char* name :
       {"nach_ton", "nach_pause", "nach_gleitfix", "nach_errate", "nach_rate", "zurueck"}) {
    ExpectSameScreen(start, Shot(name), std::string(name) + ", ");
  }

  // After the title: the chirp before the sound dialog, then none while the sound is off (the
  // pause dialog's three, the sound dialog's second), and the farewell's; the games' tones
  // sound all the same.
  const std::vector<testsupport::Tone> tones = Tones();
  int chirps = 0, rounds = 0;
  for (const testsupport::Tone& t : tones) {
    if (t.start_ms < kPrelude_ms) continue;
    chirps += t.hz == 1500;
    rounds += t == testsupport::Tone{880, 50};
  }
  EXPECT_EQ(chirps, 2);
  EXPECT_EQ(rounds, 2);
}

}  // namespace

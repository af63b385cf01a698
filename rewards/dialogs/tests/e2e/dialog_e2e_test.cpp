// The settings dialogs end to end: layouts with their colours, the keys each one takes and
// refuses, the pause interval's range and five-digit rule, the key left waiting after the
// confirmation, the chirp that the sound setting governs, and the main screen given back.
#include <algorithm>
#include <string>
#include <vector>

#include "rewards/puzzle/tests/e2e/lauf.h"

namespace {

constexpr const char* kProgramm = DIALOG_PROGRAMM;
constexpr uint8_t kForm = 0x4E;  // yellow on red

class DialogTest : public lauf::HeadlessTest {
 protected:
  // Chirps in the speaker log: runs of 19 tones rising from 1500 Hz.
  int Chirps() const {
    int n = 0;
    for (const lauf::Ton& t : Toene()) n += t.hz == 1500;
    return n;
  }

  // Everything outside the form's rows from column x, w wide, is the grey desktop.
  static void Umgebung(const lauf::Bild& b, int x, int w, const std::vector<int>& zeilen) {
    for (int y = 1; y <= 25; ++y) {
      const bool form = std::find(zeilen.begin(), zeilen.end(), y) != zeilen.end();
      for (int c = 1; c <= 80; ++c) {
        if (form && c >= x && c < x + w) {
          ASSERT_EQ(b.Attr(c, y), kForm) << c << ',' << y;
        } else {
          ASSERT_EQ(b.Attr(c, y) >> 4, 7) << c << ',' << y;
          ASSERT_EQ(b.Text(c, y, 1), " ") << c << ',' << y;
        }
      }
    }
  }

  static void MainScreenWieAmStart(const lauf::Bild& start, const lauf::Bild& ende) {
    ASSERT_TRUE(start.Da());
    ASSERT_TRUE(ende.Da());
    for (int y = 1; y <= 25; ++y) {
      EXPECT_EQ(ende.Zeile(y), start.Zeile(y)) << "row " << y;
      EXPECT_TRUE(ende.attr[static_cast<size_t>(y - 1)] == start.attr[static_cast<size_t>(y - 1)])
          << "attributes of row " << y;
    }
  }
};

TEST_F(DialogTest, SoundDialogTakesOnlyItsFourLettersAndGovernsTheChirp) {
  // x, 1, Enter and F7 (an extended key whose scan code is "A") change nothing and are not
  // shown; "a" switches off; the next chirp is silent; "E" switches on again.
  const std::string script =
      "wait 1000\ntype x1\nkey Enter\nkey F7\nwait 500\nshot dialog\ntype a\nwait 500\n"
      "shot zurueck\ntype w\nwait 500\ntype E\nwait 500\ntype q\n";
  ASSERT_EQ(Starte(kProgramm, script, "ton"), 0) << Fehler();

  const lauf::Bild d = Shot("dialog");
  ASSERT_TRUE(d.Da());
  EXPECT_EQ(d.Text(17, 9, 43), " Wenn der Ton dich stört, so kannst du ihn ");
  EXPECT_EQ(d.Text(17, 10, 43), " hiermit aus- oder auch wieder einschalten.");
  EXPECT_EQ(d.Text(17, 14, 43), " Tippe bitte A für aus oder E für ein :    ");
  Umgebung(d, 17, 43, {8, 9, 10, 11, 14});

  EXPECT_EQ(Ausgabe(),
            "ton 0 pause 7 taste - fenster 2 1 cursor 32\n"
            "ton 1 pause 7 taste - fenster 2 1 cursor 32\n");
  EXPECT_EQ(Chirps(), 1);  // before the first dialog; the second came with the sound off
  MainScreenWieAmStart(Shot("start"), Shot("zurueck"));
  MainScreenWieAmStart(Shot("start"), Shot("ende"));
}

struct Eingabe {
  const char* tasten;
  int angenommen;  // 0: the form comes back
};

class PauseEingabe : public DialogTest, public ::testing::WithParamInterface<Eingabe> {};

TEST_P(PauseEingabe, NumbersFrom3To100AreTakenOthersBringTheFormBack) {
  const Eingabe e = GetParam();
  std::string script = "wait 1000\n";
  if (*e.tasten) script += "type " + std::string(e.tasten) + "\n";
  script += "wait 200\nshot getippt\n";
  script += "key Enter\nwait 1000\nshot nach\n";
  if (!e.angenommen) script += "type 50\nkey Enter\nwait 1000\n";
  script += "type k\nwait 500\ntype q\n";
  ASSERT_EQ(Starte(kProgramm, script, "pause"), 0) << Fehler();

  const std::string getippt = e.tasten;
  std::string gezeigt;
  for (char c : getippt)
    if (c >= '0' && c <= '9') gezeigt += c;
  EXPECT_EQ(Shot("getippt").Text(15, 18, 40),
            "    und bestätige mit <ENTER> : " + gezeigt + std::string(8 - gezeigt.size(), ' '));

  const lauf::Bild nach = Shot("nach");
  if (e.angenommen) {
    EXPECT_EQ(nach.Text(15, 10, 50),
              ("    Alles klar, nun zeige ich nach " + std::to_string(e.angenommen) + " Aufgaben")
                  .append(50 - 44 - std::to_string(e.angenommen).size(), ' '));
    EXPECT_EQ(Ausgabe(), "ton 1 pause " + std::to_string(e.angenommen) +
                             " taste 107 fenster 2 1 cursor 32\n");
  } else {
    EXPECT_EQ(nach.Text(15, 12, 50), " Bis jetzt sind es 7 mal." + std::string(25, ' '));
    EXPECT_EQ(nach.Text(15, 18, 40), "    und bestätige mit <ENTER> :         ");
    EXPECT_EQ(Ausgabe(), "ton 1 pause 50 taste 107 fenster 2 1 cursor 32\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Eingaben, PauseEingabe,
                         ::testing::Values(Eingabe{"0007", 7}, Eingabe{"3", 3},
                                           Eingabe{"100", 100}, Eingabe{"1x0", 10},
                                           Eingabe{"2", 0}, Eingabe{"101", 0}, Eingabe{"0", 0},
                                           Eingabe{"1234567", 0}, Eingabe{"", 0}),
                         [](const auto& info) {
                           const std::string t = info.param.tasten;
                           return t.empty() ? std::string("Enter") : "Typed" + t;
                         });

TEST_F(DialogTest, PauseDialogLayoutsChirpsAndTheKeyLeftWaiting) {
  // Round 1: Enter alone, then 100. Round 2: the form shows 100, then 3; the confirmation is
  // closed with cursor right, an extended key, which stays waiting whole.
  const std::string script =
      "wait 1000\nshot form\nkey Enter\nwait 1000\ntype 100\nkey Enter\nwait 1000\n"
      "shot klar\ntype k\nwait 500\nshot zurueck\ntype w\nwait 1000\nshot form2\n"
      "type 3\nkey Enter\nwait 1000\nkey Right\nwait 500\ntype q\n";
  ASSERT_EQ(Starte(kProgramm, script, "pause"), 0) << Fehler();

  const lauf::Bild f = Shot("form");
  ASSERT_TRUE(f.Da());
  EXPECT_EQ(f.Text(15, 9, 50), " Hier kannst du eingeben, wie oft du üben willst, ");
  EXPECT_EQ(f.Text(15, 10, 50), " bevor ich das bunte Kaleidoskop zeige.           ");
  EXPECT_EQ(f.Text(15, 12, 50), " Bis jetzt sind es 7 mal." + std::string(25, ' '));
  EXPECT_EQ(f.Text(15, 17, 50), "    Gib eine neue Zahl zwischen 3 und 100 ein     ");
  EXPECT_EQ(f.Text(15, 18, 50), "    und bestätige mit <ENTER> : " + std::string(18, ' '));
  Umgebung(f, 15, 50, {8, 9, 10, 11, 12, 13, 16, 17, 18, 19});

  const lauf::Bild k = Shot("klar");
  EXPECT_EQ(k.Text(15, 10, 50), "    Alles klar, nun zeige ich nach 100 Aufgaben   ");
  EXPECT_EQ(k.Text(15, 11, 50), "    zur Belohnung das bunte Kaleidoskop !         ");
  EXPECT_EQ(k.Text(15, 14, 50), "             Drücke bitte eine Taste.             ");
  Umgebung(k, 15, 50, {9, 10, 11, 12, 14});

  EXPECT_EQ(Shot("form2").Text(15, 12, 30), " Bis jetzt sind es 100 mal.   ");

  EXPECT_EQ(Ausgabe(),
            "ton 1 pause 100 taste 107 fenster 2 1 cursor 32\n"
            "ton 1 pause 3 taste 0/77 fenster 2 1 cursor 32\n");
  // Per round: before the dialog, after every Enter, after the confirmation.
  EXPECT_EQ(Chirps(), 4 + 3);
  MainScreenWieAmStart(Shot("start"), Shot("zurueck"));
  MainScreenWieAmStart(Shot("start"), Shot("ende"));
}

}  // namespace

// The settings dialogs end to end: layouts with their colours, the keys each one takes and
// refuses, the pause interval's range and five-digit rule, the key left waiting after the
// confirmation, the chirp that the sound setting governs, and the main screen given back.
#include <algorithm>
#include <string>
#include <vector>

#include "testsupport/headless_test.h"

namespace {

constexpr const char* kProgram = DIALOGS_PROGRAM;
constexpr uint8_t kForm = 0x4E;  // yellow on red

class SettingsDialogs : public testsupport::HeadlessTest {
 protected:
  // Chirps in the speaker log: runs of 19 tones rising from 1500 Hz.
  int Chirps() const {
    int n = 0;
    for (const testsupport::Tone& t : Tones()) n += t.hz == 1500;
    return n;
  }

  // Everything outside the form's rows from column x, w wide, is the grey desktop.
  static void ExpectDesk(const testsupport::TextShot& b, int x, int w,
                         const std::vector<int>& rows) {
    for (int y = 1; y <= 25; ++y) {
      const bool in_form = std::find(rows.begin(), rows.end(), y) != rows.end();
      for (int c = 1; c <= 80; ++c) {
        if (in_form && c >= x && c < x + w) {
          ASSERT_EQ(b.Attr(c, y), kForm) << c << ',' << y;
        } else {
          ASSERT_EQ(b.Attr(c, y) >> 4, 7) << c << ',' << y;
          ASSERT_EQ(b.Text(c, y, 1), " ") << c << ',' << y;
        }
      }
    }
  }
};

TEST_F(SettingsDialogs, SoundDialogTakesOnlyItsFourLettersAndGovernsTheChirp) {
  // x, 1, Enter and F7 (an extended key whose scan code is "A") change nothing and are not
  // shown; "a" switches off; the next chirp is silent; "E" switches on again.
  const std::string script =
      "wait 1000\ntype x1\nkey Enter\nkey F7\nwait 500\nshot dialog\ntype a\nwait 500\n"
      "shot zurueck\ntype w\nwait 500\ntype E\nwait 500\ntype q\n";
  ASSERT_EQ(Run(kProgram, script, "ton"), 0) << Errors();

  const testsupport::TextShot d = Shot("dialog");
  ASSERT_TRUE(d.Complete());
  EXPECT_EQ(d.Text(17, 9, 43), " Wenn der Ton dich stört, so kannst du ihn ");
  EXPECT_EQ(d.Text(17, 10, 43), " hiermit aus- oder auch wieder einschalten.");
  EXPECT_EQ(d.Text(17, 14, 43), " Tippe bitte A für aus oder E für ein :    ");
  ExpectDesk(d, 17, 43, {8, 9, 10, 11, 14});

  EXPECT_EQ(Output(),
            "ton 0 pause 7 taste - fenster 2 1 cursor 32\n"
            "ton 1 pause 7 taste - fenster 2 1 cursor 32\n");
  EXPECT_EQ(Chirps(), 1);  // before the first dialog; the second came with the sound off
  ExpectSameScreen(Shot("start"), Shot("zurueck"));
  ExpectSameScreen(Shot("start"), Shot("ende"));
}

struct Entry {
  const char* keys;
  int taken;  // 0: the form comes back
};

class PauseEntry : public SettingsDialogs, public ::testing::WithParamInterface<Entry> {};

TEST_P(PauseEntry, NumbersFrom3To100AreTakenOthersBringTheFormBack) {
  const Entry e = GetParam();
  std::string script = "wait 1000\n";
  if (*e.keys) script += "type " + std::string(e.keys) + "\n";
  script += "wait 200\nshot getippt\n";
  script += "key Enter\nwait 1000\nshot nach\n";
  if (!e.taken) script += "type 50\nkey Enter\nwait 1000\n";
  script += "type k\nwait 500\ntype q\n";
  ASSERT_EQ(Run(kProgram, script, "pause"), 0) << Errors();

  const std::string typed = e.keys;
  std::string shown;
  for (char c : typed)
    if (c >= '0' && c <= '9') shown += c;
  EXPECT_EQ(Shot("getippt").Text(15, 18, 40),
            "    und bestätige mit <ENTER> : " + shown + std::string(8 - shown.size(), ' '));

  const testsupport::TextShot after = Shot("nach");
  if (e.taken) {
    EXPECT_EQ(after.Text(15, 10, 50),
              ("    Alles klar, nun zeige ich nach " + std::to_string(e.taken) + " Aufgaben")
                  .append(50 - 44 - std::to_string(e.taken).size(), ' '));
    EXPECT_EQ(Output(),
              "ton 1 pause " + std::to_string(e.taken) + " taste 107 fenster 2 1 cursor 32\n");
  } else {
    EXPECT_EQ(after.Text(15, 12, 50), " Bis jetzt sind es 7 mal." + std::string(25, ' '));
    EXPECT_EQ(after.Text(15, 18, 40), "    und bestätige mit <ENTER> :         ");
    EXPECT_EQ(Output(), "ton 1 pause 50 taste 107 fenster 2 1 cursor 32\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Entries, PauseEntry,
                         ::testing::Values(Entry{"0007", 7}, Entry{"3", 3}, Entry{"100", 100},
                                           Entry{"1x0", 10}, Entry{"2", 0}, Entry{"101", 0},
                                           Entry{"0", 0}, Entry{"1234567", 0}, Entry{"", 0}),
                         [](const auto& info) {
                           const std::string t = info.param.keys;
                           return t.empty() ? std::string("Enter") : "Typed" + t;
                         });

TEST_F(SettingsDialogs, PauseDialogLayoutsChirpsAndTheKeyLeftWaiting) {
  // Round 1: Enter alone, then 100. Round 2: the form shows 100, then 3; the confirmation is
  // closed with cursor right, an extended key, which stays waiting whole.
  const std::string script =
      "wait 1000\nshot form\nkey Enter\nwait 1000\ntype 100\nkey Enter\nwait 1000\n"
      "shot klar\ntype k\nwait 500\nshot zurueck\ntype w\nwait 1000\nshot form2\n"
      "type 3\nkey Enter\nwait 1000\nkey Right\nwait 500\ntype q\n";
  ASSERT_EQ(Run(kProgram, script, "pause"), 0) << Errors();

  const testsupport::TextShot f = Shot("form");
  ASSERT_TRUE(f.Complete());
  EXPECT_EQ(f.Text(15, 9, 50), " Hier kannst du eingeben, wie oft du üben willst, ");
  EXPECT_EQ(f.Text(15, 10, 50), " bevor ich das bunte Kaleidoskop zeige.           ");
  EXPECT_EQ(f.Text(15, 12, 50), " Bis jetzt sind es 7 mal." + std::string(25, ' '));
  EXPECT_EQ(f.Text(15, 17, 50), "    Gib eine neue Zahl zwischen 3 und 100 ein     ");
  EXPECT_EQ(f.Text(15, 18, 50), "    und bestätige mit <ENTER> : " + std::string(18, ' '));
  ExpectDesk(f, 15, 50, {8, 9, 10, 11, 12, 13, 16, 17, 18, 19});

  const testsupport::TextShot k = Shot("klar");
  EXPECT_EQ(k.Text(15, 10, 50), "    Alles klar, nun zeige ich nach 100 Aufgaben   ");
  EXPECT_EQ(k.Text(15, 11, 50), "    zur Belohnung das bunte Kaleidoskop !         ");
  EXPECT_EQ(k.Text(15, 14, 50), "             Drücke bitte eine Taste.             ");
  ExpectDesk(k, 15, 50, {9, 10, 11, 12, 14});

  EXPECT_EQ(Shot("form2").Text(15, 12, 30), " Bis jetzt sind es 100 mal.   ");

  EXPECT_EQ(Output(),
            "ton 1 pause 100 taste 107 fenster 2 1 cursor 32\n"
            "ton 1 pause 3 taste 0/77 fenster 2 1 cursor 32\n");
  // Per round: before the dialog, after every Enter, after the confirmation.
  EXPECT_EQ(Chirps(), 4 + 3);
  ExpectSameScreen(Shot("start"), Shot("zurueck"));
  ExpectSameScreen(Shot("start"), Shot("ende"));
}

}  // namespace

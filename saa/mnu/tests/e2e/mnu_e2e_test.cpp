// The menus end to end: the test program runs headless with the program's six menus, scripts
// drive them by keyboard and mouse, the chosen commands come back on standard output and shots
// are compared cell by cell (characters and attributes).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "saa/hilfe/tests/hand_hlp.h"
#include "testsupport/headless_run.h"
#include "testsupport/testsupport.h"
#include "testsupport/text_shot.h"

namespace {

using testsupport::TextShot;

// n times the same attribute, as TextShot::Attrs gives it.
std::string Mal(int n, const char* hex) {
  // Each cell gives two hex digits, background then foreground, so n cells make 2n characters:
  // Mal(2, "70") is "7070".
  std::string s;
  for (int i = 0; i < n; ++i) s += hex;
  return s;
}

// Takes a string rather than a char because a frame or block character is several bytes long in
// UTF-8.
std::string Wiederhole(int n, const std::string& s) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// Every menu visit ends the program through "#Ende des Programms".
constexpr const char* kEnde = "alt e\nkey e\n";
const std::string kLeiste =
    "  │ 1. Teil │ │ 2. Teil │ │ 3. Teil │ │ Extrawurst │ │ENDE│   │Informationen│   ";

// Each Starte is a complete run of the test program in folder_. Shots are read back from that same
// folder, so Shot makes sense only after a Starte whose script took a shot of that name.
class MnuE2eTest : public ::testing::Test {
 protected:
  // Runs the script; returns the exit code, the printed commands in *befehle.
  int Starte(const std::string& script, std::string* befehle, bool maus = true) {
    lauf_ = testsupport::RunHeadless(folder_.Path(), SAA_MNU_PROGRAMM, script,
                                     maus ? "" : "--no-mouse");
    *befehle = lauf_.out;
    // One command per line becomes one per space, with a space left at the end: the output of 101
    // and then 601 reads "101 601 ".
    for (char& c : *befehle)
      if (c == '\n') c = ' ';
    return lauf_.code;
  }

  TextShot Shot(const std::string& name) const { return TextShot::Load(folder_ / name); }

  testsupport::TestFolder folder_{"saa_mnu_e2e"};
  // Kept after Starte returns so that a test can also look at the speaker changes; the next Starte
  // overwrites it.
  testsupport::HeadlessResult lauf_;
};

TEST_F(MnuE2eTest, KeysAndMouseChooseCommands) {
  struct Fall {
    const char* was;
    const char* script;
    const char* befehle;  // without the final 601
  };
  // Commands number the selectable items, while mouse rows count separators too. The first menu
  // has 101 on row 3, 102 on row 4, a separator on row 5 and 103 on row 6, so two Downs from 101
  // and a release on row 6 both give 103.
  const Fall faelle[] = {
      {"Alt tapped, Down opens the box, Enter chooses", "alt\nkey Down Enter\n", "101"},
      {"Alt + X, then b or B chooses at once", "alt x\ntype b\nalt x\ntype B\n", "402 402"},
      {"Up from the first item wraps to the last", "alt 1\nkey Up Enter\n", "112"},
      {"Down skips the separator", "alt 1\nkey Down Down Enter\n", "103"},
      {"PgDn and Home", "alt 2\nkey PgDn Home Down Enter\n", "202"},
      {"Left on the first title wraps to the right end", "alt\nkey Left Down Enter\n", "32001"},
      {"Left and Right between boxes wrap", "alt 1\nkey Left End Enter\nalt i\nkey Right Enter\n",
       "32015 101"},
      {"the umlaut hotkey", "alt i\ntype ü\n", "32008"},
      {"title hotkeys without Alt in menu mode",
       "alt\ntype 3\nkey Enter\nalt\ntype x\nkey Up Enter\n", "301 404"},
      {"F10 in a box goes back to its title", "alt 1\nkey F10 Right Enter Enter\n", "201"},
      {"F10 from outside, Esc and a second Alt tap leave without a command",
       "key F10\nkey Esc\nalt\nalt\nkey Down Enter\ntype 1\nkey F10 Enter Enter\n", "101"},
      {"Alt tapped in a box opened by Alt + key goes to the title",
       "alt 1\nalt\nkey Right Down Enter\n", "201"},
      {"a letter no item has keeps the box open", "alt e\ntype z\ntype f\n", "602"},
      {"click on a title, Enter takes its first item", "mouse 16 1\nclick left\nkey Enter\n",
       "201"},
      {"click on a title, then on an item", "mouse 16 1\nclick left\nmouse 20 7\nclick left\n",
       "203"},
      {"drag from a title onto an item", "mouse 4 1\npress left\nmouse 10 6\nrelease left\n",
       "103"},
      {"the right button pressed and let go during a drag changes nothing",
       "mouse 4 1\npress left\nmouse 10 4\npress right\nrelease right\nmouse 10 6\n"
       "release left\n",
       "103"},
      {"drag across titles into another box",
       "mouse 4 1\npress left\nmouse 40 1\nmouse 42 4\nrelease left\n", "402"},
      {"release on a separator highlights the first item",
       "mouse 4 1\npress left\nmouse 10 5\nrelease left\nkey Enter\n", "101"},
      {"a click outside closes the menu",
       "mouse 16 1\nclick left\nmouse 70 20\nclick left\nkey Enter\n", ""},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.was);
    std::string befehle;
    EXPECT_EQ(Starte(std::string(f.script) + kEnde, &befehle), 0);
    // A case without a command expects just "601 ", so a stray choice, such as Enter still
    // reaching a closed menu, shows up in front of it.
    EXPECT_EQ(befehle, std::string(f.befehle) + (*f.befehle ? " " : "") + "601 ");
  }
}

TEST_F(MnuE2eTest, AKeyThatNoItemHasBeeps) {
  std::string befehle;
  // The unknown letter leaves the box open, so Esc has to leave the menu before kEnde enters it
  // again.
  ASSERT_EQ(Starte(std::string("alt e\nwait 500\ntype z\nwait 500\nkey Esc\n") + kEnde, &befehle),
            0);
  EXPECT_TRUE(std::any_of(lauf_.speaker.begin(), lauf_.speaker.end(),
                          [](const testsupport::SpeakerChange& c) { return c.freq_hz == 1000; }));
}

TEST_F(MnuE2eTest, Screens) {
  std::string befehle;
  // Choosing the last information item makes the program toggle its mark, so "marke" is taken
  // after one choice and "ohne" after two. The visits closed with Esc must print nothing.
  const std::string script =
      "wait 300\ndown Alt\nwait 200\nshot althold\nup Alt\nwait 200\nshot alttap\n"
      "key Esc\nalt 2\nkey Down\nwait 200\nshot box\nkey Esc\n"
      "alt i\nkey End Enter\nalt i\nwait 200\nshot marke\nkey End Enter\nalt i\nwait 200\n"
      "shot ohne\nkey Esc\n" +
      std::string(kEnde);
  // Runs without the mouse, whose cursor would change the attribute of the cell it stands on.
  ASSERT_EQ(Starte(script, &befehle, false), 0);
  EXPECT_EQ(befehle, "32015 32015 601 ");

  const std::string desktop = Wiederhole(80, "█");
  {
    SCOPED_TRACE("Alt held: the hotkey letters light up");
    const TextShot b = Shot("althold");
    ASSERT_TRUE(b.Complete());
    EXPECT_EQ(b.Text(1, 1, 80), kLeiste);
    std::string farben = Mal(80, "70");
    // Columns count from 1 and take two digits each, so column 5 starts at offset (5 - 1) * 2 = 8.
    for (int x : {5, 17, 29, 42, 55, 64}) farben.replace(static_cast<size_t>(x - 1) * 2, 2, "74");
    EXPECT_EQ(b.Attrs(1, 1, 80), farben);
    EXPECT_EQ(b.Text(1, 2, 80), desktop);
    EXPECT_EQ(b.Attrs(1, 2, 80), Mal(80, "0C"));
    // Holding Alt lights only the letters; the program's own hint stays in the status row until a
    // title is highlighted.
    EXPECT_EQ(b.Text(1, 25, 9), " Hinweis ");
    EXPECT_EQ(b.Attrs(1, 25, 80), Mal(80, "74"));
  }
  {
    SCOPED_TRACE("Alt tapped: the first title lit, its help in the status row");
    const TextShot b = Shot("alttap");
    ASSERT_TRUE(b.Complete());
    EXPECT_EQ(b.Text(1, 1, 80), kLeiste);
    // The highlight covers the title with its frame lines, columns 3 to 13. Column 17 is the next
    // title's hotkey, still lit.
    EXPECT_EQ(b.Attrs(1, 1, 17), "7070" + Mal(11, "1F") + "70707074");
    EXPECT_EQ(b.Text(1, 25, 80),
              "   Wir üben Plus- und Minus-Aufgaben bis 100." + std::string(35, ' '));
    EXPECT_EQ(b.Attrs(1, 25, 80), Mal(80, "74"));
    EXPECT_EQ(b.Text(1, 2, 80), desktop);
  }
  {
    SCOPED_TRACE("the box of the second menu with its item B lit");
    const TextShot b = Shot("box");
    ASSERT_TRUE(b.Complete());
    // Junction on row 1 beside the title, box from column 13, 43 wide, rows 2 to 22.
    EXPECT_EQ(b.Text(1, 1, 27), "  │ 1. Teil │││ 2. Teil │││");
    // The lines added in columns 14 and 26 of row 1 meet the two junctions here. Column 56 is
    // still desktop, as the shadow starts one row lower.
    EXPECT_EQ(b.Text(12, 2, 45), "█┌┴───────────┴" + Wiederhole(28, "─") + "┐█");
    EXPECT_EQ(b.Text(13, 3, 43), "│  A.  Plus-Aufgaben  von  20 bis 100     │");
    EXPECT_EQ(b.Attrs(13, 3, 43), "707070" + std::string("74") + Mal(39, "70"));
    EXPECT_EQ(b.Text(13, 4, 43), "├" + Wiederhole(41, "─") + "┤");
    EXPECT_EQ(b.Text(13, 5, 43), "│  B.  Plus-Aufgaben  von 100 bis 200     │");
    // The highlight fills the 41 columns inside the frame and also covers the hotkey colour, which
    // the unlit item A keeps in column 16.
    EXPECT_EQ(b.Attrs(13, 5, 43), "70" + Mal(41, "1F") + "70");
    EXPECT_EQ(b.Text(13, 21, 43), "│  J.  Mal- und Plus-Aufgaben mit Klammer │");
    EXPECT_EQ(b.Text(13, 22, 43), "└" + Wiederhole(41, "─") + "┘");
    // Shadow: two columns on the right from row 3, one row below from column 15.
    EXPECT_EQ(b.Attrs(56, 3, 2), "0808");
    EXPECT_EQ(b.Attrs(56, 23, 2), "0808");
    // The box spans columns 13 to 55, so its shadow, shifted by two, runs from 15 to 57.
    EXPECT_EQ(b.Attrs(15, 23, 43), Mal(43, "08"));
    EXPECT_EQ(b.Attrs(14, 23, 1), "0C");
    EXPECT_EQ(b.Attrs(56, 2, 2), "0C0C");
    EXPECT_EQ(b.Text(1, 25, 80), " Zum Beispiel:  83 + 75 = 158" + std::string(51, ' '));
  }
  {
    SCOPED_TRACE("the information box: a mark after choosing, none after choosing again");
    const TextShot marke = Shot("marke");
    const TextShot ohne = Shot("ohne");
    ASSERT_TRUE(marke.Complete());
    ASSERT_TRUE(ohne.Complete());
    // The box ends in column 78, leaving 79 and 80 for the shadow. Its right frame falls under the
    // title's right junction, hence the closing ┤ in place of a corner.
    EXPECT_EQ(marke.Text(39, 2, 40), "┌" + Wiederhole(22, "─") + "┴" + Wiederhole(15, "─") + "┤");
    EXPECT_EQ(marke.Text(39, 3, 40), "│  GCompris: viele Lernspiele          │");
    EXPECT_EQ(marke.Attrs(39, 3, 40), "70" + Mal(38, "1F") + "70");
    EXPECT_EQ(marke.Text(39, 11, 40), "│  Über dieses Programm                │");
    // Column 42 holds the Ü, so an umlaut is coloured as a hotkey like any letter.
    EXPECT_EQ(marke.Attrs(39, 11, 4), "70707074");
    EXPECT_EQ(marke.Text(39, 19, 40), "│√ Beste Wünsche                       │");
    EXPECT_EQ(marke.Text(39, 20, 40), "└" + Wiederhole(38, "─") + "┘");
    EXPECT_EQ(marke.Attrs(79, 3, 2), "0808");
    EXPECT_EQ(ohne.Text(39, 19, 40), "│  Beste Wünsche                       │");
  }
}

TEST_F(MnuE2eTest, MouseOnBarAndBox) {
  std::string befehle;
  // Both shots come before the button is let go, because the release on item C chooses 203 and
  // closes the box.
  const std::string script =
      "mouse 20 1\npress left\nwait 200\nshot leiste\nmouse 30 7\nwait 200\nshot punkt\n"
      "release left\n" +
      std::string(kEnde);
  ASSERT_EQ(Starte(script, &befehle), 0);
  EXPECT_EQ(befehle, "203 601 ");
  {
    SCOPED_TRACE("button held on a title: its box open, the title lit");
    const TextShot b = Shot("leiste");
    ASSERT_TRUE(b.Complete());
    EXPECT_EQ(b.Attrs(15, 1, 5), Mal(5, "1F"));
    EXPECT_EQ(b.Attrs(21, 1, 5), Mal(5, "1F"));  // the mouse cursor stands on column 20
    EXPECT_EQ(b.Text(13, 2, 2), "┌┴");
    // While the pointer is on the title no item is lit, so item A shows its plain colours.
    EXPECT_EQ(b.Attrs(13, 3, 43), "707070" + std::string("74") + Mal(39, "70"));
    EXPECT_EQ(b.Text(1, 25, 47), "   Plus-, Minus-, Mal- und Teilaufgaben bis 200");
  }
  {
    SCOPED_TRACE("dragged onto item C: the item lit, the title plain again");
    const TextShot b = Shot("punkt");
    ASSERT_TRUE(b.Complete());
    EXPECT_EQ(b.Attrs(15, 1, 11), "707074" + Mal(8, "70"));
    // Columns 14 to 29 here and 31 to 54 below cover the inside of the frame except column 30,
    // where the mouse cursor stands.
    EXPECT_EQ(b.Attrs(14, 7, 16), Mal(16, "1F"));
    EXPECT_EQ(b.Attrs(31, 7, 24), Mal(24, "1F"));
    EXPECT_EQ(b.Attrs(14, 3, 41), "7070" + std::string("74") + Mal(38, "70"));
    EXPECT_EQ(b.Text(1, 25, 28), " Zum Beispiel:  73 - 48 = 25");
  }
}

TEST_F(MnuE2eTest, F1ShowsTheTopicOfTheMenuOrItemAndTheMenuGoesOn) {
  hlptest::HandHlp h;
  // Keys are the title's hotkey, then the item's, in upper case; \x9A is Ü in code page 437.
  h.themen = {
      {"M.1", ":n Erster Teil\nHilfe zum ersten Menue"},
      {"M.1.C", ":n Punkt C\nHilfe zum Punkt C"},
      {"M.I.\x9A", ":n Punkt Ue\nHilfe zum Punkt Ueber"},
      {"H.NOTFOUND", ":n Nicht da\nDazu gibt es nichts."},
  };
  // Has to be written before Starte, since the program runs in this folder.
  h.Schreibe((folder_ / "SAAHILFE.HLP").string());
  std::string befehle;
  // From a highlighted title the first Down only opens the box on item A, so three reach C. Alt +
  // i opens the box with its first item lit, so seven Downs reach the eighth, 32008. The first Esc
  // after F1 closes just the help, which is why the last visit needs two.
  const std::string script =
      "alt\nkey F1\nwait 300\nshot titel\nkey Esc\nkey Down Down Down F1\nwait 300\nshot punkt\n"
      "key Esc\nwait 200\nshot danach\nkey Enter\nalt i\ntype ü\nalt i\nkey Down Down Down Down "
      "Down Down Down F1\n"
      "wait 300\nshot ue\nkey Esc Esc\n" +
      std::string(kEnde);
  ASSERT_EQ(Starte(script, &befehle, false), 0);
  EXPECT_EQ(befehle, "103 32008 601 ");
  const TextShot titel = Shot("titel"), punkt = Shot("punkt"), danach = Shot("danach"),
                 ue = Shot("ue");
  ASSERT_TRUE(titel.Complete() && punkt.Complete() && danach.Complete() && ue.Complete());
  EXPECT_TRUE(titel.Contains("Hilfe zum ersten Menue"));
  EXPECT_TRUE(punkt.Contains("Hilfe zum Punkt C"));
  EXPECT_TRUE(ue.Contains("Hilfe zum Punkt Ueber"));
  // Help gone, the box still open with item C lit.
  EXPECT_FALSE(danach.Contains("Hilfe zum"));
  // Row 6 is the fourth entry, since the separator on row 5 counts. The box is 35 wide from column
  // 1, so the highlight takes the 33 columns from 2 to 34.
  EXPECT_EQ(danach.Text(1, 6, 35), "│  C.  Wenn a + 6 = 27, so a = ?  │");
  EXPECT_EQ(danach.Attrs(2, 6, 33), Mal(33, "1F"));
}

}  // namespace

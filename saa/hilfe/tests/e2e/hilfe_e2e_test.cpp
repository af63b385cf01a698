// Message boxes and the help window end to end: the test program runs headless, scripts take
// shots, and the cells (characters and attributes) are compared with the layouts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/cp437/cp437.h"
#include "saa/hilfe/hlp.h"
#include "saa/hilfe/tests/hand_hlp.h"
#include "testsupport/headless_run.h"
#include "testsupport/testsupport.h"
#include "testsupport/text_shot.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TextShot;

// n box-drawing lines ─.
std::string Linie(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "─";
  return s;
}

// Counts characters, not bytes, since a character takes one screen cell: "lieber Rechenkönig!" has
// 20 bytes in UTF-8 but 19 cells.
size_t Laenge(std::string_view utf8) {
  size_t n = 0;
  for (size_t pos = 0; pos < utf8.size(); ++n) pc::NextUtf8(utf8, pos);
  return n;
}

// Where SaaMeldung puts the box of these lines on 80 x 25.
struct Box {
  int x, y, w, h;
};
// For the single line "Hi" the width is raised to 11, which gives x = (80 - 11 - 4) / 2 = 32, y =
// (25 - 1 - 4) / 2 = 10 and a box of 17 x 7. At the upper limits of 70 columns and 17 lines it is
// 76 x 23 at (3, 2).
Box MeldungsBox(const std::vector<std::string>& zeilen) {
  size_t breite = 0;
  for (const std::string& z : zeilen) breite = std::max(breite, Laenge(z));
  const int w = std::min(std::max(static_cast<int>(breite), 11), 70);
  const int n = std::min(static_cast<int>(zeilen.size()), 17);
  return {(80 - w - 4) / 2, (25 - n - 4) / 2, w + 6, n + 6};
}

// Each test works in a folder of its own, emptied before and removed after it. A test first writes
// the help file it needs, then calls Starte, and only then reads shots and tones, which belong to
// the run made last.
class HilfeE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps test processes that run at the same time out of each other's
    // folder.
    dir_ = fs::temp_directory_path() / ("saa_hilfe_e2e_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the program once with the script and returns its exit code. Besides the shots the script
  // asks for, each run leaves a final one named "ende". The mouse is switched off unless maus is
  // set, and lauf_ is replaced, so Piepser counts the tones of this run alone.
  int Starte(const std::string& script, const std::vector<std::string>& args, bool maus = false) {
    std::string optionen = "--final-shot ende";
    if (!maus) optionen += " --no-mouse";
    optionen += " --";
    for (const std::string& a : args) optionen += " " + testsupport::ShellQuoted(a);
    lauf_ = testsupport::RunHeadless(dir_, SAA_HILFE_PROGRAMM, script, optionen);
    return lauf_.code;
  }
  TextShot Shot(const std::string& name) const { return TextShot::Load(dir_ / name); }
  int Piepser() const {
    return static_cast<int>(
        std::count_if(lauf_.speaker.begin(), lauf_.speaker.end(),
                      [](const testsupport::SpeakerChange& c) { return c.freq_hz == 1000; }));
  }
  // The screen the program started with is back.
  void ErwarteLeer(const std::string& name = "ende") {
    const TextShot b = Shot(name);
    ASSERT_TRUE(b.Complete()) << name;
    for (int y = 1; y <= 25; ++y) EXPECT_EQ(b.Text(1, y, 80), std::string(80, '.')) << name << y;
  }
  // A SaaMeldung box with its lines, style colours and legend.
  void ErwarteMeldung(const TextShot& b, const std::vector<std::string>& zeilen, int farbe,
                      int legende) {
    ASSERT_TRUE(b.Complete());
    // Measured from the box corner, the text begins 3 columns to the right and 2 rows down, the
    // dividing line is the third row from the bottom and the legend the second. For "Hi" at (32,
    // 10) that is text on row 12, the line on row 14, the legend on row 15 and the lower frame on
    // row 16.
    const Box k = MeldungsBox(zeilen);
    EXPECT_EQ(b.Text(k.x, k.y, 3), "┌──");
    EXPECT_EQ(b.Text(k.x + k.w - 1, k.y + k.h - 1, 1), "┘");
    for (size_t i = 0; i < zeilen.size(); ++i)
      EXPECT_EQ(b.Text(k.x + 3, k.y + 2 + static_cast<int>(i), static_cast<int>(Laenge(zeilen[i]))),
                zeilen[i]);
    EXPECT_EQ(b.Text(k.x + 1, k.y + k.h - 3, k.w - 2), Linie(k.w - 2));
    EXPECT_EQ(b.Text(k.x + 3, k.y + k.h - 2, 11), "<─┘=Eingabe");
    // Stops above the legend row, whose keys have a colour of their own.
    EXPECT_TRUE(b.AttrIs(k.x, k.y, k.w, k.h - 2, farbe));
    EXPECT_TRUE(b.AttrIs(k.x + 3, k.y + k.h - 2, 11, 1, legende));
    EXPECT_TRUE(b.AttrIs(k.x + k.w, k.y + 1, 2, k.h, 0x08));  // shadow
  }

  fs::path dir_;
  testsupport::HeadlessResult lauf_;
};

TEST_F(HilfeE2eTest, MessageBoxesInTheirStyles) {
  struct Fall {
    std::string typ;
    std::vector<std::string> zeilen;
    int farbe, legende;
  };
  // The attribute byte has the background in its upper half and the foreground in its lower one:
  // 0x1F is bright white on blue, 0x47 light grey on red. The second text brings an umlaut, the
  // last one an empty line in the middle.
  const std::vector<Fall> faelle = {
      {"2", {"Hallo", "lieber Rechenkönig!"}, 0x1F, 0x4F},
      {"1", {"Fehler"}, 0x60, 0x4F},
      {"0", {"Hilfe", "", "drei Zeilen"}, 0x47, 0x06},
  };
  for (const Fall& f : faelle) {
    std::vector<std::string> args = {"meldung", f.typ};
    args.insert(args.end(), f.zeilen.begin(), f.zeilen.end());
    ASSERT_EQ(Starte("wait 300\nshot box\nkey a\nshot noch\nkey Enter\n", args), 0);
    ErwarteMeldung(Shot("box"), f.zeilen, f.farbe, f.legende);
    ErwarteMeldung(Shot("noch"), f.zeilen, f.farbe, f.legende);  // other keys do nothing
    ErwarteLeer();
  }
}

TEST_F(HilfeE2eTest, AShortTextGetsTheSmallestBoxAndEscClosesIt) {
  ASSERT_EQ(Starte("wait 300\nshot box\nkey Esc\n", {"meldung", "2", "Hi"}), 0);
  const TextShot b = Shot("box");
  ASSERT_TRUE(b.Complete());
  // 17 x 7 at (32, 10).
  EXPECT_EQ(b.Text(32, 10, 17), "┌───────────────┐");
  // Two blanks separate the frame from the text, and "Hi" is filled up to the minimum of 11
  // columns. The dot at column 49 already lies in the shadow, which changes the colour of a cell
  // but keeps its character; row 17 below shows the same.
  EXPECT_EQ(b.Text(31, 12, 19), ".│  Hi           │.");
  EXPECT_EQ(b.Text(32, 16, 17), "└───────────────┘");
  EXPECT_EQ(b.Text(34, 17, 17), std::string(17, '.'));
  EXPECT_TRUE(b.AttrIs(34, 17, 17, 1, 0x08));
  ErwarteLeer();
}

TEST_F(HilfeE2eTest, ATextBeyondTheLimitsIsCutAtTheBox) {
  std::vector<std::string> args = {"meldung", "2", std::string(100, 'x')};
  for (int i = 2; i <= 20; ++i) args.push_back(std::to_string(i));
  ASSERT_EQ(Starte("wait 300\nshot box\nkey Enter\n", args), 0);
  const TextShot b = Shot("box");
  ASSERT_TRUE(b.Complete());
  // 70 columns and 17 lines: the box covers (3, 2) to (78, 24).
  EXPECT_EQ(b.Text(1, 4, 80), "..│  " + std::string(70, 'x') + "  │..");
  // The first text line is on row 4, so the 17th is on row 20. Row 21 has to be blank: an 18th
  // line would show up there.
  EXPECT_EQ(b.Text(6, 20, 2), "17");
  EXPECT_EQ(b.Text(3, 21, 76), "│" + std::string(74, ' ') + "│");
  EXPECT_EQ(b.Text(3, 24, 1), "└");
  EXPECT_EQ(b.Text(1, 25, 80), std::string(80, '.'));
  ErwarteLeer();
}

TEST_F(HilfeE2eTest, ALeftClickOnTheLegendClosesTheBoxAndElsewhereNot) {
  // "Hi": legend "<─┘=Eingabe" on row 15, columns 35 to 45.
  ASSERT_EQ(
      Starte("wait 300\nmouse 46 15\nclick left\nwait 200\nshot noch\nmouse 45 15\nclick left\n",
             {"meldung", "2", "Hi"}, true),
      0);
  EXPECT_EQ(Shot("noch").Text(35, 12, 2), "Hi");
  const TextShot ende = Shot("ende");
  ASSERT_TRUE(ende.Complete());
  EXPECT_EQ(ende.Text(30, 12, 20), std::string(20, '.'));
}

TEST_F(HilfeE2eTest, BoxTitlesAndLegends) {
  struct Fall {
    std::string titel, tasten;
    std::vector<std::pair<int, std::string>> legenden;  // column on row 15
    std::string titelZeile;                             // row 9 from column 21, 38 cells
  };
  const std::string lang(36, 'T');  // w - 4: no blanks added
  // The inside of the box runs from column 21 to 58, 38 cells. " Titel " takes 7 of them, and of
  // the 31 left over 15 go before it and 16 after. Legends start at column 23 with 3 blanks
  // between them: 11 cells from 23 end at 33, so the next begins at 37. After the longer
  // "Wiederholen" the third one starts at 55 and has room for 4 cells up to 58.
  const std::vector<Fall> faelle = {
      {"Titel",
       "3",
       {{23, "<─┘=Eingabe"}, {37, "Esc=Abbruch"}},
       std::string(15, ' ') + " Titel " + std::string(16, ' ')},
      // The third legend does not fit and is cut at the frame.
      {"", "36", {{23, "<─┘=Wiederholen"}, {41, "Esc=Abbruch"}, {55, "F1=H"}}, ""},
      {"", "39", {{23, "<─┘=Eingabe"}, {37, "Esc=Abbruch"}, {51, "F1=Hilfe"}}, ""},
      {lang, "1", {{23, "<─┘=Eingabe"}}, " " + lang + " "},
  };
  for (const Fall& f : faelle) {
    ASSERT_EQ(Starte("wait 300\nshot box\nkey Enter\n", {"box", f.titel, f.tasten, "2"}), 0);
    const TextShot b = Shot("box");
    ASSERT_TRUE(b.Complete());
    for (const auto& [spalte, text] : f.legenden) {
      EXPECT_EQ(b.Text(spalte, 15, static_cast<int>(Laenge(text))), text) << f.tasten;
      EXPECT_TRUE(b.AttrIs(spalte, 15, static_cast<int>(Laenge(text)), 1, 0x4F)) << f.tasten;
    }
    EXPECT_EQ(b.Text(21, 14, 3), "───");
    if (!f.titelZeile.empty()) {
      EXPECT_EQ(b.Text(21, 9, 38), f.titelZeile) << f.titel;
      EXPECT_EQ(b.Text(21, 10, 3), "───");
      // Picks a cell within the title: the first letter of "Titel" is at index 16, so column 21 +
      // 16 + 1 = 38 holds its second letter, while the long title is tested on its first letter at
      // column 22. Title cells have the reverse colours of the blank cells beside them.
      const int spalte = 21 + static_cast<int>(f.titelZeile.find_first_not_of(' ')) +
                         (f.titel.size() < 35 ? 1 : 0);
      EXPECT_EQ(b.Attr(spalte, 9), 0x07);
      EXPECT_EQ(b.Attr(21, 9), 0x70);
    } else {
      EXPECT_EQ(b.Text(21, 9, 38), std::string(38, ' '));
    }
    ErwarteLeer();
  }
}

// A two-page topic with a tab, a code, a backslash and a line wider than the window.
hlptest::HandHlp ZweiSeiten() {
  // The ";" line never reaches the page, so page one has four text lines, the last one empty. The
  // third is 69 characters wide, 3 more than the window shows.
  hlptest::HandHlp h;
  h.themen = {
      {"M.1", ":n Seite Eins\n; Kommentar\nerste Zeile\na\tb \\x41 c\\\\d\n" +
                  std::string(60, '-') + "123456789\n\n:p\n:n Zwei\nzweite Seite"},
      {"H.NOTFOUND", ":n Nicht da\nDazu gibt es nichts."},
  };
  return h;
}

// Checks what stays the same on each page: the outer frame from (4, 3) to (77, 23), the inner one
// from (6, 4) to (75, 20), and the legends on row 22. These cover columns 7 to 19, 23 to 37, 41 to
// 51 and 55 to 62; the mouse tests click by these numbers.
void ErwarteHilfefenster(const TextShot& b) {
  ASSERT_TRUE(b.Complete());
  EXPECT_EQ(b.Text(4, 3, 3), "┌──");
  EXPECT_EQ(b.Text(77, 23, 1), "┘");
  EXPECT_EQ(b.Text(6, 4, 2), "┌─");
  EXPECT_EQ(b.Text(75, 20, 1), "┘");
  EXPECT_EQ(b.Text(5, 21, 72), Linie(72));
  EXPECT_EQ(b.Text(7, 22, 56), "Bild↓=Nächste   Bild↑=Vorherige   <─┘=Eingabe   F1=Hilfe");
  EXPECT_TRUE(b.AttrIs(4, 3, 74, 19, 0x47));
  EXPECT_TRUE(b.AttrIs(7, 22, 13, 1, 0x06));
  EXPECT_TRUE(b.AttrIs(55, 22, 8, 1, 0x06));
  EXPECT_TRUE(b.AttrIs(78, 4, 2, 21, 0x08));  // shadow
}

TEST_F(HilfeE2eTest, AHelpPageItsSecondPageAndTheKeyHelp) {
  ZweiSeiten().Schreibe((dir_ / "SAAHILFE.HLP").string());
  // PgUp comes while the first page is shown and PgDn while the last is, so neither turns a page.
  // The letters n and V do the turning here, in either case, and the key m.1 in small letters
  // tests the upper-casing.
  ASSERT_EQ(Starte("wait 300\nshot seite1\nkey PgUp\nkey n\nwait 200\nshot seite2\nkey PgDn\n"
                   "key V\nwait 200\nshot zurueck\nkey F1\nwait 200\nshot tasten\nkey Enter\n"
                   "wait 200\nshot wieder\nkey Esc\n",
                   {"hilfe", "m.1"}),
            0);
  const TextShot s1 = Shot("seite1");
  ErwarteHilfefenster(s1);
  EXPECT_EQ(s1.Text(6, 4, 70), "┌" + Linie(26) + " Seite Eins " + Linie(30) + "┐");
  EXPECT_EQ(s1.Text(7, 5, 68), " erste Zeile" + std::string(56, ' '));
  EXPECT_EQ(s1.Text(8, 6, 14), "a    b A c\\d  ");
  // Text fills columns 8 to 73, 66 cells, so the line ends after the 6; then come one blank and
  // the inner frame at column 75.
  EXPECT_EQ(s1.Text(8, 7, 68), std::string(60, '-') + "123456 │");
  EXPECT_EQ(s1.Text(8, 8, 66), std::string(66, ' '));
  EXPECT_EQ(s1.Text(8, 19, 66), std::string(66, ' '));

  const TextShot s2 = Shot("seite2");
  ErwarteHilfefenster(s2);
  // The second page names its own title, and nothing of the first may be left on the frame.
  EXPECT_EQ(s2.Text(6, 4, 70).find("Seite Eins"), std::string::npos);
  EXPECT_EQ(s2.Text(36, 4, 6), " Zwei ");
  EXPECT_EQ(s2.Text(8, 5, 66), "zweite Seite" + std::string(54, ' '));
  EXPECT_EQ(s2.Text(8, 7, 66), std::string(66, ' '));

  EXPECT_EQ(Shot("zurueck").Text(8, 5, 11), "erste Zeile");

  const TextShot t = Shot("tasten");
  ErwarteMeldung(
      t,
      {"Verwenden Sie folgende Tasten im Hilfefenster:", "", "Bild↑  vorige Seite ansehen",
       "Bild↓  nächste Seite ansehen", "", "<─┘    Hilfe beenden"},
      0x47, 0x06);
  EXPECT_EQ(Shot("wieder").Text(8, 5, 11), "erste Zeile");
  // PgUp on the first page and PgDn on the last only beep.
  EXPECT_EQ(Piepser(), 2);
  ErwarteLeer();
}

TEST_F(HilfeE2eTest, TheMouseTurnsPagesAndLeavesHelp) {
  ZweiSeiten().Schreibe((dir_ / "SAAHILFE.HLP").string());
  ASSERT_EQ(
      Starte("wait 300\nmouse 10 22\nclick left\nwait 200\nshot seite2\nmouse 30 22\nclick left\n"
             "wait 200\nshot seite1\nmouse 21 22\nclick left\nwait 200\nmouse 45 22\nclick left\n",
             {"hilfe", "M.1"}, true),
      0);
  EXPECT_EQ(Shot("seite2").Text(8, 5, 12), "zweite Seite");
  EXPECT_EQ(Shot("seite1").Text(8, 5, 11), "erste Zeile");
  EXPECT_EQ(Piepser(), 1);  // the gap between two legends
  const TextShot ende = Shot("ende");
  ASSERT_TRUE(ende.Complete());
  EXPECT_EQ(ende.Text(1, 5, 80), std::string(80, '.'));
}

// Left down on "Eingabe", right down, left up, right up: help ends with the left button, and a key
// typed meanwhile reaches the next help window.
TEST_F(HilfeE2eTest, TheEingabeLegendEndsHelpWhateverTheRightButtonDoes) {
  ZweiSeiten().Schreibe((dir_ / "SAAHILFE.HLP").string());
  // The key is given twice so that a second window follows the first. Its second page shows that
  // the n was kept for it; had the first window taken the key, page one would be seen here.
  ASSERT_EQ(Starte("wait 300\nmouse 45 22\npress left\npress right\nkey n\nrelease left\n"
                   "release right\nwait 300\nshot naechste\nkey Esc\n",
                   {"hilfe", "M.1", "M.1"}, true),
            0);
  const TextShot b = Shot("naechste");
  ErwarteHilfefenster(b);
  EXPECT_EQ(b.Text(8, 5, 12), "zweite Seite");
  EXPECT_EQ(Piepser(), 0);
  ErwarteLeer();
}

TEST_F(HilfeE2eTest, AMissingTopicShowsHNotFoundWithATone) {
  ZweiSeiten().Schreibe((dir_ / "SAAHILFE.HLP").string());
  ASSERT_EQ(Starte("wait 300\nshot nf\nkey Enter\n", {"hilfe", "M.9.Z"}), 0);
  const TextShot b = Shot("nf");
  ErwarteHilfefenster(b);
  EXPECT_EQ(b.Text(34, 4, 10), " Nicht da ");
  EXPECT_EQ(b.Text(8, 5, 20), "Dazu gibt es nichts.");
  EXPECT_EQ(Piepser(), 1);
  ErwarteLeer();

  // Without H.NOTFOUND too: two tones, nothing shown.
  hlptest::HandHlp h = ZweiSeiten();
  // H.NOTFOUND is the last topic in the list, so this removes the fallback. One tone is for the
  // missing key and one for the missing fallback, and the script needs no closing key because no
  // window opens.
  h.themen.pop_back();
  h.Schreibe((dir_ / "SAAHILFE.HLP").string());
  ASSERT_EQ(Starte("wait 300\nshot nichts\n", {"hilfe", "M.9.Z"}), 0);
  ErwarteLeer("nichts");
  EXPECT_EQ(Piepser(), 2);
}

TEST_F(HilfeE2eTest, EachHelpErrorMessage) {
  struct Fall {
    const char* was;
    std::function<void(hlptest::HandHlp&)> aendern;  // nullptr: no file
    std::vector<std::string> zeilen;
  };
  const std::string name = "Name: " + (dir_ / "SAAHILFE.HLP").string();
  const std::string lesefehler = "Lesefehler in der Hilfe-Datenbank aufgetreten.";
  // The cases fail at different stages. Version and magic are refused in the header; k = 3 asks
  // for exactly 5 tree nodes; the length 9999 is left for HlpBlockLesen to refuse. In "codes" the
  // tree is a single leaf, which HlpBaumAufbauen accepts for k = 1, so the error appears only when
  // HlpDekodieren finds no code to follow.
  const std::vector<Fall> faelle = {
      {"no file", nullptr, {"Die Hilfedatei SAAHILFE.HLP wurde nicht gefunden."}},
      {"version", [](auto& h) { h.version = 513; }, {"Falsche Versionsnummer der .HLP-Datei."}},
      {"magic", [](auto& h) { h.magic = 0; }, {"Datei ist keine Hilfe-Datenbank."}},
      {"tree", [](auto& h) { h.k = 3; }, {lesefehler, name}},
      {"block", [](auto& h) { h.themen[0].laenge = 9999; }, {lesefehler, name}},
      {"codes",
       [](auto& h) {
         h.baum = {0x00, 0x41};
         h.k = 1;
       },
       {lesefehler, name}},
  };
  for (const Fall& f : faelle) {
    fs::remove(dir_ / "SAAHILFE.HLP");
    if (f.aendern) {
      hlptest::HandHlp h = ZweiSeiten();
      f.aendern(h);
      h.Schreibe((dir_ / "SAAHILFE.HLP").string());
    }
    // Asks for the same topic twice in one run: the second request has to bring the same message
    // again, not stay silent because the first one failed.
    ASSERT_EQ(Starte("wait 300\nshot fehler\nkey Enter\nwait 200\nshot zweimal\nkey Enter\n",
                     {"hilfe", "M.1", "M.1"}),
              0)
        << f.was;
    SCOPED_TRACE(f.was);
    ErwarteMeldung(Shot("fehler"), f.zeilen, 0x60, 0x4F);
    ErwarteMeldung(Shot("zweimal"), f.zeilen, 0x60, 0x4F);
    ErwarteLeer();
  }
}

TEST_F(HilfeE2eTest, TheCurrentFolderComesBeforeTheOthers) {
  fs::create_directories(dir_ / "daneben");
  hlptest::HandHlp anders = ZweiSeiten();
  anders.themen[0].text = "aus dem anderen Ordner";
  anders.Schreibe((dir_ / "daneben" / "SAAHILFE.HLP").string());
  // In the first run only the other folder has a file, which proves that it is searched at all. In
  // the second both have one, and the text tells which was taken.
  ASSERT_EQ(Starte("wait 300\nshot dort\nkey Enter\n", {"ort", "daneben", "M.1"}), 0);
  EXPECT_EQ(Shot("dort").Text(8, 5, 22), "aus dem anderen Ordner");

  ZweiSeiten().Schreibe((dir_ / "SAAHILFE.HLP").string());
  ASSERT_EQ(Starte("wait 300\nshot hier\nkey Enter\n", {"ort", "daneben", "M.1"}), 0);
  EXPECT_EQ(Shot("hier").Text(8, 5, 11), "erste Zeile");
}

TEST_F(HilfeE2eTest, TheShippedHelpPagesThroughATopic) {
  fs::copy_file(SAA_HILFE_DATEI, dir_ / "SAAHILFE.HLP");
  ASSERT_EQ(Starte("wait 300\nshot s1\nkey PgDn\nwait 200\nshot s2\nkey PgDn\nwait 200\nshot s3\n"
                   "key Enter\n",
                   {"hilfe", "m.i.ü"}),
            0);
  const std::vector<std::string> titel = {" Über dieses Programm ", " So bedienst du ZIFFEL ",
                                          " Im Hilfefenster "};
  for (size_t i = 0; i < titel.size(); ++i) {
    const TextShot b = Shot("s" + std::to_string(i + 1));
    ErwarteHilfefenster(b);
    const int n = static_cast<int>(Laenge(titel[i]));
    // Titles are centred on the frame: 23 characters would start at (78 - 23) / 2 = 27. The length
    // is counted in characters, as the Ü takes two bytes.
    EXPECT_EQ(b.Text((78 - n) / 2, 4, n), titel[i]);
  }
  EXPECT_EQ(Piepser(), 0);
  ErwarteLeer();
}

// Every page of every shipped topic, opened through the viewer: nothing is drawn outside the
// window, the text keeps off the inner frame and each title sits on the frame's top line.
TEST_F(HilfeE2eTest, EveryShippedPageFitsItsWindow) {
  // Reads the database here as well, to learn how many pages each topic has. From that it builds a
  // single script: a shot per page, PgDn between the pages of a topic and Enter after its last,
  // which lets the next topic open.
  saa::HilfeDatenbank db;
  ASSERT_EQ(saa::HlpLaden(SAA_HILFE_DATEI, db), saa::HilfeFehler::kKeiner);
  fs::copy_file(SAA_HILFE_DATEI, dir_ / "SAAHILFE.HLP");
  std::vector<std::string> args = {"hilfe"};
  std::string script = "wait 300\n";
  std::vector<std::string> shots;
  for (size_t i = 1; i < db.index.size(); ++i) {
    std::span<const uint8_t> block;
    ASSERT_TRUE(saa::HlpBlockLesen(db, i, block));
    bool kaputt = false;
    const std::vector<std::string> quelle = saa::HlpDekodieren(block, 8, db.baum, kaputt);
    ASSERT_FALSE(quelle.empty());
    // The index holds only key words and a CRC, from which the key cannot be read back, so it is
    // taken from the topic's first source line. HlpThemaAufbauen drops that line because it begins
    // with a dot. The database text is CP437, the program's arguments are UTF-8.
    args.push_back(pc::Cp437ToUtf8(quelle.front().substr(7)));  // after ".thema "
    const size_t seiten = saa::HlpThemaAufbauen(quelle, db.kopf.tabBreite).seiten.size();
    for (size_t p = 0; p < seiten; ++p) {
      shots.push_back("t" + std::to_string(i) + "s" + std::to_string(p));
      script += "shot " + shots.back() + "\n" + (p + 1 < seiten ? "key PgDn\n" : "key Enter\n");
    }
  }
  ASSERT_EQ(Starte(script, args), 0);
  EXPECT_EQ(Piepser(), 0);  // every key found, no page turned too far
  for (const std::string& name : shots) {
    SCOPED_TRACE(name);
    const TextShot b = Shot(name);
    ErwarteHilfefenster(b);
    for (const int y : {1, 2, 25}) EXPECT_EQ(b.Text(1, y, 80), std::string(80, '.'));
    for (int y = 3; y <= 24; ++y) EXPECT_EQ(b.Text(1, y, 3), "...");
    for (int y = 5; y <= 19; ++y) {
      // Column 6 is the inner frame and 7 the blank beside it; on the right, 74 is blank, 75 the
      // inner and 77 the outer frame. Text that ran too far would overwrite one of these cells.
      EXPECT_EQ(b.Text(5, y, 3), " │ ");
      EXPECT_EQ(b.Text(74, y, 4), " │ │");
    }
    const std::string oben = b.Text(6, 4, 70);
    // A frame corner takes three bytes in UTF-8, so three bytes are one cell here.
    EXPECT_EQ(oben.substr(0, 3), "┌");
    EXPECT_EQ(oben.substr(oben.size() - 3), "┐");
    // 68 cells lie between the corners; an unbroken line across them would mean that the page has
    // no title.
    EXPECT_NE(b.Text(7, 4, 68), Linie(68)) << "no title";
  }
  ErwarteLeer();
}

}  // namespace

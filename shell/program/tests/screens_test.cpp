// ziffel end to end through the headless front end: the screens of the main screen, its menus,
// the message boxes and the help viewer compared cell by cell (characters and attributes) with
// the screens kept in screens/, and a whole visit that ends with the farewell.
//
// ZIFFEL_UPDATE_SCREENS=1 writes the kept screens anew instead of comparing; look at the new
// screens (ziffel's shots as PNG) before keeping them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "testsupport/headless_run.h"
#include "testsupport/testsupport.h"
#include "testsupport/text_shot.h"

namespace {

namespace fs = std::filesystem;

const fs::path kScreens = fs::path(SHELL_TEST_DIR) / "screens";

// What every run types before its own steps: a key ends the title sequence.
const std::string kPrelude = "key Space\nwait 3000\n";

using testsupport::HeadlessResult;
using testsupport::ReadAll;
using testsupport::TextShot;

class Ziffel : public testing::Test {
 protected:
  // Runs ziffel in a folder of its own with the script.
  HeadlessResult Run(const std::string& script, const fs::path& folder,
                     const std::string& options = "") {
    fs::create_directories(folder);
    return testsupport::RunHeadless(folder, ZIFFEL_PROGRAM, kPrelude + script,
                                    "--no-mouse --clock '2026-03-02 08:15:00' " + options);
  }

  testsupport::TestFolder dir_{"ziffel_screens"};
};

// Compares the shot NAME in folder with the kept screen of that name, cell by cell; reports
// the first differing cells. `errors` is what the run said on standard error.
void ExpectScreen(const fs::path& folder, const std::string& name, const std::string& kept,
                  const std::string& errors) {
  const fs::path txt = folder / (name + ".txt");
  const fs::path attr = folder / (name + ".attr");
  ASSERT_TRUE(fs::exists(txt)) << "no shot " << txt << "\n" << errors;
  if (std::getenv("ZIFFEL_UPDATE_SCREENS")) {
    fs::copy_file(txt, kScreens / (kept + ".txt"), fs::copy_options::overwrite_existing);
    fs::copy_file(attr, kScreens / (kept + ".attr"), fs::copy_options::overwrite_existing);
    return;
  }
  const TextShot got = TextShot::Load(folder / name);
  const TextShot want = TextShot::Load(kScreens / kept);
  ASSERT_TRUE(want.Complete()) << "kept screen " << kept << " missing";
  ASSERT_TRUE(got.Complete());
  int differences = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      if (got.Char(col, row) == want.Char(col, row) && got.Attr(col, row) == want.Attr(col, row))
        continue;
      if (++differences <= 8)
        ADD_FAILURE() << kept << ": column " << col << ", row " << row << ": '"
                      << got.Text(col, row, 1) << "' " << got.Attrs(col, row, 1) << ", want '"
                      << want.Text(col, row, 1) << "' " << want.Attrs(col, row, 1)
                      << "\n  got:  " << got.Row(row) << "\n  want: " << want.Row(row);
    }
  }
  EXPECT_EQ(differences, 0) << kept << ": cells that differ";
}

std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// The main screen checked against its layout, independently of the kept screens.
TEST_F(Ziffel, MainScreenLayout) {
  const HeadlessResult run = Run("shot s\n", dir_.Path());
  const TextShot s = TextShot::Load(dir_ / "s");
  ASSERT_TRUE(s.Complete()) << run.err;

  // The bar: titles from columns 3, 15, 27, 39, 54 and, flush right, 63.
  EXPECT_EQ(s.Text(1, 1, 80),
            "  │ 1. Teil │ │ 2. Teil │ │ 3. Teil │ │ Extrawurst │ │ENDE│"
            "   │Informationen│   ");
  EXPECT_TRUE(s.AttrIs(1, 1, 80, 1, 0x70));

  // The desktop: full blocks in light red on black.
  EXPECT_EQ(s.Text(1, 2, 80), Repeat("█", 80));
  EXPECT_TRUE(s.AttrIs(1, 2, 80, 3, 0x0C));
  EXPECT_EQ(s.Text(1, 24, 56), Repeat("█", 56));
  EXPECT_EQ(s.Attr(1, 24), 0x0C);

  // The status row: the hint in red on light grey.
  EXPECT_EQ(s.Text(1, 25, 80),
            " Drücke die Taste [Alt], wähle dann mit den Cursor-Tasten+ENTER oder Mausklick. ");
  EXPECT_TRUE(s.AttrIs(1, 25, 80, 1, 0x74));

  // The introduction window at (14, 5), 49 x 14: double sides, single lines, the banner centred
  // in the bottom line, the title band on the first two interior rows.
  EXPECT_EQ(s.Text(14, 5, 49), "╓" + Repeat("─", 47) + "╖");
  EXPECT_EQ(s.Text(14, 6, 1), "║");
  EXPECT_EQ(s.Text(62, 17, 1), "║");
  // The contact window covers the bottom line's right end.
  EXPECT_EQ(s.Text(14, 18, 43),
            "╙───────"
            " Dr. Tavo - SOFTWARE *** Ostwalm "
            "──");
  EXPECT_EQ(s.Text(15, 6, 47), "          M A T H E  -  Z i f f e l            ");
  EXPECT_EQ(s.Text(15, 7, 47), "    Mathematik-Aufgaben für die  2. Klasse     ");
  EXPECT_EQ(s.Text(15, 9, 47), " Ich bin  \"ZIFFEL\",  ein  interessantes Lern-  ");
  EXPECT_EQ(s.Text(15, 16, 47), " Natürlich zähle ich aber auch deine  Fehler.  ");
  EXPECT_TRUE(s.AttrIs(15, 6, 47, 2, 0x4F));
  EXPECT_TRUE(s.AttrIs(15, 8, 47, 10, 0x70));

  // The contact window at (57, 18), 20 x 5: both text rows white on red over all 18 columns.
  EXPECT_EQ(s.Text(57, 18, 1), "╓");
  EXPECT_EQ(s.Text(76, 22, 1), "╜");
  EXPECT_TRUE(s.AttrIs(58, 19, 18, 2, 0x4F));
  EXPECT_TRUE(s.AttrIs(58, 21, 18, 1, 0x70));
}

// Help databases put into the program's folder, where the viewer looks first.
enum class Help { Shipped, Foreign, WrongVersion };

void PlaceHelp(Help help, const fs::path& folder) {
  if (help == Help::Shipped) return;
  std::string file(113, '\0');
  if (help == Help::Foreign) {
    file = "Dies ist keine Hilfe-Datenbank, nur ein Text mit dem richtigen Namen.\n" + file;
  } else {
    file[80] = 0x01;  // version 513 (0x0201), magic "KR"
    file[81] = 0x02;
    file[82] = 'K';
    file[83] = 'R';
  }
  testsupport::WriteAll(folder / "SAAHILFE.HLP", file);
}

struct ScreenCase {
  const char* name;    // the kept screen
  const char* script;  // steps that lead to it
  Help help = Help::Shipped;
};

// A chosen information item chirps (0.3 s) before and after its box: the steps wait for that.
#define CHOOSE_USAGE "alt i\nkey \xC3\xBC\nwait 500\n"  // "ü": Über dieses Programm
#define CLOSE_BOX "key Enter\nwait 500\n"

const ScreenCase kScreenCases[] = {
    {"main", ""},
    {"alt_held", "down Alt\n"},
    {"alt_tapped", "alt\n"},
    {"menu_teil1", "alt 1\nkey Down\n"},              // B lit
    {"menu_teil2", "alt 2\nkey End\n"},               // the last item lit
    {"menu_teil3", "alt 3\nkey Up\n"},                // from the first item round to the last
    {"menu_extrawurst", "alt x\n"},                   // opened with its first item lit
    {"menu_ende", "alt\nkey Left Left Down Down\n"},  // by the cursor keys, F lit
    {"menu_informationen", "alt i\nkey Down\n"},      // the second item lit
    {"usage_box", CHOOSE_USAGE},
    {"information_box", "alt i\nkey Enter\nwait 500\n"},  // the first of the other programs
    {"farewell_box", "alt e\nkey e\nwait 500\n"},
    {"marked_once", CHOOSE_USAGE CLOSE_BOX "alt i\n"},
    {"marked_twice", CHOOSE_USAGE CLOSE_BOX CHOOSE_USAGE CLOSE_BOX "alt i\n"},
    {"after_continue", "alt e\nkey f\n"},  // 602 only closes the menu
    {"help_page", "alt\nkey F1\n"},        // the topic of the highlighted title, M.1
    {"help_page_2", "alt\nkey F1\nkey PgDn\n"},
    {"help_item", "alt 1\nkey Down Down F1\n"},  // M.1.C
    {"help_foreign_file", "alt\nkey F1\n", Help::Foreign},
    {"help_wrong_version", "alt\nkey F1\n", Help::WrongVersion},
};

TEST_F(Ziffel, ScreensAsKept) {
  for (const ScreenCase& c : kScreenCases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir_ / c.name;
    fs::create_directories(folder);
    PlaceHelp(c.help, folder);
    const HeadlessResult run = Run(std::string(c.script) + "shot s\n", folder);
    ExpectScreen(folder, "s", c.name, run.err);
  }
}

// The help of the protocol's and the worksheet's items names the folder the documents go to.
TEST_F(Ziffel, HelpNamesTheFolderReallyUsed) {
  const fs::path folder = dir_ / "Ablage" / "MATHE-Ziffel";
  const struct {
    const char* keys;
    const char* title;
  } cases[] = {{"End Up Up Up Up", "Protokoll auf den Drucker"},
               {"End Up Up Up", "Rechenblatt auf den Drucker"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const HeadlessResult run = Run(std::string("alt i\nkey ") + c.keys + " F1\nshot h\n", dir_.Path(),
                                   "--printer " + testsupport::ShellQuoted(folder.string() + "/"));
    const std::string shown = ReadAll(dir_ / "h.txt");
    EXPECT_NE(shown.find(c.title), std::string::npos) << shown << run.err;
    // The window's text lines, trimmed and joined: a long path goes on in the next line.
    std::string text;
    std::istringstream lines(shown);
    for (std::string line; std::getline(lines, line);) {
      const size_t left = line.find("\u2502 \u2502 ");
      const size_t right = line.rfind(" \u2502 \u2502");
      if (left == std::string::npos || right == std::string::npos || right <= left) continue;
      std::string inner = line.substr(left + 8, right - left - 8);
      inner.erase(0, inner.find_first_not_of(' '));
      inner.erase(inner.find_last_not_of(' ') + 1);
      text += inner;
    }
    EXPECT_NE(text.find(folder.string() + "/"), std::string::npos) << shown;
  }
}

// A whole visit: every menu opened, items chosen by hotkey, cursor keys and Enter, the boxes
// read and closed, 602 goes on, 601 ends with exit code 0 and a blank light grey screen.
TEST_F(Ziffel, VisitEndsWithTheFarewell) {
  const std::string visit =
      "alt 1\nkey Down Down Right Right Right Right\nkey Esc\n"  // through the bar
      "alt x\nkey Esc\n"
      "alt\nkey Right Enter Esc\nalt\nalt\n"                       // Alt tapped twice leaves
      "alt i\nkey Enter\nwait 500\n" CLOSE_BOX                     // GCompris
      "alt i\nkey m\nwait 500\n" CLOSE_BOX                         // TuxMath by its hotkey
      "alt i\nkey End Up\nkey Enter\nwait 500\n" CLOSE_BOX         // Lizenz ... by the cursor
      "alt i\nkey w\nwait 500\n" CLOSE_BOX                         // Beste Wünsche
      "alt i\nkey p\nwait 500\nkey Esc\nwait 500\n"                // Protokoll, closed by Esc
      "alt e\nkey f\n"                                             // 602: nothing
      "alt e\nkey Down Down Enter\nwait 500\nkey Esc\nwait 500\n"  // 603: the puzzle
      "alt i\nkey t\nwait 500\ntype e\nwait 500\n"                 // 32009: sound stays on
      "alt e\nkey e\nwait 500\nshot farewell\nkey Enter\n";
  const HeadlessResult run = Run(visit, dir_.Path(), "--final-shot end");
  EXPECT_EQ(run.code, 0) << run.err;
  ExpectScreen(dir_.Path(), "farewell", "farewell_box", run.err);

  const TextShot end = TextShot::Load(dir_ / "end");
  ASSERT_TRUE(end.Complete());
  EXPECT_EQ(end.Text(1, 1, 80), std::string(80, ' '));
  EXPECT_EQ(end.Text(1, 25, 80), std::string(80, ' '));
  EXPECT_TRUE(end.AttrIs(1, 1, 80, 25, 0x07));

  // Five information boxes with a chirp before and after each, the sound dialog's chirp and the
  // farewell's chirp, after the title sequence (over when the prelude's wait ends). A chirp
  // starts at 1500 Hz.
  int chirps = 0;
  for (const testsupport::SpeakerChange& c : run.speaker)
    if (c.freq_hz == 1500 && c.at_ms > 3100) ++chirps;
  EXPECT_EQ(chirps, 2 * 5 + 1 + 1);
}

// Keys typed after the key that ends the title, while its closing chirps still play, reach the
// main menu: the screens are those of the same keys typed on the main screen.
TEST_F(Ziffel, KeysTypedWhileTheTitleEndsReachTheMainMenu) {
  const struct {
    const char* name;
    const char* keys;
  } cases[] = {{"alt", "alt 2\n"}, {"cursor", "alt i\nkey Down\n"}, {"f10", "key F10 Right\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir_ / c.name;
    fs::create_directories(folder);
    const std::string keys = std::string(c.keys) + "wait 3000\nshot s\n";
    const HeadlessResult early =
        testsupport::RunHeadless(folder, ZIFFEL_PROGRAM, "wait 2000\nkey Enter\nwait 1500\n" + keys,
                                 "--no-mouse --clock '2026-03-02 08:15:00'");
    ASSERT_TRUE(fs::exists(folder / "s.txt")) << early.err;
    fs::rename(folder / "s.txt", folder / "early.txt");
    fs::rename(folder / "s.attr", folder / "early.attr");
    const HeadlessResult late = Run(keys, folder);
    ASSERT_TRUE(fs::exists(folder / "s.txt")) << late.err;
    EXPECT_TRUE(ReadAll(folder / "early.txt") == ReadAll(folder / "s.txt"));
    EXPECT_TRUE(ReadAll(folder / "early.attr") == ReadAll(folder / "s.attr"));
    EXPECT_FALSE(ReadAll(folder / "s.attr") == ReadAll(kScreens / "main.attr"));  // it opened
  }
}

// The two clock items of "Extrawurst": each screen runs and gives back the main screen as it
// was, without check marks.
TEST_F(Ziffel, ClockScreensReturnToTheMainScreen) {
  const std::string before = "shot main\n";
  const HeadlessResult run =
      Run(before +
              "alt x\nkey a\nwait 300\nshot erklaerung\nkey Space\nwait 1500\nshot uhr\n"
              "key Esc\nwait 300\nshot nach_uhr\n"
              "alt x\nkey b\nwait 300\nshot eingabe\ntype 3\nkey Enter\ntype 20\nkey Enter\n"
              "key Space\nwait 1000\nshot gestellt\nkey Esc\nwait 300\nshot nach_stellen\n"
              "alt x\nshot menu\n",
          dir_.Path());
  ASSERT_TRUE(fs::exists(dir_ / "main.txt")) << run.err;
  EXPECT_EQ(TextShot::Load(dir_ / "erklaerung").Text(15, 5, 20), "  Z E I G E R U H R ");
  EXPECT_TRUE(TextShot::Load(dir_ / "eingabe").Contains("Stunde (0..11):"));
  for (const char* clock : {"uhr", "gestellt"}) {  // graphics: a picture and no text screen
    EXPECT_TRUE(fs::exists(dir_ / (std::string(clock) + ".png"))) << clock;
    EXPECT_FALSE(fs::exists(dir_ / (std::string(clock) + ".txt"))) << clock;
  }
  for (const char* after : {"nach_uhr", "nach_stellen"}) {
    EXPECT_EQ(ReadAll(dir_ / (std::string(after) + ".txt")), ReadAll(dir_ / "main.txt")) << after;
    EXPECT_EQ(ReadAll(dir_ / (std::string(after) + ".attr")), ReadAll(dir_ / "main.attr")) << after;
  }
  // No item of the opened menu carries a check mark.
  EXPECT_FALSE(TextShot::Load(dir_ / "menu").Contains("\xE2\x88\x9A"));
}

}  // namespace

// A family's list of two or more children: after the title the box asks who practises, F1
// shows its help, and the chosen name leads to the main screen as it always is. One name, or
// none, asks nothing.
TEST_F(Ziffel, TheFamilysChildrenAreAskedForAfterTheTitle) {
  const struct {
    const char* name;
    const char* kinder;  // nullptr: no file
    bool asks;
  } cases[] = {{"zwei", "Anna\nBen\n", true}, {"eins", "Anna\n", false}, {"keine", nullptr, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir_ / c.name;
    fs::create_directories(folder / "ziffel");
    if (c.kinder) testsupport::WriteAll(folder / "ziffel" / "kinder", c.kinder);
    const std::string steps = c.asks ? "shot box\nkey F1\nwait 500\nshot hilfe\nkey Esc\nwait 300\n"
                                       "key Down\nkey Enter\nwait 500\n"
                                     : "";
    const HeadlessResult run = Run(steps + "shot main\n", folder);
    ASSERT_TRUE(fs::exists(folder / "main.txt")) << run.err;
    ExpectScreen(folder, "main", "main", run.err);
    if (!c.asks) continue;
    const TextShot box = TextShot::Load(folder / "box");
    EXPECT_TRUE(box.Contains("Wer rechnet heute?"));
    EXPECT_TRUE(box.Contains("Anna"));
    EXPECT_TRUE(TextShot::Load(folder / "hilfe").Contains("Hier suchst du dir deinen Namen aus"));
  }
}

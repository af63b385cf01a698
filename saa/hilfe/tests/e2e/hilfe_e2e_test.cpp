// Message boxes and the help window end to end: the test program runs headless, scripts take
// shots, and the cells (characters and attributes) are compared with the layouts.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/cp437/cp437.h"
#include "saa/hilfe/tests/hand_hlp.h"

namespace {

namespace fs = std::filesystem;

// A text screen shot: 25 rows of 80 cells.
struct Bild {
  std::vector<std::u32string> zeichen;
  std::vector<std::string> attr;

  bool Gueltig() const { return zeichen.size() == 25 && attr.size() == 25; }
  char32_t Z(int x, int y) const { return zeichen[static_cast<size_t>(y - 1)][static_cast<size_t>(x - 1)]; }
  int A(int x, int y) const {
    return std::stoi(attr[static_cast<size_t>(y - 1)].substr(static_cast<size_t>(x - 1) * 2, 2),
                     nullptr, 16);
  }
  // n cells from (x, y) as UTF-8.
  std::string Text(int x, int y, int n) const {
    std::string s;
    for (int i = 0; i < n; ++i) pc::AppendUtf8(s, Z(x + i, y));
    return s;
  }
  // True if every cell of the rectangle has attribute a.
  bool Farbe(int x, int y, int w, int h, int a) const {
    for (int yy = y; yy < y + h; ++yy)
      for (int xx = x; xx < x + w; ++xx)
        if (A(xx, yy) != a) return false;
    return true;
  }
};

Bild Lade(const fs::path& basis) {
  Bild b;
  std::ifstream t(basis.string() + ".txt");
  for (std::string s; std::getline(t, s);) {
    std::u32string u;
    for (size_t pos = 0; pos < s.size();) u += pc::NextUtf8(s, pos).value_or(U'?');
    b.zeichen.push_back(u);
  }
  std::ifstream a(basis.string() + ".attr");
  for (std::string s; std::getline(a, s);) b.attr.push_back(s);
  return b;
}

size_t Laenge(std::string_view utf8) {
  size_t n = 0;
  for (size_t pos = 0; pos < utf8.size(); ++n) pc::NextUtf8(utf8, pos);
  return n;
}

// Where SaaMeldung puts the box of these lines on 80 x 25.
struct Box {
  int x, y, w, h;
};
Box MeldungsBox(const std::vector<std::string>& zeilen) {
  size_t breite = 0;
  for (const std::string& z : zeilen) breite = std::max(breite, Laenge(z));
  const int w = std::min(std::max(static_cast<int>(breite), 11), 70);
  const int n = std::min(static_cast<int>(zeilen.size()), 17);
  return {(80 - w - 4) / 2, (25 - n - 4) / 2, w + 6, n + 6};
}

class HilfeE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("saa_hilfe_e2e_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  int Starte(const std::string& script, const std::vector<std::string>& args,
             bool maus = false) {
    std::ofstream(dir_ / "script.txt") << script;
    std::string cmd = "cd '" + dir_.string() + "' && '" SAA_HILFE_PROGRAMM
                      "' --headless --script script.txt --final-shot ende --speaker-log ton.txt";
    if (!maus) cmd += " --no-mouse";
    cmd += " --";
    for (const std::string& a : args) cmd += " '" + a + "'";
    cmd += " >out.txt 2>err.txt";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  Bild Shot(const std::string& name) { return Lade(dir_ / name); }
  int Piepser() {
    std::ifstream in(dir_ / "ton.txt");
    int n = 0;
    for (std::string s; std::getline(in, s);)
      if (s.size() > 5 && s.substr(s.size() - 5) == " 1000") ++n;
    return n;
  }
  // The screen the program started with is back.
  void ErwarteLeer(const std::string& name = "ende") {
    const Bild b = Shot(name);
    ASSERT_TRUE(b.Gueltig()) << name;
    for (int y = 1; y <= 25; ++y) EXPECT_EQ(b.Text(1, y, 80), std::string(80, '.')) << name << y;
  }
  // A SaaMeldung box with its lines, style colours and legend.
  void ErwarteMeldung(const Bild& b, const std::vector<std::string>& zeilen, int farbe,
                      int legende) {
    ASSERT_TRUE(b.Gueltig());
    const Box k = MeldungsBox(zeilen);
    EXPECT_EQ(b.Text(k.x, k.y, 3), "┌──");
    EXPECT_EQ(b.Text(k.x + k.w - 1, k.y + k.h - 1, 1), "┘");
    for (size_t i = 0; i < zeilen.size(); ++i)
      EXPECT_EQ(b.Text(k.x + 3, k.y + 2 + static_cast<int>(i), static_cast<int>(Laenge(zeilen[i]))),
                zeilen[i]);
    EXPECT_EQ(b.Text(k.x + 1, k.y + k.h - 3, k.w - 2), [&] {
      std::string s;
      for (int i = 0; i < k.w - 2; ++i) s += "─";
      return s;
    }());
    EXPECT_EQ(b.Text(k.x + 3, k.y + k.h - 2, 11), "<─┘=Eingabe");
    EXPECT_TRUE(b.Farbe(k.x, k.y, k.w, k.h - 2, farbe));
    EXPECT_TRUE(b.Farbe(k.x + 3, k.y + k.h - 2, 11, 1, legende));
    EXPECT_TRUE(b.Farbe(k.x + k.w, k.y + 1, 2, k.h, 0x08));  // shadow
  }

  fs::path dir_;
};

TEST_F(HilfeE2eTest, MessageBoxesInTheirStyles) {
  struct Fall {
    std::string typ;
    std::vector<std::string> zeilen;
    int farbe, legende;
  };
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
  const Bild b = Shot("box");
  ASSERT_TRUE(b.Gueltig());
  // 17 x 7 at (32, 10).
  EXPECT_EQ(b.Text(32, 10, 17), "┌───────────────┐");
  EXPECT_EQ(b.Text(31, 12, 19), ".│  Hi           │.");
  EXPECT_EQ(b.Text(32, 16, 17), "└───────────────┘");
  EXPECT_EQ(b.Text(34, 17, 17), std::string(17, '.'));
  EXPECT_TRUE(b.Farbe(34, 17, 17, 1, 0x08));
  ErwarteLeer();
}

TEST_F(HilfeE2eTest, ATextBeyondTheLimitsIsCutAtTheBox) {
  std::vector<std::string> args = {"meldung", "2", std::string(100, 'x')};
  for (int i = 2; i <= 20; ++i) args.push_back(std::to_string(i));
  ASSERT_EQ(Starte("wait 300\nshot box\nkey Enter\n", args), 0);
  const Bild b = Shot("box");
  ASSERT_TRUE(b.Gueltig());
  // 70 columns and 17 lines: the box covers (3, 2) to (78, 24).
  EXPECT_EQ(b.Text(1, 4, 80), "..│  " + std::string(70, 'x') + "  │..");
  EXPECT_EQ(b.Text(6, 20, 2), "17");
  EXPECT_EQ(b.Text(3, 21, 76), "│" + std::string(74, ' ') + "│");
  EXPECT_EQ(b.Text(3, 24, 1), "└");
  EXPECT_EQ(b.Text(1, 25, 80), std::string(80, '.'));
  ErwarteLeer();
}

TEST_F(HilfeE2eTest, ALeftClickOnTheLegendClosesTheBoxAndElsewhereNot) {
  // "Hi": legend "<─┘=Eingabe" on row 15, columns 35 to 45.
  ASSERT_EQ(Starte("wait 300\nmouse 46 15\nclick left\nwait 200\nshot noch\nmouse 45 15\nclick left\n",
                   {"meldung", "2", "Hi"}, true),
            0);
  EXPECT_EQ(Shot("noch").Text(35, 12, 2), "Hi");
  const Bild ende = Shot("ende");
  ASSERT_TRUE(ende.Gueltig());
  EXPECT_EQ(ende.Text(30, 12, 20), std::string(20, '.'));
}

TEST_F(HilfeE2eTest, BoxTitlesAndLegends) {
  struct Fall {
    std::string titel, tasten;
    std::vector<std::pair<int, std::string>> legenden;  // column on row 15
    std::string titelZeile;                             // row 9 from column 21, 38 cells
  };
  const std::string lang(36, 'T');  // w - 4: no blanks added
  const std::vector<Fall> faelle = {
      {"Titel", "3", {{23, "<─┘=Eingabe"}, {37, "Esc=Abbruch"}},
       std::string(15, ' ') + " Titel " + std::string(16, ' ')},
      // The third legend does not fit and is cut at the frame.
      {"", "36", {{23, "<─┘=Wiederholen"}, {41, "Esc=Abbruch"}, {55, "F1=H"}}, ""},
      {"", "39", {{23, "<─┘=Eingabe"}, {37, "Esc=Abbruch"}, {51, "F1=Hilfe"}}, ""},
      {lang, "1", {{23, "<─┘=Eingabe"}}, " " + lang + " "},
  };
  for (const Fall& f : faelle) {
    ASSERT_EQ(Starte("wait 300\nshot box\nkey Enter\n", {"box", f.titel, f.tasten, "2"}), 0);
    const Bild b = Shot("box");
    ASSERT_TRUE(b.Gueltig());
    for (const auto& [spalte, text] : f.legenden) {
      EXPECT_EQ(b.Text(spalte, 15, static_cast<int>(Laenge(text))), text) << f.tasten;
      EXPECT_TRUE(b.Farbe(spalte, 15, static_cast<int>(Laenge(text)), 1, 0x4F)) << f.tasten;
    }
    EXPECT_EQ(b.Text(21, 14, 3), "───");
    if (!f.titelZeile.empty()) {
      EXPECT_EQ(b.Text(21, 9, 38), f.titelZeile) << f.titel;
      EXPECT_EQ(b.Text(21, 10, 3), "───");
      const int spalte = 21 + static_cast<int>(f.titelZeile.find_first_not_of(' ')) +
                         (f.titel.size() < 35 ? 1 : 0);
      EXPECT_EQ(b.A(spalte, 9), 0x07);
      EXPECT_EQ(b.A(21, 9), 0x70);
    } else {
      EXPECT_EQ(b.Text(21, 9, 38), std::string(38, ' '));
    }
    ErwarteLeer();
  }
}

// A two-page topic with a tab, a code, a backslash and a line wider than the window.
hlptest::HandHlp ZweiSeiten() {
  hlptest::HandHlp h;
  h.themen = {
      {"M.1", ":n Seite Eins\n; Kommentar\nerste Zeile\na\tb \\x41 c\\\\d\n" +
                  std::string(60, '-') + "123456789\n\n:p\n:n Zwei\nzweite Seite"},
      {"H.NOTFOUND", ":n Nicht da\nDazu gibt es nichts."},
  };
  return h;
}

void ErwarteHilfefenster(const Bild& b) {
  ASSERT_TRUE(b.Gueltig());
  EXPECT_EQ(b.Text(4, 3, 3), "┌──");
  EXPECT_EQ(b.Text(77, 23, 1), "┘");
  EXPECT_EQ(b.Text(6, 4, 2), "┌─");
  EXPECT_EQ(b.Text(75, 20, 1), "┘");
  EXPECT_EQ(b.Text(5, 21, 72), [] {
    std::string s;
    for (int i = 0; i < 72; ++i) s += "─";
    return s;
  }());
  EXPECT_EQ(b.Text(7, 22, 56), "Bild↓=Nächste   Bild↑=Vorherige   <─┘=Eingabe   F1=Hilfe");
  EXPECT_TRUE(b.Farbe(4, 3, 74, 19, 0x47));
  EXPECT_TRUE(b.Farbe(7, 22, 13, 1, 0x06));
  EXPECT_TRUE(b.Farbe(55, 22, 8, 1, 0x06));
  EXPECT_TRUE(b.Farbe(78, 4, 2, 21, 0x08));  // shadow
}

TEST_F(HilfeE2eTest, AHelpPageItsSecondPageAndTheKeyHelp) {
  ZweiSeiten().Schreibe((dir_ / "SAAHILFE.HLP").string());
  ASSERT_EQ(Starte("wait 300\nshot seite1\nkey PgUp\nkey n\nwait 200\nshot seite2\nkey PgDn\n"
                   "key V\nwait 200\nshot zurueck\nkey F1\nwait 200\nshot tasten\nkey Enter\n"
                   "wait 200\nshot wieder\nkey Esc\n",
                   {"hilfe", "m.1"}),
            0);
  const Bild s1 = Shot("seite1");
  ErwarteHilfefenster(s1);
  EXPECT_EQ(s1.Text(6, 4, 70), "┌" + [] {
    std::string s;
    for (int i = 0; i < 26; ++i) s += "─";
    return s;
  }() + " Seite Eins " + [] {
    std::string s;
    for (int i = 0; i < 30; ++i) s += "─";
    return s;
  }() + "┐");
  EXPECT_EQ(s1.Text(7, 5, 68), " erste Zeile" + std::string(56, ' '));
  EXPECT_EQ(s1.Text(8, 6, 14), "a    b A c\\d  ");
  EXPECT_EQ(s1.Text(8, 7, 68), std::string(60, '-') + "123456 │");
  EXPECT_EQ(s1.Text(8, 8, 66), std::string(66, ' '));
  EXPECT_EQ(s1.Text(8, 19, 66), std::string(66, ' '));

  const Bild s2 = Shot("seite2");
  ErwarteHilfefenster(s2);
  EXPECT_EQ(s2.Text(6, 4, 70).find("Seite Eins"), std::string::npos);
  EXPECT_EQ(s2.Text(36, 4, 6), " Zwei ");
  EXPECT_EQ(s2.Text(8, 5, 66), "zweite Seite" + std::string(54, ' '));
  EXPECT_EQ(s2.Text(8, 7, 66), std::string(66, ' '));

  EXPECT_EQ(Shot("zurueck").Text(8, 5, 11), "erste Zeile");

  const Bild t = Shot("tasten");
  ErwarteMeldung(t,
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
  ASSERT_EQ(Starte("wait 300\nmouse 10 22\nclick left\nwait 200\nshot seite2\nmouse 30 22\nclick left\n"
                   "wait 200\nshot seite1\nmouse 21 22\nclick left\nwait 200\nmouse 45 22\nclick left\n",
                   {"hilfe", "M.1"}, true),
            0);
  EXPECT_EQ(Shot("seite2").Text(8, 5, 12), "zweite Seite");
  EXPECT_EQ(Shot("seite1").Text(8, 5, 11), "erste Zeile");
  EXPECT_EQ(Piepser(), 1);  // the gap between two legends
  const Bild ende = Shot("ende");
  ASSERT_TRUE(ende.Gueltig());
  EXPECT_EQ(ende.Text(1, 5, 80), std::string(80, '.'));
}

TEST_F(HilfeE2eTest, AMissingTopicShowsHNotFoundWithATone) {
  ZweiSeiten().Schreibe((dir_ / "SAAHILFE.HLP").string());
  ASSERT_EQ(Starte("wait 300\nshot nf\nkey Enter\n", {"hilfe", "M.9.Z"}), 0);
  const Bild b = Shot("nf");
  ErwarteHilfefenster(b);
  EXPECT_EQ(b.Text(34, 4, 10), " Nicht da ");
  EXPECT_EQ(b.Text(8, 5, 20), "Dazu gibt es nichts.");
  EXPECT_EQ(Piepser(), 1);
  ErwarteLeer();

  // Without H.NOTFOUND too: two tones, nothing shown.
  hlptest::HandHlp h = ZweiSeiten();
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
  const std::vector<Fall> faelle = {
      {"no file", nullptr, {"Die Hilfedatei SAAHILFE.HLP wurde nicht gefunden."}},
      {"version", [](auto& h) { h.version = 513; }, {"Falsche Versionsnummer der .HLP-Datei."}},
      {"magic", [](auto& h) { h.magic = 0; }, {"Datei ist keine Hilfe-Datenbank."}},
      {"tree", [](auto& h) { h.k = 3; }, {lesefehler, name}},
      {"block", [](auto& h) { h.themen[0].laenge = 9999; }, {lesefehler, name}},
      {"codes", [](auto& h) { h.baum = {0x00, 0x41}; h.k = 1; }, {lesefehler, name}},
  };
  for (const Fall& f : faelle) {
    fs::remove(dir_ / "SAAHILFE.HLP");
    if (f.aendern) {
      hlptest::HandHlp h = ZweiSeiten();
      f.aendern(h);
      h.Schreibe((dir_ / "SAAHILFE.HLP").string());
    }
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
    const Bild b = Shot("s" + std::to_string(i + 1));
    ErwarteHilfefenster(b);
    const int n = static_cast<int>(Laenge(titel[i]));
    EXPECT_EQ(b.Text((78 - n) / 2, 4, n), titel[i]);
  }
  EXPECT_EQ(Piepser(), 0);
  ErwarteLeer();
}

}  // namespace

/*
 * Checks the menu bars by reading back the text memory they draw into and the menu state record
 * behind them. Machine, toolbox and menu state are global, so a test that installs menus first
 * restarts everything, then installs, activates and compares cells. One group covers layout,
 * argument errors and fatal misuse; another checks the program's own menu table, including the
 * arithmetic in its help lines. The interaction tests drive MnuEventHolen in three ways: by
 * setting shift flags, by a list of prepared events, or by a script that the headless front end
 * plays until it quits.
 */
#include "saa/mnu/mnu.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/machine/machine.h"
#include "saa/box/box.h"
#include "saa/fehler/fehler.h"
#include "saa/fehler/fehler_intern.h"
#include "saa/mnu/mnu_intern.h"
#include "saa/scr/toolbox_intern.h"
#include "saa/start/start.h"
#include "shell/program/menubaum.h"

namespace saa {
namespace {

// Coordinates are 1-based and a cell is two bytes, character first, so (5, 1) reads byte 8 and its
// attribute is byte 9. There is no range check.
uint8_t Zeichen(int x, int y) { return pc::TextPage(0)[((y - 1) * 80 + x - 1) * 2]; }
uint8_t Attr(int x, int y) { return pc::TextPage(0)[((y - 1) * 80 + x - 1) * 2 + 1]; }

// Reading past column 80 runs on into the next row, so x + n - 1 must stay within 80 for a single
// row.
std::string Zeile(int x, int y, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>(Zeichen(x + i, y));
  return s;
}

// The mono mode has to be set between the two start-up calls, because the toolbox reads the video
// mode while it starts and picks scheme 4 from it. The dots in 0x07 make every cell a menu draws,
// or fails to restore, stand out.
void Neustart(bool mono = false) {
  pc::InitMachine({});
  if (mono) pc::BiosSetVideoMode(pc::mode::kText80Mono);
  SaaStart();
  ScrFuelle('.', 0x07);
}

// The reference points into the bar's own block list, so it must not be used after the bar is
// removed or the machine restarted.
const MKB& Menu(uint16_t id, int bar = 0) {
  const MenuLeiste& l = GetMnuState().leisten[static_cast<size_t>(bar)];
  for (const auto& m : l.blocks)
    if (m->id == id) return *m;
  // An exception ends the test here, since there is no block a reference could be bound to.
  throw std::runtime_error("no menu " + std::to_string(id));
}

// Where a menu's title and box stand on the bar.
struct Lage {
  uint16_t id;
  int titleCol, titleLen, boxX, boxW;
};
void PruefeLage(const Lage& l) {
  SCOPED_TRACE(l.id);
  const MKB& m = Menu(l.id);
  EXPECT_EQ(m.titleCol, l.titleCol);
  EXPECT_EQ(m.titleLen, l.titleLen);
  EXPECT_EQ(m.boxX, l.boxX);
  EXPECT_EQ(m.boxW, l.boxW);
}

// Follows the `next` pointers rather than the block list, so it shows the order in which the ring
// is linked. The bar must hold at least one menu, because `first` is read before any test.
std::vector<uint16_t> Reihenfolge(int bar = 0) {
  std::vector<uint16_t> ids;
  const MKB* first = GetMnuState().leisten[static_cast<size_t>(bar)].first;
  const MKB* m = first;
  do {
    ids.push_back(m->id);
    // The limit of 20 ends the walk when a damaged ring never leads back to `first`.
    m = m->next;
  } while (m != first && ids.size() < 20);
  return ids;
}

// Runs f and returns the fatal error it ends with.
pc::RunError Fatal(const std::function<void()>& f) {
  try {
    f();
  } catch (const pc::RunError& e) {
    return e;
  }
  // Reached when f returns normally. The failure is recorded but the caller goes on, with a
  // default error to compare.
  ADD_FAILURE() << "no fatal error";
  return {};
}

// A menu of `eintraege` items with id base + 1 ...
std::vector<MenuEintrag> Liste(uint16_t id, int eintraege) {
  // The declaration form MnuEinrichten takes: the title entry first, then the items, then a
  // kMenuEnde entry that closes the list.
  std::vector<MenuEintrag> d{{id, "#Liste", "Hilfe"}};
  for (int i = 1; i <= eintraege; ++i) d.push_back({static_cast<uint16_t>(id + i), "#Punkt", ""});
  d.push_back({kMenuEnde, "", ""});
  return d;
}

// With a gap of 1 each title starts one column after the end of the one before: 3 + 11 + 1 = 15,
// then 27, 39, and 39 + 14 + 1 = 54. A box normally starts two columns left of its title. For menu
// 600 that would be 52, and 30 columns would end at 81, so the box is expected at 48, ending in
// column 77.
TEST(MnuLeiste, ProgramBarLayout) {
  Neustart();
  MnuAbstand(1);
  shell::InstallProgramMenus(0);
  ASSERT_TRUE(MnuAktivieren(0));
  EXPECT_EQ(Reihenfolge(), (std::vector<uint16_t>{100, 200, 300, 400, 600, 32000}));

  struct Fall {
    Lage lage;
    int boxH;
    uint16_t hotkey;
  };
  const Fall faelle[] = {
      {{100, 3, 11, 1, 35}, 19, '1'},   {{200, 15, 11, 13, 43}, 21, '2'},
      {{300, 27, 11, 25, 44}, 21, '3'}, {{400, 39, 14, 37, 41}, 7, 'X'},
      {{600, 54, 6, 48, 30}, 5, 'E'},   {{32000, 63, 15, 39, 40}, 19, 'I'},
  };
  for (const Fall& f : faelle) {
    PruefeLage(f.lage);
    EXPECT_EQ(Menu(f.lage.id).boxH, f.boxH) << f.lage.id;
    EXPECT_EQ(Menu(f.lage.id).hotkey, f.hotkey) << f.lage.id;
  }
  // The plain bar: titles without their '#', everything in entry 2 (black on light grey).
  EXPECT_EQ(Zeile(1, 1, 16), "  \xB3 1. Teil \xB3 \xB3 ");
  // The framed title is 15 characters and ends in column 77, so these 18 cells include the three
  // blanks up to column 80.
  EXPECT_EQ(Zeile(63, 1, 18), "\xB3Informationen\xB3   ");
  for (int x = 1; x <= 80; ++x) EXPECT_EQ(Attr(x, 1), 0x70) << x;

  // Item hotkeys: Alt codes of letters, the umlaut itself.
  const MKB& info = Menu(32000);
  // `items` leaves out the title entry, so index 7 is the eighth item, id 32000 + 8.
  EXPECT_EQ(info.items[7].command, 32008);
  EXPECT_EQ(info.items[7].hotkey, 0x9A);  // Ü
  EXPECT_EQ(Menu(600).items[1].hotkey, AltCode('F'));
}

TEST(MnuLeiste, RingIsSortedAndTheRightMenuStandsFlushRight) {
  Neustart();
  const MenuEintrag a[] = {{600, "#Ende", ""}, {601, "#Aus", ""}, {kMenuEnde, "", ""}};
  const MenuEintrag b[] = {{100, "#Eins", ""}, {101, "#Los", ""}, {kMenuEnde, "", ""}};
  // The longest item has 35 characters without its '#', which with the fixed five gives the box
  // width of 40. "Los" gives 3 + 5 = 8 in the same way.
  const MenuEintrag c[] = {{32000, "\xB3#Informationen\xB3", ""},
                           {32001, "Willst du den #Ton ein/ausschalten ?", ""},
                           {kMenuEnde, "", ""}};
  const MenuEintrag d[] = {{300, "#Drei", ""}, {301, "#Los", ""}, {kMenuEnde, "", ""}};
  // The arrays decay to pointers in this list, so the span needs its length spelled out; each
  // declaration must have exactly three entries. The ids arrive as 600, 100, 32000, 300 and have
  // to come out sorted.
  for (const auto* decl : {a, b, c, d}) MnuEinrichten(0, std::span(decl, 3));
  EXPECT_EQ(Reihenfolge(), (std::vector<uint16_t>{100, 300, 600, 32000}));
  ASSERT_TRUE(MnuAktivieren(0));
  // The hotkey is the character after '#', not the first one of the title, which is a frame
  // character here.
  EXPECT_EQ(Menu(32000).hotkey, 'I');
  EXPECT_EQ(Zeichen(77, 1), 0xB3);
  // Titles from column 3 with the default gap of 2 blanks, each box two columns left of its
  // title and as wide as its longest item and five; the right menu's title ends in
  // column 77 and its box of 40 columns ends in column 78.
  const Lage faelle[] = {
      {100, 3, 4, 1, 8},
      {300, 9, 4, 7, 8},
      {600, 15, 4, 13, 8},
      {32000, 63, 15, 39, 40},
  };
  for (const Lage& l : faelle) PruefeLage(l);
}

// Row 1 is saved when a bar appears and comes back when the active bar is removed. What returns is
// the text from before any bar, not the bar that was shown in between.
TEST(MnuLeiste, ActivationSavesRowOneAndGivesItBack) {
  Neustart();
  ScrText(1, 1, "Zeile eins");
  shell::InstallProgramMenus(0);
  const std::vector<MenuEintrag> liste = Liste(700, 3);
  MnuEinrichten(1, liste);
  ASSERT_TRUE(MnuAktivieren(0));
  EXPECT_EQ(Zeichen(3, 1), 0xB3);
  ASSERT_TRUE(MnuAktivieren(1));  // the other bar takes over row 1
  EXPECT_EQ(Zeile(1, 1, 10), "  Liste   ");
  EXPECT_EQ(GetMnuState().aktiv, 1);
  EXPECT_TRUE(MnuEntfernen(1));
  // Ten characters of the old text and two of the fill dots: the blanks of the bar are gone too.
  EXPECT_EQ(Zeile(1, 1, 12), "Zeile eins..");
  EXPECT_EQ(GetMnuState().aktiv, kKeineLeiste);
  EXPECT_TRUE(MnuAktivieren(0));
  EXPECT_TRUE(MnuAktivieren(0));  // already active
}

// Each case must return false and leave its code in SaaFehler. Bar numbers 10 and -1 give 106, a
// bar without menus 107, and an unusable value, id or empty declaration 104.
TEST(MnuLeiste, ArgumentErrorsChangeNothing) {
  Neustart();
  struct Fall {
    const char* was;
    std::function<bool()> f;
    uint16_t fehler;
  };
  shell::InstallProgramMenus(0);
  const Fall faelle[] = {
      {"install into bar 10",
       [] {
         // The installation's outcome is judged by the error code alone, so the lambda supplies
         // the false that the loop expects.
         MnuEinrichten(10, shell::ProgramMenus()[0]);
         return false;
       },
       106},
      {"install nothing",
       [] {
         MnuEinrichten(1, {});
         // True would mean that bar 1 got a menu from the empty declaration.
         return GetMnuState().leisten[1].first != nullptr;
       },
       104},
      {"activate bar 10", [] { return MnuAktivieren(10); }, 106},
      {"activate an empty bar", [] { return MnuAktivieren(3); }, 107},
      {"remove an empty bar", [] { return MnuEntfernen(3); }, 107},
      {"remove bar -1", [] { return MnuEntfernen(-1); }, 106},
      {"shadow for bar 10", [] { return MnuSchatten(10, 1); }, 106},
      {"shadow flag 2", [] { return MnuSchatten(0, 2); }, 104},
      {"mark a separator", [] { return MnuMarker(kMenuTrenner, 2); }, 104},
      {"mark a title", [] { return MnuMarker(100, 1); }, 104},
      {"mark with action 3", [] { return MnuMarker(101, 3); }, 104},
      {"scheme 5", [] { return MnuFarben(5); }, 104},
      {"scheme -1", [] { return MnuFarben(-1); }, 104},
  };
  for (const Fall& f : faelle) {
    // The toolbox does not clear SaaFehler itself, so a code left by the previous case could pass
    // for this one.
    ToolboxMutable().SaaFehler = 0;
    EXPECT_FALSE(f.f()) << f.was;
    EXPECT_EQ(Toolbox().SaaFehler, f.fehler) << f.was;
  }
  EXPECT_FALSE(GetMnuState().leisten[0].shadow);
  EXPECT_EQ(GetMnuState().leisten[0].scheme, 0);
}

// Action 0 clears, 1 sets and 2 toggles. The return value is the marker's new state, so false from
// a valid call means "now unmarked", not an error.
TEST(MnuLeiste, MarkerSetsClearsAndToggles) {
  Neustart();
  shell::InstallProgramMenus(0);
  const std::vector<MenuEintrag> liste = Liste(700, 2);
  // Bar 5 is installed but never activated; the search for an item id must reach it all the same.
  MnuEinrichten(5, liste);
  EXPECT_TRUE(MnuMarker(101, 2));
  EXPECT_TRUE(Menu(100).items[0].marker);
  EXPECT_FALSE(MnuMarker(101, 2));
  EXPECT_TRUE(MnuMarker(32015, 1));
  EXPECT_TRUE(MnuMarker(32015, 1));
  EXPECT_FALSE(MnuMarker(32015, 0));
  EXPECT_TRUE(MnuMarker(702, 1));  // found in another bar
  EXPECT_TRUE(Menu(700, 5).items[1].marker);
}

TEST(MnuLeiste, ColourSchemes) {
  Neustart(true);
  shell::InstallProgramMenus(0);
  ASSERT_TRUE(MnuAktivieren(0));
  EXPECT_EQ(GetMnuState().leisten[0].scheme, 4);
  // A monochrome screen refuses the colour scheme and keeps scheme 4, while on a colour screen
  // scheme 4 is accepted, as the end of this test shows.
  EXPECT_FALSE(MnuFarben(2));
  EXPECT_EQ(Toolbox().SaaFehler, 104);
  EXPECT_EQ(GetMnuState().leisten[0].scheme, 4);

  Neustart();
  shell::InstallProgramMenus(0);
  ASSERT_TRUE(MnuAktivieren(0));
  EXPECT_EQ(Attr(5, 1), 0x70);
  ASSERT_TRUE(MnuFarben(2));  // the active bar is redrawn
  // The high half of an attribute is the background: 0x70 is black on light grey, 0x30 black on
  // cyan.
  EXPECT_EQ(Attr(5, 1), 0x30);
  EXPECT_EQ(SaaFarbe(10), 0x30);
  ASSERT_TRUE(MnuFarben(4));
  EXPECT_EQ(SaaFarbe(6), 0x70);
}

TEST(MnuLeiste, GapRebuildsTheActiveBar) {
  Neustart();
  shell::InstallProgramMenus(0);
  ASSERT_TRUE(MnuAktivieren(0));
  // The default gap of 2 puts the second title at 3 + 11 + 2 = 16; a gap of 1 moves it to 15.
  EXPECT_EQ(Menu(200).titleCol, 16);
  for (int n : {0, 10, 2}) MnuAbstand(n);  // out of range, and the current value
  EXPECT_EQ(Menu(200).titleCol, 16);
  MnuAbstand(1);
  EXPECT_EQ(Menu(200).titleCol, 15);
  EXPECT_EQ(Zeichen(15, 1), 0xB3);
  // With the old gap the title's frame character stood in this column, so a blank proves the row
  // was redrawn and not just recalculated.
  EXPECT_EQ(Zeichen(16, 1), ' ');
}

TEST(MnuLeiste, BoxesMustFitBelowTheBar) {
  Neustart();
  const std::vector<MenuEintrag> passt = Liste(100, 22);
  MnuEinrichten(0, passt);
  // 22 items plus the top and bottom frame rows.
  EXPECT_EQ(Menu(100).boxH, 24);  // rows 2 to 25

  // 23 items would need 25 rows and end on row 26, so the installation must stop with a fatal
  // error, not merely set SaaFehler.
  for (int n : {23, 24, 30}) {
    SCOPED_TRACE(n);
    Neustart();
    const std::vector<MenuEintrag> zuviel = Liste(100, n);
    const pc::RunError e = Fatal([&] { MnuEinrichten(0, zuviel); });
    EXPECT_EQ(e.number, 1020);
    EXPECT_EQ(e.routine, "MnuEinrichten");
    EXPECT_EQ(e.file, "SaaMnu1.inc");
  }
}

TEST(MnuLeiste, FatalMisuseNamesRoutineAndFile) {
  const std::vector<MenuEintrag> liste = Liste(300, 2);
  // Damages the second menu of the ring, id 300, so a routine notices it only if it checks blocks
  // beyond the first.
  const auto kaputt = [] { GetMnuStateMutable().leisten[0].first->next->magic = 0; };
  struct Fall {
    const char* was;
    std::function<void()> f;
    uint16_t nummer;
    const char* routine;
    const char* datei;
  };
  const Fall faelle[] = {
      {"duplicate id", [&] { MnuEinrichten(0, liste); }, 1009, "i_MnuInsList", "SaaMnu1.inc"},
      {"wrong magic on marking",
       [&] {
         // No menu has item 999, so the search cannot end early in menu 100 and must come to the
         // damaged block.
         kaputt();
         MnuMarker(999, 1);
       },
       1001, "MnuMarker", "SaaMnu3.inc"},
      {"wrong magic on removal",
       [&] {
         kaputt();
         MnuEntfernen(0);
       },
       1001, "MnuEntfernen", "SaaMnu1.inc"},
      {"wrong magic on activation",
       [&] {
         kaputt();
         MnuAktivieren(0);
       },
       1001, "i_MnuGenMenuZeile", "SaaMnu0.inc"},
      {"wrong magic on installing",
       [&] {
         kaputt();
         MnuEinrichten(0, Liste(900, 1));
       },
       1001, "i_MnuInsList", "SaaMnu1.inc"},
      {"broken ring",
       [&] {
         // In a sound ring of two, the first block's `prev` is the last one, 300; here it points
         // to itself. Id 50 sorts before 100, so the new block has to be linked in at exactly this
         // place.
         GetMnuStateMutable().leisten[0].first->prev = GetMnuStateMutable().leisten[0].first;
         static const auto neu = Liste(50, 1);
         MnuEinrichten(0, neu);
       },
       1008, "i_MnuSetzeZeiger", "SaaMnu1.inc"},
      {"no memory for a block",
       [&] {
         // Lowered only now, after the two menus of the setup have been installed, so just the
         // call under test runs short of memory.
         GetFehlerStateMutable().groessterBlock = 16;
         MnuEinrichten(0, Liste(900, 1));
       },
       1000, "MnuEinrichten", "SaaMnu1.inc"},
      {"no memory for the box buffers",
       [&] {
         GetFehlerStateMutable().groessterBlock = 100;
         MnuAktivieren(0);
       },
       1000, "MnuAktivieren", "SaaMnu1.inc"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.was);
    // The cases damage the shared state, so each starts anew with the ring 100, 300. `liste` is
    // both the second menu and the duplicate in the first case.
    Neustart();
    const std::vector<MenuEintrag> eins = Liste(100, 2);
    MnuEinrichten(0, eins);
    MnuEinrichten(0, liste);
    const pc::RunError e = Fatal(f.f);
    EXPECT_EQ(e.number, f.nummer);
    EXPECT_EQ(e.routine, f.routine);
    EXPECT_EQ(e.file, f.datei);
  }
}

TEST(MnuLeiste, TextsAreCutAtTheirFields) {
  Neustart();
  const std::string lang(60, 'x');
  const MenuEintrag d[] = {
      {100, "#Lang", ""}, {101, lang, std::string_view(lang)}, {kMenuEnde, "", ""}};
  MnuEinrichten(0, d);
  // The 60 characters are cut to 40 before the box is measured.
  EXPECT_EQ(Menu(100).boxW, 40 + 5);
}

TEST(MnuLeiste, HelpKey) {
  EXPECT_EQ(MnuHilfeSchluessel('1', 'C'), "m.1.C");
  EXPECT_EQ(MnuHilfeSchluessel('I', 0x9A), "m.I.\x9A");
  // An item key of 0 stands for the title alone, and the second dot is dropped with it.
  EXPECT_EQ(MnuHilfeSchluessel('X', 0), "m.X");
}

TEST(MnuBaum, EveryTextFitsItsFieldAndHotkeysAreUniquePerMenu) {
  for (const auto& menu : shell::ProgramMenus()) {
    SCOPED_TRACE(menu[0].id);
    EXPECT_LE(menu[0].text.size(), kMenuTextMax);
    EXPECT_LE(menu[0].help.size(), kMenuHilfeMax);
    EXPECT_EQ(menu.back().id, kMenuEnde);
    std::string keys;
    // Starts after the title and stops before the closing kMenuEnde entry.
    for (size_t i = 1; i + 1 < menu.size(); ++i) {
      const MenuEintrag& e = menu[i];
      EXPECT_LE(e.text.size(), kMenuTextMax) << e.id;
      EXPECT_LE(e.help.size(), kMenuHilfeMax) << e.id;
      // Separators must fit their fields too, but they have no hotkey and need no help text.
      if (e.id == kMenuTrenner) continue;
      const size_t p = e.text.find('#');
      // This has to end the test: npos + 1 wraps to 0, and the first letter would be taken for the
      // hotkey.
      ASSERT_NE(p, std::string_view::npos) << e.id;
      // Upper case makes "#a" and "#A" count as the same key. The cast keeps umlaut codes above
      // 0x7F from turning negative where char is signed.
      const char k = static_cast<char>(Grossbuchstabe(static_cast<uint8_t>(e.text[p + 1])));
      EXPECT_EQ(keys.find(k), std::string::npos) << e.id << " repeats hotkey " << k;
      keys += k;
      EXPECT_FALSE(e.help.empty()) << e.id;
    }
  }
}

// The examples of the help lines ("Zum Beispiel:  3 x 4 + 5 = 12 + 5 = 17", "Wenn a + 6 = 27,
// so a = 21.", "Ja, es gilt 29 - 6 > 22.") are arithmetic a child reads: each must be true.
class Rechnung {
 public:
  explicit Rechnung(std::string_view s) : s_(s) {}
  // Evaluates a whole term with + - x : and brackets; false if anything is left over.
  bool Wert(long& v) {
    // Recursive descent: Summe asks Produkt, Produkt asks Faktor, and a bracket leads back to
    // Summe, so x and : bind tighter than + and -. "3 x 4 + 5" gives 12 in Produkt, then 17 in
    // Summe. All of them move the shared position p_, so an object evaluates its text once.
    if (!Summe(v)) return false;
    Leer();
    return p_ == s_.size();
  }

 private:
  void Leer() {
    while (p_ < s_.size() && s_[p_] == ' ') ++p_;
  }
  // Takes a bracketed sum or an unsigned whole number; there is no leading minus, so "-5" fails.
  bool Faktor(long& v) {
    Leer();
    if (p_ < s_.size() && s_[p_] == '(') {
      ++p_;
      if (!Summe(v)) return false;
      Leer();
      // The position is tested before the read, so a missing closing bracket at the end of the
      // text gives false.
      return p_ < s_.size() && s_[p_++] == ')';
    }
    if (p_ >= s_.size() || s_[p_] < '0' || s_[p_] > '9') return false;
    v = 0;
    while (p_ < s_.size() && s_[p_] >= '0' && s_[p_] <= '9') v = v * 10 + (s_[p_++] - '0');
    return true;
  }
  bool Produkt(long& v) {
    if (!Faktor(v)) return false;
    for (;;) {
      Leer();
      if (p_ >= s_.size() || (s_[p_] != 'x' && s_[p_] != ':')) return true;
      const char op = s_[p_++];
      long w = 0;
      // Only divisions without remainder count as right, so "7 : 2" fails. The test for zero must
      // come before the %.
      if (!Faktor(w) || (op == ':' && (w == 0 || v % w != 0))) return false;
      v = op == 'x' ? v * w : v / w;
    }
  }
  // Works from left to right: "29 - 6 - 3" is 23 - 3 = 20.
  bool Summe(long& v) {
    if (!Produkt(v)) return false;
    for (;;) {
      Leer();
      if (p_ >= s_.size() || (s_[p_] != '+' && s_[p_] != '-')) return true;
      const char op = s_[p_++];
      long w = 0;
      if (!Produkt(w)) return false;
      v = op == '+' ? v + w : v - w;
    }
  }
  std::string_view s_;
  size_t p_ = 0;
};

bool Term(std::string_view s, long& v) { return Rechnung(s).Wert(v); }

// Gives at least one part, the whole text if the separator does not occur. The separator must not
// be empty, or p would never advance.
std::vector<std::string> Teile(std::string_view s, std::string_view trenner) {
  std::vector<std::string> t;
  for (size_t p = 0;;) {
    const size_t q = s.find(trenner, p);
    t.emplace_back(s.substr(p, q == std::string_view::npos ? std::string_view::npos : q - p));
    if (q == std::string_view::npos) return t;
    p = q + trenner.size();
  }
}

// True if one example is right: a chain of equal terms, a comparison, or a letter's value.
bool BeispielStimmt(std::string b) {
  while (!b.empty() && (b.back() == '.' || b.back() == ' ')) b.pop_back();
  // Only the lead-in is removed; a comparison after "Nein, es gilt " must be true as well.
  for (const char* vorn : {"Ja, es gilt ", "Nein, es gilt "})
    if (b.rfind(vorn, 0) == 0) b = b.substr(std::string_view(vorn).size());
  if (b.rfind("Wenn ", 0) == 0) {  // "Wenn 34 - b = 28, so b = 6"
    const size_t so = b.find(", so ");
    if (so == std::string::npos) return false;
    // The trace for the example: the equation is "34 - b = 28", the solution "b = 6". Putting 6 in
    // for b gives "34 - 6 = 28", which the recursive call then checks as a chain of equal terms.
    const std::string gleichung = b.substr(5, so - 5);
    const std::string loesung = b.substr(so + 5);  // "b = 6"
    // Every occurrence of this letter is replaced, so it must not be x, which is the
    // multiplication sign.
    const char buchstabe = loesung[0];
    std::string eingesetzt;
    for (char c : gleichung)
      eingesetzt += c == buchstabe ? loesung.substr(loesung.find('=') + 2) : std::string(1, c);
    return BeispielStimmt(eingesetzt);
  }
  for (const char* vergleich : {" > ", " < "}) {
    // Two sides mean exactly one comparison sign. "29 - 6 > 22" becomes 23 > 22, and the result is
    // final without trying the chain.
    const std::vector<std::string> seiten = Teile(b, vergleich);
    if (seiten.size() == 2) {
      long l = 0, r = 0;
      return Term(seiten[0], l) && Term(seiten[1], r) && (vergleich[1] == '>' ? l > r : l < r);
    }
  }
  const std::vector<std::string> terme = Teile(b, " = ");
  // A lone term states nothing that could be right.
  if (terme.size() < 2) return false;
  long erster = 0;
  if (!Term(terme[0], erster)) return false;
  // Each term is compared with the first, so "3 x 4 + 5 = 12 + 5 = 17" needs 17 three times.
  for (const std::string& t : terme) {
    long v = 0;
    if (!Term(t, v) || v != erster) return false;
  }
  return true;
}

TEST(MnuBaum, EveryExampleOfTheHelpLinesIsRight) {
  constexpr std::string_view kVorspann = " Zum Beispiel:  ";
  int beispiele = 0;
  for (const auto& menu : shell::ProgramMenus())
    for (const MenuEintrag& e : menu) {
      if (e.help.rfind(kVorspann, 0) != 0) continue;
      const std::string_view text = e.help.substr(kVorspann.size());
      // These sentences contain commas of their own ("Wenn ..., so ...", "Ja, es gilt ..."), so
      // they must not be split; other lines may list several examples separated by ", ".
      const bool ganz = text.find("Wenn ") == 0 || text.find("es gilt") != std::string_view::npos;
      for (const std::string& b :
           ganz ? std::vector<std::string>{std::string(text)} : Teile(text, ", ")) {
        if (b.find('=') == std::string::npos && b.find('>') == std::string::npos &&
            b.find('<') == std::string::npos)
          continue;  // a remark such as "mit Übertrag"
        ++beispiele;
        EXPECT_TRUE(BeispielStimmt(b)) << e.id << ": " << b;
      }
    }
  // Without a minimum the test would also pass if no help line matched the lead-in.
  EXPECT_GE(beispiele, 30);
}
}  // namespace
}  // namespace saa

namespace saa {
namespace {

// Alt held shows the hotkey letters; an Alt whose key the front end kept (Alt+Enter for full
// screen) takes them away again and opens no menu.
TEST(MnuInteraktion, AltOfAFrontEndCombinationIsNoTap) {
  Neustart();
  MnuAbstand(1);
  shell::InstallProgramMenus(0);
  ASSERT_TRUE(MnuAktivieren(0));
  Event ev;
  MnuEventHolen(ev);  // the mouse's first position
  pc::SetShiftFlags(pc::shift::kAlt);
  MnuEventHolen(ev);
  EXPECT_EQ(ev.kind, EventKind::EVENT_NULL);
  // The title starts in column 3 with its frame character and a blank, so its "1" stands in column
  // 5.
  EXPECT_EQ(Attr(5, 1), 0x74);  // the hotkey "1" in entry 4
  EXPECT_EQ(Attr(4, 1), 0x70);
  // Marks the press as used before Alt is let go. Otherwise the release would complete a tap, and
  // a tap enters the menu bar.
  pc::TakeAltPress();
  pc::SetShiftFlags(0);
  MnuEventHolen(ev);
  EXPECT_EQ(ev.kind, EventKind::EVENT_NULL);
  EXPECT_FALSE(GetMnuState().interaktion.ImMenu());
  EXPECT_FALSE(GetMnuState().interaktion.altWartet);
  EXPECT_EQ(Attr(5, 1), 0x70);
  EXPECT_EQ(Attr(3, 25), 0x07);  // the status row untouched
}

}  // namespace
}  // namespace saa

namespace saa {
namespace {

// Events and mouse positions given to the interaction by the test; each read notes the mode the
// interaction stands in.
struct Gegeben {
  // Both lists are used up from the front.
  std::vector<Event> events;
  std::vector<std::array<uint16_t, 3>> maus;  // buttons, x, y
  // One entry per read, from events and mouse positions alike, in the order the interaction asked
  // for them.
  std::vector<MenuModus> modi;

  // The lambdas hold `this`, so the object must stay alive and in place as long as the source is
  // installed.
  MenuQuelle Quelle() {
    return {
        .holen =
            [this](Event& ev) {
              modi.push_back(GetMnuState().interaktion.modus);
              // Leaves the lambda before front() would be called on an empty vector; ev then keeps
              // its old value.
              ASSERT_FALSE(events.empty()) << "the interaction wants more events";
              ev = events.front();
              events.erase(events.begin());
            },
        .warten = [] {},
        .mausPosition =
            [this](uint16_t& b, uint16_t& x, uint16_t& y) {
              modi.push_back(GetMnuState().interaktion.modus);
              ASSERT_FALSE(maus.empty()) << "the interaction wants more mouse positions";
              b = maus.front()[0], x = maus.front()[1], y = maus.front()[2];
              maus.erase(maus.begin());
            },
        .mausWarten = [](uint16_t, uint16_t, uint16_t) {},
        .tastenGemeldet = [](uint16_t) {},
        .altGenommen = [] { return false; },
    };
  }
};

Event Taste(uint16_t key) { return {.kind = EventKind::EVENT_TASTE, .key = key}; }

using M = MenuModus;

// With the events given by the test, each step of the interaction passes through its modes and
// a choice ends it in kAus.
TEST(MnuInteraktion, TakesItsEventsFromTheGivenSourceThroughItsModes) {
  // In the first case the press and release are read in kAus, the first Down opens the box on item
  // 101, and the second moves to 102. In the mouse case the press arrives as an event and the rest
  // as three positions; row 3 holds the first item because row 2 is the top frame.
  const struct {
    const char* name;
    std::vector<Event> events;
    std::vector<std::array<uint16_t, 3>> maus;
    uint16_t command;
    std::vector<MenuModus> modi;
  } faelle[] = {
      {"Alt tapped, Down, Down, Enter",
       {{.kind = EventKind::EVENT_ALT_PRESS},
        {.kind = EventKind::EVENT_ALT_RELEASE},
        Taste(taste::kDown),
        Taste(taste::kDown),
        Taste(taste::kEnter)},
       {},
       102,
       {M::kAus, M::kAus, M::kTitel, M::kBox, M::kBox}},
      {"F10, Esc",
       {Taste(taste::kF10), Taste(taste::kEsc), {}},
       {},
       0,
       {M::kAus, M::kTitel, M::kAus}},
      {"a title pressed, dragged onto its first item, released there",
       {{.kind = EventKind::EVENT_L_PRESS, .buttons = 1, .x = 5, .y = 1}},
       {{1, 5, 1}, {1, 5, 3}, {0, 5, 3}},
       101,
       {M::kAus, M::kEingetreten, M::kBoxTitel, M::kBox}},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    Neustart();
    MnuAbstand(1);
    shell::InstallProgramMenus(0);
    ASSERT_TRUE(MnuAktivieren(0));
    // Works on copies, since reading removes the entries.
    Gegeben g{f.events, f.maus, {}};
    MnuQuelleSetzen(g.Quelle());
    Event ev;
    MnuEventHolen(ev);
    if (f.command == 0) {
      // Esc leaves the menus; the next call passes the next event through.
      EXPECT_EQ(ev.kind, EventKind::EVENT_NULL);
      // Reads the empty third event of the Esc case, which accounts for the last kAus in its list
      // of modes.
      MnuEventHolen(ev);
    } else {
      EXPECT_EQ(ev.kind, EventKind::EVENT_BEFEHL);
      EXPECT_EQ(ev.command, f.command);
    }
    EXPECT_EQ(g.modi, f.modi);
    EXPECT_EQ(GetMnuState().interaktion.modus, MenuModus::kAus);
    EXPECT_TRUE(g.events.empty());
    // g ends with this round of the loop, and the installed source still refers to it.
    MnuQuelleSetzen(ToolboxQuelle());
  }
}

}  // namespace
}  // namespace saa

namespace saa {
namespace {

// A script played by the headless front end in this process; the menu loop runs until the
// script is over.
class Lauf {
 public:
  // Does what Neustart does, but with a front end that plays the script. It restarts the machine,
  // so a Lauf must be created before the menus are installed.
  explicit Lauf(const std::string& script) {
    pc::HeadlessOptions o;
    EXPECT_FALSE(pc::ParseScript(script, o.script).has_value());
    o.linger_ms = 100;
    o.clock_us = 0;
    o.speaker_log = ton_;
    std::string fehler;
    fe_ = pc::HeadlessFrontEnd::Create(std::move(o), &fehler);
    EXPECT_TRUE(fe_) << fehler;
    pc::InitMachine({}, fe_.get());
    SaaStart();
    ScrFuelle('.', 0x07);
  }
  ~Lauf() { std::remove(ton_.c_str()); }
  Lauf(const Lauf&) = delete;
  Lauf& operator=(const Lauf&) = delete;

  // The commands chosen until the script ends; `jedesMal` runs after every event.
  std::vector<uint16_t> Befehle(const std::function<void()>& jedesMal = nullptr) {
    // The loop has no exit of its own: the front end ends it by throwing FrontEndQuit when the
    // script is over. The screen stays as the script left it and can be examined afterwards.
    std::vector<uint16_t> befehle;
    try {
      for (;;) {
        Event ev;
        MnuEventHolen(ev);
        // The menus use up the release of Alt themselves, so it must not reach the caller.
        EXPECT_NE(ev.kind, EventKind::EVENT_ALT_RELEASE);
        if (ev.kind == EventKind::EVENT_BEFEHL) befehle.push_back(ev.command);
        if (jedesMal) jedesMal();
      }
    } catch (const pc::FrontEndQuit&) {
    }
    std::string fehler;
    EXPECT_TRUE(fe_->Finish(&fehler)) << fehler;
    return befehle;
  }
  int Pieptoene() const {
    std::ifstream in(ton_);
    int n = 0;
    // Adds one for each log line that contains "1000", however often. A log that cannot be opened
    // counts as 0.
    for (std::string s; std::getline(in, s);) n += s.find("1000") != std::string::npos;
    return n;
  }

 private:
  // The process id keeps test processes running at the same time from sharing one log.
  std::string ton_ = (std::filesystem::temp_directory_path() /
                      ("saa_mnu_ton_" + std::to_string(getpid()) + ".txt"))
                         .string();
  std::unique_ptr<pc::HeadlessFrontEnd> fe_;
};

// The attributes of n cells from (x, y) as hex pairs.
std::string Farben(int x, int y, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    // Two digits and the closing zero, so the result has 2 * n characters.
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", Attr(x + i, y));
    s += hex;
  }
  return s;
}

std::string Mal(int n, const std::string& hex) {
  std::string s;
  for (int i = 0; i < n; ++i) s += hex;
  return s;
}

// "Aus" is disabled: lit in entry 7, otherwise drawn in entry 8; Enter and its hotkey beep.
TEST(MnuInteraktion, DisabledItemsAreDrawnGreyAndCannotBeChosen) {
  const MenuEintrag d[] = {{100, "#Eins", "Titelhilfe"},
                           {101, "#Aus", "Gesperrt"},
                           {102, "#Bitte", ""},
                           {kMenuEnde, "", ""}};
  struct Fall {
    const char* script;
    std::string zeile3;  // attributes of the box row of "Aus"
    std::string status;
  };
  // Each beep lasts 200 ms: the next input waits for its end.
  const std::string choose = "alt\nkey Down Enter\nwait 300\ntype a\nwait 300\ntype b\n";
  const Fall faelle[] = {
      {"alt\nkey Down\n", "70" + Mal(8, "17") + "70", "Gesperrt"},
      {"alt\nkey Down Down\n", Mal(3, "70") + Mal(3, "78") + Mal(4, "70"), ""},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.script);
    Lauf lauf(choose + f.script);
    MnuEinrichten(0, d);
    ASSERT_TRUE(MnuAktivieren(0));
    // The declaration has no entry for this, so the flag is set in the installed block before the
    // event loop starts.
    GetMnuStateMutable().leisten[0].first->items[0].enabled = false;
    EXPECT_EQ(lauf.Befehle(), std::vector<uint16_t>{102});
    EXPECT_EQ(lauf.Pieptoene(), 2);
    EXPECT_EQ(Zeile(1, 3, 10), "\xB3  Aus   \xB3");
    EXPECT_EQ(Farben(1, 3, 10), f.zeile3);
    EXPECT_EQ(Zeile(1, 25, 10), (f.status + "          ").substr(0, 10));
  }
}

// A box of 22 entries stands on rows 2 to 25; the status row keeps out of it.
TEST(MnuInteraktion, ATallBoxReachesTheLastRowAndTheStatusTextStaysBesideIt) {
  Lauf lauf("alt\nkey Down End\n");
  std::vector<MenuEintrag> d = Liste(100, 22);
  // Entry 0 is the title, so index 22 is the last of the 22 items, the one End goes to.
  d[22].help = "Letzter Punkt";
  MnuEinrichten(0, d);
  MnuSchatten(0, 1);
  ASSERT_TRUE(MnuAktivieren(0));
  EXPECT_TRUE(lauf.Befehle().empty());
  const MKB& m = Menu(100);
  ASSERT_EQ(m.boxW, 10);
  // The title fills columns 3 to 7, and the two joints in the frame stand directly beside it, in
  // columns 2 and 8.
  EXPECT_EQ(Zeile(1, 2, 10), "\xDA\xC1\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xBF");
  EXPECT_EQ(Zeile(1, 25, 10), "\xC0" + std::string(8, '\xC4') + "\xD9");
  EXPECT_EQ(Farben(2, 24, 8), Mal(8, "1F"));
  // The shadow is two columns wide and starts one row below the top of the box.
  EXPECT_EQ(Farben(11, 3, 2), "0808");
  EXPECT_EQ(Farben(11, 25, 2), "0808");
  // The box takes columns 1 to 10 and its shadow 11 and 12, so the status text starts in 13 and
  // has 80 - 12 = 68 cells.
  EXPECT_EQ(Zeile(13, 25, 13), "Letzter Punkt");
  EXPECT_EQ(Farben(13, 25, 68), Mal(68, "74"));
}

}  // namespace
}  // namespace saa

namespace saa {
namespace {

// A menu installed into the active bar after its activation gets buffers large enough for its
// box: closing the box gives back what lay beneath it.
TEST(MnuInteraktion, AMenuAddedToTheActiveBarClosesCleanly) {
  Lauf lauf("alt 2\nwait 200\nkey Esc\n");
  const std::vector<MenuEintrag> klein = Liste(100, 1);
  std::vector<MenuEintrag> gross = Liste(200, 20);
  gross[0].text = "#2 Gross";
  gross[1].text = "#Ein recht langer Punkt, der die Box breit macht";
  MnuEinrichten(0, klein);
  ASSERT_TRUE(MnuAktivieren(0));
  // At activation the largest box was 3 rows high; this one needs 20 + 2 = 22 rows and is much
  // wider. Buffers kept at the old size could not hold what lies beneath it.
  MnuEinrichten(0, gross);
  EXPECT_TRUE(lauf.Befehle().empty());
  // Row 1 is left out because the bar still stands there. Below it, characters and attributes must
  // both be those of the first fill.
  for (int y = 2; y <= 25; ++y) {
    EXPECT_EQ(Zeile(1, y, 80), std::string(80, '.')) << y;
    EXPECT_EQ(Farben(1, y, 80), Mal(80, "07")) << y;
  }
}

}  // namespace
}  // namespace saa

/*
 * Tests the window layer by comparing copies of the 80 x 25 text page taken before and after
 * windows are opened, closed, reordered and written to. Neustart gives a fresh machine and toolbox
 * with a patterned desktop, and Oeffne builds a window from a Plan, activates it and writes its
 * text. Activation puts a window on top of a stack, and the Win output calls then work in that
 * window's area. Rearranging is checked against a picture drawn directly in the final order.
 * Lowering groessterBlock simulates a memory shortage; SaaFehler keeps its last code, so tests
 * clear it where a fresh one matters.
 */
#include "saa/win/win.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <string>
#include <vector>

#include "platform/machine/frontend.h"
#include "platform/machine/machine.h"
#include "saa/event/event.h"
#include "saa/fehler/fehler.h"
#include "saa/fehler/fehler_intern.h"
#include "saa/scr/toolbox_intern.h"
#include "saa/start/start.h"
#include "saa/win/win_intern.h"
#include "testsupport/toolbox.h"

namespace saa {
namespace {

using Bild = std::vector<uint8_t>;

// Returns a copy, so a picture taken earlier is not changed by later drawing.
Bild Bildschirm() { return {pc::TextPage(0), pc::TextPage(0) + 4000}; }
uint8_t Zeichen(const Bild& b, int x, int y) {
  return b[static_cast<size_t>(((y - 1) * 80 + x - 1) * 2)];
}
uint8_t Attr(const Bild& b, int x, int y) {
  return b[static_cast<size_t>(((y - 1) * 80 + x - 1) * 2 + 1)];
}
uint8_t Zeichen(int x, int y) { return Zeichen(Bildschirm(), x, y); }
uint8_t Attr(int x, int y) { return Attr(Bildschirm(), x, y); }

// Reads on through page memory, so a run past column 80 continues in the next row.
std::string Zeile(int x, int y, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>(Zeichen(x + i, y));
  return s;
}

// What a test window is made of.
struct Plan {
  // Outer size, frame included: the working area is w - 2 by h - 2 cells.
  int x, y, w, h;
  bool schatten = false;
  std::string titel;
  std::string inhalt;
};

// A fresh machine and toolbox with a desktop full of different cells.
void Neustart(bool mono = false) {
  testsupport::FreshToolbox({}, nullptr, mono);
  // The character advances by 7 per column and 1 per row, modulo 26, and the attribute by 1 in
  // either direction. Neighbours differ, so a background put back one cell off is noticed.
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x)
      ScrSetzeZelle(x, y, static_cast<uint8_t>('A' + (x * 7 + y) % 26),
                    static_cast<uint8_t>((x + y) % 16));
  // An unusual position and shape, so that a test can tell whether closing the last window really
  // brings the desktop's cursor back.
  ScrCursorPos(5, 24);
  ScrCursorForm(6, 7);
}

// Shadow and title are set before activation: WinSchatten refuses a window that is already on the
// stack, and a title set early is drawn along with the frame. The text has to wait until after
// activation, because WinText writes into the window on top.
Fenster* Oeffne(const Plan& p) {
  Fenster* f = WinErzeugen(p.x, p.y, p.w, p.h);
  EXPECT_NE(f, nullptr);
  // The expectation above only records the failure and does not stop, so a null window must not go
  // further.
  if (!f) return nullptr;
  if (p.schatten) {
    EXPECT_TRUE(WinSchatten(f));
  }
  if (!p.titel.empty()) {
    EXPECT_TRUE(WinTitel(f, p.titel, kTitelObenMitte));
  }
  EXPECT_TRUE(WinAktivieren(f));
  WinText(1, 1, p.inhalt);
  return f;
}

class WinTest : public ::testing::Test {
 protected:
  void SetUp() override { Neustart(); }
};

TEST_F(WinTest, ActivationDrawsTheWindow) {
  Fenster* f = WinErzeugen(10, 5, 20, 6);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->magic, 19282);
  EXPECT_EQ(f->cursorX, 1);
  EXPECT_EQ(f->titlePos, 1);
  EXPECT_FALSE(f->onStack);
  ASSERT_TRUE(WinTitel(f, "Info", kTitelObenMitte));
  ASSERT_TRUE(WinSchatten(f));
  // Taken after title and shadow were set but before the window is shown: the state that closing
  // has to bring back byte for byte.
  const Bild vorher = Bildschirm();
  ASSERT_TRUE(WinAktivieren(f));

  EXPECT_EQ(Zeichen(10, 5), 0xDA);
  EXPECT_EQ(Zeichen(29, 5), 0xBF);
  EXPECT_EQ(Zeichen(10, 10), 0xC0);
  EXPECT_EQ(Zeichen(29, 10), 0xD9);
  EXPECT_EQ(Zeichen(11, 5), 0xC4);
  EXPECT_EQ(Zeichen(10, 6), 0xB3);
  EXPECT_EQ(Attr(10, 5), 0x74);
  EXPECT_EQ(Zeile(18, 5, 4), "Info");  // x + (w - 4) div 2
  EXPECT_EQ(Attr(18, 5), 0x74);
  EXPECT_EQ(Zeile(11, 6, 18), std::string(18, ' '));
  EXPECT_EQ(Attr(11, 6), 0x70);
  // Shadow: two columns right from row 6 on, one row below from column 12; attributes only.
  for (int y = 6; y <= 11; ++y) {
    // The window covers columns 10 to 29 and rows 5 to 10, so the shadow starts one row lower and
    // ends in row 11.
    for (int x : {30, 31}) {
      EXPECT_EQ(Attr(x, y), 0x08) << x << "," << y;
      EXPECT_EQ(Zeichen(x, y), Zeichen(vorher, x, y));
    }
  }
  EXPECT_EQ(Attr(12, 11), 0x08);
  // The bottom shadow is set in by two columns, and the right one leaves out the top row; both
  // corners keep the desktop's attribute.
  EXPECT_EQ(Attr(11, 11), Attr(vorher, 11, 11));
  EXPECT_EQ(Attr(30, 5), Attr(vorher, 30, 5));

  const Arbeitsbereich& b = GetWinState().bereich;
  // The origin is the frame's own column, so that adding a 1-based column gives the screen column:
  // 10 + 1 = 11.
  EXPECT_EQ(b.x0, 10);
  EXPECT_EQ(b.breite, 18);
  EXPECT_EQ(b.hoehe, 4);
  EXPECT_EQ(ScrLiesCursor().x, 11);
  EXPECT_EQ(ScrLiesCursor().y, 6);
  EXPECT_EQ(pc::GetVideo().cursor_start, 32);  // a window's cursor is off
  WinText(1, 1, "xy");
  EXPECT_EQ(Zeile(11, 6, 2), "xy");
  // Activating the top window succeeds without stacking it a second time.
  EXPECT_TRUE(WinAktivieren(f));  // already on top
  EXPECT_EQ(GetWinState().stapel.anzahl, 1);

  ASSERT_TRUE(WinSchliessen(f));
  EXPECT_EQ(Bildschirm(), vorher);
  EXPECT_EQ(GetWinState().stapel.anzahl, 0);
  // With no window left, the working area is the whole screen again.
  EXPECT_EQ(GetWinState().bereich.breite, 80);
  // The desktop's cursor comes back where and as it was.
  EXPECT_EQ(ScrLiesCursor().x, 5);
  EXPECT_EQ(ScrLiesCursor().y, 24);
  EXPECT_EQ(pc::GetVideo().cursor_start, 6);
}

TEST_F(WinTest, ClosingTheMiddleOfThreeWindows) {
  for (const bool schatten : {false, true}) {
    SCOPED_TRACE(schatten);
    Neustart();
    Fenster* unten = Oeffne({5, 3, 30, 10, schatten, "unten", "Erstes"});
    // What closing the middle window should leave everywhere outside the top window.
    const Bild nurUnten = Bildschirm();
    Fenster* mitte = Oeffne({20, 8, 30, 10, schatten, "Mitte", "Zweites"});
    // The top one overlaps only the middle one.
    Fenster* oben = Oeffne({40, 15, 30, 8, false, "oben", "Drittes"});
    // Bit 0 stands for the desktop and bit n for the window on level n. The top window lies over
    // level 2 but not level 1, hence 0b101.
    EXPECT_EQ(oben->overlapMask, 0b101);
    EXPECT_EQ(mitte->overlapMask, 0b11);
    const Bild mitAllen = Bildschirm();

    ASSERT_TRUE(WinSchliessen(mitte));
    const Bild danach = Bildschirm();
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x) {
        // The top window has no shadow, so its frame rectangle is exactly what it covers. Inside
        // it nothing may change; outside it the middle window must be gone without trace.
        const bool imOberen = x >= 40 && x < 70 && y >= 15 && y < 23;
        const Bild& soll = imOberen ? mitAllen : nurUnten;
        ASSERT_EQ(Zeichen(danach, x, y), Zeichen(soll, x, y)) << x << "," << y;
        ASSERT_EQ(Attr(danach, x, y), Attr(soll, x, y)) << x << "," << y;
      }
    // The top window moved down a level; its mask lost the bit of the closed one.
    EXPECT_EQ(GetWinState().stapel.anzahl, 2);
    EXPECT_EQ(GetWinState().stapel.ebene[2], oben);
    EXPECT_EQ(oben->overlapMask, 0b1);
    EXPECT_EQ(GetWinState().bereich.x0, 40);

    // Now the lowest window is closed while another is still on top of the stack.
    ASSERT_TRUE(WinSchliessen(unten));
    ASSERT_TRUE(WinSchliessen(oben));
  }
}

// Opens the plans in the given order, then brings windows to the front; the result must equal
// opening them in the order they end up in.
Bild NachVornGebracht(const std::vector<Plan>& plaene, const std::vector<int>& nachVorn,
                      bool wenigSpeicher = false) {
  Neustart();
  std::vector<Fenster*> fenster;
  for (const Plan& p : plaene) fenster.push_back(Oeffne(p));
  // A copy of the screen takes 2000 cells of 2 bytes. One byte less than 4000 forces the
  // rearrangement to work without it.
  if (wenigSpeicher) GetFehlerStateMutable().groessterBlock = 3999;  // no off-screen buffer
  // The numbers index the plans, not the current stack levels, so they stay valid while windows
  // change places.
  for (const int i : nachVorn) EXPECT_TRUE(WinAktivieren(fenster[static_cast<size_t>(i)]));
  return Bildschirm();
}

// Draws the expected picture without any rearranging, by opening the windows in their final order,
// bottom first.
Bild Geoeffnet(const std::vector<Plan>& plaene, const std::vector<int>& reihenfolge) {
  Neustart();
  for (const int i : reihenfolge) Oeffne(plaene[static_cast<size_t>(i)]);
  return Bildschirm();
}

TEST_F(WinTest, BringingToTheFrontWithOverlap) {
  const std::vector<Plan> plaene = {
      {5, 3, 30, 10, true, "eins", "1111111111111111111111111111111111111111"},
      {20, 6, 25, 10, true, "zwei", "2222222222222222222222222222222222222222"},
      {30, 2, 20, 20, false, "drei", "3333333333333333333333333333333333333333"},
      {60, 18, 15, 5, true, "vier", "4444"},  // overlaps nobody
  };
  // The second list is the resulting stack from bottom to top. For {0, 2}, the stack 0 1 2 3
  // becomes 1 2 3 0 and then 1 3 0 2.
  struct Fall {
    std::vector<int> nachVorn;
    std::vector<int> endeReihenfolge;
  };
  const Fall faelle[] = {
      {{0}, {1, 2, 3, 0}},
      {{1}, {0, 2, 3, 1}},
      {{0, 2}, {1, 3, 0, 2}},
      {{1, 0, 3}, {2, 1, 0, 3}},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(::testing::PrintToString(f.nachVorn));
    const Bild soll = Geoeffnet(plaene, f.endeReihenfolge);
    EXPECT_EQ(NachVornGebracht(plaene, f.nachVorn), soll);
    // With too little memory the steps may differ, but the final picture may not.
    EXPECT_EQ(NachVornGebracht(plaene, f.nachVorn, true), soll);
  }
}

TEST_F(WinTest, BringingToTheFrontWithoutOverlapRedrawsNothing) {
  Fenster* a = Oeffne({2, 2, 20, 8, true, "a", "aaa"});
  Fenster* b = Oeffne({40, 2, 20, 8, true, "b", "bbb"});
  Fenster* c = Oeffne({40, 14, 20, 8, false, "c", "ccc"});
  const Bild vorher = Bildschirm();
  EXPECT_EQ(c->overlapMask, 0b1);
  ASSERT_TRUE(WinAktivieren(a));
  // No cell differs, since the window covered nothing and was not covered; just the stack order
  // and the working area change.
  EXPECT_EQ(Bildschirm(), vorher);
  const FensterStapel& s = GetWinState().stapel;
  EXPECT_EQ(s.ebene[1], b);
  EXPECT_EQ(s.ebene[2], c);
  EXPECT_EQ(s.ebene[3], a);
  EXPECT_EQ(GetWinState().bereich.x0, 2);
  // Shows that output really moved to the window now in front: its cell (1, 1) is (3, 3) on
  // screen.
  WinText(1, 1, "A");
  EXPECT_EQ(Zeichen(3, 3), 'A');
}

// The caller's own virtual screen, in use (page mode 10) or only registered (11), survives
// bringing to the front and closing; the rearrangement lands on the caller's target.
TEST_F(WinTest, RearrangingKeepsTheCallersVirtualScreen) {
  const std::vector<Plan> plaene = {
      {5, 3, 30, 10, true, "eins", "1111111111111111111111111111111111111111"},
      {20, 6, 25, 10, true, "zwei", "2222222222222222222222222222222222222222"},
      {30, 2, 20, 20, false, "drei", "3333333333333333333333333333333333333333"},
  };
  // Covers both rearrangements: the lowest window comes to the front, which leaves the order 1, 2,
  // 0, and then window 2 is closed from the middle.
  const auto umordnen = [](std::vector<Fenster*>& f) {
    EXPECT_TRUE(WinAktivieren(f[0]));
    EXPECT_TRUE(WinSchliessen(f[2]));
  };
  Neustart();
  std::vector<Fenster*> fenster;
  for (const Plan& p : plaene) fenster.push_back(Oeffne(p));
  umordnen(fenster);
  // The reference result, drawn on the physical page with no virtual screen registered.
  const Bild soll = Bildschirm();

  for (const int modus : {kModusVirtuell, kModusBild}) {
    SCOPED_TRACE(modus);
    Neustart();
    // The old pointers belong to the toolbox before the restart and must not be used again.
    fenster.clear();
    for (const Plan& p : plaene) fenster.push_back(Oeffne(p));
    const Bild vorher = Bildschirm();
    std::vector<Zelle> eigen(kBildZellen);
    ASSERT_TRUE(ScrVirtuell(eigen));
    // The buffer must hold the current screen before it becomes the target, because the
    // rearrangement builds on what is already there.
    ASSERT_TRUE(ScrBildZuVirtuell());
    ASSERT_TRUE(ScrSeitenModus(modus));
    const std::vector<Zelle> eigenVorher = eigen;

    umordnen(fenster);
    const ScrState& s = GetScrState();
    // Comparing the address shows that the caller's own buffer is registered again, not a
    // temporary one with equal contents.
    EXPECT_EQ(s.virtuell.data(), eigen.data());
    EXPECT_EQ(s.seitenModus, modus);
    // A cell has the layout of text memory, character then attribute, so the buffer can be
    // compared with page bytes directly.
    const auto* eigenBytes = reinterpret_cast<const uint8_t*>(eigen.data());
    if (modus == kModusVirtuell) {
      // With the virtual screen as target, the visible page must not show any of the work.
      EXPECT_EQ(Bildschirm(), vorher);
      EXPECT_EQ(Bild(eigenBytes, eigenBytes + 4000), soll);
      ScrText(1, 1, "x");
      EXPECT_EQ(eigen[0].zeichen, 'x');
    } else {
      EXPECT_EQ(Bildschirm(), soll);
      // A buffer that is merely registered must not serve as scratch space.
      EXPECT_EQ(eigen, eigenVorher);
    }
  }
}

TEST_F(WinTest, OffScreenCompositionsNest) {
  for (const bool innenOhneSpeicher : {false, true}) {
    SCOPED_TRACE(innenOhneSpeicher);
    Neustart();
    Fenster* a = Oeffne({5, 3, 30, 10, true, "a", "aaaa"});
    Oeffne({20, 6, 25, 10, false, "b", "bbbb"});
    const Bild vorher = Bildschirm();
    {
      // While this object lives, output goes to an off-screen copy; the end of its scope brings
      // the result to the target that was in use before.
      Unsichtbar aussen;
      ASSERT_TRUE(aussen.Aktiv());
      ScrText(1, 1, "Aussen");
      {
        // Too little for another 4000-byte copy. The inner object is then inactive, and its output
        // lands directly in the outer composition.
        if (innenOhneSpeicher) GetFehlerStateMutable().groessterBlock = 3999;
        Unsichtbar innen;
        EXPECT_EQ(innen.Aktiv(), !innenOhneSpeicher);
        ScrText(1, 25, "innen");
        EXPECT_TRUE(WinAktivieren(a));         // composes a third level deep
        EXPECT_EQ(ScrLiesZeichen(1, 1), 'A');  // the inner copy starts from the outer one
      }
      // Lifts the limit again before the outer composition ends.
      GetFehlerStateMutable().groessterBlock = std::numeric_limits<size_t>::max();
      EXPECT_EQ(GetScrState().seitenModus, kModusVirtuell);
      // The inner text has arrived in the outer copy either way, while the page itself still shows
      // the old picture.
      EXPECT_EQ(ScrLiesZeichen(1, 25), 'i');
      EXPECT_EQ(Bildschirm(), vorher);
    }
    EXPECT_EQ(GetScrState().seitenModus, kModusBild);
    // The outer object also withdraws its own buffer, so no pointer to it stays registered.
    EXPECT_EQ(GetScrState().virtuell.data(), nullptr);
    EXPECT_EQ(Zeile(1, 1, 6), "Aussen");
    EXPECT_EQ(Zeile(1, 25, 5), "innen");
    EXPECT_EQ(Zeile(6, 4, 4), "aaaa");  // a is in front again
    EXPECT_EQ(GetWinState().stapel.ebene[2], a);
  }
}

TEST_F(WinTest, PendingFrameAndColoursAreDrawnAtTheFront) {
  Fenster* a = Oeffne({5, 5, 20, 8, false, "", "a"});
  Oeffne({10, 8, 20, 8, false, "", "b"});
  // The window is not on top, so these three calls just store their values and mark frame and
  // interior for redrawing at the next activation.
  ASSERT_TRUE(WinTitel(a, "Neu", kTitelUntenLinks));
  ASSERT_TRUE(WinRahmen(a, 15));
  ASSERT_TRUE(WinFarben(a, 0x1E, 0x1F, 0x17));
  EXPECT_TRUE(a->frameDirty);
  EXPECT_TRUE(a->interiorDirty);
  EXPECT_EQ(Zeichen(5, 5), 0xDA);  // nothing drawn while below
  ASSERT_TRUE(WinAktivieren(a));
  EXPECT_FALSE(a->frameDirty);
  EXPECT_EQ(Zeichen(5, 5), 0xC9);
  EXPECT_EQ(Attr(5, 5), 0x1F);
  // A title at the bottom left starts two columns in from the corner on the last frame row: column
  // 5 + 2 = 7, row 5 + 7 = 12.
  EXPECT_EQ(Zeile(7, 12, 3), "Neu");
  EXPECT_EQ(Attr(7, 12), 0x1E);
  EXPECT_EQ(Attr(6, 6), 0x17);
  // New colours change attributes only; the text in the window survives.
  EXPECT_EQ(Zeichen(6, 6), 'a');
  EXPECT_EQ(GetWinState().bereich.attr, 0x17);
}

TEST_F(WinTest, ChangesOnTopAreDrawnAtOnce) {
  Fenster* f = Oeffne({5, 5, 20, 8, false, "", "Text"});
  // The arguments are title, frame and interior attribute, in that order.
  ASSERT_TRUE(WinFarben(f, 0, 0, 0x1E));
  EXPECT_EQ(Attr(6, 6), 0x1E);
  EXPECT_EQ(Zeichen(6, 6), 'T');
  EXPECT_EQ(Attr(5, 5), 0x74);  // 0 keeps the old value
  // Style 10 is 2 + 8, bottom and top line double, with single sides. The corner is therefore a
  // mixed one, 0xD5.
  ASSERT_TRUE(WinRahmen(f, 10));
  EXPECT_EQ(Zeichen(5, 5), 0xD5);
  EXPECT_EQ(Zeichen(6, 5), 0xCD);
  EXPECT_EQ(Zeichen(5, 6), 0xB3);
  ASSERT_TRUE(WinTitel(f, "T", kTitelObenLinks));
  EXPECT_EQ(Zeichen(7, 5), 'T');
  ASSERT_TRUE(WinTitel(f, "", kTitelObenLinks));  // no title: the frame line is back
  EXPECT_EQ(Zeichen(7, 5), 0xCD);
  EXPECT_FALSE(f->frameDirty);

  ToolboxMutable().SaaFehler = 0;
  // An attribute has to fit in a byte; 256 and negative values are refused.
  EXPECT_FALSE(WinFarben(f, 256, 0, 0));
  EXPECT_EQ(Toolbox().SaaFehler, kWinArgument);
  EXPECT_FALSE(WinFarben(f, 0, -1, 0));
  EXPECT_FALSE(WinRahmen(f, 16));
  EXPECT_EQ(Toolbox().SaaFehler, kWinArgument);
  // A refused style leaves the previous one in place.
  EXPECT_EQ(f->frameStyle, 10);
}

TEST_F(WinTest, TitleLengthAndPositions) {
  Fenster* f = WinErzeugen(10, 5, 20, 6);
  EXPECT_TRUE(WinTitel(f, std::string(16, 't'), kTitelObenMitte));  // w - 4
  EXPECT_FALSE(WinTitel(f, std::string(17, 't'), kTitelObenMitte));
  EXPECT_EQ(Toolbox().SaaFehler, kWinTitelZuLang);
  // The title that was too long did not replace the earlier one.
  EXPECT_EQ(*f->title, std::string(16, 't'));
  EXPECT_FALSE(WinTitel(f, "x", 6));
  EXPECT_EQ(Toolbox().SaaFehler, kWinArgument);
  EXPECT_FALSE(WinTitel(nullptr, "x", 0));
  EXPECT_EQ(Toolbox().SaaFehler, kWinUngueltig);

  struct Fall {
    int pos, spalte, zeile;
  };
  // Positions 0 to 2 are the top line and 3 to 5 the bottom one, each left, centre, right. For
  // four letters in a width of 20 that means columns 10 + 2 = 12, 10 + 16 / 2 = 18 and 30 - 2 - 4
  // = 24.
  for (const Fall p : {Fall{0, 12, 5}, Fall{1, 18, 5}, Fall{2, 24, 5}, Fall{3, 12, 10},
                       Fall{4, 18, 10}, Fall{5, 24, 10}}) {
    Neustart();
    Fenster* g = WinErzeugen(10, 5, 20, 6);
    ASSERT_TRUE(WinTitel(g, "Kopf", p.pos));
    ASSERT_TRUE(WinAktivieren(g));
    EXPECT_EQ(Zeile(p.spalte, p.zeile, 4), "Kopf") << p.pos;
    // The cell before the title must still be frame line, so the title was placed without blanks
    // around it.
    EXPECT_EQ(Zeichen(p.spalte - 1, p.zeile), 0xC4) << p.pos;
  }
  Neustart();
  Fenster* g = WinErzeugen(10, 5, 20, 6);
  ASSERT_TRUE(WinTitel(g, std::string(16, 'L'), kTitelObenRechts));
  ASSERT_TRUE(WinAktivieren(g));
  // The longest title leaves one line character between itself and either corner: 1 + 1 + 16 + 1 +
  // 1 = 20.
  EXPECT_EQ(Zeile(10, 5, 20), "\xDA\xC4" + std::string(16, 'L') + "\xC4\xBF");
}

TEST_F(WinTest, ShadowLimits) {
  // The shadow needs two more columns: 59 + 20 - 1 = 78, plus 2 is 80, which just fits.
  Fenster* passt = WinErzeugen(59, 3, 20, 5);  // right edge column 78
  EXPECT_TRUE(WinSchatten(passt));
  Fenster* zuBreit = WinErzeugen(60, 3, 20, 5);
  ToolboxMutable().SaaFehler = 0;
  EXPECT_FALSE(WinSchatten(zuBreit));
  EXPECT_EQ(Toolbox().SaaFehler, kWinAusserhalb);
  EXPECT_FALSE(zuBreit->shadow);
  // There is no row 26 for the shadow's lower part.
  Fenster* zuTief = WinErzeugen(1, 20, 10, 6);  // bottom row 25
  EXPECT_FALSE(WinSchatten(zuTief));
  EXPECT_EQ(Toolbox().SaaFehler, kWinAusserhalb);
  ASSERT_TRUE(WinAktivieren(zuBreit));
  // This window is too wide for a shadow as well, but the code now reported is the one for a
  // window already on the stack.
  EXPECT_FALSE(WinSchatten(zuBreit));
  EXPECT_EQ(Toolbox().SaaFehler, kWinArgument);

  // The shadow of the widest window fills columns 79 and 80, and the close gives them back.
  Neustart();
  const Bild vorher = Bildschirm();
  Fenster* rechts = Oeffne({59, 3, 20, 5, true, "", ""});
  EXPECT_EQ(Attr(79, 4), 0x08);
  EXPECT_EQ(Attr(80, 8), 0x08);
  EXPECT_EQ(Attr(61, 8), 0x08);
  ASSERT_TRUE(WinSchliessen(rechts));
  EXPECT_EQ(Bildschirm(), vorher);
}

TEST_F(WinTest, ShadowPrimitiveAtTheEdges) {
  struct Fall {
    const char* name;
    int x, y, w, h;
    // For the first case: two columns in rows 6 to 9 make 8 cells, and columns 12 to 19 of row 9
    // make another 8, together 16. The total also catches dark cells that the two lists do not
    // name.
    int zellen;  // cells that turn dark
    std::vector<std::pair<int, int>> dunkel;
    // Cells that must stay as they were. (1, 7) is where column 81 of row 6 would end up if the
    // shadow were not cut at the right edge.
    std::vector<std::pair<int, int>> hell;
  };
  const Fall faelle[] = {
      {"inside",
       10,
       5,
       10,
       4,
       16,
       {{20, 6}, {21, 9}, {12, 9}, {19, 9}},
       {{20, 5}, {11, 9}, {22, 6}}},
      {"right edge column 79",
       70,
       5,
       10,
       4,
       12,
       {{80, 6}, {80, 9}, {72, 9}, {79, 9}},
       {{80, 5}, {71, 9}, {1, 7}}},
      {"touching column 80", 71, 5, 10, 4, 8, {{73, 9}, {80, 9}}, {{80, 6}, {1, 7}, {72, 9}}},
      {"bottom row 25", 10, 20, 10, 6, 10, {{20, 21}, {21, 25}}, {{20, 20}, {12, 1}}},
      {"both edges", 71, 20, 10, 6, 0, {}, {{80, 25}, {1, 1}}},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    Neustart();
    // The desktop pattern contains 0x08 itself, at (4, 4) for one, so it has to go before dark
    // cells can be counted.
    ScrFuelleAttr(0x07);
    const Bild vorher = Bildschirm();
    ScrSchatten(f.x, f.y, f.w, f.h);
    const Bild nachher = Bildschirm();
    for (const auto& [x, y] : f.dunkel) {
      EXPECT_EQ(Attr(nachher, x, y), 0x08) << x << "," << y;
      EXPECT_EQ(Zeichen(nachher, x, y), Zeichen(vorher, x, y));
    }
    for (const auto& [x, y] : f.hell) EXPECT_EQ(Attr(nachher, x, y), 0x07) << x << "," << y;
    int dunkel = 0;
    // Odd offsets are the attribute bytes, even ones the characters.
    for (size_t i = 1; i < 4000; i += 2) dunkel += nachher[i] == 0x08;
    EXPECT_EQ(dunkel, f.zellen);
    for (size_t i = 0; i < 4000; i += 2) ASSERT_EQ(nachher[i], vorher[i]) << "characters stay";
  }
}

TEST_F(WinTest, MonochromeWindowsAndShadow) {
  Neustart(true);
  Fenster* f = WinErzeugen(10, 5, 20, 6);
  EXPECT_EQ(f->frameAttr, 7);
  EXPECT_EQ(f->interiorAttr, 7);
  EXPECT_EQ(f->cursorStart, 11);
  EXPECT_EQ(f->cursorEnd, 12);
  ASSERT_TRUE(WinSchatten(f));
  ASSERT_TRUE(WinAktivieren(f));
  // In monochrome the shadow is drawn as a shade character with attribute 7, so unlike the colour
  // shadow it does replace the characters below it.
  EXPECT_EQ(Zeichen(30, 6), 176);
  EXPECT_EQ(Attr(30, 6), 7);
  EXPECT_EQ(Zeichen(12, 11), 176);
  EXPECT_EQ(Attr(11, 6), 7);
}

TEST_F(WinTest, TheSixteenthWindowIsRefused) {
  std::vector<Fenster*> offen;
  for (int i = 0; i < kMaxFenster; ++i)
    offen.push_back(Oeffne({1 + i * 2, 1 + i, 20, 5, false, "", ""}));
  EXPECT_EQ(GetWinState().stapel.anzahl, 15);
  Fenster* zuviel = WinErzeugen(40, 10, 10, 5);
  ASSERT_NE(zuviel, nullptr);
  const Bild vorher = Bildschirm();
  // A marker value: this refusal reports itself through the result alone and leaves the error code
  // as it was.
  ToolboxMutable().SaaFehler = 77;
  EXPECT_FALSE(WinAktivieren(zuviel));
  EXPECT_EQ(Toolbox().SaaFehler, 77);
  EXPECT_EQ(Bildschirm(), vorher);
  EXPECT_FALSE(zuviel->onStack);
  // The windows on the stack can still be rearranged.
  EXPECT_TRUE(WinAktivieren(offen[0]));
  // The lowest window moves to level 15 and the others go down one; a full stack needs no spare
  // level for this.
  EXPECT_EQ(GetWinState().stapel.ebene[15], offen[0]);
  EXPECT_TRUE(WinSchliessen(zuviel));
}

TEST_F(WinTest, WinTextStopsWinSchreibeScrolls) {
  Oeffne({10, 5, 7, 4, false, "", ""});  // 5 x 2 working area
  // From column 4 of the last row there is room for two characters; the rest is dropped and
  // nothing scrolls.
  WinText(4, 2, "abcdef");
  EXPECT_EQ(Zeile(11, 6, 5), "     ");
  EXPECT_EQ(Zeile(11, 7, 5), "   ab");
  EXPECT_EQ(Zeichen(10, 7), 0xB3);
  EXPECT_EQ(Zeichen(16, 7), 0xB3);
  EXPECT_EQ(Zeichen(11, 8), 0xC4);  // the frame below is untouched
  WinText(6, 1, "x");               // outside: nothing
  WinText(1, 3, "x");
  EXPECT_EQ(Zeichen(11, 8), 0xC4);
  WinTextAttr(4, 1, "0123456", 0x1E);  // wraps to the next row
  EXPECT_EQ(Zeile(11, 6, 5), "   01");
  EXPECT_EQ(Zeile(11, 7, 5), "23456");
  EXPECT_EQ(Attr(11, 7), 0x1E);

  ASSERT_TRUE(WinCursorPos(4, 2));
  // The a and b fill the last two columns of the bottom row, the area moves up one row, and cdef
  // goes into the new one. The cursor ends in column 5, on screen 10 + 5 = 15.
  WinSchreibe("abcdef");
  EXPECT_EQ(Zeile(11, 6, 5), "234ab");  // scrolled one row up...
  EXPECT_EQ(Attr(11, 6), 0x1E);         // ...attributes with it
  EXPECT_EQ(Zeile(11, 7, 5), "cdef ");
  EXPECT_EQ(Attr(11, 7), 0x70);  // the new row in the interior colour
  EXPECT_EQ(ScrLiesCursor().x, 15);
  EXPECT_EQ(ScrLiesCursor().y, 7);
  EXPECT_EQ(Zeichen(11, 8), 0xC4);
}

TEST_F(WinTest, TeletypeRules) {
  Oeffne({10, 5, 12, 6, false, "", ""});  // 10 x 4
  ASSERT_TRUE(WinCursorPos(1, 1));
  // CR alone starts a new line. In row 2, e is written in column 3, backspace steps back onto it
  // and f replaces it, giving cdf. The bell at the end takes no cell.
  WinSchreibe("ab\rcd\ne\bf\r\b\bg\x07");
  EXPECT_EQ(Zeile(11, 6, 4), "ab  ");
  EXPECT_EQ(Zeile(11, 7, 4), "cdf ");  // LF ignored; backspace erases nothing
  EXPECT_EQ(Zeile(11, 8, 4), "g   ");  // backspace in column 1 stays
  EXPECT_EQ(ScrLiesCursor().x, 12);
  EXPECT_EQ(ScrLiesCursor().y, 8);
  // Starts in column 2 behind the g, so 0 to 8 fill the row and 9X goes to the next one.
  WinSchreibe("0123456789X");  // the last column starts a new line
  EXPECT_EQ(Zeile(11, 8, 10), "g012345678");
  EXPECT_EQ(Zeile(11, 9, 10), "9X        ");
  // A cursor outside the working area: nothing is written.
  ScrCursorPos(1, 1);
  const Bild vorher = Bildschirm();
  WinSchreibe("zzz");
  EXPECT_EQ(Bildschirm(), vorher);
}

TEST_F(WinTest, WinAusgabeWritesIntoTheWindow) {
  Oeffne({10, 5, 32, 8, false, "", ""});  // 30 x 6
  ASSERT_TRUE(WinCursorPos(1, 1));
  // The stream turns a line end into a new row, although WinSchreibe itself ignores LF.
  WinAusgabe << "Hallo " << 42 << '\n' << "Welt" << std::endl << "!";
  EXPECT_EQ(Zeile(11, 6, 8), "Hallo 42");
  EXPECT_EQ(Zeile(11, 7, 4), "Welt");
  EXPECT_EQ(Zeile(11, 8, 1), "!");  // flushed after the write without a line end

  // Without a flush, the buffer goes out when its 222 characters are full.
  Oeffne({1, 1, 80, 20, false, "", ""});
  ASSERT_TRUE(WinCursorPos(1, 1));
  const std::string text(300, 'w');
  // Goes straight to the stream buffer, because the output operators would flush after the write
  // and hide the buffering.
  WinAusgabe.rdbuf()->sputn(text.data(), static_cast<std::streamsize>(text.size()));
  int geschrieben = 0;
  for (int y = 2; y <= 19; ++y)
    for (int x = 2; x <= 79; ++x) geschrieben += Zeichen(x, y) == 'w';
  // The other 300 - 222 = 78 characters are still waiting in the buffer.
  EXPECT_EQ(geschrieben, 222);
  WinAusgabe.flush();
  geschrieben = 0;
  for (int y = 2; y <= 19; ++y)
    for (int x = 2; x <= 79; ++x) geschrieben += Zeichen(x, y) == 'w';
  EXPECT_EQ(geschrieben, 300);
}

TEST_F(WinTest, WinAusgabeFormatStartsAfresh) {
  Oeffne({10, 5, 32, 8, false, "", ""});
  // These settings stay in a stream until they are changed, so they would show in the next output
  // if start-up did not reset them.
  WinAusgabe << std::hex << std::uppercase << std::setfill('*') << std::left << 255;
  EXPECT_EQ(Zeile(11, 6, 2), "FF");
  // The next start-up gives a stream as if just opened.
  Neustart();
  Oeffne({10, 5, 32, 8, false, "", ""});
  ASSERT_TRUE(WinCursorPos(1, 1));
  WinAusgabe << 255 << std::setw(4) << 7;
  // Decimal again, padded on the left with blanks to a width of 4.
  EXPECT_EQ(Zeile(11, 6, 7), "255   7");
}

TEST_F(WinTest, FieldsAreCutToTheWorkingArea) {
  Oeffne({10, 5, 12, 6, false, "", ""});  // interior columns 11-20, rows 6-9
  // Just columns 8 to 10 and rows 3 to 4 lie inside, so 3 x 2 cells are drawn and the frame stays
  // whole.
  WinFeld(8, 3, 10, 10, '#', 0x4E);
  EXPECT_EQ(Zeile(11, 8, 10), "       ###");
  EXPECT_EQ(Zeile(11, 9, 10), "       ###");
  EXPECT_EQ(Zeichen(21, 8), 0xB3);
  EXPECT_EQ(Zeichen(18, 10), 0xC4);
  EXPECT_EQ(Attr(20, 9), 0x4E);
  WinFeldAttr(1, 1, 2, 1, 0x1F);
  EXPECT_EQ(Attr(11, 6), 0x1F);
  EXPECT_EQ(Attr(13, 6), 0x70);
  WinFeldZeichen(10, 4, 5, 5, '*');
  EXPECT_EQ(Zeichen(20, 9), '*');
  EXPECT_EQ(Zeichen(21, 9), 0xB3);
  const Bild vorher = Bildschirm();
  WinFeld(11, 1, 2, 2, '!', 0x11);
  // A field that starts outside is dropped as a whole. Its second row would be row 1 of the area,
  // yet nothing is drawn.
  WinFeld(1, 0, 2, 2, '!', 0x11);
  EXPECT_EQ(Bildschirm(), vorher);
}

TEST_F(WinTest, Scrolling) {
  Oeffne({10, 5, 7, 6, false, "", ""});  // 5 x 4
  for (int y = 1; y <= 4; ++y) WinText(1, y, std::string(5, static_cast<char>('0' + y)));
  // Rows 3 and 4 move to the top and the two rows set free are cleared.
  WinRollen(2);
  EXPECT_EQ(Zeile(11, 6, 5), "33333");
  EXPECT_EQ(Zeile(11, 7, 5), "44444");
  EXPECT_EQ(Zeile(11, 8, 5), "     ");
  EXPECT_EQ(Zeile(11, 9, 5), "     ");
  WinText(1, 1, "x");
  WinRollen(9);  // more rows than the area: all cleared
  EXPECT_EQ(Zeile(11, 6, 5), "     ");
  EXPECT_EQ(Zeichen(10, 6), 0xB3);

  Oeffne({40, 5, 7, 3, false, "", ""});  // a single row
  WinText(1, 1, "abc");
  // With a single row there is nothing to move up, just the row to clear.
  WinRollen(1);
  EXPECT_EQ(Zeile(41, 6, 3), "   ");
}

TEST_F(WinTest, CursorInTheWorkingArea) {
  Oeffne({10, 5, 12, 6, false, "", ""});
  ASSERT_TRUE(WinCursorPos(10, 4));
  EXPECT_EQ(ScrLiesCursor().x, 20);
  EXPECT_EQ(ScrLiesCursor().y, 9);
  ToolboxMutable().SaaFehler = 0;
  EXPECT_FALSE(WinCursorPos(11, 1));
  EXPECT_EQ(Toolbox().SaaFehler, kWinAusserhalb);
  EXPECT_FALSE(WinCursorPos(1, 0));
  // A refused position leaves the cursor where it was.
  EXPECT_EQ(ScrLiesCursor().x, 20);
  EXPECT_FALSE(WinCursorForm(15, 0));
  EXPECT_EQ(Toolbox().SaaFehler, kWinArgument);
  EXPECT_TRUE(WinCursorForm(2, 5));
  EXPECT_EQ(pc::GetVideo().cursor_start, 32);  // stored; the window's cursor is off
  EXPECT_EQ(GetWinState().stapel.ebene[1]->cursorStart, 2);

  // The window keeps its cursor while another is on top.
  Fenster* erstes = GetWinState().stapel.ebene[1];
  Fenster* zweites = Oeffne({40, 5, 12, 6, false, "", ""});
  ASSERT_TRUE(WinCursorPos(3, 3));
  // Changing the top window stores the outgoing window's cursor and puts back that of the incoming
  // one.
  ASSERT_TRUE(WinAktivieren(erstes));
  EXPECT_EQ(ScrLiesCursor().x, 20);
  EXPECT_EQ(ScrLiesCursor().y, 9);
  ASSERT_TRUE(WinAktivieren(zweites));
  EXPECT_EQ(ScrLiesCursor().x, 43);
  EXPECT_EQ(ScrLiesCursor().y, 8);

  // On the desktop the shape is applied.
  Neustart();
  // No window is open after the restart, so the shape goes to the adapter instead of into a
  // window's record.
  EXPECT_TRUE(WinCursorForm(3, 4));
  EXPECT_EQ(pc::GetVideo().cursor_start, 3);
  EXPECT_EQ(pc::GetVideo().cursor_end, 4);
}

TEST_F(WinTest, ACursorLeftOutsideItsWindowComesBackThereHidden) {
  Oeffne({5, 3, 60, 20, false, "", ""});  // interior columns 6-63, rows 4-21
  ScrCursorPos(1, 1);                     // moved off the working area by hand
  Fenster* oben = Oeffne({30, 8, 20, 6, false, "", ""});
  ASSERT_TRUE(WinCursorPos(1, 1));  // (31, 9): inside the lower window's area too
  ToolboxMutable().SaaFehler = 0;
  // The lower window gets back the cursor it had, (1, 1), although it lies outside its area.
  // Closing still succeeds; the error code just notes the position.
  ASSERT_TRUE(WinSchliessen(oben));
  EXPECT_EQ(Toolbox().SaaFehler, kWinAusserhalb);
  EXPECT_EQ(ScrLiesCursor().x, 1);
  EXPECT_EQ(ScrLiesCursor().y, 1);
  EXPECT_EQ(pc::GetVideo().cursor_start, 32);
  // Teletype output starts at the cursor, which is outside: nothing is written.
  const Bild vorher = Bildschirm();
  WinSchreibe("X");
  EXPECT_EQ(Bildschirm(), vorher);
}

TEST_F(WinTest, CreationLimits) {
  struct Fall {
    int x, y, w, h;
    uint16_t fehler;  // 0 = accepted
  };
  // Both edges count as inside: 1 + 80 - 1 = 80 fits, 2 + 80 - 1 = 81 does not. A 2 x 2 window,
  // all frame and no interior, is the smallest accepted.
  for (const Fall f : {Fall{1, 1, 80, 25, 0}, Fall{2, 1, 80, 5, kWinPasstNicht},
                       Fall{1, 2, 10, 25, kWinPasstNicht}, Fall{0, 1, 10, 5, kWinPasstNicht},
                       Fall{1, 0, 10, 5, kWinPasstNicht}, Fall{5, 5, 1, 5, kWinArgument},
                       Fall{5, 5, 10, 1, kWinArgument}, Fall{5, 5, 2, 2, 0}}) {
    ToolboxMutable().SaaFehler = 0;
    Fenster* w = WinErzeugen(f.x, f.y, f.w, f.h);
    EXPECT_EQ(w != nullptr, f.fehler == 0) << f.x << "," << f.y << " " << f.w << "x" << f.h;
    EXPECT_EQ(Toolbox().SaaFehler, f.fehler);
    if (w) {
      EXPECT_TRUE(WinSchliessen(w));
    }
  }
  // The menu line and the status row bound the screen.
  ToolboxMutable().BarColumns = 60;
  // 50 + 12 - 1 = 61 is one column beyond the limit of 60; with width 11 the window ends exactly
  // on it.
  EXPECT_EQ(WinErzeugen(50, 1, 12, 5), nullptr);
  EXPECT_NE(WinErzeugen(50, 1, 11, 5), nullptr);
}

TEST_F(WinTest, MemoryShortage) {
  GetFehlerStateMutable().groessterBlock = sizeof(Fenster) - 1;
  EXPECT_EQ(WinErzeugen(5, 5, 10, 5), nullptr);
  EXPECT_EQ(Toolbox().SaaFehler, kWinKeinSpeicher);

  GetFehlerStateMutable().groessterBlock = std::numeric_limits<size_t>::max();
  Fenster* f = WinErzeugen(5, 5, 10, 5);
  ASSERT_NE(f, nullptr);
  // Activation has to save the 10 x 5 cells it will cover. One byte too few makes it fail before
  // anything is drawn or stacked.
  GetFehlerStateMutable().groessterBlock = 10 * 5 * sizeof(Zelle) - 1;
  const Bild vorher = Bildschirm();
  EXPECT_FALSE(WinAktivieren(f));
  EXPECT_EQ(Toolbox().SaaFehler, kWinKeinSpeicher);
  EXPECT_EQ(GetWinState().stapel.anzahl, 0);
  EXPECT_EQ(Bildschirm(), vorher);
  GetFehlerStateMutable().groessterBlock = 5;  // the title needs length + 1 bytes
  EXPECT_FALSE(WinTitel(f, "Titel", 1));
  EXPECT_EQ(Toolbox().SaaFehler, kWinKeinSpeicher);
  EXPECT_FALSE(f->title.has_value());

  // Without the temporary screen buffer and no memory to make one, activation is fatal.
  GetFehlerStateMutable().SaaPuffer.reset();
  try {
    WinAktivieren(f);
    // Reached only if the call above returns instead of throwing.
    FAIL() << "no fatal error";
  } catch (const pc::RunError& e) {
    EXPECT_EQ(e.number, 1000);
    EXPECT_EQ(e.routine, "WinAktivieren");
    EXPECT_EQ(e.file, "SAAWIN3.INC");
  }
  // With memory again, the buffer is made on the spot.
  GetFehlerStateMutable().groessterBlock = std::numeric_limits<size_t>::max();
  EXPECT_TRUE(WinAktivieren(f));
  EXPECT_EQ(SaaPuffer().size(), 2000u);
}

TEST_F(WinTest, InvalidRecords) {
  Fenster* f = WinErzeugen(5, 5, 10, 5);
  ASSERT_TRUE(WinAktivieren(f));
  // A spoilt mark makes the record invalid for each of the calls below.
  f->magic = 0;
  const auto pruefe = [](bool ergebnis) {
    EXPECT_FALSE(ergebnis);
    EXPECT_EQ(Toolbox().SaaFehler, kWinUngueltig);
    // Cleared after each check, so that the next call has to set the code itself.
    ToolboxMutable().SaaFehler = 0;
  };
  pruefe(WinTitel(f, "x", 0));
  pruefe(WinFarben(f, 1, 1, 1));
  pruefe(WinRahmen(f, 1));
  pruefe(WinSchatten(f));
  pruefe(WinAktivieren(f));
  pruefe(WinSchliessen(f));
  pruefe(WinAktivieren(nullptr));
  // The desktop has a record of the same kind, but it cannot be activated like a window.
  pruefe(WinAktivieren(&GetWinStateMutable().desktop));
  // The mark is put back, since closing needs a valid record too.
  f->magic = kFensterMagic;
  ASSERT_TRUE(WinSchliessen(f));
  pruefe(WinSchliessen(f));  // a closed window is no window any more
  // A window that was never shown closes quietly.
  EXPECT_TRUE(WinSchliessen(WinErzeugen(1, 1, 5, 5)));
  // Closing also removes the windows from the toolbox's own list, shown or not.
  EXPECT_TRUE(GetWinState().fenster.empty());
}

TEST(Rahmen, TableJoinsTheLines) {
  using R = std::array<uint8_t, 8>;
  // Every corner by (horizontal line double, vertical line double).
  const uint8_t obenLinks[2][2] = {{0xDA, 0xD6}, {0xD5, 0xC9}};
  const uint8_t obenRechts[2][2] = {{0xBF, 0xB7}, {0xB8, 0xBB}};
  const uint8_t untenLinks[2][2] = {{0xC0, 0xD3}, {0xD4, 0xC8}};
  const uint8_t untenRechts[2][2] = {{0xD9, 0xBD}, {0xBE, 0xBC}};
  for (int s = 0; s < 16; ++s) {
    // One bit per side, set for a double line. Style 9 is 1 + 8, left and top: its upper left
    // corner is 0xC9, double both ways, and its upper right one 0xB8, double across and single
    // down.
    const bool links = s & 1, unten = s & 2, rechts = s & 4, oben = s & 8;
    // Four corners come first, row by row, then the top, bottom, left and right lines.
    const R& r = RahmenTabelle[static_cast<size_t>(s)];
    EXPECT_EQ(r[0], obenLinks[oben][links]) << s;
    EXPECT_EQ(r[1], obenRechts[oben][rechts]) << s;
    EXPECT_EQ(r[2], untenLinks[unten][links]) << s;
    EXPECT_EQ(r[3], untenRechts[unten][rechts]) << s;
    EXPECT_EQ(r[4], oben ? 0xCD : 0xC4) << s;
    EXPECT_EQ(r[5], unten ? 0xCD : 0xC4) << s;
    EXPECT_EQ(r[6], links ? 0xBA : 0xB3) << s;
    EXPECT_EQ(r[7], rechts ? 0xBA : 0xB3) << s;
  }
}

TEST_F(WinTest, MouseCursorIsHiddenWhileDrawing) {
  MausAn();
  ASSERT_TRUE(pc::MouseCursorShown());
  Fenster* f = Oeffne({5, 5, 10, 5, false, "", "m"});
  EXPECT_TRUE(pc::MouseCursorShown());
  // Hiding and showing must balance: one show too few or too many would leave the level off 0.
  EXPECT_EQ(pc::GetMouse().visible_level, 0);
  MausAus();
  WinSchliessen(f);
  EXPECT_FALSE(pc::MouseCursorShown());  // hidden by the caller: stays hidden
}

// Notes whether the mouse cursor is on screen whenever the speaker sounds.
class Horcher : public pc::FrontEnd {
 public:
  // The clock is simulated and moves on with each query, so a loop that waits for time to pass
  // comes to an end.
  int64_t NowMicroseconds() override { return jetzt_us_++; }
  void Pump() override {}
  void Idle() override { jetzt_us_ += 1000; }
  void Sleep(uint32_t delay_ms) override { jetzt_us_ += int64_t{delay_ms} * 1000; }
  void SpeakerChanged(uint32_t freq_hz) override {
    // A frequency of 0 is the speaker falling silent, so each tone is noted once, at its start.
    if (freq_hz != 0) mausSichtbar.push_back(pc::MouseCursorShown());
  }
  std::vector<bool> mausSichtbar;

 private:
  int64_t jetzt_us_ = 0;
};

TEST_F(WinTest, TeletypeBellSoundsWithTheMouseCursorHidden) {
  Horcher fe;
  // This replaces the machine made in SetUp, so the toolbox has to be started on it again.
  pc::InitMachine({}, &fe);
  SaaStart();
  MausAn();
  Oeffne({5, 5, 10, 5, false, "", ""});
  ASSERT_TRUE(WinCursorPos(1, 1));
  WinSchreibe("a\ab");
  // Exactly one tone, and the mouse cursor was off screen at that moment.
  EXPECT_EQ(fe.mausSichtbar, std::vector<bool>{false});  // 400 Hz while the text is drawn
  EXPECT_TRUE(pc::MouseCursorShown());
  EXPECT_EQ(Zeile(6, 6, 2), "ab");
  // The front end is local to this test, so the machine is set up without it before it goes out of
  // scope.
  pc::InitMachine({});
}

}  // namespace
}  // namespace saa

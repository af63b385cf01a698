/*
 * Drives the character-cell screen layer on a simulated machine and then looks at the raw text
 * page bytes, so a wrong write is not hidden by an equally wrong read. The fixture sets up
 * machine, toolbox settings and screen state anew for each test, because page choice, output mode
 * and error code are shared state that outlives a call. Output goes to a selected page or to a
 * virtual screen, a cell buffer the caller owns and registers before switching to it. Coordinates
 * start at 1, column first. An error code stays until something overwrites it.
 */
#include "saa/scr/scr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/machine/machine.h"
#include "saa/scr/toolbox_intern.h"

namespace saa {
namespace {

class ScrTest : public ::testing::Test {
 protected:
  // ScrInit comes last: it takes the adapter's mode from the machine and writes the matching
  // colour scheme into the toolbox settings.
  void SetUp() override {
    pc::InitMachine({});
    ToolboxInit();
    ScrInit();
  }
  static const uint8_t* Seite(int n = 0) { return pc::TextPage(static_cast<uint8_t>(n)); }
  static uint8_t Zeichen(int x, int y, int seite = 0) {
    // A cell is a character byte followed by its attribute byte. Cell (80, 25) gives (24 * 80 +
    // 79) * 2 = 3998; the visible screen ends at byte 4000.
    return Seite(seite)[((y - 1) * 80 + x - 1) * 2];
  }
  static uint8_t Attr(int x, int y, int seite = 0) {
    return Seite(seite)[((y - 1) * 80 + x - 1) * 2 + 1];
  }
};

// Start-up runs again for a fresh toolbox: whatever an earlier run left behind is reset.
TEST_F(ScrTest, StartingAgainResetsWhatARunLeftBehind) {
  std::vector<Zelle> virt(kBildZellen);
  ASSERT_TRUE(ScrVirtuell(virt));
  // The mode is refused while no buffer is registered, so ScrVirtuell has to come first.
  ASSERT_TRUE(ScrSeitenModus(kModusVirtuell));
  ASSERT_TRUE(ScrSeite(1, 3));
  EXPECT_FALSE(ScrSeite(5, 0));  // leaves SaaFehler 22
  ToolboxMutable().BarColumns = 40;
  ToolboxMutable().colourScheme = 4;

  ToolboxInit();
  ScrInit();
  // A reference to the live record, so it also shows the scheme that the later ScrInit sets.
  const ToolboxState& t = Toolbox();
  EXPECT_EQ(t.SaaFehler, 0);
  EXPECT_EQ(t.BarColumns, 80);
  EXPECT_EQ(t.StatusRow, 25);
  EXPECT_EQ(t.colourScheme, 0);
  EXPECT_EQ(GetScrState().seitenModus, kModusBild);
  EXPECT_EQ(GetScrState().virtuell.data(), nullptr);
  ScrText(1, 1, "x");
  EXPECT_EQ(Zeichen(1, 1), 'x');  // page 0 again, not the virtual screen or page 3
  EXPECT_EQ(Zeichen(1, 1, 3), ' ');

  // The colour scheme follows the adapter's mode at start-up.
  pc::BiosSetVideoMode(pc::mode::kText80Mono);
  ScrInit();
  EXPECT_EQ(t.colourScheme, 4);
  EXPECT_TRUE(ScrMonochrom());
  EXPECT_EQ(ScrVideoModus(), 7);
}

TEST_F(ScrTest, CellOperationsWriteTextMemory) {
  EXPECT_EQ(ScrAttribut(8, 0), 0x08);
  EXPECT_EQ(ScrAttribut(15, 1), 0x1F);
  // Foreground is the low nibble, background the high one: 7 * 16 + 4 = 0x74.
  EXPECT_EQ(ScrAttribut(4, 7), 0x74);

  ScrSetzeZelle(80, 25, 'Z', 0x1F);
  EXPECT_EQ(Seite()[3998], 'Z');
  EXPECT_EQ(Seite()[3999], 0x1F);
  ScrSetzeAttr(80, 25, 0x4E);
  EXPECT_EQ(Zeichen(80, 25), 'Z');
  ScrSetzeZeichen(80, 25, 'Y');
  EXPECT_EQ(Attr(80, 25), 0x4E);
  // The shift binds tighter than the or: character in the low byte, attribute in the high one,
  // here 0x4E59.
  EXPECT_EQ(ScrLiesZelle(80, 25), 'Y' | 0x4E << 8);
  EXPECT_EQ(ScrLiesZeichen(80, 25), 'Y');
  EXPECT_EQ(ScrLiesAttr(80, 25), 0x4E);
  ScrSetzeZelle(1, 2, 'A', 0x70);
  EXPECT_EQ(Seite()[160], 'A');
}

TEST_F(ScrTest, TextRunsOnIntoTheNextRow) {
  ScrText(79, 1, "ABCD");
  EXPECT_EQ(Zeichen(79, 1), 'A');
  EXPECT_EQ(Zeichen(80, 1), 'B');
  EXPECT_EQ(Zeichen(1, 2), 'C');
  EXPECT_EQ(Zeichen(2, 2), 'D');
  EXPECT_EQ(Attr(1, 2), 0x07);  // attributes untouched
  EXPECT_EQ(Zeichen(3, 2), ' ');

  ScrTextAttr(10, 5, "xy", 0x4F);
  EXPECT_EQ(Zeichen(11, 5), 'y');
  EXPECT_EQ(Attr(11, 5), 0x4F);
  EXPECT_EQ(Attr(12, 5), 0x07);

  const std::vector<uint8_t> vorher(Seite(), Seite() + 4000);
  // An empty text changes nothing, not even the attribute at its start position.
  ScrTextAttr(5, 5, "", 0x4F);
  EXPECT_TRUE(std::equal(vorher.begin(), vorher.end(), Seite()));
}

TEST_F(ScrTest, NothingOutsideTheScreenIsTouched) {
  // Page 0's memory runs on to 4096 bytes; page 1 follows. Nothing of it may change.
  const std::vector<uint8_t> vorher(Seite(), Seite() + 2 * pc::kTextPageBytes);
  // Columns 81 to 87 of row 25 would be bytes 4000 to 4013, past the visible screen but still
  // inside page 0, so the snapshot has to cover that gap too.
  ScrFeld(78, 24, 10, 10, '#', 0x11);
  ScrSetzeZelle(1, 26, 'X', 0x22);
  ScrSetzeZelle(0, 1, 'X', 0x22);
  ScrText(1, 0, "X");
  // The source is valid and the target is not: columns 75 to 84, rows 24 to 28. Cutting has to
  // look at the target as well.
  ScrKopiereFeld(1, 1, 10, 5, 75, 24);
  const std::vector<Zelle> quelle(50, Zelle{'Q', 0x33});
  ScrPufferZuFeld(76, 25, 10, 5, quelle);
  // Text normally runs on into the next row; after (80, 25) there is none, so C and D are dropped.
  ScrText(79, 25, "ABCD");
  EXPECT_EQ(Zeichen(78, 25), 'Q');  // the buffer copy wrote what fits of its first row
  EXPECT_EQ(Zeichen(79, 25), 'A');
  EXPECT_EQ(Zeichen(80, 25), 'B');
  EXPECT_EQ(ScrLiesZelle(1, 26), 0);
  EXPECT_EQ(ScrLiesZelle(-5, -5), 0);
  EXPECT_TRUE(std::equal(vorher.begin() + 4000, vorher.end(), Seite() + 4000));

  // The same on a virtual screen of exactly 2000 cells (the sanitizer watches its end).
  std::vector<Zelle> virt(kBildZellen);
  ASSERT_TRUE(ScrVirtuell(virt));
  ASSERT_TRUE(ScrSeitenModus(kModusVirtuell));
  ScrText(79, 25, "ABCD");
  ScrFeld(70, 20, 20, 20, '#', 0x11);
  std::vector<Zelle> ziel(400);
  ScrFeldZuPuffer(70, 20, 20, 20, ziel);
  EXPECT_EQ(ziel[0].zeichen, '#');
  // The last cell held the B of the text until the field, cut to columns 70 to 80 and rows 20 to
  // 25, covered it.
  EXPECT_EQ(virt.back(), (Zelle{'#', 0x11}));
}

TEST_F(ScrTest, FillsAndRectangles) {
  ScrFuelle(0xB0, 0x17);
  EXPECT_EQ(Zeichen(1, 1), 0xB0);
  EXPECT_EQ(Attr(80, 25), 0x17);
  ScrFuelleAttr(0x20);
  EXPECT_EQ(Zeichen(40, 12), 0xB0);
  EXPECT_EQ(Attr(40, 12), 0x20);
  ScrFuelleZeichen('.');
  EXPECT_EQ(Zeichen(40, 12), '.');
  EXPECT_EQ(Attr(40, 12), 0x20);

  ScrFeld(10, 5, 3, 2, 'F', 0x4E);
  // Looks one cell beyond the 3 x 2 field on each side, which catches a width or height that is
  // off by one.
  for (int y = 4; y <= 7; ++y)
    for (int x = 9; x <= 13; ++x) {
      const bool innen = x >= 10 && x <= 12 && y >= 5 && y <= 6;
      EXPECT_EQ(Zeichen(x, y), innen ? 'F' : '.') << x << "," << y;
      EXPECT_EQ(Attr(x, y), innen ? 0x4E : 0x20) << x << "," << y;
    }
  ScrFeldAttr(10, 5, 3, 2, 0x70);
  EXPECT_EQ(Zeichen(12, 6), 'F');
  EXPECT_EQ(Attr(12, 6), 0x70);
  ScrFeldZeichen(10, 5, 3, 2, 'g');
  EXPECT_EQ(Zeichen(12, 6), 'g');
  EXPECT_EQ(Attr(12, 6), 0x70);
}

TEST_F(ScrTest, BufferRoundTripRestoresTheAreaExactly) {
  // Neighbouring cells get different contents, so a copy shifted by a cell shows up. The product
  // is cut to a byte.
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x)
      ScrSetzeZelle(x, y, static_cast<uint8_t>(x + y), static_cast<uint8_t>(x * y));
  const std::vector<uint8_t> vorher(Seite(), Seite() + 4000);

  std::vector<Zelle> puffer(12);
  // Index 4 is the first cell of the second row, (20, 11): character 31, attribute 220.
  ScrFeldZuPuffer(20, 10, 4, 3, puffer);
  // Packed: four cells per row, no gaps.
  EXPECT_EQ(puffer[4], (Zelle{static_cast<uint8_t>(20 + 11), static_cast<uint8_t>(20 * 11)}));
  ScrFeld(20, 10, 4, 3, ' ', 0x07);
  ScrPufferZuFeld(20, 10, 4, 3, puffer);
  EXPECT_TRUE(std::equal(vorher.begin(), vorher.end(), Seite()));

  // A short buffer gives only the cells it holds.
  const std::vector<Zelle> kurz(5, Zelle{'k', 0x12});
  ScrPufferZuFeld(20, 10, 4, 3, kurz);
  EXPECT_EQ(Zeichen(23, 10), 'k');
  EXPECT_EQ(Zeichen(20, 11), 'k');
  // Cell (21, 11) would need a sixth buffer cell. Five cover the first row and (20, 11), so it
  // keeps its old character.
  EXPECT_EQ(Zeichen(21, 11), vorher[(10 * 80 + 20) * 2]);
}

TEST_F(ScrTest, CopyGoesRowByRowFromTheTop) {
  ScrText(1, 1, "AAAA");
  ScrText(1, 2, "BBBB");
  ScrText(1, 3, "CCCC");
  // Upwards (scrolling): every row lands one higher.
  ScrKopiereFeld(1, 2, 4, 2, 1, 1);
  EXPECT_EQ(Zeichen(1, 1), 'B');
  EXPECT_EQ(Zeichen(4, 2), 'C');
  EXPECT_EQ(Zeichen(1, 3), 'C');
  // Downwards over itself: the first row is copied before the second is read.
  ScrKopiereFeld(1, 1, 4, 2, 1, 2);
  EXPECT_EQ(Zeichen(1, 2), 'B');
  // The C of row 2 was already overwritten when row 2 was read. An overlapping downward copy
  // therefore repeats the first row instead of moving the block.
  EXPECT_EQ(Zeichen(1, 3), 'B');
  // Sideways without overlap.
  ScrKopiereFeld(1, 1, 2, 1, 40, 12);
  EXPECT_EQ(Zeichen(40, 12), 'B');
  EXPECT_EQ(Zeichen(41, 12), 'B');
}

TEST_F(ScrTest, VirtualModeWithoutBufferFailsWith20) {
  EXPECT_FALSE(ScrSeitenModus(kModusVirtuell));
  EXPECT_EQ(Toolbox().SaaFehler, kScrKeinVirtuell);
  // The refused switch leaves output on the physical page.
  ScrSetzeZeichen(1, 1, 'P');
  EXPECT_EQ(Zeichen(1, 1), 'P');
  EXPECT_FALSE(ScrBildZuVirtuell());
  EXPECT_FALSE(ScrVirtuellZuBild());
  EXPECT_TRUE(ScrSeitenModus(kModusBild));           // already there
  EXPECT_EQ(Toolbox().SaaFehler, kScrKeinVirtuell);  // never cleared
  // An unknown mode is an argument error, with a code different from the missing buffer's.
  EXPECT_FALSE(ScrSeitenModus(12));
  EXPECT_EQ(Toolbox().SaaFehler, kScrArgument);
}

TEST_F(ScrTest, VirtualScreen) {
  std::vector<Zelle> zuKurz(kBildZellen - 1);
  // One cell short of a full screen is refused, and nothing stays registered.
  EXPECT_FALSE(ScrVirtuell(zuKurz));
  EXPECT_EQ(Toolbox().SaaFehler, kScrPufferUnbrauchbar);
  EXPECT_EQ(GetScrState().virtuell.data(), nullptr);

  ScrSetzeZeichen(5, 5, 'S');
  std::vector<Zelle> virt(kBildZellen);
  ASSERT_TRUE(ScrVirtuell(virt));
  ASSERT_TRUE(ScrBildZuVirtuell());
  EXPECT_EQ(virt[4 * 80 + 4].zeichen, 'S');
  ASSERT_TRUE(ScrSeitenModus(kModusVirtuell));
  ScrSetzeZeichen(5, 5, 'V');
  EXPECT_EQ(Zeichen(5, 5), 'S');
  EXPECT_EQ(virt[4 * 80 + 4].zeichen, 'V');
  EXPECT_EQ(ScrLiesZeichen(5, 5), 'V');
  ASSERT_TRUE(ScrVirtuellZuBild());  // ignores the target
  EXPECT_EQ(Zeichen(5, 5), 'V');

  // Clearing the virtual screen in mode 10 falls back to the physical page.
  EXPECT_TRUE(ScrVirtuell({}));
  EXPECT_EQ(GetScrState().seitenModus, kModusBild);
  ScrSetzeZeichen(6, 5, 'P');
  EXPECT_EQ(Zeichen(6, 5), 'P');
  // This cell still holds the blank copied from the page: the later write no longer reached the
  // buffer.
  EXPECT_EQ(virt[4 * 80 + 5].zeichen, ' ');
}

TEST_F(ScrTest, PageSelection) {
  // The first argument picks what moves: 1 the output page, 0 the displayed page, 2 both.
  EXPECT_TRUE(ScrSeite(1, 1));
  EXPECT_EQ(pc::GetVideo().active_page, 0);
  ScrSetzeZeichen(1, 1, '1');
  EXPECT_EQ(Zeichen(1, 1, 1), '1');
  EXPECT_EQ(Zeichen(1, 1, 0), ' ');
  ScrCursorPos(3, 4);
  // The cursor follows the output page, not the displayed one, and the BIOS counts from 0, so
  // column 3 becomes 2.
  EXPECT_EQ(pc::BiosGetCursorPosition(1).column, 2);
  EXPECT_EQ(pc::BiosGetCursorPosition(0).column, 0);

  EXPECT_TRUE(ScrSeite(0, 2));
  EXPECT_EQ(pc::GetVideo().active_page, 2);
  ScrSetzeZeichen(2, 1, '2');
  EXPECT_EQ(Zeichen(2, 1, 1), '2');  // output stays on page 1

  EXPECT_TRUE(ScrSeite(2, 0));
  EXPECT_EQ(pc::GetVideo().active_page, 0);
  ScrSetzeZeichen(3, 1, '0');
  EXPECT_EQ(Zeichen(3, 1, 0), '0');

  struct Fall {
    int how, seite;
  };
  // Two unknown selectors, then a page past the last one, 7, and a negative page.
  for (const Fall f : {Fall{3, 0}, Fall{-1, 0}, Fall{2, 8}, Fall{1, -1}}) {
    ToolboxMutable().SaaFehler = 0;
    EXPECT_FALSE(ScrSeite(f.how, f.seite)) << f.how << " " << f.seite;
    EXPECT_EQ(Toolbox().SaaFehler, kScrArgument);
  }
  // The refused calls moved neither the output page nor the displayed one.
  ScrSetzeZeichen(4, 1, '0');
  EXPECT_EQ(Zeichen(4, 1, 0), '0');
  EXPECT_EQ(pc::GetVideo().active_page, 0);
}

TEST_F(ScrTest, Cursor) {
  ScrCursorPos(80, 25);
  ScrCursorForm(12, 13);
  EXPECT_EQ(pc::BiosGetCursorPosition(0).column, 79);
  EXPECT_EQ(pc::BiosGetCursorPosition(0).row, 24);
  const CursorInfo c = ScrLiesCursor();
  EXPECT_EQ(c.x, 80);
  EXPECT_EQ(c.y, 25);
  EXPECT_EQ(c.start, 12);
  EXPECT_EQ(c.ende, 13);
  // A start line of 32 switches the cursor off; it must reach the BIOS unchanged.
  ScrCursorForm(32, 0);
  EXPECT_EQ(pc::GetVideo().cursor_start, 32);
  ScrCursorPos(0, 5);  // off the BIOS range: ignored
  EXPECT_EQ(ScrLiesCursor().x, 80);
}

}  // namespace
}  // namespace saa

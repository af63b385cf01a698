// The clock screens end to end: the test program runs a screen headless at a given time of day;
// the test reads the text screens, compares areas of the graphics shots with the reading drawn
// here by the graphics library, looks at pixels of the hands and counts the ticks.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "graphics/graphics.h"
#include "platform/bgi/bgi.h"
#include "platform/cp437/cp437.h"
#include "platform/machine/machine.h"
#include "platform/png/png_writer.h"
#include "testsupport/headless_run.h"
#include "testsupport/testsupport.h"
#include "testsupport/text_shot.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBrown = 6;
constexpr int kLightGrey = 7;
constexpr int kLightRed = 12;
constexpr int kYellow = 14;

// The shot as palette numbers; -1 for a colour outside the palette.
struct Picture {
  int width = 0, height = 0;
  std::vector<int> colours;
  int At(int x, int y) const { return colours[static_cast<size_t>(y * width + x)]; }
};

Picture FromPng(const fs::path& png) {
  pc::RgbImage image;
  Picture p;
  EXPECT_TRUE(pc::ReadPng(png.string(), image)) << png;
  p.width = image.width;
  p.height = image.height;
  for (uint32_t rgb : image.pixels) {
    int colour = -1;
    for (int c = 0; c < 16; ++c)
      if (pc::kStandardRgb[static_cast<size_t>(c)] == (rgb & 0xFFFFFF)) colour = c;
    p.colours.push_back(colour);
  }
  return p;
}

struct Rect {
  int left, top, right, bottom;
};

int Round(double v) { return static_cast<int>(std::lround(v)); }

// The screen of an adapter as the clock lays it out.
struct Layout {
  int max_x = 0, max_y = 0;
  double aspect = 1;
  Rect digital{}, words{};
  int cx = 0, cy = 0, h = 0;
};

// Draws into a fresh graphics screen of the adapter and returns what it shows.
Picture Draw(pc::Adapter adapter, const std::function<void(const Layout&)>& draw) {
  pc::InitMachine({.adapter = adapter});
  bgi::ResetLibrary();
  graphics::InitGraphics();
  graphics::StartGraphics(0, 0);
  graphics::SelectSmallFont(1, bgi::HorizDir);
  graphics::SelectTriplexFont(1, bgi::HorizDir);
  Layout l;
  l.max_x = bgi::GetMaxX();
  l.max_y = bgi::GetMaxY();
  int xasp = 0, yasp = 0;
  bgi::GetAspectRatio(xasp, yasp);
  l.aspect = static_cast<double>(xasp) / yasp;
  l.digital = {Round(0.01 * l.max_x), Round(0.91 * l.max_y), Round(0.3 * l.max_x),
               Round(0.99 * l.max_y)};
  l.words = {0, Round(0.85 * l.max_y), l.max_x, Round(0.9 * l.max_y)};
  l.cx = l.max_x / 2;
  l.cy = l.max_y / 100 * 49;
  l.h = Round((l.max_y / 3) / l.aspect) / 9 * 7;
  draw(l);
  Picture p;
  const pc::Video& v = pc::GetVideo();
  p.width = v.width;
  p.height = v.height;
  for (uint8_t c : v.pixels) p.colours.push_back(c);
  graphics::CloseGraphics();
  return p;
}

Layout LayoutOf(pc::Adapter adapter) {
  Layout layout;
  Draw(adapter, [&](const Layout& l) { layout = l; });
  return layout;
}

// The digital reading and the words line as they must stand on the screen.
Picture Reading(pc::Adapter adapter, const std::string& digital, const std::string& hour_words,
                const std::string& minute_words, int words_background = kBrown) {
  return Draw(adapter, [&](const Layout& l) {
    bgi::SetFillStyle(bgi::SolidFill, kBrown);
    bgi::Bar(l.digital.left, l.digital.top, l.digital.right, l.digital.bottom);
    bgi::SetFillStyle(bgi::SolidFill, words_background);
    bgi::Bar(l.words.left, l.words.top, l.words.right, l.words.bottom);
    bgi::SetColor(kYellow);
    bgi::SetViewPort(l.digital.left, l.digital.top, l.digital.right, l.digital.bottom, true);
    bgi::SetTextStyle(bgi::TriplexFont, bgi::HorizDir, 4);
    bgi::OutTextXY(Round(0.005 * l.max_x), 0, digital);
    bgi::SetViewPort(l.words.left, l.words.top, l.words.right, l.words.bottom, true);
    bgi::SetTextStyle(bgi::SmallFont, bgi::HorizDir, 6);
    bgi::MoveTo(0, 0);
    bgi::OutText(pc::Utf8ToCp437(" Die Uhr zeigt jetzt: " + hour_words + " Uhr und " +
                                 minute_words + " Minuten."));
  });
}

// The digital reading alone.
Picture Digital(pc::Adapter adapter, const std::string& digital) {
  return Reading(adapter, digital, "", "");
}

// Pixels of the rectangle that differ between the two pictures.
int Differences(const Picture& a, const Picture& b, const Rect& r) {
  int n = 0;
  for (int y = r.top; y <= r.bottom; ++y)
    for (int x = r.left; x <= r.right; ++x) n += a.At(x, y) != b.At(x, y);
  return n;
}

// The point at `fraction` of the way along a hand of `length` at `angle` (0 = 12 o'clock).
std::pair<int, int> OnHand(const Layout& l, double angle, double length) {
  return {l.cx + Round(length * std::sin(angle)),
          l.cy - Round(length * std::cos(angle) * l.aspect)};
}

class ClockScreensE2e : public ::testing::Test {
 protected:
  // Runs the screen ("zeige" or "stelle" and arguments) from the time of day "HH:MM:SS".
  int Start(const std::string& script, const std::string& time, const std::string& args,
            const std::string& adapter = "vga") {
    run_ = testsupport::RunHeadless(
        dir_.Path(), CLOCKSCREENS_PROGRAM, script,
        "--final-shot ende --adapter " + adapter + " --clock '2026-03-02 " + time + "' " + args);
    return run_.code;
  }

  testsupport::TextShot Screen(const std::string& shot) const {
    return testsupport::TextShot::Load(dir_ / shot);
  }

  // The text of row `row` from column `column` on, `width` characters.
  std::string Cells(const std::string& shot, int row, int column, int width) const {
    const testsupport::TextShot screen = Screen(shot);
    if (!screen.Complete()) return "<no text screen " + shot + ">";
    return screen.Text(column, row, width);
  }

  Picture Shot(const std::string& name) const { return FromPng(dir_ / (name + ".png")); }

  const std::vector<testsupport::SpeakerChange>& Speaker() const { return run_.speaker; }

  testsupport::TestFolder dir_{"clockscreens_e2e"};
  testsupport::HeadlessResult run_;
};

// ------------------------------------------------------------------ the time of day

struct ReadingCase {
  const char* start;    // time of day when the program starts
  const char* digital;  // shown 2.4 s later
  const char* hour_words;
  const char* minute_words;
};

// Space leaves the explanation at 0.2 s; the shot comes at 2.4 s.
constexpr const char* kShowTimeScript =
    "shot erklaerung\nkey Space\nwait 2100\nshot uhr\nkey Esc\n";

TEST_F(ClockScreensE2e, ShowsTheTimeOfDayInDigitsAndWordsOnVgaAndEga) {
  const ReadingCase cases[] = {
      {"09:05:05", "09 : 05 : 07", "neun", "fünf"},
      {"01:00:00", "01 : 00 : 02", "ein", "null"},
      {"23:41:57", "23 : 41 : 59", "dreiundzwanzig", "einundvierzig"},
      {"12:59:58", "13 : 00 : 00", "dreizehn", "null"},
  };
  for (const char* adapter : {"vga", "ega"}) {
    const pc::Adapter a = *pc::AdapterFromName(adapter);
    const Layout l = LayoutOf(a);
    for (const ReadingCase& c : cases) {
      SCOPED_TRACE(std::string(adapter) + " " + c.start);
      ASSERT_EQ(Start(kShowTimeScript, c.start, "zeige", adapter), 0);
      const Picture shot = Shot("uhr");
      const Picture want = Reading(a, c.digital, c.hour_words, c.minute_words);
      EXPECT_EQ(Differences(shot, want, l.digital), 0);
      EXPECT_EQ(Differences(shot, want, l.words), 0);
      // Esc gives back a blank light grey text screen.
      EXPECT_EQ(Cells("ende", 12, 1, 80), std::string(80, ' '));
    }
  }
}

TEST_F(ClockScreensE2e, ExplanationTextScreen) {
  ASSERT_EQ(Start(kShowTimeScript, "09:05:05", "zeige"), 0);
  const testsupport::TextShot screen = Screen("erklaerung");
  ASSERT_TRUE(screen.Complete());
  EXPECT_EQ(Cells("erklaerung", 5, 15, 52), "  Z E I G E R U H R   u n d   D I G I T A L U H R   ");
  EXPECT_EQ(Cells("erklaerung", 6, 15, 52), std::string(52, '_'));
  EXPECT_EQ(Cells("erklaerung", 8, 15, 52),
            " Bei der \"Zeigeruhr\"  zeigt der  große  Zeiger die  ");
  EXPECT_EQ(Cells("erklaerung", 13, 15, 52),
            " Der kleine Zeiger benötigt für eine Umdrehung      ");
  EXPECT_EQ(Cells("erklaerung", 19, 15, 52),
            " Nun laß es dir von  Vati nochmal  genau erklären ! ");
  EXPECT_EQ(Cells("erklaerung", 23, 15, 52),
            "              Weiter mit der Leertaste              ");
  // Yellow on red from column 15 over 52 columns on rows 4 to 20 and 23; light grey around.
  const std::string band = std::string(28, '7') + [] {
    std::string s;
    for (int i = 0; i < 52; ++i) s += "4E";
    return s;
  }() + std::string(28, '7');
  for (int row : {4, 12, 20, 23}) EXPECT_EQ(screen.Attrs(1, row, 80), band) << row;
  for (int row : {1, 3, 21, 22, 24, 25})
    EXPECT_EQ(screen.Attrs(1, row, 80), std::string(160, '7')) << row;
  EXPECT_EQ(Cells("erklaerung", 3, 1, 80), std::string(80, ' '));
}

// One tick of 999 Hz at every new second, and never a tone held on.
TEST_F(ClockScreensE2e, TicksOnceASecond) {
  ASSERT_EQ(Start("key Space\nwait 5000\nkey Esc\n", "09:05:05", "zeige"), 0);
  const std::vector<testsupport::SpeakerChange>& tones = Speaker();
  ASSERT_EQ(tones.size() % 2, 0u);
  std::vector<int> ticks;
  for (size_t i = 0; i < tones.size(); i += 2) {
    EXPECT_EQ(tones[i].freq_hz, 999u);
    EXPECT_EQ(tones[i + 1].freq_hz, 0u);
    EXPECT_LE(tones[i + 1].at_ms - tones[i].at_ms, 1);
    ticks.push_back(static_cast<int>(tones[i].at_ms));
  }
  // The first pass at 0.1 s, then 09:05:06 ... 09:05:10 at 1 s ... 5 s: the clock sleeps to
  // each new second and ticks as it has drawn the hands it shows (within 2 ms of drawing).
  ASSERT_EQ(ticks.size(), 6u);
  EXPECT_EQ(ticks[0], 100);
  for (size_t i = 1; i < ticks.size(); ++i) {
    EXPECT_GE(ticks[i], 1000 * static_cast<int>(i)) << i;
    EXPECT_LE(ticks[i], 1000 * static_cast<int>(i) + 2) << i;
  }
}

// At 3:30 the hour hand stands halfway between the 3 and the 4, the minute hand on the 6.
TEST_F(ClockScreensE2e, HourHandMovesOnWithTheMinutes) {
  for (const char* adapter : {"vga", "ega"}) {
    SCOPED_TRACE(adapter);
    const Layout l = LayoutOf(*pc::AdapterFromName(adapter));
    ASSERT_EQ(Start(kShowTimeScript, "03:30:00", "zeige", adapter), 0);
    const Picture shot = Shot("uhr");
    const double pi = std::numbers::pi;
    const double hour = 0.6 * l.h * 0.8;
    const auto [hx, hy] = OnHand(l, 3.5 / 6 * pi, hour);
    EXPECT_EQ(shot.At(hx, hy), kBrown);
    for (double at : {3.0, 4.0}) {  // nothing on the lines to the 3 and the 4
      const auto [x, y] = OnHand(l, at / 6 * pi, hour);
      EXPECT_EQ(shot.At(x, y), kLightGrey) << at;
    }
    const auto [mx, my] = OnHand(l, pi, 0.8 * l.h);
    EXPECT_EQ(shot.At(mx, my), kBrown);
    const auto [sx, sy] = OnHand(l, 2.0 / 30 * pi, 0.8 * l.h);  // 03:30:02
    EXPECT_EQ(shot.At(sx, sy), kYellow);
    const auto [ox, oy] = OnHand(l, 1.0 / 30 * pi, 0.8 * l.h);  // erased at the next second
    EXPECT_EQ(shot.At(ox, oy), kLightGrey);
  }
}

// Enter moves the clock by a random 1..23 hours and 1..59 minutes (the draws here give 20 and
// 30); minutes wrap without moving the hour.
TEST_F(ClockScreensE2e, EnterShowsAnotherTime) {
  const Layout l = LayoutOf(pc::Adapter::Vga);
  struct Case {
    const char* start;
    const char* before;  // shot at 1.3 s, after Enter at 0.2 s
    const char* after;   // at 2.5 s
    const char* hour_words;
    const char* minute_words;
  };
  const Case cases[] = {
      {"10:44:58", "06 : 14 : 59", "06 : 15 : 00", "sechs", "fünfzehn"},
      {"10:59:58", "06 : 29 : 59", "07 : 30 : 00", "sieben", "dreißig"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    ASSERT_EQ(
        Start("key Space\nkey Enter\nwait 1000\nshot vorher\nwait 1100\nshot nachher\nkey Esc\n",
              c.start, "zeige 19,29"),
        0);
    const Picture before = Shot("vorher");
    const Picture after = Shot("nachher");
    EXPECT_EQ(Differences(before, Digital(pc::Adapter::Vga, c.before), l.digital), 0);
    const Picture want = Reading(pc::Adapter::Vga, c.after, c.hour_words, c.minute_words);
    EXPECT_EQ(Differences(after, want, l.digital), 0);
    EXPECT_EQ(Differences(after, want, l.words), 0);
  }
}

// ------------------------------------------------------------------ the set clock

TEST_F(ClockScreensE2e, TimeInputRefusesOutOfRangeAndReadsLeadingZeros) {
  // Enter on the empty field and Alt+B (0, then scan code 48, the code of "0") change nothing;
  // 12 is refused; 007 is 7.
  ASSERT_EQ(Start("shot leer\nkey Enter\nalt b\ntype 12\nshot zwoelf\nkey Enter\nshot abgelehnt\n"
                  "type 007\nkey Enter\ntype 5\nkey Enter\nshot bestaetigt\nkey Space\nwait 500\n"
                  "key Esc\n",
                  "10:00:00", "stelle"),
            0);
  EXPECT_EQ(Cells("leer", 5, 15, 54), "     Wir wollen die Uhr auf eine Zeit einstellen.     ");
  EXPECT_EQ(Cells("leer", 6, 15, 54), std::string(54, '_'));
  EXPECT_EQ(Cells("leer", 9, 15, 54), "     (Beende jede Eingabe mit der <Enter>-Taste!)     ");
  EXPECT_EQ(Cells("leer", 12, 15, 66), " Stunde (0..11): " + std::string(49, ' '));
  EXPECT_EQ(Cells("leer", 14, 15, 66), " Minute (0..59): " + std::string(49, ' '));
  EXPECT_EQ(Cells("zwoelf", 12, 33, 3), "12 ");  // still the hour field: Enter took nothing
  EXPECT_EQ(Cells("zwoelf", 14, 33, 3), "   ");
  EXPECT_EQ(Cells("abgelehnt", 12, 33, 3), "   ");
  EXPECT_EQ(Cells("abgelehnt", 14, 33, 3), "   ");
  EXPECT_EQ(Cells("bestaetigt", 12, 33, 4), "007 ");
  EXPECT_EQ(Cells("bestaetigt", 14, 33, 2), "5 ");
  const std::string confirmation = "  Ich stelle also die Uhr auf 7 Uhr und 5 Minuten.";
  EXPECT_EQ(Cells("bestaetigt", 17, 15, 54),
            confirmation + std::string(54 - confirmation.size(), ' '));
  EXPECT_EQ(Cells("bestaetigt", 16, 15, 54), std::string(54, ' '));
  EXPECT_EQ(Cells("bestaetigt", 20, 15, 54),
            "               Weiter mit der Leertaste               ");
  EXPECT_EQ(Cells("bestaetigt", 21, 15, 54), std::string(54, ' '));
  EXPECT_EQ(Cells("bestaetigt", 22, 15, 54), std::string(54, ' '));
  const testsupport::TextShot confirmed = Screen("bestaetigt");
  ASSERT_TRUE(confirmed.Complete());
  std::string prompt;  // black on light grey
  for (int i = 0; i < 17; ++i) prompt += "70";
  EXPECT_EQ(confirmed.Attrs(1, 12, 14), std::string(28, '7'));
  EXPECT_EQ(confirmed.Attrs(15, 12, 17), prompt);
  EXPECT_EQ(confirmed.Attrs(15, 17, 2), "4E4E");  // the confirmation yellow on red
}

// Back from the clock with Enter, an empty field keeps what was accepted before.
TEST_F(ClockScreensE2e, EnterOnTheClockAsksAgainAndKeepsTheAcceptedValues) {
  const Layout l = LayoutOf(pc::Adapter::Vga);
  ASSERT_EQ(Start("type 9\nkey Enter\ntype 41\nkey Enter\nkey Space\nwait 500\nshot erste\n"
                  "key Enter\nkey Enter\nkey Enter\nshot wieder\nkey Space\nwait 500\nshot zweite\n"
                  "key Esc\n",
                  "08:15:00", "stelle"),
            0);
  EXPECT_EQ(Differences(Shot("erste"), Digital(pc::Adapter::Vga, "09 : 41 : 01"), l.digital), 0);
  EXPECT_EQ(Cells("wieder", 17, 15, 53), "  Ich stelle also die Uhr auf 9 Uhr und 41 Minuten.  ");
  // The remembered minute outlives the full redrawing: the words line, cleared only when the
  // minute changes, stands on the background of the full drawing.
  const Picture want =
      Reading(pc::Adapter::Vga, "09 : 41 : 02", "neun", "einundvierzig", kLightRed);
  EXPECT_EQ(Differences(Shot("zweite"), want, l.digital), 0);
  EXPECT_EQ(Differences(Shot("zweite"), want, l.words), 0);
}

// Another key restarts the time from the set value.
TEST_F(ClockScreensE2e, AnyOtherKeyRestartsFromTheSetTime) {
  const Layout l = LayoutOf(pc::Adapter::Vga);
  // Set at 08:14:58.6 to 5:30; the clock runs into 08:15 (5:31), then "x" at 08:15:00.3.
  ASSERT_EQ(Start("type 5\nkey Enter\ntype 30\nkey Enter\nkey Space\nwait 1500\nshot gelaufen\n"
                  "key x\nwait 300\nshot neu\nkey Esc\n",
                  "08:14:58", "stelle"),
            0);
  EXPECT_EQ(Differences(Shot("gelaufen"), Digital(pc::Adapter::Vga, "05 : 31 : 00"), l.digital), 0);
  EXPECT_EQ(Differences(Shot("neu"), Digital(pc::Adapter::Vga, "05 : 30 : 00"), l.digital), 0);
}

// Set just before the minute turns, the clock carries and borrows within seconds.
struct TurnCase {
  const char* name;
  const char* hour;
  const char* minute;
  const char* start;   // time of day when the clock is set (0.7 s later it runs)
  const char* before;  // the reading 0.7 s after the start, the second before the turn
  const char* after;   // the reading 1.6 s after the start, and its words
  const char* hour_words;
  const char* minute_words;
};

void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }

class ClockTurns : public ClockScreensE2e, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(ClockTurns, CarryAndBorrowAtTheMinute) {
  const TurnCase& c = GetParam();
  const Layout l = LayoutOf(pc::Adapter::Vga);
  ASSERT_EQ(Start(std::string("type ") + c.hour + "\nkey Enter\ntype " + c.minute +
                      "\nkey Enter\nkey Space\nwait 700\nshot vorher\nwait 900\nshot nachher\n"
                      "key Esc\n",
                  c.start, "stelle"),
            0);
  EXPECT_EQ(Differences(Shot("vorher"), Digital(pc::Adapter::Vga, c.before), l.digital), 0);
  const Picture want = Reading(pc::Adapter::Vga, c.after, c.hour_words, c.minute_words);
  EXPECT_EQ(Differences(Shot("nachher"), want, l.digital), 0);
  EXPECT_EQ(Differences(Shot("nachher"), want, l.words), 0);
}

INSTANTIATE_TEST_SUITE_P(SetClock, ClockTurns,
                         ::testing::Values(
                             // At 10:05:00.5 the minute sum 60 carries into the hour, and 12 is 0.
                             TurnCase{"ElevenFiftyNineRunsIntoZeroHours", "11", "59", "10:04:58",
                                      "11 : 59 : 59", "00 : 00 : 00", "null", "null"},
                             // At 11:00:00.5 the negative minute sum borrows an hour.
                             TurnCase{"ElevenTenAtTenFiftyNineBorrowsAnHour", "11", "10",
                                      "10:59:58", "11 : 10 : 59", "11 : 11 : 00", "elf", "elf"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

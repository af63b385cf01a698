#include "platform/console/console.h"

#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine/frontend.h"
#include "platform/machine/machine.h"

namespace {

// Characters of one screen row, columns from..to (1-based, inclusive).
std::string Row(int row, int from = 1, int to = 80) {
  std::string s;
  const uint8_t* page = pc::TextPage(pc::GetVideo().active_page);
  for (int x = from; x <= to; ++x) s += static_cast<char>(page[((row - 1) * 80 + x - 1) * 2]);
  return s;
}

uint8_t Attr(int column, int row) {
  return pc::TextPage(pc::GetVideo().active_page)[((row - 1) * 80 + column - 1) * 2 + 1];
}

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::InitMachine({});
    con::InitConsole();
  }
};

TEST_F(ConsoleTest, TextWindowClipsWrapsAndScrolls) {
  con::TextBackground(1);
  con::TextColor(14);
  con::Window(11, 6, 15, 8);  // 5 columns, 3 rows
  con::ClrScr();
  EXPECT_EQ(con::WhereX(), 1);
  EXPECT_EQ(con::WhereY(), 1);
  con::Write("ABCDEFGHIJKLMNOPQR");  // 18 characters: three full rows, the fourth scrolls
  EXPECT_EQ(Row(5, 10, 16), "       ");
  EXPECT_EQ(Row(6, 10, 16), " FGHIJ ");
  EXPECT_EQ(Row(7, 10, 16), " KLMNO ");
  EXPECT_EQ(Row(8, 10, 16), " PQR   ");
  EXPECT_EQ(Row(9, 10, 16), "       ");
  EXPECT_EQ(con::WhereX(), 4);
  EXPECT_EQ(con::WhereY(), 3);
  EXPECT_EQ(Attr(11, 6), 0x1E);
  EXPECT_EQ(Attr(15, 8), 0x1E);  // the scrolled-in row is blank in the current colours
  EXPECT_EQ(Attr(10, 6), 0x07);  // outside the window nothing changed
  EXPECT_EQ(Attr(16, 8), 0x07);
  const pc::CursorPosition c = pc::BiosGetCursorPosition(0);
  EXPECT_EQ(c.column, 13);  // the hardware cursor, 0-based absolute
  EXPECT_EQ(c.row, 7);
}

TEST_F(ConsoleTest, TileOfFifteenCharactersInAWindowOneRowTaller) {
  con::Window(31, 8, 35, 11);
  con::Write("\xDA\xC4\xC4\xC4\xBF\xB3 A \xB3\xC0\xC4\xC4\xC4\xD9");
  EXPECT_EQ(Row(8, 31, 35), "\xDA\xC4\xC4\xC4\xBF");
  EXPECT_EQ(Row(9, 31, 35), "\xB3 A \xB3");
  EXPECT_EQ(Row(10, 31, 35), "\xC0\xC4\xC4\xC4\xD9");
  EXPECT_EQ(con::WhereY(), 4);  // the wrap went to the spare row, nothing scrolled
}

TEST_F(ConsoleTest, GotoXYIsRelativeToTheWindowAndIgnoresOutsidePositions) {
  con::Window(21, 5, 60, 10);
  con::GotoXY(3, 2);
  con::Write("x");
  EXPECT_EQ(Row(6, 23, 23), "x");
  struct Case {
    int x, y;
  };
  for (const Case c : {Case{0, 1}, Case{1, 0}, Case{41, 1}, Case{1, 7}}) {
    con::GotoXY(5, 5);
    con::GotoXY(c.x, c.y);
    EXPECT_EQ(con::WhereX(), 5) << c.x << "," << c.y;
    EXPECT_EQ(con::WhereY(), 5) << c.x << "," << c.y;
  }
  con::GotoXY(40, 6);
  EXPECT_EQ(con::WhereX(), 40);
  con::Window(1, 1, 81, 25);  // does not fit: ignored
  EXPECT_EQ(con::GetConsoleState().window.left, 21);
}

TEST_F(ConsoleTest, ClrEolClearsToTheWindowEdgeInTheBackgroundColour) {
  con::GotoXY(1, 3);
  con::Write(std::string(80, '#'));
  con::Window(11, 1, 30, 25);
  con::TextBackground(4);
  con::GotoXY(6, 3);
  con::ClrEol();
  EXPECT_EQ(Row(3), std::string(15, '#') + std::string(15, ' ') + std::string(50, '#'));
  EXPECT_EQ(Attr(16, 3), 0x47);
  EXPECT_EQ(Attr(31, 3), 0x07);
  EXPECT_EQ(con::WhereX(), 6);  // the cursor stays
}

TEST_F(ConsoleTest, ControlCharactersMoveTheCursor) {
  con::Window(5, 1, 80, 25);
  con::Write("abc\bX\rY\nZ");
  EXPECT_EQ(Row(1, 5, 8), "YbX ");
  EXPECT_EQ(Row(2, 5, 7), " Z ");
  con::WriteLn();
  EXPECT_EQ(con::WhereX(), 1);
  EXPECT_EQ(con::WhereY(), 3);
  con::Write("\b");  // no step back past the window's edge
  EXPECT_EQ(con::WhereX(), 1);
}

TEST_F(ConsoleTest, NumbersAreRightAlignedInTheirWidth) {
  struct Case {
    int64_t value;
    int width;
    const char* shown;
  };
  const Case cases[] = {
      {7, 2, " 7"},
      {12, 2, "12"},
      {123, 2, "123"},
      {-5, 3, " -5"},
      {0, 0, "0"},
      {2147483647, 0, "2147483647"},
      {-2147483648LL, 12, " -2147483648"},
  };
  for (const Case& c : cases) {
    con::GotoXY(1, 1);
    con::ClrEol();
    con::WriteInt(c.value, c.width);
    EXPECT_EQ(Row(1, 1, static_cast<int>(std::string(c.shown).size()) + 1),
              std::string(c.shown) + " ");
    EXPECT_EQ(con::WhereX(), static_cast<int>(std::string(c.shown).size()) + 1);
  }
}

TEST_F(ConsoleTest, ColoursMakeTheAttribute) {
  struct Case {
    int fg, bg;
    uint8_t attr;
  };
  const Case cases[] = {
      {14, 4, 0x4E}, {0, 7, 0x70}, {15, 1, 0x1F}, {15 + con::kBlink, 1, 0x9F}, {7, 9, 0x17},
  };
  for (const Case& c : cases) {
    con::TextColor(c.fg);
    con::TextBackground(c.bg);
    EXPECT_EQ(con::TextAttr(), c.attr) << c.fg << " on " << c.bg;
  }
}

// Records the speaker's changes on a virtual clock.
class SpeakerLog : public pc::FrontEnd {
 public:
  int64_t NowMicroseconds() override { return now_us++; }
  void Pump() override {}
  void Idle() override { now_us += 1000; }
  void Sleep(uint32_t delay_ms) override { now_us += int64_t{delay_ms} * 1000; }
  void SpeakerChanged(uint32_t freq_hz) override { log.emplace_back(now_us / 1000, freq_hz); }
  int64_t now_us = 0;
  std::vector<std::pair<int64_t, uint32_t>> log;
};

TEST_F(ConsoleTest, ThreeBellCharactersGiveThreeSeparateBeeps) {
  SpeakerLog speaker;
  pc::InitMachine({}, &speaker);
  con::Window(31, 8, 35, 11);
  con::Write("\a\a\a");
  ASSERT_EQ(speaker.log.size(), 6u);
  for (size_t i = 0; i < 6; i += 2) {
    EXPECT_EQ(speaker.log[i].second, con::kBellFreqHz);
    EXPECT_EQ(speaker.log[i + 1].second, 0u);
    EXPECT_EQ(speaker.log[i + 1].first - speaker.log[i].first, con::kBellToneMs);
    if (i > 0) {
      EXPECT_GE(speaker.log[i].first - speaker.log[i - 1].first, con::kBellGapMs);
    }
  }
  EXPECT_EQ(Row(8, 31, 35), "     ");  // nothing written, nothing moved
  EXPECT_EQ(con::WhereX(), 1);
  pc::InitMachine({});
}

TEST_F(ConsoleTest, EchoesWrittenTextAsUtf8WhenConfigured) {
  pc::MachineConfig config;
  config.echo_tty_to_stdout = true;
  pc::InitMachine(config);
  std::ostringstream out;
  std::streambuf* old = std::cout.rdbuf(out.rdbuf());
  con::WriteLn("  Dies Programm ben\x94tigt");
  con::WriteInt(42, 4);
  std::cout.rdbuf(old);
  EXPECT_EQ(out.str(), "  Dies Programm benötigt\n  42");
  EXPECT_EQ(Row(1, 1, 24), "  Dies Programm ben\x94tigt");

  pc::InitMachine({});
  old = std::cout.rdbuf(out.rdbuf());
  out.str("");
  con::Write("quiet");
  std::cout.rdbuf(old);
  EXPECT_EQ(out.str(), "");
}

TEST_F(ConsoleTest, RandomStaysInRangeAndReachesEveryValue) {
  con::SetRandomSeed(12345);
  std::set<int32_t> seen;
  for (int i = 0; i < 2000; ++i) {
    const int32_t r = con::Random(7);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 7);
    seen.insert(r);
    const double real = con::RandomReal();
    ASSERT_GE(real, 0.0);
    ASSERT_LT(real, 1.0);
  }
  EXPECT_EQ(seen.size(), 7u);
  EXPECT_EQ(con::Random(0), 0);
  EXPECT_EQ(con::Random(-3), 0);
  EXPECT_EQ(con::Random(1), 0);
}

TEST_F(ConsoleTest, RandomizeNeverRepeatsASeedUnderVirtualTime) {
  con::Randomize();
  const uint32_t first = con::GetConsoleState().random_seed;
  con::Randomize();
  EXPECT_NE(con::GetConsoleState().random_seed, first);
  con::SetRandomSeed(99);
  const int32_t a = con::Random(1000);
  con::SetRandomSeed(99);
  EXPECT_EQ(con::Random(1000), a);  // the same seed gives the same draws
}

// Keys as the BIOS buffer holds them: a character, or 0 and a scan code.
void Type(const std::vector<pc::BiosKey>& keys) {
  for (const pc::BiosKey& k : keys) ASSERT_TRUE(pc::PushKey(k));
}

TEST_F(ConsoleTest, AnExtendedKeyReadsAsOneCode) {
  Type({{'a', 0x1E}, {0, 72}, {0, 0x32}, {13, 0x1C}});
  EXPECT_EQ(con::ReadKeyCode(), 'a');
  EXPECT_EQ(con::ReadKeyCode(), 256 + 72);    // cursor up
  EXPECT_EQ(con::ReadKeyCode(), 256 + 0x32);  // Alt+M: its scan code is no '2'
  EXPECT_EQ(con::ReadKeyCode(), con::kKeyEnter);
  EXPECT_FALSE(con::KeyPressed());
}

TEST_F(ConsoleTest, ADigitFieldKeepsFiveDigitsAndShowsEveryOne) {
  const pc::BiosKey kEnter{13, 0x1C}, kEsc{27, 0x01};
  const auto digits = [](std::string_view s) {
    std::vector<pc::BiosKey> keys;
    for (char c : s) keys.push_back({static_cast<uint8_t>(c), 0});
    return keys;
  };
  const struct {
    const char* what;
    std::vector<pc::BiosKey> keys;
    bool esc_cancels;
    std::string kept, shown;
    bool cancelled;
  } cases[] = {
      {"leading zeros", digits("0007"), false, "0007", "0007", false},
      {"a sixth and seventh digit", digits("1234567"), false, "12345", "1234567", false},
      {"letters and extended keys",
       {{'a', 0x1E}, {0, 0x32}, {'4', 0x05}, {8, 0x0E}},
       false,
       "4",
       "4",
       false},
      {"Enter alone", {}, false, "", "", false},
      {"Esc ignored", {{'1', 0x02}, kEsc, {'2', 0x03}}, false, "12", "12", false},
      {"Esc cancels", {{'1', 0x02}, kEsc, {'2', 0x03}}, true, "1", "1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pc::InitMachine({});
    con::InitConsole();
    con::ClrScr();
    Type(c.keys);
    Type({kEnter});
    const con::DigitField f = con::ReadDigitField(5, c.esc_cancels);
    EXPECT_EQ(f.digits, c.kept);
    EXPECT_EQ(f.cancelled, c.cancelled);
    EXPECT_EQ(Row(1, 1, static_cast<int>(c.shown.size()) + 1), c.shown + " ");
    EXPECT_EQ(con::KeyPressed(), c.cancelled);  // what follows Esc stays unread
  }
}

TEST_F(ConsoleTest, ClockReadsTheMachinesDateAndTime) {
  pc::SetVirtualClock((19723LL * 86400 + 9 * 3600 + 5 * 60 + 7) * 1'000'000 + 420'000);
  const con::Date d = con::GetDate();
  EXPECT_EQ(d.year, 2024);
  EXPECT_EQ(d.month, 1);
  EXPECT_EQ(d.day, 1);
  EXPECT_EQ(d.weekday, 1);  // Monday
  const con::TimeOfDay t = con::GetTime();
  EXPECT_EQ(t.hour, 9);
  EXPECT_EQ(t.minute, 5);
  EXPECT_EQ(t.second, 7);
  EXPECT_EQ(t.hundredths, 42);
}

}  // namespace

#include "platform/headless/headless.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/machine/machine.h"
#include "platform/machine/stop_signal.h"
#include "platform/png/png_writer.h"
#include "testsupport/testsupport.h"

namespace {

namespace fs = std::filesystem;

using testsupport::ReadAll;

// 1700000000 seconds after 1970, which VirtualTime checks as a calendar date.
constexpr int64_t kStart = 1'700'000'000'000'000;  // any local time

class HeadlessTest : public ::testing::Test {
 protected:
  // TearDown runs before the members are destroyed, so the machine is set up anew without this
  // front end while fe_ still exists.
  void TearDown() override { pc::InitMachine({}); }

  // A front end on a fresh machine, running the script.
  pc::HeadlessFrontEnd& Start(const std::string& script, uint32_t linger_ms = 1000,
                              pc::MachineConfig config = {}) {
    pc::HeadlessOptions o;
    const auto error = pc::ParseScript(script, o.script);
    EXPECT_FALSE(error) << (error ? error->message : "");
    o.clock_us = kStart;
    o.linger_ms = linger_ms;
    o.shots_dir = dir_.string();
    o.speaker_log = (dir_ / "speaker.log").string();
    std::string message;
    // A second Start in one test destroys the earlier front end here, so a reference from the
    // first call must not be used afterwards.
    fe_ = pc::HeadlessFrontEnd::Create(std::move(o), &message);
    EXPECT_TRUE(fe_) << message;
    pc::InitMachine(config, fe_.get());
    return *fe_;
  }

  const testsupport::TestFolder folder_{"headless_test"};
  const fs::path& dir_ = folder_.Path();
  std::unique_ptr<pc::HeadlessFrontEnd> fe_;
};

TEST_F(HeadlessTest, VirtualTime) {
  pc::HeadlessFrontEnd& fe = Start("", 60'000);
  EXPECT_EQ(pc::NowMicroseconds(), kStart);
  EXPECT_EQ(pc::NowMicroseconds(), kStart + 1);  // every read moves a microsecond on
  pc::Delay(250);
  // The two clock reads above took a microsecond each; Delay adds exactly its 250 ms.
  EXPECT_EQ(fe.ProgramTimeUs(), 2 + 250'000);
  EXPECT_FALSE(pc::BiosKeyWaiting());  // an empty poll: 1 ms (and 1 µs for the port)
  EXPECT_EQ(fe.ProgramTimeUs(), 2 + 250'000 + 1 + 1000);
  // The clock on the calendar: 2023-11-14 22:13:20 local.
  const pc::DateTime t = pc::Now();
  EXPECT_EQ(t.year, 2023);
  EXPECT_EQ(t.month, 11);
  EXPECT_EQ(t.day, 14);
  EXPECT_EQ(t.weekday, 2);  // a Tuesday
  EXPECT_EQ(t.hour, 22);
  EXPECT_EQ(t.minute, 13);
  EXPECT_EQ(t.second, 20);
  // About 251 ms have passed since the start, which is 25 whole hundredths.
  EXPECT_EQ(t.hundredths, 25);
}

TEST(Clock, ParsesLocalDateAndTime) {
  // Well formed, but refused for its year. Accepted, it would give 0, so -1 shows the refusal.
  EXPECT_EQ(pc::ParseClock("1970-01-01 00:00:00").value_or(-1), -1);  // before PCs with a clock
  // 19723 days lie between 1970-01-01 and 2024-01-01; February 29 is 59 days later, at 19782.
  EXPECT_EQ(pc::ParseClock("2024-01-01 08:00:00").value_or(-1),
            (19723LL * 86400 + 8 * 3600) * 1'000'000);
  EXPECT_EQ(pc::ParseClock("2024-02-29 23:59:59").value_or(-1),
            (19782LL * 86400 + 86399) * 1'000'000);
  // Each text breaks one rule: length, a separator, a digit or the range of a field, with February
  // 29 in a year that is not a leap year among them.
  for (const char* bad :
       {"", "2024-02-30 00:00:00", "2023-02-29 00:00:00", "2024-13-01 00:00:00",
        "2024-01-01 24:00:00", "2024-01-01 00:60:00", "2024-01-01 00:00:60", "2024-1-01 00:00:00",
        "2024-01-01T00:00:00", "2024-01-01 00:00:00x", "2024-01-0a 00:00:00"})
    EXPECT_FALSE(pc::ParseClock(bad)) << bad;
  const int64_t real = pc::RealLocalMicroseconds();
  EXPECT_GT(real, *pc::ParseClock("2020-01-01 00:00:00"));
}

TEST_F(HeadlessTest, KeysArriveAsThePcKeyboardGivesThem) {
  pc::HeadlessFrontEnd& fe = Start("key a F11 Up\nalt F\nalt 1\ntype ä\n");
  struct Expected {
    uint8_t character, scan;
  };
  // 133 is F11's BIOS scan code, not its make code 0x57. Alt gives character 0, with 0x21 for F
  // and 0x78 for 1, and ä is character 0x84 on scan code 0x28.
  const Expected expected[] = {{'a', 0x1E}, {0, 133}, {0, 72}, {0, 0x21}, {0, 0x78}, {0x84, 0x28}};
  for (const Expected& e : expected) {
    const pc::BiosKey k = pc::BiosReadKey();
    EXPECT_EQ(k.character, e.character);
    EXPECT_EQ(k.scan, e.scan);
  }
  // Six keys, one step each. Dividing by 1000 drops the few microseconds that the calls themselves
  // take.
  EXPECT_EQ(fe.ProgramTimeUs() / 1000, 600);  // the sixth step came at 600 ms
  // Through the console read an extended key gives 0, then its scan code.
  Start("key F10 x");
  EXPECT_EQ(pc::ReadKey(), 0);
  EXPECT_EQ(pc::ReadKey(), 68);
  EXPECT_EQ(pc::ReadKey(), 'x');
}

// Polls the machine until program time reaches at_ms, then returns shift flags and port.
std::pair<uint8_t, uint8_t> At(pc::HeadlessFrontEnd& fe, int64_t at_ms) {
  while (fe.ProgramTimeUs() < at_ms * 1000) pc::BiosKeyWaiting();
  // The last poll may pass at_ms by a little, so callers ask for times with room before the next
  // input; the closest inputs here are 25 ms apart.
  return {pc::BiosShiftFlags(), pc::ReadScanPort()};
}

// The steps start at 100 ms intervals: Esc at 100, the Alt combination from 200 to 275, the held
// Alt from 300 to 600 and F12 at 700.
TEST_F(HeadlessTest, ScanPortAndAltFlag) {
  pc::HeadlessFrontEnd& fe = Start("key Esc\nalt f\ndown Alt\ndown F1\nup F1\nup Alt\nkey F12\n");
  struct Expected {
    int64_t at_ms;
    uint8_t shift, port;
  };
  const Expected expected[] = {
      {100, 0, 0x01},    {150, 0, 0x81},     // Esc make and break
      {200, 0x08, 0x38}, {225, 0x08, 0x21},  // Alt down, F down
      {250, 0x08, 0xA1}, {275, 0, 0xB8},     // F up, Alt up
      {300, 0x08, 0x38}, {400, 0x08, 0x3B},  // held Alt, F1 down
      {500, 0x08, 0xBB}, {600, 0, 0xB8},     // F1 up, Alt up
      {700, 0, 0x58},    {750, 0, 0xD8},     // F12's make code is 0x58
  };
  for (const Expected& e : expected) {
    const auto [shift, port] = At(fe, e.at_ms);
    EXPECT_EQ(shift, e.shift) << e.at_ms;
    EXPECT_EQ(port, e.port) << e.at_ms;
  }
  // The keys typed: Esc, Alt+F, and F1 while Alt was held (Alt+F1).
  EXPECT_EQ(pc::BiosReadKey().scan, 0x01);
  EXPECT_EQ(pc::BiosReadKey().scan, 0x21);
  EXPECT_EQ(pc::BiosReadKey().scan, 0x68);
  // F12 enters the buffer as scan code 134 (0x86), although the port showed its make code 0x58.
  EXPECT_EQ(pc::BiosReadKey().scan, 134);
}

TEST_F(HeadlessTest, MouseCellsAndPixelsInDriverUnits) {
  pc::HeadlessFrontEnd& fe = Start(
      "mouse 1 1\nmouse 80 25\nmousepx 333 199\npress left\n"
      "press right\nrelease left\nclick right\nmouse 11 31\n"
      "mousepx 333 199\n");
  EXPECT_EQ(pc::MouseReset(), 2);
  struct Expected {
    int64_t at_ms;
    uint8_t buttons;
    int x, y;
  };
  // Pixel 333, 199 has its y halved to 99 in text mode and is then reported at the start of its
  // cell: 41 * 8 = 328 and 12 * 8 = 96.
  const Expected text[] = {
      // clang-format off
      {100, 0, 0, 0}, {200, 0, 632, 192}, {300, 0, 328, 96},  // 8 units a cell, 640 x 200
      {400, 1, 328, 96}, {500, 3, 328, 96}, {600, 2, 328, 96},
      {700, 2, 328, 96}, {750, 0, 328, 96},  // click: pressed, then released half a gap later
      // clang-format on
  };
  for (const Expected& e : text) {
    At(fe, e.at_ms);
    uint8_t buttons = 0;
    int x = 0, y = 0;
    pc::MouseRead(buttons, x, y);
    EXPECT_EQ(buttons, e.buttons) << e.at_ms;
    EXPECT_EQ(x, e.x) << e.at_ms;
    EXPECT_EQ(y, e.y) << e.at_ms;
  }
  // The mode must change before 800 ms, because a pixel position is converted by the mode in force
  // when it is delivered. Now y stays at 199 and x is not rounded to a cell.
  pc::BiosSetVideoMode(pc::mode::kVga640x480);  // graphics modes count pixels
  uint8_t buttons = 0;
  int x = 0, y = 0;
  At(fe, 800);
  pc::MouseRead(buttons, x, y);
  // Column 11, row 31 is (11 - 1) * 8 and (31 - 1) * 8.
  EXPECT_EQ(x, 80);
  EXPECT_EQ(y, 240);
  At(fe, 900);
  pc::MouseRead(buttons, x, y);
  EXPECT_EQ(x, 333);
  EXPECT_EQ(y, 199);
}

TEST_F(HeadlessTest, TextShotWritesPictureCharactersAndAttributes) {
  pc::HeadlessFrontEnd& fe = Start("wait 10\nshot screen\n");
  uint8_t* page = pc::TextPage(0);
  // The literal is split because \xe1 followed directly by e would be read as one longer hex
  // escape.
  const char* text =
      "Gr\x94\xe1"
      "e";  // Größe
  for (int i = 0; text[i]; ++i) {
    page[i * 2] = static_cast<uint8_t>(text[i]);
    page[i * 2 + 1] = 0x1E;
  }
  // Two bytes a cell, character then attribute: this is offset 3998, the last cell of the
  // 4000-byte page.
  page[(24 * 80 + 79) * 2] = 0xC9;  // ╔ bottom right
  page[(24 * 80 + 79) * 2 + 1] = 0xF0;
  // The wait moves the step time to 10 ms, and the shot follows one gap later, at 110.
  At(fe, 110);
  ASSERT_TRUE(fs::exists(dir_ / "screen.png"));
  pc::RgbImage png;
  ASSERT_TRUE(pc::ReadPng((dir_ / "screen.png").string(), png));
  EXPECT_EQ(png.width, 640);
  EXPECT_EQ(png.height, 400);

  std::istringstream txt(ReadAll(dir_ / "screen.txt"));
  std::vector<std::string> lines;
  for (std::string l; std::getline(txt, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 25u);
  // Five characters and 75 blanks make 80 columns, though the line has more bytes than that in
  // UTF-8.
  EXPECT_EQ(lines[0], "Größe" + std::string(75, ' '));
  EXPECT_EQ(lines[24], std::string(79, ' ') + "╔");

  std::istringstream attr(ReadAll(dir_ / "screen.attr"));
  lines.clear();
  for (std::string l; std::getline(attr, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 25u);
  std::string first;
  for (int i = 0; i < 5; ++i) first += "1E";
  // Cells that were not written keep attribute 07.
  for (int i = 5; i < 80; ++i) first += "07";
  EXPECT_EQ(lines[0], first);
  EXPECT_EQ(lines[24].size(), 160u);
  // Two digits a cell, so position 156 starts the second to last cell.
  EXPECT_EQ(lines[24].substr(156), "07F0");
}

TEST_F(HeadlessTest, GraphicsShotIsPngOnly) {
  pc::HeadlessFrontEnd& fe = Start("shot g\n");
  pc::BiosSetVideoMode(pc::mode::kVga640x480);
  pc::GetVideo().pixels[0] = 14;
  At(fe, 100);
  pc::RgbImage png;
  ASSERT_TRUE(pc::ReadPng((dir_ / "g.png").string(), png));
  EXPECT_EQ(png.width, 640);
  EXPECT_EQ(png.height, 480);
  // The pixel holds a colour number, and the PNG holds the RGB value that the palette gives for
  // it.
  EXPECT_EQ(png.pixels[0], pc::kStandardRgb[14]);
  EXPECT_FALSE(fs::exists(dir_ / "g.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "g.attr"));
}

TEST_F(HeadlessTest, SpeakerLogHasOneLinePerChange) {
  // The test runs to 1805 ms, past the fixture's default linger of 1000, and an empty script is
  // over at once.
  pc::HeadlessFrontEnd& fe = Start("", 60'000);
  pc::Delay(5);
  pc::Sound(440);
  pc::Sound(440);  // no change, no line
  pc::Delay(200);
  pc::Sound(10);  // 18 Hz or less is silence
  pc::Delay(100);
  pc::Sound(1000);
  pc::Delay(1500);
  pc::NoSound();
  std::string error;
  // Finish closes the log, so the file is read after it.
  ASSERT_TRUE(fe.Finish(&error)) << error;
  // Milliseconds of program time, then the frequency: 5, then 5 + 200, + 100 and + 1500.
  EXPECT_EQ(ReadAll(dir_ / "speaker.log"), "5 440\n205 0\n305 1000\n1805 0\n");
}

TEST_F(HeadlessTest, LingerEndsAProgramStuckPolling) {
  struct Case {
    const char* name;
    std::function<void()> body;
  };
  // The first body reads the scripted key and then waits for one that never comes; the second
  // takes that key too, but loops on until an Esc.
  const Case cases[] = {
      // clang-format off
      {"waiting for a key", [] { pc::BiosReadKey(), pc::BiosReadKey(); }},
      {"polling the keyboard", [] { while (!pc::KeyPressed() || pc::ReadKey() != 27) {} }},
      {"sleeping", [] { for (;;) pc::Delay(7); }},
      {"reading the clock", [] { for (;;) pc::BiosTicks(); }},
      {"reading the shift flags", [] { for (;;) pc::BiosShiftFlags(); }},
      // clang-format on
  };
  for (const Case& c : cases) {
    pc::HeadlessFrontEnd& fe = Start("key a\nwait 300\n", 500);
    EXPECT_EQ(pc::RunProgram(c.body), pc::kLingerExitCode) << c.name;
    // Delay(7) does not reach 900 in whole steps (896, then 903), so this also shows that a sleep
    // is cut off at the deadline.
    EXPECT_EQ(fe.ProgramTimeUs() / 1000, 900) << c.name;  // 100 + 300 steps, 500 linger
  }
}

TEST_F(HeadlessTest, AProgramEndingFirstGivesItsOwnCode) {
  pc::HeadlessFrontEnd& fe = Start("key Esc\n");
  bool routine_ran = false;
  const int code = pc::RunProgram([&] {
    pc::AddExitRoutine([&] { routine_ran = true; });
    while (pc::ReadKey() != 27) {
    }
    // Esc arrives at 100 ms, well before the linger time is over, so the program's own code is the
    // result.
    pc::Halt(7);
  });
  EXPECT_EQ(code, 7);
  EXPECT_TRUE(routine_ran);
  pc::Delay(60'000);  // past the deadline: the ended program is not ended again
  // Taken before the clock is read, because that read returns the time and then moves it on.
  const int64_t program_us = fe.ProgramTimeUs();
  EXPECT_GT(program_us, 60'000'000);
  EXPECT_EQ(pc::NowMicroseconds(), kStart + program_us);
}

TEST_F(HeadlessTest, FinalShotAndShotFailures) {
  pc::HeadlessOptions o;
  o.clock_us = kStart;
  o.shots_dir = (dir_ / "missing").string();
  std::string error;
  // o is passed as a copy, since the later Create calls build on it.
  EXPECT_FALSE(pc::HeadlessFrontEnd::Create(o, &error));
  EXPECT_NE(error.find("missing"), std::string::npos);

  o.shots_dir = dir_.string();
  o.speaker_log = (dir_ / "no" / "such" / "log").string();
  EXPECT_FALSE(pc::HeadlessFrontEnd::Create(o, &error));
  EXPECT_NE(error.find("speaker log"), std::string::npos);

  o.speaker_log.clear();
  o.final_shot = "end";
  auto fe = pc::HeadlessFrontEnd::Create(o, &error);
  ASSERT_TRUE(fe);
  // The machine uses this local front end until Start below gives it another.
  pc::InitMachine({}, fe.get());
  pc::TextPage(0)[0] = 'E';
  ASSERT_TRUE(fe->Finish(&error)) << error;
  EXPECT_EQ(ReadAll(dir_ / "end.txt").substr(0, 2), "E ");
  EXPECT_TRUE(fs::exists(dir_ / "end.png"));

  // A shot that cannot be written ends the run.
  Start("shot sub\n");
  fs::create_directory(dir_ / "sub.png");  // in the way of the file
  // The reason for the failure goes to stderr, which has to be captured before the run.
  testing::internal::CaptureStderr();
  // The shot is due at 100 ms, in the middle of the delay, and its failure ends the program there
  // with the failure code.
  EXPECT_EQ(pc::RunProgram([] { pc::Delay(200); }), pc::kHeadlessFailureCode);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("sub.png"), std::string::npos);
}

// A waitfile step holds the run, in real time, until its file is there; program time stands
// still meanwhile. A file that does not come ends the run as a file of the run that failed.
TEST_F(HeadlessTest, WaitFileHoldsTheRunUntilTheFileIsThere) {
  const fs::path go = dir_ / "go";
  Start("key a\nwaitfile " + go.string() + "\nkey b\n");
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    testsupport::WriteAll(go, "");
  });
  int64_t b_at_us = 0;
  bool go_there = false;
  const int code = pc::RunProgram([&] {
    EXPECT_EQ(pc::BiosReadKey().character, 'a');
    EXPECT_EQ(pc::BiosReadKey().character, 'b');
    go_there = fs::exists(go);
    b_at_us = fe_->ProgramTimeUs();
  });
  later.join();
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(go_there) << "b came before the file";
  EXPECT_LT(b_at_us, 301'000);  // the b of the step at 300 ms, however long the wait was

  Start("waitfile " + (dir_ / "never").string() + " 30\nkey a\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(pc::RunProgram([] { pc::BiosReadKey(); }), pc::kHeadlessFailureCode);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("never did not appear"), std::string::npos);

  // A stop signal ends the program as at any wait, not at the end of the minute.
  pc::CatchStopSignals();
  Start("waitfile " + (dir_ / "never").string() + "\nkey a\n");
  std::thread stop([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(getpid(), SIGTERM);
  });
  const int stopped = pc::RunProgram([] { pc::BiosReadKey(), pc::BiosReadKey(); });
  stop.join();
  EXPECT_EQ(stopped, 128 + SIGTERM);
}

}  // namespace

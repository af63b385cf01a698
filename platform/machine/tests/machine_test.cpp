/*
 * Checks the machine layer through its pc calls: keys, mouse, clock, speaker, printer, video, stop
 * signals and the way a program ends. The machine's state is shared by the whole process, so the
 * fixture initialises it before each of its tests, and a test that lends it a local front end
 * initialises it again before that object goes away. TimedInput moves a virtual clock to the next
 * input or deadline, FakePort logs what the printer calls pass on, and SignalledFrontEnd raises a
 * signal in the middle of a wait.
 */
#include "platform/machine/machine.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "platform/machine/frontend.h"
#include "platform/machine/stop_signal.h"
#include "testsupport/testsupport.h"

namespace {

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override { pc::InitMachine({}); }
};

// A key with character 0 takes two ReadKey calls, first the 0 and then its scan code. An ordinary
// key takes one, and its scan code (0x1E here) is not handed out.
TEST_F(MachineTest, ExtendedKeysReadAsZeroThenScanCode) {
  ASSERT_TRUE(pc::PushKey({'a', 0x1E}));
  ASSERT_TRUE(pc::PushKey({0, 72}));  // cursor up
  EXPECT_TRUE(pc::KeyPressed());
  EXPECT_EQ(pc::ReadKey(), 'a');
  EXPECT_EQ(pc::ReadKey(), 0);
  EXPECT_TRUE(pc::KeyPressed());  // the scan code is still to come
  EXPECT_EQ(pc::ReadKey(), 72);
  EXPECT_FALSE(pc::KeyPressed());
  EXPECT_THROW(pc::ReadKey(), std::logic_error);  // nothing to wait for without a front end
}

TEST_F(MachineTest, KeyBufferHoldsFifteenKeys) {
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(pc::PushKey({static_cast<uint8_t>('a' + i), 0}));
  // The sixteenth key is refused; it neither replaces a waiting key nor disturbs their order.
  EXPECT_FALSE(pc::PushKey({'z', 0}));
  for (int i = 0; i < 15; ++i) EXPECT_EQ(pc::BiosReadKey().character, 'a' + i);
  EXPECT_FALSE(pc::BiosKeyWaiting());
  EXPECT_TRUE(pc::PushKey({'z', 0}));  // the ring buffer wraps
  EXPECT_EQ(pc::BiosReadKey().character, 'z');
}

TEST_F(MachineTest, MouseReportsTextCellsAsEightUnitSteps) {
  EXPECT_EQ(pc::MouseReset(), 2);
  EXPECT_FALSE(pc::MouseCursorShown());
  pc::MouseShow();
  pc::MouseShow();  // the counter never rises above "shown"
  EXPECT_TRUE(pc::MouseCursorShown());
  pc::MouseHide();
  EXPECT_FALSE(pc::MouseCursorShown());
  // Text mode rounds down to the cell's corner: 637 reads back as 632 and 199 as 192.
  pc::MouseMoveTo(8 * 79 + 5, 8 * 24 + 7);
  // Starts at a value no test step sets, so that the 0 below proves MouseRead wrote it.
  uint8_t buttons = 9;
  int x = 0, y = 0;
  pc::MouseRead(buttons, x, y);
  EXPECT_EQ(buttons, 0);
  EXPECT_EQ(x, 8 * 79);
  EXPECT_EQ(y, 8 * 24);
  // The x of 5000 is first held to 639, the last unit of the row, and then rounded down to 632.
  pc::MouseMoveTo(5000, -3);  // clamped to 640 x 200
  pc::MouseRead(buttons, x, y);
  EXPECT_EQ(x, 632);
  EXPECT_EQ(y, 0);
  pc::BiosSetVideoMode(pc::mode::kVga640x480);
  pc::MouseMoveTo(637, 479);  // graphics modes report pixels
  pc::MouseRead(buttons, x, y);
  EXPECT_EQ(x, 637);
  EXPECT_EQ(y, 479);
}

// The pointer stays at its place on the screen when the mode changes (text mode counts 640 x 200
// units, graphics mode its pixels).
TEST_F(MachineTest, AModeChangeKeepsThePointerWhereItIs) {
  pc::MouseMoveTo(8 * 9, 8 * 4);  // cell 10, 5
  pc::BiosSetVideoMode(pc::mode::kVga640x480);
  EXPECT_EQ(pc::GetMouse().x, 72);
  // The exact value is 76.8, cut to 76. That loss carries into the way back, so y ends at 24 and
  // not at the 32 it started from.
  EXPECT_EQ(pc::GetMouse().y, 76);  // 32 * 480 / 200
  pc::BiosSetVideoMode(pc::mode::kText80Colour);
  EXPECT_EQ(pc::GetMouse().x, 72);
  EXPECT_EQ(pc::GetMouse().y, 24);  // 76 * 200 / 480 = 31, on its cell's corner
}

// A front end whose input comes at set times of a virtual clock; waits sleep to the next one.
class TimedInput : public pc::FrontEnd {
 public:
  // One input and the virtual time at which it falls due. The list must be in ascending order of
  // time, since Deliver stops at the first entry that is not due yet.
  struct At {
    int64_t us;
    std::function<void()> input;
  };
  explicit TimedInput(std::vector<At> inputs) : inputs_(std::move(inputs)) {}
  int64_t NowMicroseconds() override { return now_us; }
  void Pump() override { Deliver(); }
  void Idle() override { ++idles; }
  // Only moves the clock; an input that falls due meanwhile is delivered by the next Pump or
  // WaitForInput.
  void Sleep(uint32_t delay_ms) override { now_us += int64_t{delay_ms} * 1000; }
  void SpeakerChanged(uint32_t) override {}
  // Jumps to the deadline or the next input, whichever is earlier, and never moves the clock back.
  // With inputs at 100 ms and 500 ms and a deadline of 400 ms, the first call stops at 100 ms and
  // the second at 400 ms with nothing delivered.
  void WaitForInput(int64_t deadline_us) override {
    ++waits;
    int64_t to = deadline_us;
    if (next_ < inputs_.size()) to = std::min(to, inputs_[next_].us);
    now_us = std::max(now_us, to);
    Deliver();
  }
  int64_t now_us = 0;
  int idles = 0, waits = 0;

 private:
  void Deliver() {
    for (; next_ < inputs_.size() && inputs_[next_].us <= now_us; ++next_) inputs_[next_].input();
  }
  std::vector<At> inputs_;
  size_t next_ = 0;
};

TEST_F(MachineTest, WaitsSleepUntilTheirInputOrDeadline) {
  using Wait = std::function<bool(int64_t deadline)>;
  const struct {
    const char* what;
    Wait wait;
    std::function<void()> input;
  } cases[] = {
      {"key", [](int64_t d) { return pc::WaitForKey(d); },
       [] {
         pc::PushKey({'a', 0x1E});
       }},
      {"release", [](int64_t d) { return pc::WaitForKeyRelease(d); },
       [] { pc::SetScanPort(0x1E | 0x80); }},
      {"mouse", [](int64_t d) { return pc::WaitForMouseChange(0, 320, 96, d); },
       [] { pc::MouseMoveTo(328, 96); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The awaited input comes at 500 ms, so the wait without a deadline must see it, and the one
    // that ends at 400 ms must return false.
    for (const int64_t deadline : {pc::kNoDeadline, int64_t{400'000}}) {
      // The scan port changes at 100 ms in every case. That wakes the front end's wait but is not
      // what any of the three waits is for, so they have to go back to sleep.
      TimedInput fe({{100'000, [] { pc::SetScanPort(0x1E); }}, {500'000, c.input}});
      pc::InitMachine({}, &fe);
      // The same place as the mouse wait is given; the later move to 328 is one text cell to the
      // right.
      pc::MouseMoveTo(320, 96);
      const bool came = c.wait(deadline);
      EXPECT_EQ(came, deadline == pc::kNoDeadline);
      EXPECT_EQ(fe.now_us, came ? 500'000 : 400'000);  // asleep in between, not polling
      EXPECT_EQ(fe.idles, 0);
      // Two sleeps are needed, to 100 ms and to the end; a loop that polled would go far beyond
      // three.
      EXPECT_LE(fe.waits, 3);
      // The front end dies with this pass of the loop, so the machine is set up without it first.
      pc::InitMachine({});
    }
  }
}

TEST_F(MachineTest, MonochromeCardsStartInModeSeven) {
  const struct {
    pc::Adapter adapter;
    uint8_t mode;
  } cases[] = {
      {pc::Adapter::Vga, 3},  {pc::Adapter::Ega, 3}, {pc::Adapter::Mcga, 3}, {pc::Adapter::Cga, 3},
      {pc::Adapter::Herc, 7}, {pc::Adapter::Mda, 7}, {pc::Adapter::Att, 3},
  };
  for (const auto& c : cases) {
    pc::InitMachine({.adapter = c.adapter});
    EXPECT_EQ(pc::BiosGetVideoMode(), c.mode) << pc::AdapterName(c.adapter);
  }
}

TEST_F(MachineTest, NoMouseDriverIsHarmless) {
  pc::InitMachine({.mouse = false});
  // The answer is 0 in place of the 2 given when a mouse is there, and MouseShow then has no
  // effect.
  EXPECT_EQ(pc::MouseReset(), 0);
  pc::MouseShow();
  EXPECT_FALSE(pc::MouseCursorShown());
}

TEST_F(MachineTest, ClockGivesDateWeekdayAndTicks) {
  // 2026-12-22 13:45:30.25, a Tuesday
  const int64_t us = ((20809LL * 86400) + 13 * 3600 + 45 * 60 + 30) * 1'000'000 + 250'000;
  // Day 20809 counts from 1 January 1970, a Thursday. Divided by 7 it leaves 5, and 4 + 5 = 9
  // comes round to weekday 2, with Sunday as 0.
  pc::SetVirtualClock(us);
  const pc::DateTime t = pc::Now();
  EXPECT_EQ(t.year, 2026);
  EXPECT_EQ(t.month, 12);
  EXPECT_EQ(t.day, 22);
  EXPECT_EQ(t.weekday, 2);
  EXPECT_EQ(t.hour, 13);
  EXPECT_EQ(t.minute, 45);
  EXPECT_EQ(t.second, 30);
  EXPECT_EQ(t.hundredths, 25);
  EXPECT_GT(pc::NowMicroseconds(), us);  // every read moves virtual time on
  pc::SetVirtualClock(20809LL * 86400 * 1'000'000 + 3600LL * 1'000'000);
  // Ticks count from midnight, so the whole days drop out. At about 18.2065 ticks a second, 3600
  // seconds make 65543.4, cut to 65543.
  EXPECT_EQ(pc::BiosTicks(), 65543u);  // one hour = 65543 ticks
  pc::Delay(1000);
  EXPECT_EQ(pc::Now().second, 1);
}

TEST_F(MachineTest, TimeOfDayNeverRepeatsBetweenReads) {
  const int64_t day_us = 86'400'000'000LL;
  const int64_t at_us = 20809 * day_us + 45'296'000'123LL;  // 12:34:56.000123
  pc::SetVirtualClock(at_us);
  EXPECT_EQ(pc::TimeOfDay_ns(), 45'296'000'123'000LL);
  EXPECT_EQ(pc::TimeOfDay_ns(), 45'296'000'124'000LL);  // virtual time moves on at every read

  // On a clock that stands still the microsecond stays the same, so each further read has to add
  // one nanosecond to remain distinct.
  testsupport::StillFrontEnd still(at_us);
  pc::InitMachine({}, &still);
  EXPECT_EQ(pc::TimeOfDay_ns(), 45'296'000'123'000LL);
  EXPECT_EQ(pc::TimeOfDay_ns(), 45'296'000'123'001LL);
  EXPECT_EQ(pc::TimeOfDay_ns(), 45'296'000'123'002LL);
  pc::Delay(1);
  // Once the clock has moved, the added nanoseconds are gone: 1 ms after .000123 the value ends in
  // 000 again.
  EXPECT_EQ(pc::TimeOfDay_ns(), 45'296'001'123'000LL);
  pc::InitMachine({});
}

TEST_F(MachineTest, SpeakerStaysSilentAtEighteenHertzOrLess) {
  // The bound fits the PC timer's 16-bit divisor: 1193182 / 18 is 66287, too large for it, while
  // 1193182 / 19 is 62799.
  pc::Sound(18);
  EXPECT_EQ(pc::SpeakerFrequency(), 0u);
  pc::Sound(19);
  EXPECT_EQ(pc::SpeakerFrequency(), 19u);
  pc::NoSound();
  EXPECT_EQ(pc::SpeakerFrequency(), 0u);
}

// A port that records what the machine asks of it and settles when told.
struct FakePort : pc::PrinterPort {
  // Kept outside the port because the machine takes ownership of the port, while the test still
  // reads the log after PrinterClose.
  struct Log {
    std::string bytes;
    std::string calls;
    pc::PrinterError error = pc::PrinterError::None;
    bool settled = true;
    int waits = 0;
  };
  explicit FakePort(Log& log) : log(log) {}
  void Write(std::string_view b) override { log.bytes += b; }
  pc::PrinterError Status() override { return log.error; }
  void ClearError() override { log.error = pc::PrinterError::None; }
  // Leaves "P(" for a protocol and "R(" for any other kind; EndDocument closes the pair, so the
  // string shows order and nesting.
  void BeginDocument(pc::PrinterDocument k, const pc::DateTime&) override {
    log.calls += k == pc::PrinterDocument::Protocol ? "P(" : "R(";
  }
  void EndDocument(pc::PrinterDocument k) override {
    log.calls += k == pc::PrinterDocument::Protocol ? "P)" : "R)";
  }
  bool Settled() override { return log.settled; }
  void WaitForChange(uint32_t) override { ++log.waits; }
  // Leaves an error behind, which is how PrinterSettle comes to report WriteError for a port that
  // never settles.
  void GiveUp() override { log.error = pc::PrinterError::WriteError; }
  void Close() override { log.calls += "close"; }
  void PrintDocument(const pc::Document& doc) override { log.calls += "[" + doc.name + "]"; }
  Log& log;
};

TEST_F(MachineTest, PrinterPassesBytesAndDocumentsAndKeepsItsErrorState) {
  FakePort::Log log;
  pc::PrinterWrite("lost");  // nothing behind LPT1
  EXPECT_EQ(pc::PrinterStatus(), pc::PrinterError::NotReady);
  pc::PrinterConnect(std::make_unique<FakePort>(log));
  pc::PrinterBeginDocument(pc::PrinterDocument::Worksheet);
  pc::PrinterWrite(
      "Gr\x81\xE1"
      "e\r\n");
  pc::PrinterSetError(pc::PrinterError::OutOfPaper);
  pc::PrinterWrite("lost\r\n");
  EXPECT_EQ(pc::PrinterStatus(), pc::PrinterError::OutOfPaper);
  pc::PrinterClearError();
  log.error = pc::PrinterError::NotConnected;  // the port found it out by itself
  // FakePort::Write accepts bytes even while its status is an error, so their absence from
  // log.bytes shows that the machine asked for the status and held them back.
  pc::PrinterWrite("lost\r\n");
  EXPECT_EQ(pc::PrinterStatus(), pc::PrinterError::NotConnected);
  pc::PrinterClearError();
  pc::PrinterWrite("ok\r\n");
  pc::PrinterEndDocument(pc::PrinterDocument::Worksheet);
  pc::PrinterClose();
  EXPECT_EQ(log.bytes,
            "Gr\x81\xE1"
            "e\r\nok\r\n");
  EXPECT_EQ(log.calls, "R(R)close");
}

// A document still being written when the printer closes reaches the port before it closes,
// once; a document is handed over also while the printer is in error.
TEST_F(MachineTest, ADocumentStillOpenReachesThePortAtItsClose) {
  FakePort::Log log;
  pc::PrinterConnect(std::make_unique<FakePort>(log));
  pc::PrinterSetError(pc::PrinterError::OutOfPaper);
  const auto named = [](const char* name) {
    pc::Document doc;
    doc.name = name;
    return doc;
  };
  pc::PrinterPrintDocument(named("sheet"));
  pc::PrinterOnClose([&] { pc::PrinterPrintDocument(named("first")); });
  // A second PrinterOnClose replaces the first, so "first" must not appear in the calls.
  pc::PrinterOnClose([&] { pc::PrinterPrintDocument(named("log")); });
  pc::PrinterClose();
  // Closing again must add nothing: neither the routine nor the port's Close may run twice.
  pc::PrinterClose();
  EXPECT_EQ(log.calls, "[sheet][log]close");
}

// Settling waits in wall time with the program's clock standing still, and gives up at the limit.
TEST_F(MachineTest, PrinterSettleGivesUpAtItsLimit) {
  FakePort::Log log;
  pc::PrinterConnect(std::make_unique<FakePort>(log));
  const int64_t before = pc::NowMicroseconds();
  EXPECT_EQ(pc::PrinterSettle(), pc::PrinterError::None);
  EXPECT_EQ(log.waits, 0);
  log.settled = false;
  // The port never settles and its WaitForChange returns at once, so only the limit of 30 ms wall
  // time can end this call.
  EXPECT_EQ(pc::PrinterSettle(30), pc::PrinterError::WriteError);
  EXPECT_GT(log.waits, 0);
  EXPECT_GE(pc::PrinterLongestWait_us(), 30'000);
  EXPECT_LE(pc::NowMicroseconds() - before, 10);  // a clock read or two, no waiting
  pc::PrinterClose();
}

// A front end on which a signal arrives while the program waits (a still clock otherwise).
class SignalledFrontEnd : public testsupport::StillFrontEnd {
 public:
  explicit SignalledFrontEnd(int sig) : sig_(sig) {}
  void Idle() override { Arrive(); }
  void Sleep(uint32_t delay_ms) override {
    StillFrontEnd::Sleep(delay_ms);
    Arrive();
  }
  void WaitForInput(int64_t) override { Arrive(); }

 private:
  // The third wait brings the signal, and the equality keeps later waits, such as those of an exit
  // routine, from bringing another. std::raise returns only after the handler has run, so the note
  // is there when the wait returns.
  void Arrive() {
    if (++waits_ == 3) std::raise(sig_);
  }
  int sig_;
  int waits_ = 0;
};

// Whatever the program waits in, a stop signal ends it as Halt does: the exit routines run (and
// may wait for input themselves), the code is the shell's 128 + signal.
TEST(StopSignal, EndsTheProgramAtTheNextWait) {
  // Has to come before the first raise: under its default action the signal would end the test
  // process.
  pc::CatchStopSignals();
  const struct {
    const char* what;
    int sig;
    std::function<void()> wait;
  } cases[] = {
      {"a key read", SIGTERM, [] { pc::BiosReadKey(); }},
      {"polling for a key", SIGINT,
       [] {
         // This loop and the two endless ones below have no way out of their own; RunProgram
         // returns only if the pc call inside them ends the program.
         while (!pc::BiosKeyWaiting()) {
         }
       }},
      {"a delay loop", SIGHUP,
       [] {
         for (;;) pc::Delay(10);
       }},
      {"a wait with a deadline", SIGTERM,
       [] {
         for (;;) pc::WaitForKey(pc::NowMicroseconds() + 1000);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SignalledFrontEnd fe(c.sig);
    pc::InitMachine({}, &fe);
    int routines = 0;
    pc::AddExitRoutine([&] {
      // Waits after the stop request was taken. Were the request still pending, this delay would
      // be cut short and the routine would not be counted.
      pc::Delay(10);
      ++routines;
    });
    EXPECT_EQ(pc::RunProgram(c.wait), 128 + c.sig);
    EXPECT_EQ(routines, 1);
    // The signal's number stays for EndByStopSignal although the request is used up, so the next
    // case starts with nothing pending.
    EXPECT_EQ(pc::StopSignal(), c.sig);
    EXPECT_FALSE(pc::StopRequested());
    pc::InitMachine({});
  }
}

TEST_F(MachineTest, RunProgramRunsExitRoutinesLastFirst) {
  std::string order;
  pc::AddExitRoutine([&] { order += "a"; });
  pc::AddExitRoutine([&] {
    order += 'b';
    order += std::to_string(pc::GetExitState().code);
    // Ends this routine with 7 in place of 3, and the routine registered before it still runs.
    pc::Halt(7);  // an exit routine may change the exit code
  });
  EXPECT_EQ(pc::RunProgram([] { pc::Halt(3); }), 7);
  EXPECT_EQ(order, "b3a");

  // A RunError keeps its own code, and bad_alloc and a failed CheckedAt become run errors 203 and
  // 201. Other exceptions give 70 and are kept as unhandled, while FrontEndQuit sets its code and
  // counts as neither.
  const struct {
    std::function<void()> body;
    int code;
    bool error;
  } cases[] = {
      {[] {}, 0, false},
      {[] {
         throw pc::RunError{1009, "WinOeffnen", "SAAWIN3.INC"};
       },
       1009, true},
      {[] { throw std::bad_alloc(); }, 203, true},
      {[] { (void)pc::CheckedAt(std::vector<int>(3), 3); }, 201, true},
      {[] { throw std::out_of_range("a library's"); }, 70, false},
      {[] { throw 42; }, 70, false},
      {[] { throw pc::FrontEndQuit{99}; }, 99, false},
  };
  // The cases share one machine, so a run may not inherit the last one's outcome: the first 70
  // follows a run error and expects none, and the 99 follows an unhandled exception.
  for (const auto& c : cases) {
    EXPECT_EQ(pc::RunProgram(c.body), c.code);
    EXPECT_EQ(pc::GetExitState().error.has_value(), c.error) << c.code;
    EXPECT_EQ(pc::GetExitState().unhandled != nullptr, c.code == 70) << c.code;
  }
}

TEST_F(MachineTest, AnErrorInAnExitRoutineIsRecordedAndTheOthersStillRun) {
  std::string seen;
  // Registered first and so run last, which lets it see what the other two left in the exit state.
  pc::AddExitRoutine([&] {
    const pc::ExitState& s = pc::GetExitState();
    seen = std::to_string(s.code) + (s.error ? " " + s.error->routine : "");
  });
  pc::AddExitRoutine([] { throw pc::RunError{1008, "i_MnuRing", "SaaMnu2.inc"}; });
  pc::AddExitRoutine([] { throw std::runtime_error("in an exit routine"); });
  EXPECT_EQ(pc::RunProgram([] {}), 1008);
  EXPECT_EQ(seen, "1008 i_MnuRing");
  EXPECT_NE(pc::GetExitState().unhandled, nullptr);  // kept from the routine that ran first
}

TEST_F(MachineTest, TeletypeWritesAtTheCursorAndScrolls) {
  pc::BiosSetCursorPosition(0, 78, 24);
  pc::TtyWrite("ab");  // fills the last two cells, then the screen scrolls
  // The pointer is used again after the second scroll, so page 0 has to stay at the same address.
  const uint8_t* page = pc::TextPage(0);
  // A cell takes two bytes, the character first. The text went to row 24, and filling column 79
  // scrolled it up to row 23.
  EXPECT_EQ(page[(23 * 80 + 78) * 2], 'a');
  EXPECT_EQ(page[(23 * 80 + 79) * 2], 'b');
  EXPECT_EQ(pc::BiosGetCursorPosition(0).row, 24);
  EXPECT_EQ(pc::BiosGetCursorPosition(0).column, 0);
  pc::TtyWrite("x\r\ny");
  EXPECT_EQ(page[(23 * 80) * 2], 'x');
  EXPECT_EQ(page[(24 * 80) * 2], 'y');
}

TEST_F(MachineTest, VideoModesSetTheirSizeAndClear) {
  const struct {
    uint8_t mode;
    int w, h, colours;
  } cases[] = {
      {pc::mode::kVga640x480, 640, 480, 16},
      {pc::mode::kEga640x350, 640, 350, 16},
      {pc::mode::kCga640x200, 640, 200, 2},
      {pc::mode::kText80Mono, 0, 0, 0},
  };
  for (const auto& c : cases) {
    pc::BiosSetVideoMode(c.mode);
    const pc::Video& v = pc::GetVideo();
    EXPECT_EQ(v.width, c.w);
    EXPECT_EQ(v.height, c.h);
    EXPECT_EQ(v.colours, c.colours);
    // One element per pixel whatever the number of colours: 307200 for 640 x 480. Text mode has no
    // pixels, so the vector is empty.
    EXPECT_EQ(v.pixels.size(), static_cast<size_t>(c.w * c.h));
    EXPECT_EQ(pc::BiosGetVideoMode(), c.mode);
  }
  // Relies on the table's last case having left the monochrome text mode set.
  EXPECT_EQ(pc::GetVideo().cursor_start, 11);  // monochrome cursor
  pc::BiosSetVideoMode(0x55);                  // unknown modes are ignored
  EXPECT_EQ(pc::BiosGetVideoMode(), pc::mode::kText80Mono);
}

}  // namespace

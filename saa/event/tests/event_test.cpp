/*
 * Drives the event layer through a simulated machine: the tests set shift flags, keys, mouse
 * pixels and buttons, then check what EventHolen and its helpers return. Sequences are written as
 * tables of steps, each step being one input and the one event expected from the next poll. Event
 * state carries over between polls, so the order of steps matters and each table case starts from
 * a fresh machine. The beep is checked through a front end that records speaker changes and waits
 * instead of producing them.
 */
#include "saa/event/event.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "platform/machine/frontend.h"
#include "platform/machine/machine.h"
#include "saa/event/event_intern.h"
#include "saa/scr/scr.h"

namespace saa {
namespace {

using K = EventKind;

// Start rebuilds the machine before the toolbox layers that read it, and clears the event state,
// so no pressed button, held Alt or initialised mouse leaks from one case into the next.
class EventTest : public ::testing::Test {
 protected:
  void SetUp() override { Start({}); }
  static void Start(const pc::MachineConfig& config, pc::FrontEnd* fe = nullptr) {
    pc::InitMachine(config, fe);
    ToolboxInit();
    EventInit();
    ScrInit();
  }
  static Event Holen() {
    Event ev;
    EventHolen(ev);
    return ev;
  }
  // Inverse of the cell scaling in MausPosition: cell 10 becomes pixel 72, and 72 / 8 + 1 is 10
  // again.
  static void Zelle(int x, int y) { pc::MouseMoveTo((x - 1) * 8, (y - 1) * 8); }
};

// One step of an input script: what happens at the devices, then the event expected.
struct Schritt {
  // Left empty (nullptr) when the step is a further poll without new input.
  std::function<void()> eingabe;
  K erwartet;
  uint16_t key = 0;
};

// The key is compared for events other than EVENT_TASTE too: EventHolen clears it at the start, so
// the default 0 has to match there.
void Abspielen(const std::vector<Schritt>& schritte) {
  for (size_t i = 0; i < schritte.size(); ++i) {
    if (schritte[i].eingabe) schritte[i].eingabe();
    Event ev;
    EventHolen(ev);
    EXPECT_EQ(ev.kind, schritte[i].erwartet) << "step " << i;
    EXPECT_EQ(ev.key, schritte[i].key) << "step " << i;
  }
}

const auto kAltAn = [] { pc::SetShiftFlags(pc::shift::kAlt); };
const auto kAltAus = [] { pc::SetShiftFlags(0); };
// Expected below as 256 + 33 = 289.
const auto kTasteF = [] { pc::PushKey({0, 0x21}); };  // Alt+F: no character, scan code 33

// An Alt release is an event of its own only when no key is waiting and the press was not taken by
// the front end. The last case also shows that a taken press does not swallow the release of the
// next one.
TEST_F(EventTest, AltSequences) {
  struct Fall {
    const char* name;
    std::vector<Schritt> schritte;
  };
  const std::vector<Fall> faelle = {
      {"Alt alone",
       {{kAltAn, K::EVENT_ALT_PRESS}, {kAltAus, K::EVENT_ALT_RELEASE}, {nullptr, K::EVENT_NULL}}},
      {"Alt+F while Alt is held",
       {{kAltAn, K::EVENT_ALT_PRESS},
        {kTasteF, K::EVENT_TASTE, 289},
        {kAltAus, K::EVENT_ALT_RELEASE},
        {nullptr, K::EVENT_NULL}}},
      {"Alt already up when the key is seen",
       {{kAltAn, K::EVENT_ALT_PRESS},
        {[] {
           // Key and release arrive before a single poll: that poll drops the release and returns
           // the key, and the next one finds nothing.
           kTasteF();
           kAltAus();
         },
         K::EVENT_TASTE, 289},
        {nullptr, K::EVENT_NULL}}},
      {"Alt goes down with a key waiting",
       {{[] {
           // The Alt press comes out first although the key was there earlier; the key stays in
           // the buffer for the following poll.
           kTasteF();
           kAltAn();
         },
         K::EVENT_ALT_PRESS},
        {nullptr, K::EVENT_TASTE, 289},
        {kAltAus, K::EVENT_ALT_RELEASE}}},
      {"Alt whose key the front end kept (Alt+Enter), then Alt alone",
       {{kAltAn, K::EVENT_ALT_PRESS},
        {pc::TakeAltPress, K::EVENT_NULL},
        {kAltAus, K::EVENT_NULL},
        {kAltAn, K::EVENT_ALT_PRESS},
        {kAltAus, K::EVENT_ALT_RELEASE}}},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    Start({});
    Abspielen(f.schritte);
  }
}

// Walks through the transition table from each of its four rows, including jumps such as right to
// left without a poll in between.
TEST_F(EventTest, ButtonSequences) {
  const auto tasten = [](uint8_t b) { return [b] { pc::MouseSetButtons(b); }; };
  struct Fall {
    const char* name;
    std::vector<Schritt> schritte;
  };
  const std::vector<Fall> faelle = {
      {"left, right down; right, left up",
       {{tasten(1), K::EVENT_L_PRESS},
        {tasten(3), K::EVENT_B_PRESS},
        {tasten(1), K::EVENT_B_RELEASE},
        {tasten(0), K::EVENT_L_RELEASE},
        {nullptr, K::EVENT_NULL}}},
      {"left, right down; both up at once",
       {{tasten(1), K::EVENT_L_PRESS},
        {tasten(3), K::EVENT_B_PRESS},
        {tasten(0), K::EVENT_B_RELEASE},
        {nullptr, K::EVENT_NULL}}},
      {"right alone, then left after right",
       {{tasten(2), K::EVENT_R_PRESS},
        {tasten(0), K::EVENT_R_RELEASE},
        {tasten(2), K::EVENT_R_PRESS},
        {tasten(1), K::EVENT_L_PRESS},
        {tasten(2), K::EVENT_R_PRESS}}},
      {"both down together",
       {{tasten(3), K::EVENT_B_PRESS},
        {tasten(2), K::EVENT_B_RELEASE},
        {tasten(0), K::EVENT_R_RELEASE}}},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    Start({});
    MausInit();
    // The last reported cell starts as 0, 0, so the first poll with a mouse reports a move even to
    // cell 1, 1. It is taken here, or it would turn up in a step that expects EVENT_NULL.
    Zelle(1, 1);
    ASSERT_EQ(Holen().kind, K::EVENT_MOUSE_MOVE);
    Abspielen(f.schritte);
  }
}

TEST_F(EventTest, MouseMovesAndPrecedence) {
  EXPECT_EQ(MausInit(), 2);
  EXPECT_TRUE(GetEventState().MouseAvailable);
  Zelle(10, 5);
  Event ev = Holen();
  EXPECT_EQ(ev.kind, K::EVENT_MOUSE_MOVE);
  EXPECT_EQ(ev.x, 10);
  EXPECT_EQ(ev.y, 5);
  // A few pixels inside the same cell: nothing.
  pc::MouseMoveTo(9 * 8 + 7, 4 * 8 + 7);
  // Pixel 79, 39 still gives 79 / 8 + 1 = 10 and 39 / 8 + 1 = 5.
  EXPECT_EQ(Holen().kind, K::EVENT_NULL);

  // Mouse before Alt before key; a button event does not move the reported cell.
  Zelle(20, 7);
  // Four changes are pending at once from here on; each poll below takes one, in the fixed order
  // button, move, Alt, key.
  pc::MouseSetButtons(1);
  kAltAn();
  pc::PushKey({'a', 0x1E});
  ev = Holen();
  EXPECT_EQ(ev.kind, K::EVENT_L_PRESS);
  EXPECT_EQ(ev.buttons, 1);
  // The button event already carries the new cell, yet the move to it is still reported next.
  EXPECT_EQ(ev.x, 20);
  EXPECT_EQ(Holen().kind, K::EVENT_MOUSE_MOVE);
  ev = Holen();
  EXPECT_EQ(ev.kind, K::EVENT_ALT_PRESS);
  EXPECT_EQ(ev.shiftState & pc::shift::kAlt, pc::shift::kAlt);
  ev = Holen();
  EXPECT_EQ(ev.kind, K::EVENT_TASTE);
  EXPECT_EQ(ev.key, 'a');
  // The button state is filled in for key events as well, as the left button is still held.
  EXPECT_EQ(ev.buttons, 1);
  EXPECT_EQ(ev.command, 0);
}

// A pressed button stays unseen until a mouse call has reset the driver, and MausAn does that on
// its own.
TEST_F(EventTest, MouseDriverIsResetLazily) {
  pc::MouseSetButtons(1);
  EXPECT_FALSE(GetEventState().MouseAvailable);
  EXPECT_EQ(Holen().kind, K::EVENT_NULL);  // nobody asked for the mouse yet
  EXPECT_FALSE(pc::MouseCursorShown());
  MausAn();
  EXPECT_TRUE(GetEventState().MouseAvailable);
  EXPECT_TRUE(pc::MouseCursorShown());
  EXPECT_EQ(MausInit(), 2);  // later calls change nothing
  EXPECT_TRUE(pc::MouseCursorShown());
}

TEST_F(EventTest, MouseCursorBookkeeping) {
  MausAn();
  EXPECT_FALSE(MausAus());  // was visible, hidden now
  EXPECT_FALSE(pc::MouseCursorShown());
  EXPECT_TRUE(MausAus());  // already hidden: the driver's counter is not lowered again
  MausAn();
  EXPECT_TRUE(pc::MouseCursorShown());
  {
    const MausVersteckt block;
    EXPECT_FALSE(pc::MouseCursorShown());
    { const MausVersteckt innen; }
    // The inner object found the cursor hidden, so its destructor leaves it alone; the outer one
    // shows it at the end of the block.
    EXPECT_FALSE(pc::MouseCursorShown());  // a cursor hidden by the caller stays hidden
  }
  EXPECT_TRUE(pc::MouseCursorShown());
  MausAus();
  { const MausVersteckt block; }
  EXPECT_FALSE(pc::MouseCursorShown());
}

// Without a driver MausAus keeps answering that the cursor was hidden, even after MausAn, and Alt
// and keys are reported as usual.
TEST_F(EventTest, WithoutMouseDriver) {
  Start({.mouse = false});
  EXPECT_EQ(MausInit(), 0);
  EXPECT_FALSE(GetEventState().MouseAvailable);
  EXPECT_TRUE(MausAus());
  MausAn();
  EXPECT_TRUE(MausAus());
  pc::PushKey({0, 0x3B});
  kAltAn();
  Abspielen({{nullptr, K::EVENT_ALT_PRESS}, {nullptr, K::EVENT_TASTE, taste::kF1}});
}

// A character other than 0 wins over the scan code, so Enter is 13 whatever its scan code. With
// character 0 the scan code counts: 0x51 is 81, and 256 + 81 = 337 is kPgDn.
TEST_F(EventTest, KeyCodes) {
  EXPECT_EQ(TasteHolen(), 0);
  struct Fall {
    pc::BiosKey taste;
    uint16_t code;
  };
  for (const Fall f :
       {Fall{{'a', 0x1E}, 97}, Fall{{13, 0x1C}, taste::kEnter}, Fall{{27, 0x01}, taste::kEsc},
        Fall{{0x81, 0x1A}, 0x81}, Fall{{0, 0x3B}, taste::kF1}, Fall{{0, 0x44}, taste::kF10},
        Fall{{0, 0x48}, taste::kUp}, Fall{{0, 0x51}, taste::kPgDn}}) {
    pc::PushKey(f.taste);
    EXPECT_EQ(TasteHolen(), f.code);
  }
  EXPECT_EQ(TasteHolen(), 0);
  pc::SetShiftFlags(0x0A);
  EXPECT_EQ(UmschaltStatus(), 0x0A);
  EXPECT_EQ(Ticks(), pc::BiosTicks());
}

TEST_F(EventTest, UpperCase) {
  struct Fall {
    uint8_t ein, aus;
  };
  // '`' and '{' are the neighbours of a..z and guard the range limits; 154 is upper case already,
  // and 225 has no upper-case form here.
  for (const Fall f : {Fall{'a', 'A'}, Fall{'z', 'Z'}, Fall{'A', 'A'}, Fall{'5', '5'},
                       Fall{129, 154}, Fall{132, 142}, Fall{148, 153}, Fall{154, 154},
                       Fall{225, 225}, Fall{130, 130}, Fall{'{', '{'}, Fall{'`', '`'}})
    EXPECT_EQ(Grossbuchstabe(f.ein), f.aus) << int{f.ein};
  EXPECT_EQ(GrossText("m.1.a \x81\x84\x94\xE1"), "M.1.A \x9A\x8E\x99\xE1");

  for (int c = 0; c < 256; ++c) {
    const bool umlaut = c == 129 || c == 132 || c == 142 || c == 148 || c == 153 || c == 154;
    EXPECT_EQ(IstUmlaut(static_cast<uint8_t>(c)), umlaut) << c;
  }
}

TEST_F(EventTest, AltCodes) {
  const char* buchstaben = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const uint16_t codes[] = {286, 304, 302, 288, 274, 289, 290, 291, 279, 292, 293, 294, 306,
                            305, 280, 281, 272, 275, 287, 276, 278, 303, 273, 301, 277, 300};
  for (int i = 0; i < 26; ++i) {
    EXPECT_EQ(AltCode(static_cast<uint8_t>(buchstaben[i])), codes[i]) << buchstaben[i];
    EXPECT_EQ(AltCode(static_cast<uint8_t>(buchstaben[i] - 'A' + 'a')), codes[i]);
  }
  struct Fall {
    uint8_t c;
    uint16_t code;
  };
  // '@' and '[' border on A..Z. Umlauts have no Alt code and give 0.
  for (const Fall f :
       {Fall{'q', 272}, Fall{'0', 385}, Fall{'1', 376}, Fall{'2', 377}, Fall{'9', 384},
        Fall{129, 0}, Fall{154, 0}, Fall{' ', 0}, Fall{'#', 0}, Fall{'@', 0}, Fall{'[', 0}})
    EXPECT_EQ(AltCode(f.c), f.code) << int{f.c};
}

TEST_F(EventTest, BitsSet) {
  EXPECT_TRUE(BitsGesetzt(0x0F, 0x09));
  // One common bit is not enough: 0x0E & 0x09 is 0x08, not the whole mask.
  EXPECT_FALSE(BitsGesetzt(0x0E, 0x09));
  EXPECT_TRUE(BitsGesetzt(0, 0));
}

TEST_F(EventTest, TextCursorHideAndShow) {
  ScrCursorPos(12, 7);
  ScrCursorForm(6, 7);
  CursorVerstecken();
  EXPECT_EQ(pc::GetVideo().cursor_start, 32);
  // Moved away so that a wrongly repeated save would show up as position 1, 1.
  ScrCursorPos(1, 1);
  CursorVerstecken();  // already hidden: the first saved cursor stays
  CursorZeigen();
  const CursorInfo c = ScrLiesCursor();
  EXPECT_EQ(c.x, 12);
  EXPECT_EQ(c.y, 7);
  EXPECT_EQ(c.start, 6);
  EXPECT_EQ(c.ende, 7);
  EXPECT_TRUE(GetEventState().cursorSichtbar);
}

// Records the speaker and the waits.
class Lautsprecher : public pc::FrontEnd {
 public:
  // Time is simulated: each reading moves it on by 1 microsecond, Idle by 1 ms and Sleep by its
  // full length, so a beep takes no real time.
  int64_t NowMicroseconds() override { return jetzt_us++; }
  void Pump() override {}
  void Idle() override { jetzt_us += 1000; }
  void Sleep(uint32_t delay_ms) override {
    jetzt_us += int64_t{delay_ms} * 1000;
    log.emplace_back(-1, delay_ms);
  }
  void SpeakerChanged(uint32_t freq_hz) override { log.emplace_back(freq_hz, 0); }
  int64_t jetzt_us = 0;
  std::vector<std::pair<int64_t, uint32_t>> log;  // (frequency, 0) or (-1, wait)
};

TEST_F(EventTest, BeepFollowsItsSettings) {
  Lautsprecher fe;
  Start({}, &fe);
  SaaPiep();
  // Speaker on at 1000 Hz, a wait of 200 ms, speaker off (frequency 0).
  const std::vector<std::pair<int64_t, uint32_t>> piep = {{1000, 0}, {-1, 200}, {0, 0}};
  EXPECT_EQ(fe.log, piep);
  fe.log.clear();
  GetEventStateMutable().PiepAn = false;
  SaaPiep();
  EXPECT_TRUE(fe.log.empty());
  // Ton ignores PiepAn; the switch applies to SaaPiep alone.
  Ton(400, 50);
  const std::vector<std::pair<int64_t, uint32_t>> ton = {{400, 0}, {-1, 50}, {0, 0}};
  EXPECT_EQ(fe.log, ton);
  // fe lives on this test's stack, so the machine is set up again without it before it goes out of
  // scope.
  pc::InitMachine({});
}

}  // namespace
}  // namespace saa

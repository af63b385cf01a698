/*
 * Runs two interactive clock screens, each moving between a text page and the graphics clock.
 * RunShowTime and RunSetClock reset the records, show their text page, start the graphics and hand
 * ClockDisplay a function that turns the computer's time into the time to show. That function
 * reads g_screens at every pass, so new values there are enough to move the clock. ClockDisplay
 * returns with the key still waiting; the loops here read it, then redraw, change the record or
 * close the graphics, which must happen before a text page or the return.
 */
#include "extras/clockscreens/clockscreens.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "extras/clock/clock.h"
#include "extras/clockscreens/clockscreens_intern.h"
#include "graphics/graphics.h"
#include "platform/machine/colours.h"
#include "saa/event/event.h"
#include "tasks/random.h"

namespace extras {

namespace {

using namespace pc::colour;

constexpr char kEnter = 13;
constexpr char kEsc = 27;
constexpr char kSpace = ' ';

constexpr int kTextColumn = 15;

// Code page 437: \x81 ü, \x84 ä, \x94 ö, \xE1 ß.
constexpr std::string_view kShowTimeHint1 = "<Enter> - Taste = Ich zeige eine andere Zeit.";
constexpr std::string_view kShowTimeHint2 = "< Esc > - Taste =  E N D E";
constexpr std::string_view kSetClockHint1 = "<Enter> - Taste = Eine andere Zeit eingeben.";
constexpr std::string_view kSetClockHint2 = "< ESC > - Taste =  E N D E";

struct TextRow {
  int row;
  std::string_view text;
};

const std::string kBlanks52(52, ' ');
const std::string kUnderscores52(52, '_');
const std::string kBlanks54(54, ' ');
const std::string kUnderscores54(54, '_');

// The blank and underscore rows are views into the strings above, which therefore have to be
// defined first. Two literals are split after \xE1 because the following e would otherwise be read
// as a further hex digit.
const std::array<TextRow, 17> kExplanation = {{
    {4, kBlanks52},
    {5, "  Z E I G E R U H R   u n d   D I G I T A L U H R   "},
    {6, kUnderscores52},
    {7, kBlanks52},
    {8,
     " Bei der \"Zeigeruhr\"  zeigt der  gro\xE1"
     "e  Zeiger die  "},
    {9, " Minuten an und der kleine Zeiger die Stunden.      "},
    {10, kBlanks52},
    {11,
     " Der gro\xE1"
     "e Zeiger braucht f\x81r eine Umdrehung genau  "},
    {12, " eine Stunde, das sind 60 Minuten.                  "},
    {13, " Der kleine Zeiger ben\x94tigt f\x81r eine Umdrehung      "},
    {14, " genau 12 Stunden, das ist ein halber Tag.          "},
    {15, kBlanks52},
    {16, " Bei der \"Digitaluhr\" kannst du die Stunden, Minuten"},
    {17, " und oft auch Sekunden direkt auf Ziffern ablesen.  "},
    {18, kBlanks52},
    {19, " Nun la\xE1 es dir von  Vati nochmal  genau erkl\x84ren ! "},
    {20, kBlanks52},
}};
constexpr TextRow kExplanationLast = {23, "              Weiter mit der Leertaste              "};

const std::array<TextRow, 7> kInputHead = {{
    {4, kBlanks54},
    {5, "     Wir wollen die Uhr auf eine Zeit einstellen.     "},
    {6, kUnderscores54},
    {7, kBlanks54},
    {8, "     Bitte gib unten die Stunden und Minuten ein.     "},
    {9, "     (Beende jede Eingabe mit der <Enter>-Taste!)     "},
    {10, kBlanks54},
}};
constexpr TextRow kHourPrompt = {12, " Stunde (0..11): "};
constexpr TextRow kMinutePrompt = {14, " Minute (0..59): "};
// The prompts take 17 columns, from 15 to 31, so clearing from 33 to the end of the row leaves
// them standing.
constexpr int kFieldColumn = 33;
constexpr size_t kFieldMaxDigits = 15;
constexpr int kConfirmRow = 17;
constexpr std::string_view kConfirmStart = "  Ich stelle also die Uhr auf ";
constexpr std::string_view kConfirmMiddle = " Uhr und ";
constexpr std::string_view kConfirmEnd = " Minuten.";
constexpr TextRow kInputLast = {20, "               Weiter mit der Leertaste"};

ClockScreensState g_screens;

void WriteRow(const TextRow& r) {
  con::GotoXY(kTextColumn, r.row);
  con::Write(r.text);
}

void WriteRowLn(const TextRow& r) {
  WriteRow(r);
  con::WriteLn();
}

// A key's character; an extended key is read whole and gives 0.
char ReadKeyCharacter() {
  const uint16_t key = con::ReadKeyCode();
  return key < 256 ? static_cast<char>(key) : '\0';
}

void WaitForSpace() {
  while (ReadKeyCharacter() != kSpace) {
  }
}

// Reads the field at (kFieldColumn, row) until Enter ends an input from 0 to max. Enter before
// any digit keeps the value accepted before, and asks again when there is none.
uint16_t ReadField(int row, uint16_t max, std::optional<uint16_t> accepted) {
  for (;;) {
    con::GotoXY(kFieldColumn, row);
    con::ClrEol();
    const std::string text = con::ReadDigitField(kFieldMaxDigits).digits;
    // Empty text must be caught before std::stoul, which throws on it. Of the rest, 007 gives 7,
    // while 12 for the hour fails the limit of 11, and the field is cleared and read again.
    if (text.empty()) {
      if (accepted) return *accepted;
      continue;
    }
    if (const auto value = std::stoul(text); value <= max) return static_cast<uint16_t>(value);
  }
}

void StartClockGraphics() {
  graphics::StartGraphics(0, 0);
  // The viewports are computed from the screen size, so the graphics mode has to be on first.
  DefineClockViewports();
}

// Back in text mode the cursor shows again; the menus expect it hidden.
void EndClockGraphics() {
  graphics::CloseGraphics();
  saa::CursorVerstecken();
}

}  // namespace

void InitClockScreens() { g_screens = ClockScreensState{}; }

ClockScreensState& GetClockScreensStateMutable() { return g_screens; }
const ClockScreensState& GetClockScreensState() { return g_screens; }

// One subtraction is enough for offsets up to 23 and 59: the sums then reach at most 46 and 118.
// 10:45 with 30 minutes added gives 75, less 60, and shows 10:15.
ClockTime OffsetClockTime(const con::TimeOfDay& clock, uint16_t hour_offset,
                          uint16_t minute_offset) {
  int hour = clock.hour + hour_offset;
  if (hour > 23) hour -= 24;
  int minute = clock.minute + minute_offset;
  if (minute > 59) minute -= 60;
  return {static_cast<uint16_t>(hour), static_cast<uint16_t>(minute),
          static_cast<uint16_t>(clock.second)};
}

// For minutes from 0 to 59 the minute sum lies between -59 and 118, so one carry or borrow settles
// it. Set to 11:10 at 10:50 and seen at 11:00, it is -40, which becomes 20 and takes one from the
// hour sum 12: 11:20. The seconds are the computer's own, so the shown minute turns together with
// the real one.
ClockTime SetClockTime(uint16_t set_hour, uint16_t set_minute, int start_hour, int start_minute,
                       const con::TimeOfDay& clock) {
  int minute = set_minute + clock.minute - start_minute;
  int hour = set_hour + clock.hour - start_hour;
  if (minute > 59) {
    minute -= 60;
    ++hour;
  } else if (minute < 0) {
    minute += 60;
    --hour;
  }
  // The % operator keeps the sign of a negative sum, hence the second round: -1 gives 11, and -24
  // gives 0.
  hour = ((hour % 12) + 12) % 12;
  return {static_cast<uint16_t>(hour), static_cast<uint16_t>(minute),
          static_cast<uint16_t>(clock.second)};
}

void ClockExplanation() {
  // ClrScr fills the screen with the current background, so light grey is set before it and red
  // only for the rows.
  con::TextBackground(kLightGrey);
  con::ClrScr();
  con::TextColor(kYellow);
  con::TextBackground(kRed);
  for (const TextRow& r : kExplanation) WriteRowLn(r);
  WriteRow(kExplanationLast);
  WaitForSpace();
}

void ClockTimeInput() {
  saa::CursorZeigen();
  con::TextBackground(kLightGrey);
  con::ClrScr();
  con::TextColor(kYellow);
  con::TextBackground(kRed);
  for (const TextRow& r : kInputHead) WriteRowLn(r);
  con::TextColor(kBlack);
  con::TextBackground(kLightGrey);
  WriteRowLn(kHourPrompt);
  WriteRowLn(kMinutePrompt);

  // After both calls the two optionals are filled, which the dereferences below and in RunSetClock
  // rely on.
  g_screens.set_hour = ReadField(kHourPrompt.row, 11, g_screens.set_hour);
  g_screens.set_minute = ReadField(kMinutePrompt.row, 59, g_screens.set_minute);

  con::TextColor(kYellow);
  con::TextBackground(kRed);
  WriteRowLn({16, kBlanks54});
  WriteRowLn({17, kBlanks54});
  con::GotoXY(kTextColumn, kConfirmRow);
  con::Write(kConfirmStart);
  con::WriteInt(*g_screens.set_hour);
  con::Write(kConfirmMiddle);
  con::WriteInt(*g_screens.set_minute);
  con::Write(kConfirmEnd);
  con::WriteLn();
  // This blanks row 20 too, so the shorter closing line has to be written afterwards.
  for (int row = 18; row <= 21; ++row) WriteRowLn({row, kBlanks54});
  WriteRow(kInputLast);
  WaitForSpace();
  saa::CursorVerstecken();
}

void RunShowTime() {
  InitClockScreens();
  InitClock();
  ClockExplanation();
  StartClockGraphics();
  const ClockTimeSource now = [] {
    return OffsetClockTime(con::GetTime(), g_screens.hour_offset, g_screens.minute_offset);
  };
  for (;;) {
    ClockDisplay(kShowTimeHint1, kShowTimeHint2, now);
    const char key = ReadKeyCharacter();
    if (key == kEnter) {
      tasks::ReseedRandom();
      // Both offsets start at 1 and replace the earlier ones instead of adding to them, which
      // keeps them within what OffsetClockTime can wrap.
      g_screens.hour_offset = static_cast<uint16_t>(tasks::RandomBelow(23) + 1);
      g_screens.minute_offset = static_cast<uint16_t>(tasks::RandomBelow(59) + 1);
    } else if (key == kEsc) {
      EndClockGraphics();
      return;
    }
  }
}

void RunSetClock() {
  InitClockScreens();
  InitClock();
  const ClockTimeSource now = [] {
    const con::TimeOfDay clock = con::GetTime();
    // The start comes from the same reading as the calculation, so the first time shown is exactly
    // the set hour and minute, even when the real minute is about to turn.
    if (g_screens.start_pending) {
      g_screens.start_hour = clock.hour;
      g_screens.start_minute = clock.minute;
      g_screens.start_pending = false;
    }
    return SetClockTime(*g_screens.set_hour, *g_screens.set_minute, g_screens.start_hour,
                        g_screens.start_minute, clock);
  };
  for (;;) {
    ClockTimeInput();
    StartClockGraphics();
    for (;;) {
      // The first reading after the full drawing starts the time again from the set value.
      g_screens.start_pending = true;
      ClockDisplay(kSetClockHint1, kSetClockHint2, now);
      const char key = ReadKeyCharacter();
      if (key == kEnter) {
        EndClockGraphics();
        break;
      }
      if (key == kEsc) {
        EndClockGraphics();
        return;
      }
    }
  }
}

}  // namespace extras

/*
 * Two text-mode number games for 1 to 100: in one the program guesses the player's number from J,
 * V and H answers, in the other the player guesses a drawn secret. Both loop over rounds until a
 * key ends them, and each round repaints the screen before it asks anything. The program's side
 * keeps its round in a Guessing record that the answers change and NextGuess reads; the other side
 * keeps secret, try count and last guess in ChildGuessesRound. The drawing helpers share the
 * console's cursor and current colours, so the order of their calls matters.
 */
#include "extras/guessing/guessing.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console/console.h"
#include "platform/machine/colours.h"
#include "saa/event/event.h"
#include "tasks/random.h"

namespace extras {

namespace {

// Texts, code page 437.
constexpr std::string_view kGuessTitle1 =
    "I C H   E R R A T E   J E D E   G E H E I M Z A H L   B I S   1 0 0, ";
constexpr std::string_view kGuessTitle2 = "D I E   D U   D I R   G E M E R K T   H A S T   ! ! !";
constexpr std::string_view kEscEnd = "              <Esc> - Taste  =  E N D E               ";
constexpr std::string_view kIsIt = "  Ist es etwa die super geheime Zahl ";
constexpr std::string_view kIsItEnd = " ?!";
// A hex escape takes in every hex digit that follows it. The r here and the S after \x99 further
// down end theirs; before a letter from a to f the literal would have to be split.
constexpr std::string_view kJvhHint =
    "  (J f\x81r Ja, V f\x81r weiter vorn, H f\x81r weiter hinten)   ";
constexpr std::string_view kJvhPrompt = "  Gib J, V oder H ein: ";
constexpr std::string_view kSoSo = "  So, so, das ist also die super geheime Zahl ";
constexpr std::string_view kSoSoEnd = " !!";
constexpr std::string_view kThoughtSo = "  ! ! !  Das habe ich mir doch gleich gedacht  ! ! !   ";
constexpr std::string_view kAgainProgram = "  Leertaste = nochmal,     < Esc > - Taste = E N D E";

constexpr std::string_view kChildTitle = "   R A T E   E I N E   Z A H L   B I S  1 0 0   ! !    ";
constexpr std::string_view kPleaseWait = "   Bitte warte - ich denke mir eine Zahl aus!";
constexpr std::string_view kEnterYour = "   Gib deinen ";
constexpr std::string_view kTryPrompt = ". Versuch ein: ";
constexpr std::string_view kMissLead = "    ";
constexpr std::string_view kMiss = " ist es nicht.";
constexpr std::string_view kTryBigger = "    Versuch es mit einer GR\x99SSEREN Zahl!";
constexpr std::string_view kTrySmaller = "    Versuch es mit einer KLEINEREN Zahl!";
constexpr std::string_view kHurray = "           ***  Hurra, ";
constexpr std::string_view kIsRight = " ist richtig.  ***";
constexpr std::string_view kCongratulations = " Ich gratuliere! ";
constexpr std::string_view kYouDidIt = "Du hast es in ";
constexpr std::string_view kTriesEnd = " Versuchen geschafft. ";
constexpr std::string_view kAgainChild = " Leertaste = nochmal,      < Esc > - Taste = E N D E";

constexpr int kColumn = 14;    // left edge of the panel
// From column 14 a panel row reaches column 68, and a question's 53 cells reach column 66.
constexpr int kPanel = 55;     // width of a panel row
constexpr int kQuestion = 53;  // width cleared before a question

using namespace pc::colour;

// The draws with RandomBelow(100) and the titles spell out the 100 themselves, so another range
// means changing those too.
constexpr int32_t kTop = 100;  // top of the range
constexpr size_t kMaxDigits = 5;

constexpr uint16_t kSpace = ' ';

void Blanks(int row, int width = kPanel) {
  con::GotoXY(kColumn, row);
  con::Write(std::string(static_cast<size_t>(width), ' '));
}

void BlankLine(int row) {
  Blanks(row);
  con::WriteLn();
}

void TextAt(int row, std::string_view text) {
  con::GotoXY(kColumn, row);
  con::Write(text);
}

// Stays in force for whatever is written next; BlankLine paints its row in this background.
void PanelColours() {
  con::TextColor(kYellow);
  con::TextBackground(kBrown);
}

// The background is set before ClrScr so that the cleared screen takes it.
void ClearScreen() {
  con::TextBackground(kLightGrey);
  con::ClrScr();
  con::TextColor(kBlack);
}

// Drawn outside the panel's colours, which are put back at the end because the question rows
// follow.
void EscLine() {
  con::TextColor(kBlack);
  con::TextBackground(kLightGrey);
  TextAt(20, kEscEnd);
  con::WriteLn();
  PanelColours();
}

// Leaves the foreground yellow whatever it was before, so it suits panel text only.
void WriteWhite(int32_t number) {
  con::TextColor(kWhite);
  con::WriteInt(number);
  con::TextColor(kYellow);
}

// Both screens show the cursor on entry and leave through here on every path.
void Leave() { saa::CursorVerstecken(); }

// The program's guess g from the bounds lower..upper and the direction of the last answer.
struct Guessing {
  // The bounds only set the size of the next step. Nothing holds g between them, and upper can
  // pass kTop, since a V answer sets it to g + 2.
  int32_t lower = 1, upper = kTop;
  int32_t g = 0;
  int32_t direction = 1;
  int32_t guesses = 0;  // guesses made in this round
};

// The first guess is a plain draw; later ones move from the previous guess by half the width of
// the bounds, plus 0 or 1. Example: after 50 and H the bounds are 50..100, so the next guess is 75
// or 76; V on 75 makes them 50..77, and 75 - 13 gives 62 or 63.
void NextGuess(Guessing& r) {
  tasks::ReseedRandom();
  ++r.guesses;
  const int32_t previous = r.g;
  if (r.guesses == 1)
    r.g = static_cast<int32_t>(tasks::RandomBelow(100));
  else
    r.g = previous + r.direction * ((r.upper - r.lower) / 2) +
          static_cast<int32_t>(tasks::RandomBelow(2));
  // A step can overshoot either end, and the first draw can be 0, which becomes 1 here.
  if (r.g > kTop) r.g = kTop;
  if (r.g < 1) r.g = 1;
}

// The end of a round of the program's guessing: the number found, and what comes next.
void ShowFound(int32_t g) {
  saa::Ton(500, 50);
  saa::Ton(800, 150);
  saa::Ton(500, 100);
  for (int row = 9; row <= 11; ++row) BlankLine(row);
  TextAt(10, kSoSo);
  WriteWhite(g);
  con::Write(kSoSoEnd);
  BlankLine(13);
  BlankLine(14);
  // This text is 55 characters long and covers its row by itself; the shorter ones need the row
  // blanked first.
  TextAt(15, kThoughtSo);
  con::WriteLn();
  for (int row : {16, 17, 19, 20, 21}) BlankLine(row);
  TextAt(20, kAgainProgram);
}

}  // namespace

void ProgramGuessesScreen() {
  saa::CursorZeigen();
  for (;;) {
    // A fresh record for each round, so bounds and guess count start over.
    Guessing r;
    saa::Ton(880, 50);
    ClearScreen();
    con::GotoXY(8, 5);
    con::WriteLn(kGuessTitle1);
    TextAt(7, kGuessTitle2);
    con::WriteLn();
    PanelColours();
    for (int row = 9; row <= 11; ++row) BlankLine(row);
    saa::Ton(440, 100);
    EscLine();

    NextGuess(r);
    for (bool found = false; !found;) {
      Blanks(10, kQuestion);
      TextAt(10, kIsIt);
      WriteWhite(r.g);
      con::Write(kIsItEnd);
      for (int row = 13; row <= 15; ++row) BlankLine(row);
      TextAt(16, kJvhHint);
      con::WriteLn();
      BlankLine(17);
      // Written last, although it stands above the hint, so that the cursor waits behind it and
      // the key is echoed there.
      TextAt(14, kJvhPrompt);

      uint16_t key = con::ReadKeyCode();
      if (key == saa::taste::kEsc) return Leave();
      // Small letters count as capitals: 'v' is 118, and 118 - 97 + 65 gives 86, 'V'.
      if (key == 'v' || key == 'h' || key == 'j') key = static_cast<uint16_t>(key - 'a' + 'A');
      saa::Ton(1000, 100);
      // Codes from 256 up do not fit a character and are echoed as a blank.
      con::Write(key < 256 ? static_cast<char>(key) : ' ');
      con::Delay(1000);
      Blanks(16, kQuestion);
      con::WriteLn();
      TextAt(16, kJvhPrompt);

      switch (key) {
        case 'V':
          saa::Ton(800, 100);
          if (r.lower + 1 == r.upper) {
            r.lower = 1;
          } else {
            r.upper = r.g + 2;
            r.direction = -1;
          }
          NextGuess(r);
          break;
        case 'H':
          saa::Ton(500, 50);
          if (r.upper - 1 == r.lower) {
            r.upper = kTop;
          } else {
            r.lower = r.g;
            r.direction = 1;
          }
          NextGuess(r);
          break;
        case 'J':
          found = true;
          break;
        default:
          break;  // the same question again
      }
    }

    ShowFound(r.g);
    // Any key but Space leaves, not just the Esc that the text offers.
    if (con::ReadKeyCode() != kSpace) return Leave();
  }
}

namespace {

// Asks for the guess of try number `tries` until a number up to kTop comes; Enter without a digit
// takes the last guess again (and asks again when there is none). Nothing when Esc leaves.
std::optional<int32_t> AskGuess(int tries, std::optional<int32_t>& taken) {
  for (;;) {
    Blanks(10, kQuestion);
    TextAt(10, kEnterYour);
    con::WriteInt(tries, 2);
    con::Write(kTryPrompt);
    const con::DigitField field = con::ReadDigitField(kMaxDigits, true);
    if (field.cancelled) return std::nullopt;
    if (!field.digits.empty()) {
      const int32_t number = std::stoi(field.digits);
      // Asks again under the same try number and leaves `taken` alone, so a bare Enter still
      // repeats the last accepted guess. 0 passes this check and counts as a miss.
      if (number > kTop) continue;
      taken = number;
      return number;
    }
    if (taken) return *taken;
  }
}

// Expects a wrong guess: an equal number would be reported as too big.
void ShowMiss(int32_t number, int32_t secret) {
  const bool too_small = number < secret;
  if (too_small)
    saa::Ton(800, 100);
  else
    saa::Ton(500, 50);
  con::GotoXY(kColumn, 14);
  con::TextColor(kWhite);
  con::Write(kMissLead);
  con::WriteInt(number);
  con::TextColor(kYellow);
  con::Write(kMiss);
  if (too_small) {
    TextAt(16, kTryBigger);
  } else {
    TextAt(16, kTrySmaller);
    con::WriteLn();
  }
}

void ShowHit(int32_t number, int tries) {
  saa::Ton(440, 500);
  saa::Ton(880, 500);
  saa::Ton(440, 1000);
  TextAt(14, kHurray);
  WriteWhite(number);
  con::Write(kIsRight);
  TextAt(16, kCongratulations);
  con::Write(kYouDidIt);
  con::WriteInt(tries);
  con::WriteLn(kTriesEnd);
}

// One round: false when Esc left it.
bool ChildGuessesRound() {
  saa::Ton(880, 50);
  ClearScreen();
  TextAt(7, kChildTitle);
  con::WriteLn();
  PanelColours();
  for (int row = 9; row <= 11; ++row) BlankLine(row);
  TextAt(10, kPleaseWait);
  con::Delay(4000);

  tasks::ReseedRandom();
  // The draw gives 0..99, so 1 is added: 49 becomes 50, and 100 can come up.
  const auto secret = static_cast<int32_t>(tasks::RandomBelow(100)) + 1;
  saa::Ton(440, 100);
  EscLine();

  // The last guess taken in this round; Enter without a digit takes it again.
  std::optional<int32_t> taken;
  // A try is used up by each number AskGuess returns, including one repeated with a bare Enter.
  for (int tries = 1;; ++tries) {  // counts on past 255
    const std::optional<int32_t> number = AskGuess(tries, taken);
    if (!number) return false;
    saa::Ton(1000, 100);
    con::Delay(1000);
    // Clears the previous answer first, as the new text may be shorter.
    for (int row = 13; row <= 17; ++row) BlankLine(row);
    if (*number == secret) {
      ShowHit(*number, tries);
      return true;
    }
    ShowMiss(*number, secret);
  }
}

}  // namespace

void ChildGuessesScreen() {
  saa::CursorZeigen();
  for (;;) {
    if (!ChildGuessesRound()) return Leave();
    // Paints over the Esc line of the round before the closing choice takes its place.
    for (int row = 19; row <= 21; ++row) BlankLine(row);
    TextAt(20, kAgainChild);
    if (con::ReadKeyCode() != kSpace) return Leave();
  }
}

}  // namespace extras

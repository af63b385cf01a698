#include "rewards/puzzle/puzzle.h"

#include <string>
#include <string_view>

#include "platform/console/console.h"
#include "tasks/random.h"

namespace rewards {

namespace {

// " Ordne mit den Pfeiltasten <-^v-> die Buchstaben ...", code page 437 (arrows 27, 24, 25, 26).
constexpr std::string_view kTitel =
    " Ordne mit den Pfeiltasten \x1B\x18\x19\x1A die Buchstaben nach dem Alphabet.  Ende mit ESC";

constexpr int kBrettSpalte = 31;  // left column of the board
constexpr int kBrettZeile = 8;    // top row of the board
constexpr int kKachelBreite = 5;
constexpr int kKachelHoehe = 3;

constexpr int kMischZuege = 1000;

constexpr char kErweitert = 0;
constexpr char kUngeordnet = 1;
constexpr char kEsc = 27;

// Scan codes of the cursor keys; the shuffle uses the directions 0 to 3 in the same order.
constexpr int kHoch = 72, kLinks = 75, kRechts = 77, kRunter = 80;

PuzzleState g_puzzle;

void Zeichne(int p, uint8_t wert) {
  const int x = kBrettSpalte + kKachelBreite * (p % kPuzzleSeite);
  const int y = kBrettZeile + kKachelHoehe * (p / kPuzzleSeite);
  con::Window(x, y, x + kKachelBreite - 1, y + kKachelHoehe - 1);
  con::ClrScr();
  if (wert == kPuzzleLuecke) {
    g_puzzle.luecke = p;
  } else {
    // One row more than the tile, so that the wrap after the last character scrolls nothing.
    con::Window(x, y, x + kKachelBreite - 1, y + kKachelHoehe);
    std::string kachel = "\xDA\xC4\xC4\xC4\xBF\xB3 ? \xB3\xC0\xC4\xC4\xC4\xD9";
    kachel[7] = static_cast<char>('A' + wert);
    con::Write(kachel);
  }
  g_puzzle.feld[static_cast<size_t>(p)] = wert;
}

void Zug(int richtung) {
  const int g = g_puzzle.luecke;
  int t = g;
  switch (richtung) {
    case 0:
    case kHoch:
      if (g / kPuzzleSeite < kPuzzleSeite - 1) t = g + kPuzzleSeite;
      break;
    case 1:
    case kLinks:
      if (g % kPuzzleSeite < kPuzzleSeite - 1) t = g + 1;
      break;
    case 2:
    case kRechts:
      if (g % kPuzzleSeite > 0) t = g - 1;
      break;
    case 3:
    case kRunter:
      if (g / kPuzzleSeite > 0) t = g - kPuzzleSeite;
      break;
    default:
      break;
  }
  Zeichne(g, g_puzzle.feld[static_cast<size_t>(t)]);
  Zeichne(t, kPuzzleLuecke);
}

bool Geordnet() {
  for (int p = 0; p < kPuzzleFelder - 1; ++p)
    if (g_puzzle.feld[static_cast<size_t>(p)] != p) return false;
  return true;
}

}  // namespace

const PuzzleState& GetPuzzleState() { return g_puzzle; }

void RunLetterPuzzle() {
  g_puzzle = PuzzleState{};
  con::CursorShape(15, 1);
  con::Window(1, 1, 80, 25);
  con::TextBackground(7);
  con::ClrScr();
  con::TextColor(14);
  con::TextBackground(1);
  con::GotoXY(1, 1);
  con::ClrEol();
  con::Write(kTitel);

  for (int p = 0; p < kPuzzleFelder; ++p) Zeichne(p, static_cast<uint8_t>(p));

  tasks::ReseedRandom();
  char& taste = g_puzzle.letzteTaste;
  taste = kErweitert;
  do {
    if (taste == kErweitert)
      for (int i = 0; i < kMischZuege; ++i) Zug(static_cast<int>(tasks::RandomBelow(4)));
    taste = con::ReadKey();
    if (taste == kErweitert) {
      Zug(static_cast<uint8_t>(con::ReadKey()));
      taste = Geordnet() ? kErweitert : kUngeordnet;
    }
    if (taste == kErweitert) con::Write("\a\a\a");
  } while (taste != kEsc);

  con::CursorShape(7, 8);
  con::Window(1, 1, 80, 25);
}

}  // namespace rewards

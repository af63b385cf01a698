#include "rewards/praise/praise.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "graphics/graphics.h"
#include "platform/bgi/bgi.h"
#include "platform/console/console.h"
#include "platform/machine/machine.h"
#include "rewards/state/state.h"
#include "saa/event/event.h"
#include "tasks/random.h"

namespace rewards {

// White keys on the bottom letter row, black keys on the row above, from C to the next C.
const std::array<NoteKey, 13> kNoteKeys = {{
    {'x', 16.35},
    {'d', 17.32},
    {'c', 18.35},
    {'f', 19.45},
    {'v', 20.60},
    {'b', 21.83},
    {'h', 23.12},
    {'n', 24.50},
    {'j', 25.96},
    {'m', 27.50},
    {'k', 29.14},
    {',', 30.87},
    {'.', 32.70},
}};

namespace {

// The digit row with ß, the top letter row with ü and "+" (lower case: with Caps Lock the letters
// no longer leave), Enter, Esc and the space bar.
constexpr std::string_view kLeavingKeys = "0123456789\xE1qwertzuiop\x81+\r\x1B ";
constexpr uint8_t kEsc = 27;
constexpr uint8_t kCursorUp = 72;
constexpr uint8_t kCursorDown = 80;

const NoteKey* FindNote(uint8_t ch) {
  const auto it = std::find_if(kNoteKeys.begin(), kNoteKeys.end(),
                               [ch](const NoteKey& n) { return n.key == ch; });
  return it == kNoteKeys.end() ? nullptr : &*it;
}

void ShowPhrase(std::span<const std::string_view> table, int colour) {
  const std::size_t n = DrawPhraseNumber(table.size());
  bgi::SetColor(colour);
  graphics::SelectTriplexFont(4, 0);
  bgi::MoveTo(bgi::GetMaxX() / 2, static_cast<int>(std::lround(0.2 * bgi::GetMaxY())));
  bgi::SetTextJustify(bgi::CenterText, bgi::TopText);
  bgi::OutText(table[n - 1]);
  bgi::SetTextJustify(bgi::LeftText, bgi::TopText);
}

}  // namespace

void PlayChirp() {
  if (!rewards::Settings().soundOn) return;
  for (int k = 0; k < kChirpTones; ++k)
    saa::Ton(kChirpFirstHz + kChirpStepHz * static_cast<uint32_t>(k), kChirpToneMs);
}

std::size_t DrawPhraseNumber(std::size_t count) {
  tasks::ReseedRandom();
  return tasks::RandomBelow(static_cast<uint32_t>(count)) + 1;
}

void ShowPraise() { ShowPhrase(kPraisePhrases, kPraiseColour); }
void ShowEncouragement() { ShowPhrase(kEncouragementPhrases, kEncouragementColour); }

bool IsLeavingKey(uint8_t ch) {
  return ch != 0 && kLeavingKeys.find(static_cast<char>(ch)) != std::string_view::npos;
}

uint8_t WaitForNextTask() {
  uint8_t last = ' ';
  rewards::SetLastKey(last);
  int16_t factor = kOctaveStart;
  for (;;) {
    con::NoSound();
    last = static_cast<uint8_t>(con::ReadKey());
    rewards::SetLastKey(last);
    if (IsLeavingKey(last)) return last;
    if (last == 0) {
      last = static_cast<uint8_t>(con::ReadKey());
      rewards::SetLastKey(last);
      if (last == kCursorDown && factor > kOctaveMin) factor = static_cast<int16_t>(factor / 2);
      if (last == kCursorUp && factor < kOctaveMax) factor = static_cast<int16_t>(factor * 2);
    } else if (const NoteKey* note = FindNote(last)) {
      con::Sound(static_cast<uint32_t>(std::lround(factor * note->base_hz)));
      // The tone stops as soon as the key is let go.
      pc::WaitForKeyRelease();
    }
    if (last == kEsc) return last;
  }
}

}  // namespace rewards

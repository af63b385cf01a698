#include "rewards/kaleidoscope/kaleidoscope.h"

#include <algorithm>

#include "platform/bgi/bgi.h"
#include "platform/console/console.h"
#include "platform/machine/machine.h"
#include "rewards/praise/praise.h"
#include "tasks/random.h"

namespace rewards {

namespace {

// A whole number from low to high, both included, each equally likely.
int Between(int low, int high) {
  return low + static_cast<int>(tasks::RandomBelow(static_cast<uint32_t>(high - low + 1)));
}

struct Segment {
  int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int16_t dx1 = 0, dy1 = 0, dx2 = 0, dy2 = 0;
  uint16_t steps = 0;
};

Segment NewSegment(int16_t cx, int16_t cy) {
  Segment s;
  s.x1 = static_cast<int16_t>(Between(0, cx));
  s.y1 = static_cast<int16_t>(Between(0, cy));
  s.x2 = static_cast<int16_t>(Between(0, cx));
  s.y2 = static_cast<int16_t>(Between(0, cy));
  s.dx1 = static_cast<int16_t>(Between(-8, 7));
  s.dy1 = static_cast<int16_t>(Between(-8, 7));
  s.dx2 = static_cast<int16_t>(Between(-8, 7));
  s.dy2 = static_cast<int16_t>(Between(-8, 7));
  s.steps = static_cast<uint16_t>(Between(5, 124));
  return s;
}

void DrawMirrored(const Segment& s) {
  bgi::Line(-s.x1, -s.y1, -s.x2, -s.y2);
  bgi::Line(-s.x1, s.y1, -s.x2, s.y2);
  bgi::Line(s.x1, -s.y1, s.x2, -s.y2);
  bgi::Line(s.x1, s.y1, s.x2, s.y2);
}

void DrawPattern() {
  const auto cx = static_cast<int16_t>(bgi::GetMaxX() / 2);
  const auto cy = static_cast<int16_t>(bgi::GetMaxY() / 2);
  uint16_t budget = kKaleidoscopeSteps;
  uint16_t clear_countdown = 0;
  bgi::SetViewPort(cx, cy, bgi::GetMaxX(), bgi::GetMaxY(), false);
  while (budget > 0 && !con::KeyPressed()) {
    if (clear_countdown == 0) {
      bgi::SetBkColor(Between(0, 15));
      bgi::ClearDevice();
      clear_countdown = static_cast<uint16_t>(Between(6, 29));
    }
    Segment s = NewSegment(cx, cy);
    bgi::SetColor(Between(1, bgi::GetMaxColor()));
    while (s.steps > 0 && budget > 0 && !con::KeyPressed()) {
      con::Delay(kKaleidoscopeStepMs);
      // Straight on: the points may leave the screen, the library cuts the lines there.
      s.x1 = static_cast<int16_t>(s.x1 + s.dx1);
      s.y1 = static_cast<int16_t>(s.y1 + s.dy1);
      s.x2 = static_cast<int16_t>(s.x2 + s.dx2);
      s.y2 = static_cast<int16_t>(s.y2 + s.dy2);
      DrawMirrored(s);
      --s.steps;
      --budget;
    }
    --clear_countdown;
  }
}

void Rest() {
  PlayChirp();
  // Passes of kRestPollMs until a key is waiting, at most kRestPolls - 1 of them: one sleep to
  // the key (or the last pass), then on to the end of the pass in which it came.
  con::Delay(kRestPollMs);
  if (!con::KeyPressed()) {
    const uint32_t left_ms = (kRestPolls - 2u) * kRestPollMs;
    const int64_t from_us = pc::NowMicroseconds();
    con::WaitForKey(left_ms);
    const auto ms =
        std::min(static_cast<uint32_t>((pc::NowMicroseconds() - from_us) / 1000), left_ms);
    con::Delay((ms + kRestPollMs - 1) / kRestPollMs * kRestPollMs - ms);
  }
  uint16_t counter = kRestChirpPasses;
  do {
    PlayChirp();
    con::Delay(kRestChirpGapMs);
    PlayChirp();
    con::Delay(kRestPassEndMs);
    --counter;
  } while (!con::KeyPressed() && counter >= 2);
  if (counter >= 2) con::ReadKeyCode();  // an extended key is taken whole
  bgi::SetBkColor(kAfterPauseBkColour);
}

}  // namespace

void RunKaleidoscopePause() {
  tasks::ReseedRandom();
  DrawPattern();
  Rest();
}

}  // namespace rewards

/*
 * Draws the title screen with its animated spiral and analogue clock, and the smaller spiral and
 * logo of the session header. RunTitleSequence opens graphics, lays out a full-screen viewport and
 * a bottom band, paints the texts and passes one TitleState to RunSpiral and then RunClock. Both
 * poll through PollInput, which clears the shared running flag; the stages after that still run,
 * but cut short. The two header functions keep no state and need graphics already started by the
 * caller.
 */
#include "rewards/title/title.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <numbers>

#include "graphics/graphics.h"
#include "platform/bgi/bgi.h"
#include "platform/console/console.h"
#include "rewards/praise/praise.h"
#include "saa/event/event.h"
#include "tasks/random.h"

#ifndef ZIFFEL_VERSION
#error "ZIFFEL_VERSION must come from the build"
#endif

namespace rewards {

namespace {

int Round(double v) { return static_cast<int>(std::lround(v)); }
// Positions are fractions of the largest coordinate, so the layout follows the adapter: 0.9 of 639
// gives 575.
int FracX(double f) { return Round(f * bgi::GetMaxX()); }
int FracY(double f) { return Round(f * bgi::GetMaxY()); }

void DoubleChirp() {
  PlayChirp();
  con::Delay(300);
  PlayChirp();
}

struct Offset {
  int dx = 0, dy = 0;
};

// The text drawn once at every offset from the base point, in the current colour.
void Layers(int x, int y, std::string_view text, std::initializer_list<Offset> offsets) {
  for (const Offset& o : offsets) bgi::OutTextXY(x + o.dx, y + o.dy, text);
}

// Must run before DrawLogo, which leaves viewport 1 selected for the spiral and the clock.
void DrawCredits() {
  graphics::SelectViewport(2);
  const int x = FracX(0.1328);
  bgi::SetColor(14);
  graphics::SelectSmallFont(6, 0);
  bgi::OutTextXY(x, 0, CopyrightLine());
  bgi::SetColor(15);
  graphics::SelectSmallFont(5, 0);
  bgi::OutTextXY(x, FracY(0.0416), VersionLine());
}

void DrawLogo() {
  graphics::SelectViewport(1);
  graphics::SelectTriplexFont(6, 0);
  int x = FracX(0.07);
  int y = FracY(0.0104);
  bgi::SetColor(6);
  Layers(x, y, kMakerLine, {{3, 0}, {2, 1}, {3, 1}});
  // Later layers cover earlier ones, so the colour drawn last is the face of the letters and the
  // first remains as an edge.
  bgi::SetColor(15);
  Layers(x, y, kMakerLine, {{1, 2}, {0, 3}, {1, 3}});

  graphics::SelectSansFont(8, 0);
  bgi::SetUserCharSize(7, 3, 5, 2);
  x = FracX(0.15);
  y = FracY(0.572);
  Layers(x, y, kProductTitle, {{2, 0}, {3, 1}, {4, 2}});
  bgi::SetColor(6);
  Layers(x, y, kProductTitle,
         {{2, 2}, {3, 2}, {1, 3}, {0, 4}, {1, 1}, {0, 2}, {2, 3}, {0, 3}, {1, 4}});
}

// ------------------------------------------------------------------ the spiral

struct Point {
  int16_t x = 0, y = 0;
};

// One slot more than the trail is long: Glitter follows Sparkle by 100 steps.
constexpr int kRingSlots = 101;
constexpr int kSpiralSteps = 126;
// The delay alone makes a full pass last at least 126 * 44 = 5544 ms.
constexpr uint32_t kSpiralStepMs = 44;

struct TitleState {
  bool running = false;
  std::array<Point, kRingSlots> ring{};
  int head = 0;
  int tail = 0;
};

void Sparkle(Point p) {
  bgi::SetLineStyle(bgi::SolidLn, 0, bgi::NormWidth);
  constexpr std::array<std::array<int, 2>, 4> kRings = {{{6, 14}, {10, 6}, {14, 14}, {16, 4}}};
  for (const auto& [radius, colour] : kRings) {
    bgi::SetColor(colour);
    bgi::Circle(p.x, p.y, radius);
  }
}

// A whole number from -7 to 7 as Trunc(16 r - 8) of a real 0 <= r < 1; 0 comes twice as often.
int GlitterOffset() {
  constexpr uint32_t kSteps = 1u << 24;
  const double r = tasks::RandomBelow(kSteps) / static_cast<double>(kSteps);
  return static_cast<int>(16 * r - 8);
}

void Glitter(Point p) {
  bgi::SetColor(0);
  bgi::Circle(p.x, p.y, 7);
  for (int colour : {1, 3, 7, 8, 9, 11, 15}) {
    const int a = GlitterOffset();
    const int b = GlitterOffset();
    bgi::PutPixel(p.x + a, p.y + b, colour);
  }
}

// A waiting key or a mouse movement ends the sequence; the poll takes the key. A key that
// arrives between the test and the poll ends it too, rather than being swallowed. Once the
// sequence has ended nothing more is taken: what is typed after that key is the main menu's.
void PollInput(TitleState& s, saa::Event& ev) {
  ev.kind = saa::EventKind::EVENT_NULL;
  // With ev already set to EVENT_NULL, callers see no event once the sequence has ended.
  if (!s.running) return;
  if (con::KeyPressed()) s.running = false;
  saa::EventHolen(ev);
  if (ev.kind == saa::EventKind::EVENT_MOUSE_MOVE || ev.kind == saa::EventKind::EVENT_TASTE)
    s.running = false;
}

void RunSpiral(TitleState& s) {
  s.running = true;
  const Point start{static_cast<int16_t>(bgi::GetMaxX() / 2 - 20),
                    static_cast<int16_t>(bgi::GetMaxY() / 2 - 50)};
  // For the first 100 steps the tail reads slots not yet reached by the spiral, so they must hold
  // a valid point, the centre.
  s.ring.fill(start);
  s.head = 0;
  s.tail = 0;
  saa::MausAn();
  saa::Event ev;
  saa::EventHolen(ev);  // the mouse's present position counts as reported
  tasks::ReseedRandom();
  // head and tail carry over between passes, so the second pass first glitters over the rest of
  // the first one's trail. After a key in the first pass, the second still chirps and draws one
  // step.
  for (int pass = 0; pass < 2; ++pass) {
    DoubleChirp();
    for (int t = 0;; ++t) {
      s.ring[static_cast<std::size_t>(s.head)] = {
          static_cast<int16_t>(Round(t * 0.99 * std::cos(0.1 * t)) + start.x),
          static_cast<int16_t>(Round(t * 0.75 * std::sin(0.1 * t)) + start.y)};
      Sparkle(s.ring[static_cast<std::size_t>(s.head)]);
      Glitter(s.ring[static_cast<std::size_t>(s.tail)]);
      // The new head is the slot just glittered, whose point is no longer needed. At t = 101 the
      // point goes into slot 100 and the tail reads slot 0, which holds the point of t = 1.
      s.head = s.tail;
      s.tail = s.tail == kRingSlots - 1 ? 0 : s.tail + 1;
      con::Delay(kSpiralStepMs);
      PollInput(s, ev);
      if (t == kSpiralSteps - 1 || !s.running) break;
    }
  }
  DoubleChirp();
}

// ------------------------------------------------------------------ the clock

constexpr int kFaceColour = 7;
// Appears on screen as colour 6.
constexpr int kHandColour = 22;
constexpr int kSecondHandColour = 14;
constexpr uint32_t kClickHz = 999;

struct Clock {
  int cx = 0, cy = 0, rx = 0, ry = 0, length = 0;
  double q = 1;
  // End points of the hands as last drawn; erasing needs them unchanged.
  Point hour, minute, second;
  int last_minute = -1, last_second = -1;  // not read yet
};

// Erases a hand by redrawing it in the face colour at the same end points. The hour hand goes with
// the minute hand, as it also moves each minute.
void DrawHands(const Clock& c, bool minute_changed, bool second_changed) {
  bgi::SetLineStyle(bgi::SolidLn, 0, bgi::ThickWidth);
  bgi::SetColor(minute_changed ? kFaceColour : kHandColour);
  bgi::Line(c.cx, c.cy, c.hour.x, c.hour.y);
  bgi::Line(c.cx, c.cy, c.minute.x, c.minute.y);
  bgi::SetLineStyle(bgi::SolidLn, 0, bgi::NormWidth);
  bgi::SetColor(second_changed ? kFaceColour : kSecondHandColour);
  // The second hand starts a quarter of its length beyond the centre, on the opposite side, as a
  // short tail.
  bgi::Line(c.cx + Round((c.cx - c.second.x) / 4.0), c.cy + Round((c.cy - c.second.y) / 4.0),
            c.second.x, c.second.y);
}

// Angle 0 points up and grows clockwise. Only the vertical part is scaled by q, so a hand keeps
// its apparent length on pixels that are not square.
Point HandEnd(const Clock& c, double angle, double length) {
  return {static_cast<int16_t>(c.cx + Round(length * std::sin(angle))),
          static_cast<int16_t>(c.cy - Round(length * std::cos(angle) * c.q))};
}

void RunClock(TitleState& s) {
  using std::numbers::pi;
  Clock c;
  c.cx = FracX(0.9);
  c.cy = FracY(0.89);
  int xasp = 0, yasp = 0;
  bgi::GetAspectRatio(xasp, yasp);
  c.q = static_cast<double>(xasp) / yasp;
  c.ry = bgi::GetMaxY() / 16;
  c.rx = Round(c.ry / c.q);

  bgi::SetColor(14);
  bgi::SetLineStyle(bgi::SolidLn, 0, bgi::NormWidth);
  bgi::SetFillStyle(bgi::SolidFill, kFaceColour);
  bgi::FillEllipse(c.cx, c.cy, c.rx, c.ry);
  for (int i = 0; i < 12; ++i) {
    const double a = i * pi / 6;
    const double dx = c.rx * std::sin(a);
    const double dy = c.ry * std::cos(a);
    bgi::Line(c.cx + Round(7 * dx / 8), c.cy - Round(7 * dy / 8), c.cx + Round(dx), c.cy - Round(dy));
  }
  // Divides before multiplying: rx = 29 gives 3 * 7 = 21, not 22.
  c.length = (c.rx / 9) * 7;
  c.hour = c.minute = c.second = {static_cast<int16_t>(c.cx), static_cast<int16_t>(c.cy)};

  saa::Event ev;
  do {
    // Redrawing all hands each pass also mends the gaps an erased second hand leaves in the
    // others.
    DrawHands(c, false, false);
    const con::TimeOfDay now = con::GetTime();
    const bool minute_changed = now.minute != c.last_minute;
    const bool second_changed = now.second != c.last_second;
    // The click lasts while the hands are redrawn, until NoSound. It bypasses PlayChirp, so the
    // sound setting does not silence it.
    if (second_changed) con::Sound(kClickHz);
    DrawHands(c, minute_changed, second_changed);
    c.last_minute = now.minute;
    c.last_second = now.second;
    con::NoSound();
    // Hours above 12 need no reduction because sine and cosine repeat. At 10:08 the hour hand
    // stands at 304 degrees.
    c.hour = HandEnd(c, (now.hour + now.minute / 60.0) * pi / 6, 0.6 * c.length);
    c.minute = HandEnd(c, now.minute * pi / 30, c.length);
    c.second = HandEnd(c, now.second * pi / 30, c.length);
    PollInput(s, ev);
    // After a pass that erased hands the next one draws them at once; otherwise nothing moves
    // before the next second: sleep until then or until input comes.
    if (s.running && ev.kind == saa::EventKind::EVENT_NULL && !minute_changed && !second_changed)
      saa::EventWarten(con::MsToNextSecond());
  } while (ev.kind != saa::EventKind::EVENT_MOUSE_MOVE && s.running);
}

}  // namespace

// This line and VersionLine must fit between 0.1328 of the screen width and the right edge in
// their small fonts, on narrow adapters too.
std::string CopyrightLine() { return "ZIFFEL   Copyright (C) 2026 die Autoren von ZIFFEL"; }

std::string VersionLine() {
  return std::string("Version ") + ZIFFEL_VERSION + "   Freie Software: GPL-2.0-or-later";
}

void RunTitleSequence() {
  graphics::StartGraphics(0, 0);
  graphics::DefineViewport(1, 0, 0, static_cast<int16_t>(bgi::GetMaxX()),
                           static_cast<int16_t>(bgi::GetMaxY()));
  graphics::DefineViewport(2, 0, static_cast<int16_t>(FracY(0.8)),
                           static_cast<int16_t>(bgi::GetMaxX()),
                           static_cast<int16_t>(bgi::GetMaxY()));
  graphics::ClearViewport(1, 7);
  // Has to follow the clearing of viewport 1, which covers the whole screen including this band.
  graphics::ClearViewport(2, 6);
  DrawCredits();
  DrawLogo();
  // Undoes the stretched character size set in DrawLogo.
  bgi::SetUserCharSize(1, 1, 1, 1);
  TitleState s;
  RunSpiral(s);
  RunClock(s);
  // Counterpart of the MausAn in RunSpiral.
  saa::MausAus();
  graphics::CloseGraphics();
}

void DrawOpeningSpiral() {
  DoubleChirp();
  bgi::SetLineStyle(bgi::SolidLn, 0, bgi::NormWidth);
  const int x0 = FracX(0.89);
  const int y0 = FracY(0.16);
  // Drawn without delay or input polling. The radius ends near 50 pixels across and 38 down, so on
  // a 640 x 480 screen the rings stay right of x = 447 and above y = 139, within the header band.
  for (int t = 0; t <= 126; ++t) {
    const int x = Round(t * 0.4 * std::cos(0.1 * t)) + x0;
    const int y = Round(t * 0.3 * std::sin(0.1 * t)) + y0;
    bgi::SetColor(14);
    bgi::Circle(x, y, 2);
    bgi::SetColor(4);
    bgi::Circle(x, y, 7);
  }
  DoubleChirp();
}

void DrawSmallLogo() {
  graphics::SelectTriplexFont(0, 0);
  bgi::SetColor(6);
  bgi::OutTextXY(FracX(0.8), 0, kSmallLogoMaker);
  bgi::SetColor(6);
  graphics::SelectSansFont(0, 0);
  bgi::OutTextXY(FracX(0.83), FracY(0.21), kSmallLogoProduct);
}

}  // namespace rewards

/*
 * Draws an analog face with a digital and a worded reading, and keeps them moving by overdrawing
 * rather than repainting. DrawClockFace works out the layout, stores it in g_clock and parks the
 * hands at the centre; from then on ClockPass draws the hands at the stored ends, asks for the
 * time, paints them over where a value changed and stores new ends. New ends therefore show only
 * on the next pass, which ClockDisplay runs without a wait after a change. The viewports have to
 * be defined for the current screen beforehand.
 */
#include "extras/clock/clock.h"

#include <cmath>
#include <numbers>

#include "extras/clock/clock_intern.h"
#include "extras/numberwords/numberwords.h"
#include "graphics/graphics.h"
#include "platform/bgi/bgi.h"
#include "platform/console/console.h"
#include "platform/machine/colours.h"

namespace extras {

namespace {

using namespace pc::colour;
constexpr int kHandColour = 22;  // shown by its low four bits on 16-colour screens
constexpr int kFaceColour = kLightGrey;

constexpr std::string_view kWordsStart = " Die Uhr zeigt jetzt: ";
constexpr std::string_view kWordsMiddle = " Uhr und ";
constexpr std::string_view kWordsEnd = " Minuten.";
constexpr std::string_view kDigitalSeparator = " : ";

ClockState g_clock;

// Halves away from zero.
int16_t Round(double v) { return static_cast<int16_t>(std::lround(v)); }

int MaxX() { return bgi::GetMaxX(); }
int MaxY() { return bgi::GetMaxY(); }

void Line(ScreenPoint from, ScreenPoint to) { bgi::Line(from.x, from.y, to.x, to.y); }

// A mark from num/den of the radius to its end, at the angle.
void Mark(double angle, int num, int den) {
  // Angle 0 points to the 12 and grows clockwise: the sine goes to x, and the cosine is subtracted
  // because y grows downwards.
  const double sx = g_clock.rx * std::sin(angle);
  const double sy = g_clock.ry * std::cos(angle);
  bgi::Line(g_clock.cx + Round(sx * num / den), g_clock.cy - Round(sy * num / den),
            g_clock.cx + Round(sx), g_clock.cy - Round(sy));
}

// The length counts in horizontal pixels, so only the vertical part is scaled by the aspect ratio.
// At 3:30 on a 640 by 480 screen, 0.6 of 119 at 105 degrees ends 69 right of the centre and 18
// below it.
ScreenPoint HandEnd(double angle, double scale) {
  const double h = g_clock.hand_length;
  return {static_cast<int16_t>(g_clock.cx + Round(h * std::sin(angle) * scale)),
          static_cast<int16_t>(g_clock.cy - Round(h * std::cos(angle) * scale * g_clock.aspect))};
}

}  // namespace

void InitClock() { g_clock = ClockState{}; }

ClockState& GetClockStateMutable() { return g_clock; }
const ClockState& GetClockState() { return g_clock; }

void DefineClockViewports() {
  const auto mx = static_cast<int16_t>(MaxX());
  const auto my = static_cast<int16_t>(MaxY());
  graphics::DefineViewport(kClockScreenViewport, 0, 0, mx, my);
  // With a largest y of 479 the words line covers rows 407 to 431 and the digital area rows 436 to
  // 474, so clearing one leaves the other alone.
  graphics::DefineViewport(kDigitalViewport, Round(0.01 * mx), Round(0.91 * my), Round(0.3 * mx),
                           Round(0.99 * my));
  graphics::DefineViewport(kWordsViewport, 0, Round(0.85 * my), mx, Round(0.9 * my));
}

std::string TwoDigitText(int value) {
  std::string text = std::to_string(value);
  if (text.size() == 1) text.insert(text.begin(), '0');
  return text;
}

// Erasing is drawing the same line again in the face colour, so the ends must not change between
// the two calls of a pass. The second hand comes last and lies over the others; painting it out
// cuts into them until the next pass redraws all three.
void DrawHands(bool minute_changed, bool second_changed) {
  const ScreenPoint centre{g_clock.cx, g_clock.cy};
  bgi::SetColor(minute_changed ? kFaceColour : kHandColour);
  bgi::SetLineStyle(bgi::SolidLn, 0, bgi::ThickWidth);
  Line(centre, g_clock.hands[0]);
  Line(centre, g_clock.hands[1]);
  if (second_changed) con::Sound(kTickFreqHz);
  bgi::SetColor(second_changed ? kFaceColour : kYellow);
  bgi::SetLineStyle(bgi::SolidLn, 0, bgi::NormWidth);
  Line(centre, g_clock.hands[2]);
}

void DrawClockFace(std::string_view hint1, std::string_view hint2) {
  graphics::ClearViewport(kClockScreenViewport, kLightRed);

  bgi::SetTextJustify(bgi::LeftText, bgi::TopText);
  bgi::SetColor(kWhite);
  // Offered here once per full drawing, the two fonts serve the passes by number alone.
  graphics::SelectSmallFont(5, bgi::HorizDir);
  bgi::OutTextXY(Round(0.45 * MaxX()), Round(0.92 * MaxY()), hint1);
  bgi::OutTextXY(Round(0.45 * MaxX()), Round(0.955 * MaxY()), hint2);

  int xasp = 0, yasp = 0;
  bgi::GetAspectRatio(xasp, yasp);
  g_clock.cx = static_cast<int16_t>(MaxX() / 2);
  // The integer division comes first: 479 / 100 * 49 is 196, and 199 gives 49.
  g_clock.cy = static_cast<int16_t>(MaxY() / 100 * 49);
  g_clock.aspect = static_cast<double>(xasp) / yasp;
  g_clock.ry = static_cast<int16_t>(MaxY() / 3);
  // Pixels taller than wide make the aspect less than 1, so dividing by it widens the face until
  // it looks round: on EGA a vertical radius of 116 goes with a horizontal one of 159.
  g_clock.rx = Round(g_clock.ry / g_clock.aspect);

  bgi::SetColor(kBrown);
  bgi::SetLineStyle(bgi::SolidLn, 0, bgi::NormWidth);
  bgi::SetFillStyle(bgi::SolidFill, kFaceColour);
  bgi::FillEllipse(g_clock.cx, g_clock.cy, g_clock.rx, g_clock.ry);

  bgi::SetLineStyle(bgi::SolidLn, 0, bgi::ThickWidth);
  for (int i = 0; i < 12; ++i) Mark(i * std::numbers::pi / 6, 7, 8);

  bgi::SetColor(kYellow);
  graphics::SelectTriplexFont(4, bgi::HorizDir);
  for (int i = 1; i <= 4; ++i) {
    const double angle = i * std::numbers::pi / 2;
    const double sx = g_clock.rx * std::sin(angle);
    const double sy = g_clock.ry * std::cos(angle);
    bgi::OutTextXY(g_clock.cx + Round(sx * 8 / 7) - MaxX() / 50,
                   g_clock.cy - Round(sy * 8 / 7) - MaxY() / 25, std::to_string(3 * i));
  }

  bgi::SetColor(kBrown);
  bgi::SetLineStyle(bgi::SolidLn, 0, bgi::NormWidth);
  for (int i = 0; i < 60; ++i) Mark(i * std::numbers::pi / 30, 17, 18);

  // 159 / 9 * 7 is 119, short of the hour marks that begin at 7/8 of the radius (139), so painting
  // out a hand leaves them whole.
  g_clock.hand_length = static_cast<int16_t>(g_clock.rx / 9 * 7);
  g_clock.hands.fill({g_clock.cx, g_clock.cy});

  graphics::ClearViewport(kDigitalViewport, kBrown);
}

bool ClockPass(const ClockTimeSource& now) {
  graphics::SelectViewport(kClockScreenViewport);
  DrawHands(false, false);
  const ClockTime t = now();
  // An empty optional differs from every number, so the first pass after InitClock clears both
  // areas.
  const bool minute_changed = g_clock.minute != t.minute;
  const bool second_changed = g_clock.second != t.second;
  DrawHands(minute_changed, second_changed);
  if (minute_changed) graphics::ClearViewport(kWordsViewport, kBrown);
  if (second_changed) graphics::ClearViewport(kDigitalViewport, kBrown);
  g_clock.second = t.second;
  g_clock.minute = t.minute;
  con::NoSound();

  graphics::SelectViewport(kDigitalViewport);
  bgi::SetColor(kYellow);
  bgi::SetTextStyle(bgi::TriplexFont, bgi::HorizDir, 4);
  bgi::OutTextXY(Round(0.005 * MaxX()), 0,
                 TwoDigitText(t.hour) + std::string(kDigitalSeparator) + TwoDigitText(t.minute) +
                     std::string(kDigitalSeparator) + TwoDigitText(t.second));

  graphics::SelectViewport(kWordsViewport);
  bgi::MoveTo(0, 0);
  bgi::SetColor(kYellow);
  bgi::SetTextStyle(bgi::SmallFont, bgi::HorizDir, 6);
  bgi::OutText(kWordsStart);
  NumberWords(std::to_string(t.hour));
  bgi::OutText(kWordsMiddle);
  NumberWords(std::to_string(t.minute));
  bgi::OutText(kWordsEnd);

  const double pi = std::numbers::pi;
  // A full turn is 12 hours, so hour 15 lands on the 3 without a modulo; the minutes move the hand
  // on between the hours.
  g_clock.hands[0] = HandEnd((t.hour + t.minute / 60.0) / 6 * pi, 0.6);
  g_clock.hands[1] = HandEnd(t.minute / 30.0 * pi, 1.0);
  g_clock.hands[2] = HandEnd(t.second / 30.0 * pi, 1.0);
  return minute_changed || second_changed;
}

void ClockDisplay(std::string_view hint1, std::string_view hint2, const ClockTimeSource& now) {
  DrawClockFace(hint1, hint2);
  do {
    const bool changed = ClockPass(now);
    // A pass that erased hands is followed at once by the one that draws them anew; otherwise
    // nothing moves before the next second.
    if (!changed) con::WaitForKey(con::MsToNextSecond());
  } while (!con::KeyPressed());
}

}  // namespace extras

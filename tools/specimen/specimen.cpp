// specimen: draws every stroked font at every size the program uses, the exercise screen's
// bands with their longest texts, and the drawing primitives, through the program's graphics
// layer, and writes the pictures, one screen below the other, as one PNG file.
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "platform/bgi/bgi.h"
#include "platform/console/console.h"
#include "platform/cp437/cp437.h"
#include "platform/machine/machine.h"
#include "platform/png/png_writer.h"

namespace {

// Draws four test pages through the program's graphics layer and stacks them in one picture for a
// PNG file. main reads the options, sets up the machine, console and graphics library, then runs
// the pages in order, copying the screen after each one before graphics mode is closed. The pages
// share no data of their own, but they do share the library's state: current colour, font, line
// style, fill, justification and viewport carry over from one call to the next, so the order of
// calls within a page matters. Positions are mostly fractions of the largest x and y, which lets
// the same code fit adapters of different resolution.
constexpr const char* kUsage =
    "usage: specimen [--adapter vga|ega|mcga|cga|att|herc] [-o FILE.png]\n"
    "Draws the stroked fonts at the program's sizes, the exercise screen's layout with its\n"
    "longest texts, and the drawing primitives, and writes them as one PNG (default\n"
    "specimen.png).\n";

// Texts are written here in UTF-8 and drawn in code page 437.
std::string T(const std::string& utf8) { return pc::Utf8ToCp437(utf8); }

// Rounds to the nearest pixel, halves away from zero, so that offsets to the left and right of a
// centre come out alike: 2.5 gives 3 and -2.5 gives -3.
int R(double v) { return static_cast<int>(std::lround(v)); }

// Takes UTF-8 and converts it here; a string that has already been through T must go to
// bgi::OutTextXY directly, or it would be converted twice.
void Text(int x, int y, const std::string& utf8) { bgi::OutTextXY(x, y, T(utf8)); }

// Leaves colour 1 and the small font selected, so callers set their own colour and font after it.
void Label(int x, int y, const std::string& text) {
  bgi::SetColor(1);
  graphics::SelectSmallFont(4, 0);
  Text(x, y, text);
}

// The screen as a person sees it: palette entries mapped to their colours.
void AppendScreen(pc::RgbImage& sheet) {
  const pc::Video& v = pc::GetVideo();
  // The first screen fixes the sheet's width. A later, wider screen would be cut at that width and
  // a narrower one filled up with black, which keeps the rows equally long.
  if (sheet.width == 0) sheet.width = v.width;
  for (int y = 0; y < v.height; ++y)
    for (int x = 0; x < sheet.width; ++x) {
      uint32_t rgb = 0x000000;
      // Two lookups: the low four bits of the pixel pick one of 16 palette entries, and that
      // entry's value picks the RGB colour.
      if (x < v.width)
        rgb = pc::kStandardRgb[v.palette[v.pixels[static_cast<size_t>(y) * v.width + x] & 15]];
      sheet.pixels.push_back(rgb);
    }
  for (int x = 0; x < sheet.width; ++x) sheet.pixels.push_back(0xFF00FF);  // page break
  // The extra line is the page break just added, so pixels.size() stays width x height. Four
  // screens of 480 lines give 4 x 481 = 1924.
  sheet.height += v.height + 1;
}

// Page 1: the title screen's logo, drawn in overlapping copies, the credits band and the
// small clock face.
void DrawTitle() {
  const int mx = bgi::GetMaxX(), my = bgi::GetMaxY();
  auto d = [](int v) { return static_cast<int16_t>(v); };
  graphics::DefineViewport(1, 0, 0, d(mx), d(my));
  graphics::DefineViewport(2, 0, d(R(0.8 * my)), d(mx), d(my));
  // Viewport 2 is the lower fifth of viewport 1, so the whole screen has to be cleared first or
  // the band would be lost.
  graphics::ClearViewport(1, 7);
  graphics::ClearViewport(2, 6);
  graphics::SelectViewport(2);
  bgi::SetColor(14);
  graphics::SelectSmallFont(6, 0);
  Text(R(0.1328 * mx), 0, "(C) Dr. Tavo - SoftWare, Ostwalm: Lernprogramme für Grundschüler");
  bgi::SetColor(15);
  graphics::SelectSmallFont(5, 0);
  Text(R(0.1328 * mx), R(0.0416 * my), "specimen: Titelbild mit allen Schriften der Titelfolge");
  // The logo and the clock are placed in whole-screen coordinates, the credits above in
  // coordinates of the band.
  graphics::SelectViewport(1);
  struct Offset {
    int dx, dy, colour;
  };
  graphics::SelectTriplexFont(6, 0);
  const int tx = R(0.07 * mx), ty = R(0.0104 * my);
  // Later copies cover earlier ones: the three in colour 6 lie to the right as a shadow, and the
  // three in colour 15 come last, down and to the left, and stay on top.
  for (const Offset o : {Offset{3, 0, 6}, Offset{2, 1, 6}, Offset{3, 1, 6}, Offset{1, 2, 15},
                         Offset{0, 3, 15}, Offset{1, 3, 15}}) {
    bgi::SetColor(o.colour);
    Text(tx + o.dx, ty + o.dy, "Dr. Tavo  -  SoftWare");
  }
  graphics::SelectSansFont(8, 0);
  // Stretches the letters to 7/3 of their width and 5/2 of their height. It follows the font
  // selection, which sets a size of its own.
  bgi::SetUserCharSize(7, 3, 5, 2);
  const int lx = R(0.15 * mx), ly = R(0.572 * my);
  // Here the order of colours is the other way round: the copies in 15 form the edge and those in
  // 6 are drawn over them.
  for (const Offset o : {Offset{2, 0, 15}, Offset{3, 1, 15}, Offset{4, 2, 15}, Offset{2, 2, 6},
                         Offset{3, 2, 6}, Offset{1, 3, 6}, Offset{0, 4, 6}, Offset{1, 1, 6},
                         Offset{0, 2, 6}, Offset{2, 3, 6}, Offset{0, 3, 6}, Offset{1, 4, 6}}) {
    bgi::SetColor(o.colour);
    Text(lx + o.dx, ly + o.dy, "MATHE-Ziffel");
  }
  bgi::SetUserCharSize(1, 1, 1, 1);
  int xasp = 0, yasp = 0;
  bgi::GetAspectRatio(xasp, yasp);
  const double q = static_cast<double>(xasp) / yasp;
  // Dividing by the aspect ratio makes the face look round where pixels are not square: with ry =
  // 29, q = 1 gives rx = 29 and q = 0.5 gives 58.
  const int cx = R(0.9 * mx), cy = R(0.89 * my), ry = my / 16, rx = R(ry / q);
  bgi::SetColor(14);
  bgi::SetLineStyle(bgi::SolidLn, 0, bgi::NormWidth);
  bgi::SetFillStyle(bgi::SolidFill, 7);
  bgi::FillEllipse(cx, cy, rx, ry);
  for (int i = 0; i < 12; ++i) {
    // Sine for x and cosine for y, with y subtracted because it grows downwards: i = 0 is twelve
    // o'clock, i = 3 is three o'clock.
    const double a = i * M_PI / 6, dx = rx * std::sin(a), dy = ry * std::cos(a);
    bgi::Line(cx + R(7 * dx / 8), cy - R(7 * dy / 8), cx + R(dx), cy - R(dy));
  }
  // The integer division comes first, so the length is a multiple of 7: rx = 29 gives 3 x 7 = 21.
  const int l = (rx / 9) * 7;
  bgi::SetColor(22);
  bgi::SetLineStyle(bgi::SolidLn, 0, bgi::ThickWidth);
  // l is measured in horizontal pixels, so the vertical part is scaled by q. The angles of 60 and
  // -60 degrees point the hands at two and at ten o'clock.
  bgi::Line(cx, cy, cx + R(0.6 * l * std::sin(M_PI / 3)), cy - R(0.6 * l * std::cos(M_PI / 3) * q));
  bgi::Line(cx, cy, cx + R(l * std::sin(-M_PI / 3)), cy - R(l * std::cos(-M_PI / 3) * q));
  bgi::SetLineStyle(bgi::SolidLn, 0, bgi::NormWidth);
  bgi::SetColor(14);
  bgi::Line(cx, cy, cx, cy + l);
}

// Page 2: the fonts at every size in use, with the German letters.
void DrawFonts() {
  const int mx = bgi::GetMaxX(), my = bgi::GetMaxY();
  graphics::DefineViewport(0, 0, 0, static_cast<int16_t>(mx), static_cast<int16_t>(my));
  graphics::ClearViewport(0, 15);
  struct Line {
    const char* label;
    int font;  // 1 triplex, 2 small, 3 sans-serif
    int size;
    bool user;  // sans-serif 8 followed by the user size 7/3 x 5/2
    const char* sample;
  };
  const Line lines[] = {
      {"triplex 0", 1, 0, false, "Dr. Tavo  Äpfel Öl Übung äöü ß 0123456789"},
      {"triplex 4", 1, 4, false, "Wer nicht rechnen kann,wird nicht reich"},
      {"triplex 6", 1, 6, false, "Dr. Tavo  -  SoftWare  Ü ß"},
      {"small 5", 2, 5, false,
       "Drücke eine Taste für die nächste Aufgabe.  ÄÖÜ äöü ß 0123456789 (x) <?>"},
      {"small 6", 2, 6, false,
       " Die Uhr zeigt jetzt: dreiundzwanzig Uhr und siebenundfünfzig Minuten."},
      {"small 7", 2, 7, false, " Zum Beispiel:  38 + 5 = 43, 43 - 7 = 36, mit Übertrag"},
      {"sans 0", 3, 0, false, "Ziffel  12 Aufgaben  3 Fehler  ÄÖÜ äöü ß"},
      {"sans 4", 3, 4, false, "Das ist leider falsch.   Wiederhole bitte."},
      {"sans 8", 3, 8, false, "Größe 8: Übung"},
      {"sans 8 user 7/3 x 5/2", 3, 8, true, "MATHE-Ziffel"},
  };
  // y runs down the page: each entry adds the label's height, the measured height of its sample
  // and a gap. With my = 479 the label takes 12 pixels and the gap 4.
  int y = R(0.01 * my);
  for (const Line& l : lines) {
    Label(R(0.005 * mx), y, l.label);
    y += R(0.025 * my);
    bgi::SetColor(0);
    switch (l.font) {
      // clang-format off
      case 1: graphics::SelectTriplexFont(static_cast<int16_t>(l.size), 0); break;
      case 2: graphics::SelectSmallFont(static_cast<int16_t>(l.size), 0); break;
      default: graphics::SelectSansFont(static_cast<int16_t>(l.size), 0); break;
        // clang-format on
    }
    // Must stand between the font selection and the measuring below, so that the box is computed
    // for the stretched letters.
    if (l.user) bgi::SetUserCharSize(7, 3, 5, 2);
    const int x = R(0.02 * mx);
    // Converted once for measuring and drawing alike; in UTF-8 an umlaut is two bytes and would be
    // measured as two characters.
    const std::string text = T(l.sample);
    const int w = bgi::TextWidth(text), h = bgi::TextHeight(text);
    // The text's box as the library measures it, in light grey behind the text.
    bgi::SetFillStyle(bgi::SolidFill, 7);
    // Both corners belong to the bar, hence the - 1 for a box of exactly w x h pixels. It is drawn
    // before the text, which it would otherwise cover.
    bgi::Bar(x, y, x + w - 1, y + h - 1);
    bgi::SetColor(0);
    bgi::OutTextXY(x, y, text);
    y += h + R(0.008 * my);
    if (l.user) bgi::SetUserCharSize(1, 1, 1, 1);
  }
}

// The exercise screen's header decoration: a small spiral of rings and the small logo.
void DrawSessionHeader(int mx, int my) {
  bgi::SetLineStyle(bgi::SolidLn, 0, bgi::NormWidth);
  // The angle 0.1 * t reaches 12.6, about two full turns, while the radius grows to 50 pixels
  // across and 38 down. Later rings are drawn over earlier ones.
  for (int t = 0; t <= 126; ++t) {
    const int x = R(t * 0.4 * std::cos(0.1 * t)) + R(0.89 * mx);
    const int y = R(t * 0.3 * std::sin(0.1 * t)) + R(0.16 * my);
    bgi::SetColor(14);
    bgi::Circle(x, y, 2);
    bgi::SetColor(4);
    bgi::Circle(x, y, 7);
  }
  bgi::SetColor(6);
  graphics::SelectTriplexFont(0, 0);
  Text(R(0.8 * mx), 0, "Dr. Tavo");
  graphics::SelectSansFont(0, 0);
  Text(R(0.83 * mx), R(0.21 * my), "Ziffel");
  graphics::SelectSmallFont(6, 0);
  bgi::SetColor(1);
  Text(R(0.02 * mx), R(0.02 * my), "specimen: the exercise screen with the longest texts");
}

// Page 3: the exercise screen's bands with the longest texts of the program.
void DrawSessionLayout() {
  using graphics::ClearViewport;
  using graphics::DefineViewport;
  using graphics::SelectViewport;
  const int mx = bgi::GetMaxX(), my = bgi::GetMaxY();
  auto d = [](int v) { return static_cast<int16_t>(v); };
  DefineViewport(0, 0, 0, d(mx), d(my));
  // Bands 1, 5, 3 and 4 follow each other down the screen; band 2 is the lower part of band 5.
  // With my = 479 the edges lie at 139, 287, 335 and 431.
  DefineViewport(1, 0, 0, d(mx), d(R(0.29 * my)));
  DefineViewport(2, 0, d(R(0.6 * my)), d(mx), d(R(0.7 * my)));
  DefineViewport(3, 0, d(R(0.7 * my)), d(mx), d(R(0.9 * my)));
  DefineViewport(4, 0, d(R(0.9 * my)), d(mx), d(my));
  DefineViewport(5, 0, d(R(0.29 * my)), d(mx), d(R(0.7 * my)));
  ClearViewport(0, 7);
  ClearViewport(1, 7);
  DrawSessionHeader(mx, my);

  // Task area: instruction, question, typed answer in 19-pixel cells, praise.
  ClearViewport(5, 4);
  bgi::SetColor(15);
  SelectViewport(5);
  graphics::SelectSmallFont(7, 0);
  Text(R(0.02 * mx), 0, "Ersetze ? durch <, > oder =");
  graphics::SelectSansFont(4, 0);
  const std::string question = T("(18 - 9) x 7 + 100 - 45 = ");
  const int question_width = bgi::TextWidth(question);
  bgi::OutTextXY(mx / 2 - question_width / 2 - R(0.05 * mx), R(0.1 * my), question);
  // With mx = 639 the question is moved 32 pixels left of centre, and answer_x lies 45 left of
  // where a centred question would end, so 13 pixels before the question's real end.
  const int answer_x = mx / 2 + question_width / 2 - R(0.07 * mx);
  // Given in screen coordinates, unlike the text positions within band 5. At mx = 639 the left
  // edge is answer_x + 13, which is where the question ends, give or take a pixel for odd widths.
  DefineViewport(8, d(answer_x + R(0.021 * mx)), d(R(0.38 * my)), d(mx), d(R(0.48 * my)));
  ClearViewport(8, 1);  // the answer band in blue here, to show its 48 pixels
  // The digits are placed relative to band 5 again. They come after the clearing of the answer
  // band, which would wipe them out.
  SelectViewport(5);
  bgi::SetColor(15);
  graphics::SelectSansFont(4, 0);
  int cursor_x = answer_x;
  for (char digit : std::string("1234567890")) {
    // The step comes before the digit, so the first one stands a cell to the right of answer_x.
    // The fixed step keeps narrow and wide digits at equal distances.
    cursor_x += R(0.03 * mx);
    bgi::OutTextXY(cursor_x, R(0.1 * my), std::string(1, digit));
  }
  cursor_x += R(0.03 * mx);
  bgi::OutTextXY(cursor_x, R(0.1 * my), "_");
  bgi::SetColor(14);
  graphics::SelectTriplexFont(4, 0);
  bgi::MoveTo(mx / 2, R(0.2 * my));
  // With centred justification OutText places the text around the current point. It is set back to
  // left afterwards, since the other texts are positioned by their left edge.
  bgi::SetTextJustify(bgi::CenterText, bgi::TopText);
  bgi::OutText(T("Wer nicht rechnen kann,wird nicht reich"));
  bgi::SetTextJustify(bgi::LeftText, bgi::TopText);

  // Clears the lower part of band 5, so it has to follow the drawing there.
  ClearViewport(2, 4);
  bgi::SetColor(14);
  graphics::SelectSmallFont(7, 0);
  Text(R(0.02 * mx), R(0.05 * my), " Zum Beispiel:  38 + 5 = 43, 43 - 7 = 36, mit Übertrag");

  ClearViewport(3, 7);
  bgi::SetColor(15);
  graphics::SelectSmallFont(5, 0);
  Text(R(0.02 * mx), 0,
       "Gib richtig ein und drücke dann <Enter>.    Drücke 'P' für Druck des Protokolls.");
  Text(R(0.02 * mx), R(0.032 * my),
       "Verbessere mit <Backspace> oder <F10>.     Drücke 'R' für Druck des Rechenblatts.");
  bgi::SetColor(1);
  Text(R(0.02 * mx), R(0.09 * my), "Drücke eine Taste für die nächste Aufgabe.");
  Text(R(0.02 * mx), R(0.09 * my) + R(0.032 * my), "Drücke die Esc-Taste für ein neues Thema.");

  ClearViewport(4, 7);
  bgi::SetColor(6);
  bgi::SetTextJustify(bgi::CenterText, bgi::TopText);
  graphics::SelectSansFont(0, 0);
  bgi::MoveTo(mx / 2, R(0.01 * my));
  bgi::OutText(T("123 Aufgaben                45 Fehler"));
  bgi::SetTextJustify(bgi::LeftText, bgi::TopText);
}

// The screen's extent and its aspect ratio, for the parts of page 4.
struct Page {
  // The largest coordinates, not the sizes: 639 for a screen 640 pixels wide.
  int mx = 0, my = 0;
  double q = 1;  // x aspect / y aspect
};

void DrawCircles(const Page& p) {
  const int mx = p.mx, my = p.my;
  Label(R(0.01 * mx), R(0.01 * my),
        "Circle r = 0, 1, 2, 5, 10, 20, 40 (round through the aspect ratio)");
  bgi::SetColor(0);
  int x = R(0.03 * mx);
  for (int r : {0, 1, 2, 5, 10, 20, 40}) {
    bgi::Circle(x, R(0.14 * my), r);
    // The step grows with the circle just drawn. Starting at 19 for mx = 639, the centres are 19,
    // 33, 49, 67, 91, 125 and 179.
    x += 2 * r + 14;
  }
  bgi::SetLineStyle(bgi::SolidLn, 0, bgi::ThickWidth);
  bgi::SetColor(4);
  // After the loop x is 273; adding the radius makes it the left edge of the thick circle instead
  // of its centre.
  bgi::Circle(x + 40, R(0.14 * my), 40);
  bgi::SetLineStyle(bgi::SolidLn, 0, bgi::NormWidth);
}

void DrawEllipses(const Page& p) {
  const int mx = p.mx, my = p.my;
  const double q = p.q;
  Label(R(0.01 * mx), R(0.26 * my), "FillEllipse: yellow rim, grey face; brown rim, light red");
  const int ry = my / 16;
  bgi::SetColor(14);
  bgi::SetFillStyle(bgi::SolidFill, 7);
  // The first ellipse is corrected by the aspect ratio to look round; the others have fixed pixel
  // radii.
  bgi::FillEllipse(R(0.08 * mx), R(0.36 * my), R(ry / q), ry);
  bgi::SetColor(6);
  bgi::SetFillStyle(bgi::SolidFill, 12);
  bgi::FillEllipse(R(0.25 * mx), R(0.36 * my), 60, 20);
  bgi::FillEllipse(R(0.4 * mx), R(0.36 * my), 8, 30);
  bgi::SetFillStyle(bgi::HatchFill, 1);
  bgi::FillEllipse(R(0.5 * mx), R(0.36 * my), 25, 25);
}

// A clock face as the clock screens draw it, with thick hour marks and colour 22 hands.
struct Face {
  // Centre and radii in screen pixels, handed on so that DrawPicture can cut a quarter out of the
  // face.
  int cx = 0, cy = 0, frx = 0, fry = 0;
};

Face DrawClockFace(const Page& p) {
  const int mx = p.mx, my = p.my;
  const int cx = R(0.75 * mx), cy = R(0.3 * my);
  const int fry = R(0.12 * my), frx = R(fry / p.q);
  bgi::SetColor(6);
  bgi::SetFillStyle(bgi::SolidFill, 7);
  bgi::FillEllipse(cx, cy, frx, fry);
  for (int i = 0; i < 12; ++i) {
    const double a = i * M_PI / 6;
    const double sx = frx * std::sin(a), sy = fry * std::cos(a);
    bgi::SetLineStyle(bgi::SolidLn, 0, bgi::ThickWidth);
    bgi::Line(cx + R(sx * 7 / 8), cy - R(sy * 7 / 8), cx + R(sx), cy - R(sy));
  }
  bgi::SetLineStyle(bgi::SolidLn, 0, bgi::NormWidth);
  for (int i = 0; i < 60; ++i) {
    const double a = i * M_PI / 30;
    const double sx = frx * std::sin(a), sy = fry * std::cos(a);
    // Minute marks cover the outer 1/18 of the radius, hour marks the outer 1/8, so every fifth
    // minute mark falls inside a thick hour mark of the same colour.
    bgi::Line(cx + R(sx * 17 / 18), cy - R(sy * 17 / 18), cx + R(sx), cy - R(sy));
  }
  bgi::SetColor(14);
  graphics::SelectTriplexFont(4, 0);
  for (int i = 1; i <= 4; ++i) {
    const double a = i * M_PI / 2;
    const double sx = frx * std::sin(a), sy = fry * std::cos(a);
    // The numerals stand outside the rim, at 8/7 of the radius. As text is placed by its upper
    // left corner, it is moved left and up by about half its size. i = 1 gives 3 on the right, i =
    // 4 gives 12 at the top.
    Text(cx + R(sx * 8 / 7) - mx / 50, cy - R(sy * 8 / 7) - my / 25, std::to_string(3 * i));
  }
  bgi::SetColor(22);  // shows as 6
  bgi::SetLineStyle(bgi::SolidLn, 0, bgi::ThickWidth);
  bgi::Line(cx, cy, cx + R(0.45 * frx), cy - R(0.3 * fry));
  bgi::Line(cx, cy, cx - R(0.2 * frx), cy - R(0.8 * fry));
  bgi::SetLineStyle(bgi::SolidLn, 0, bgi::NormWidth);
  bgi::SetColor(14);
  // Runs through the centre: a tail of 0.2 radius to the upper left and the hand of 0.8 to the
  // lower right.
  bgi::Line(cx - R(0.2 * frx), cy - R(0.2 * fry), cx + R(0.8 * frx), cy + R(0.8 * fry));
  return {cx, cy, frx, fry};
}

void DrawClippedViewports(const Page& p) {
  const int mx = p.mx, my = p.my;
  // The frame is drawn outside, the star and the text inside overflow.
  Label(R(0.01 * mx), R(0.47 * my), "SetViewPort with clipping on (left) and off (right)");
  const int top = R(0.53 * my), bottom = R(0.75 * my);
  for (int k = 0; k < 2; ++k) {
    const int left = R((0.05 + 0.5 * k) * mx), right = R((0.4 + 0.5 * k) * mx);
    // The frame lies one pixel outside the inner viewport, so it needs the whole screen. The
    // second pass also has to leave the viewport set by the first.
    bgi::SetViewPort(0, 0, mx, my, false);
    bgi::SetColor(8);
    bgi::Line(left - 1, top - 1, right + 1, top - 1);
    bgi::Line(left - 1, bottom + 1, right + 1, bottom + 1);
    bgi::Line(left - 1, top - 1, left - 1, bottom + 1);
    bgi::Line(right + 1, top - 1, right + 1, bottom + 1);
    bgi::SetViewPort(left, top, right, bottom, k == 0);
    const int w = right - left, h = bottom - top;
    bgi::SetLineStyle(bgi::SolidLn, 0, bgi::ThickWidth);
    for (int i = 0; i < 8; ++i) {
      bgi::SetColor(1 + i);
      const double a = i * M_PI / 8;
      // Eight lines through the centre, 22.5 degrees apart, make a star of 16 rays. They reach 0.7
      // w sideways and 0.9 h up and down, beyond the half width and half height, so the effect of
      // clipping shows.
      bgi::Line(w / 2 - R(0.7 * w * std::cos(a)), h / 2 - R(0.9 * h * std::sin(a)),
                w / 2 + R(0.7 * w * std::cos(a)), h / 2 + R(0.9 * h * std::sin(a)));
    }
    bgi::SetLineStyle(bgi::SolidLn, 0, bgi::NormWidth);
    bgi::SetColor(0);
    graphics::SelectSansFont(4, 0);
    Text(-20, h / 2 - 10, "abgeschnittener Text");
  }
  // Back to the whole screen with clipping: DrawPicture works in screen coordinates, and the last
  // pass had switched clipping off.
  bgi::SetViewPort(0, 0, mx, my, true);
}

// A picture taken and put back.
void DrawPicture(const Page& p, const Face& f) {
  const int mx = p.mx, my = p.my;
  const int cx = f.cx, cy = f.cy, frx = f.frx, fry = f.fry;
  Label(R(0.01 * mx), R(0.79 * my), "GetImage of a clock quarter; PutImage copy, XOR");
  // The upper right quarter, from the centre to the rim. The buffer gets its full size before
  // GetImage fills it.
  std::vector<uint8_t> picture(bgi::ImageSize(cx, cy - fry, cx + frx, cy));
  bgi::GetImage(cx, cy - fry, cx + frx, cy, picture);
  bgi::PutImage(R(0.5 * mx), R(0.77 * my), picture, bgi::CopyPut);
  // XOR combines colour numbers: on background still in colour 15, the face's 7 becomes 8 and a 15
  // becomes 0.
  bgi::PutImage(R(0.5 * mx) + frx + 10, R(0.77 * my), picture, bgi::XORPut);
}

// Page 4: circles, ellipses, thick lines, clipped viewports, colour numbers above 15, a
// picture put back, and the wrong-answer message.
void DrawPrimitives() {
  Page p;
  p.mx = bgi::GetMaxX();
  p.my = bgi::GetMaxY();
  int xasp = 0, yasp = 0;
  bgi::GetAspectRatio(xasp, yasp);
  p.q = static_cast<double>(xasp) / yasp;
  const int mx = p.mx, my = p.my;
  auto d = [](int v) { return static_cast<int16_t>(v); };
  graphics::DefineViewport(0, 0, 0, d(mx), d(my));
  graphics::ClearViewport(0, 15);
  DrawCircles(p);
  DrawEllipses(p);
  // The face has to be on the screen before DrawPicture reads it back.
  const Face face = DrawClockFace(p);
  DrawClippedViewports(p);
  DrawPicture(p, face);

  // The second wrong-answer message, centred, in its band.
  graphics::DefineViewport(6, 0, d(R(0.9 * my)), d(mx), d(my));
  // Cleared after the other parts, so whatever they drew into the lowest tenth disappears under
  // the message.
  graphics::ClearViewport(6, 1);
  bgi::SetColor(15);
  bgi::SetTextJustify(bgi::CenterText, bgi::TopText);
  graphics::SelectSansFont(4, 0);
  bgi::MoveTo(mx / 2, 0);
  bgi::OutText(T("Das ist auch falsch.   Richtig ist : 100"));
  bgi::SetTextJustify(bgi::LeftText, bgi::TopText);
}

}  // namespace

int main(int argc, char** argv) {
  std::string out = "specimen.png";
  pc::Adapter adapter = pc::Adapter::Vga;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    // An option given last without its value fails the test for a following argument and ends up
    // as an unknown argument.
    if ((arg == "-o" || arg == "--output") && i + 1 < argc) {
      out = argv[++i];
    } else if (arg == "--adapter" && i + 1 < argc) {
      const auto a = pc::AdapterFromName(argv[++i]);
      // The monochrome text adapter has a valid name but no graphics to draw on, so it is refused
      // like an unknown name.
      if (!a || *a == pc::Adapter::Mda) {
        std::cerr << "specimen: unknown or text-only adapter \"" << argv[i] << "\"\n" << kUsage;
        return 2;
      }
      adapter = *a;
    } else {
      std::cerr << "specimen: unknown argument \"" << arg << "\"\n" << kUsage;
      return 2;
    }
  }
  pc::MachineConfig config;
  config.adapter = adapter;
  pc::InitMachine(config);
  con::InitConsole();
  bgi::ResetLibrary();
  graphics::InitGraphics();
  graphics::ResetViewports();
  pc::RgbImage sheet;
  // The pages run inside RunProgram, which gives back an exit code; the sheet is captured by
  // reference and so outlives the run.
  const int code = pc::RunProgram([&] {
    for (auto page : {DrawTitle, DrawFonts, DrawSessionLayout, DrawPrimitives}) {
      graphics::StartGraphics(0, 0);
      page();
      // Has to come before CloseGraphics, while the page is still in video memory.
      AppendScreen(sheet);
      graphics::CloseGraphics();
    }
  });
  // Nothing is written unless the run ended with 0; an existing output file is left alone.
  if (code != 0) {
    std::cerr << "specimen: graphics mode could not start (exit code " << code << ")\n";
    return code;
  }
  std::string error;
  if (!pc::WritePng(out, sheet, &error)) {
    std::cerr << "specimen: " << error << "\n";
    return 1;
  }
  std::cout << "specimen: wrote " << out << " (" << sheet.width << " x " << sheet.height << ")\n";
  return 0;
}

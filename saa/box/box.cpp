/*
 * Draws framed dialog boxes in the chosen colour scheme and shows modal messages in them. SaaBox
 * colours and activates a window the caller created, then adds title, separator lines and key
 * legend; it never closes the window. SaaMeldung builds on it: it sizes and centres a window for
 * its text, waits for a key or a click on the legend, and closes the window again. Colours go
 * through SaaFarbe, which reads the current scheme on each call.
 */
#include "saa/box/box.h"

#include <algorithm>
#include <string>
#include <vector>

#include "saa/event/event.h"
#include "saa/scr/scr.h"

namespace saa {

// One row per colour scheme; callers number the columns from 1, so entry 13 is index 12.
const std::array<std::array<uint16_t, 19>, 5> Farbschemata = {{
    {0x30, 0x70, 0x1F, 0x74, 0x70, 0x1F, 0x17, 0x78, 0x74, 0x74, 0x47, 0x06, 0x70, 0x07, 0x4C, 0x4F,
     0x60, 0x1F, 0x4F},
    {0x70, 0x70, 0x0F, 0x71, 0x70, 0x0F, 0x07, 0x78, 0x71, 0x70, 0x70, 0x47, 0x70, 0x70, 0x70, 0x71,
     0x60, 0x1F, 0x4F},
    {0x40, 0x30, 0x4F, 0x31, 0x30, 0x4F, 0x47, 0x38, 0x31, 0x30, 0x70, 0x30, 0x70, 0x30, 0x74, 0x74,
     0x60, 0x1F, 0x4F},
    {0x70, 0x70, 0x07, 0x74, 0x70, 0x0F, 0x07, 0x78, 0x74, 0x70, 0x70, 0x0F, 0x70, 0x0F, 0x71, 0x71,
     0x60, 0x1F, 0x4F},
    {0x07, 0x70, 0x07, 0x07, 0x07, 0x70, 0x78, 0x07, 0x0F, 0x70, 0x07, 0x07, 0x70, 0x70, 0x0F, 0x0F,
     0x78, 0x70, 0x0F},
}};

// Out-of-range values are pulled to the nearest end: entry 0 reads entry 1, entry 25 reads entry
// 19, and a scheme number past the table reads the last row.
uint8_t SaaFarbe(int eintrag) {
  const size_t schema = std::min<size_t>(Toolbox().colourScheme, Farbschemata.size() - 1);
  const size_t e = static_cast<size_t>(std::clamp(eintrag, 1, 19) - 1);
  return static_cast<uint8_t>(Farbschemata[schema][e] & 0xFF);
}

namespace {

constexpr std::string_view kEingabe = "<\xC4\xD9=Eingabe";
constexpr std::string_view kAbbruch = "Esc=Abbruch";
constexpr std::string_view kWiederholen = "<\xC4\xD9=Wiederholen";
constexpr std::string_view kHilfe = "F1=Hilfe";
// The literal is split because a hex escape takes in every hex digit that follows, and the "c"
// would be one.
constexpr std::string_view kNaechste =
    "Bild\x19=N\x84"
    "chste";
constexpr std::string_view kVorherige = "Bild\x18=Vorherige";

constexpr uint8_t kLinie = 0xC4;  // ─
constexpr uint8_t kCR = 13;

struct Stil {
  int rahmen;   // frame and interior
  int legende;  // key legends
};

// Returns entry numbers for SaaFarbe, not attributes; an unknown type gets the standard pair.
Stil StilVon(int typ) {
  switch (typ) {
    case kBoxFehler:
      return {17, 19};
    case kBoxInfo:
      return {18, 19};
    default:
      return {11, 12};
  }
}

// Writes text into the working area from column x of row y, cut at its right edge.
void SchreibeGeschnitten(int x, int y, std::string_view text, int attr) {
  const int breite = GetWinState().bereich.breite;
  // Keeps the subtraction below from going negative, which as a size_t would be huge and cut
  // nothing. With width 20 and x = 18, three characters remain.
  if (x > breite) return;
  text = text.substr(0, std::min<size_t>(text.size(), static_cast<size_t>(breite - x + 1)));
  // A negative attribute means the window's own colour.
  if (attr >= 0)
    WinTextAttr(x, y, text, static_cast<uint8_t>(attr));
  else
    WinText(x, y, text);
}

// Splits at carriage returns alone and keeps empty lines: a text ending in one yields an empty
// last line. The views point into the caller's text, which must outlive them.
std::vector<std::string_view> TeileZeilen(std::string_view text) {
  std::vector<std::string_view> zeilen;
  size_t anfang = 0;
  for (;;) {
    const size_t cr = text.find(static_cast<char>(kCR), anfang);
    if (cr == std::string_view::npos) {
      zeilen.push_back(text.substr(anfang));
      return zeilen;
    }
    zeilen.push_back(text.substr(anfang, cr - anfang));
    anfang = cr + 1;
  }
}

}  // namespace

bool SaaBox(std::string_view titel, Fenster* fenster, int tasten, int typ) {
  const Stil stil = StilVon(typ);
  const uint8_t c = SaaFarbe(stil.rahmen);
  WinFarben(fenster, 0, c, c);
  WinSchatten(fenster);
  // On failure nothing has been written into the box, and closing the window stays the caller's
  // job.
  if (!WinAktivieren(fenster)) return false;

  const int w = fenster->w;
  const int h = fenster->h;
  const int innen = w - 2;
  const MausVersteckt maus;
  if (!titel.empty()) {
    WinFeld(1, 1, innen, 1, ' ', SaaFarbe(13));
    std::string t(titel);
    if (static_cast<int>(t.size()) < w - 5) t = " " + t + " ";
    // Centres the title in the interior: at w = 40 a padded title of 7 characters starts in column
    // 16. A title too long for the box starts in column 1 and is cut on the right.
    const int spalte = std::max(1, (w - 2 - static_cast<int>(t.size())) / 2 + 1);
    SchreibeGeschnitten(spalte, 1, t, SaaFarbe(14));
    WinFeldZeichen(1, 2, innen, 1, kLinie);
  }
  // The interior has h - 2 rows; the last holds the legend and the one above it this line.
  if (h - 3 >= 1) WinFeldZeichen(1, h - 3, innen, 1, kLinie);

  const int zeile = h - 2;
  const int farbe = SaaFarbe(stil.legende);
  // The paging legend has fixed columns and ignores the other flags.
  if ((tasten & kLegendeSeiten) != 0) {
    SchreibeGeschnitten(3, zeile, kNaechste, farbe);
    SchreibeGeschnitten(19, zeile, kVorherige, farbe);
    SchreibeGeschnitten(37, zeile, kEingabe, farbe);
    SchreibeGeschnitten(51, zeile, kHilfe, farbe);
    return true;
  }
  int spalte = 3;
  // The advance is the text length plus a gap of three: 11 + 3 = 14, or 15 + 3 = 18 for the repeat
  // legend.
  const auto legende = [&](std::string_view text, int vorschub) {
    SchreibeGeschnitten(spalte, zeile, text, farbe);
    spalte += vorschub;
  };
  if ((tasten & kLegendeEingabe) != 0) legende(kEingabe, 14);
  if ((tasten & kLegendeAbbruch) != 0) legende(kAbbruch, 14);
  // Repeat uses the Enter key and brings its own Esc legend, so it appears just when neither of
  // those was requested.
  if ((tasten & kLegendeWiederholen) != 0 && (tasten & (kLegendeEingabe | kLegendeAbbruch)) == 0) {
    legende(kWiederholen, 18);
    legende(kAbbruch, 14);
  }
  if ((tasten & kLegendeHilfe) != 0) legende(kHilfe, 14);
  return true;
}

void SaaMeldung(std::string_view text, int typ) {
  if (text.empty()) return;
  text = text.substr(0, std::min<size_t>(text.size(), 255));
  const ToolboxState& t = Toolbox();
  const std::vector<std::string_view> zeilen = TeileZeilen(text);

  size_t laengste = 0;
  for (const std::string_view z : zeilen) laengste = std::max(laengste, z.size());
  int breite = static_cast<int>(laengste);
  // Eleven is the length of the Enter legend, which must fit even under a short text.
  if (breite <= 10) breite = 11;
  breite = std::min(breite, t.ScreenColumns - 10);
  // On 25 rows at most 17 lines are shown; further ones are dropped.
  const int anzahl = std::min(static_cast<int>(zeilen.size()), t.ScreenRows - 8);

  const int x = (t.ScreenColumns - breite - 4) / 2;
  const int y = (t.ScreenRows - anzahl - 4) / 2;
  const EventState& e = GetEventState();
  // The extra 6 columns are a frame and two blanks on either side; the extra 6 rows are the frame,
  // a blank row above and below the text, the separator and the legend.
  Fenster* fenster = WinErzeugen(x, y, breite + 6, anzahl + 6);
  if (fenster == nullptr) {
    Ton(e.PiepFrequenz, e.PiepDauer);
    return;
  }
  if (!SaaBox("", fenster, kLegendeEingabe, typ)) {
    // The window exists although the box could not be shown, so it must be released here.
    WinSchliessen(fenster);
    Ton(e.PiepFrequenz, e.PiepDauer);
    return;
  }
  const int h = anzahl + 6;
  {
    // The enclosing block ends this object's life before the event loop, where the mouse is needed
    // for the click.
    const MausVersteckt maus;
    for (int i = 0; i < anzahl; ++i) {
      const std::string_view z = zeilen[static_cast<size_t>(i)];
      ScrText(x + 3, y + 2 + i,
              z.substr(0, std::min<size_t>(z.size(), static_cast<size_t>(breite))));
    }
  }

  Event ev;
  for (;;) {
    EventHolen(ev);
    if (ev.kind == EventKind::EVENT_TASTE && (ev.key == taste::kEnter || ev.key == taste::kEsc))
      break;
    // This is the place of the Enter legend: SaaBox writes its 11 characters from column 3 of
    // interior row h - 2, so on the screen they cover x + 3 to x + 13.
    if (ev.kind == EventKind::EVENT_L_PRESS && ev.y == y + h - 2 && ev.x >= x + 3 && ev.x <= x + 13)
      break;
    // Sleeps just when nothing was pending; other events are taken and dropped.
    if (ev.kind == EventKind::EVENT_NULL) EventWarten();
  }
  WinSchliessen(fenster);
}

}  // namespace saa

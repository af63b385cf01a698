/*
 * Polls mouse, Alt key and keyboard and hands out at most one event per call, by comparing the
 * devices with what was last reported. That memory lies in one shared record, which also holds the
 * mouse wrapper's state, the saved text cursor and the beep settings. EventHolen reads without
 * waiting; EventWarten sleeps until one of the same sources has changed, so loops alternate the
 * two. The mouse takes part only after a first mouse call has run MausInit. Loops that follow the
 * buttons themselves must report the final state back, or EventHolen delivers the change again.
 */
#include "saa/event/event.h"

#include "platform/machine/machine.h"
#include "saa/event/event_intern.h"
#include "saa/scr/scr.h"

namespace saa {

namespace {

EventState g_event;

using K = EventKind;

// Alt-key codes of A..Z: 256 + the scan code of the letter key.
constexpr std::array<uint16_t, 26> kAltBuchstaben = {
    286, 304, 302, 288, 274, 289, 290, 291, 279, 292, 293, 294, 306,
    305, 280, 281, 272, 275, 287, 276, 278, 303, 273, 301, 277, 300,
};

constexpr uint16_t kAltNull = 385;  // Alt+0; Alt+1 .. Alt+9 are 376 .. 384
constexpr uint16_t kAltEins = 376;

constexpr uint8_t kKleinUe = 129, kGrossUe = 154;
constexpr uint8_t kKleinAe = 132, kGrossAe = 142;
constexpr uint8_t kKleinOe = 148, kGrossOe = 153;

}  // namespace

// From both buttons down (last row) the release of either one is EVENT_B_RELEASE. A direct change
// from left to right counts as a press of the right one. The diagonal is EVENT_NULL, so unchanged
// buttons report nothing.
const std::array<std::array<EventKind, 4>, 4> kTastenUebergang = {{
    {K::EVENT_NULL, K::EVENT_L_PRESS, K::EVENT_R_PRESS, K::EVENT_B_PRESS},
    {K::EVENT_L_RELEASE, K::EVENT_NULL, K::EVENT_R_PRESS, K::EVENT_B_PRESS},
    {K::EVENT_R_RELEASE, K::EVENT_L_PRESS, K::EVENT_NULL, K::EVENT_B_PRESS},
    {K::EVENT_B_RELEASE, K::EVENT_B_RELEASE, K::EVENT_B_RELEASE, K::EVENT_NULL},
}};

EventState& GetEventStateMutable() { return g_event; }
const EventState& GetEventState() { return g_event; }

void EventInit() { g_event = EventState{}; }

void EventHolen(Event& ev) {
  ev.kind = K::EVENT_NULL;
  ev.key = 0;
  ev.command = 0;
  ev.ticks = Ticks();
  ev.shiftState = UmschaltStatus();
  ev.buttons = ev.x = ev.y = 0;

  if (g_event.MouseAvailable) {
    MausPosition(ev.buttons, ev.x, ev.y);
    // Keeps the column index of the 4 by 4 table within 0..3.
    ev.buttons &= 3;
    ev.kind = kTastenUebergang[g_event.letzteTasten][ev.buttons];
    if (ev.kind != K::EVENT_NULL) {
      // letztesX and letztesY stay as they were, so a move that came with the click is reported by
      // the next call.
      g_event.letzteTasten = ev.buttons;
      return;
    }
    if (ev.x != g_event.letztesX || ev.y != g_event.letztesY) {
      g_event.letztesX = ev.x;
      g_event.letztesY = ev.y;
      ev.kind = K::EVENT_MOUSE_MOVE;
      return;
    }
  }

  const bool altJetzt = BitsGesetzt(ev.shiftState, pc::shift::kAlt);
  if (altJetzt != g_event.altGedrueckt) {
    g_event.altGedrueckt = altJetzt;
    if (altJetzt) {
      ev.kind = K::EVENT_ALT_PRESS;
      return;
    }
    // A release is dropped while a key is waiting or when the Alt press was taken elsewhere.
    // altGedrueckt is already updated, so the release is not made up later, and a waiting key is
    // read below in the same call.
    if (!pc::BiosKeyWaiting() && !pc::AltPressTaken()) {
      ev.kind = K::EVENT_ALT_RELEASE;
      return;
    }
  }

  if (pc::BiosKeyWaiting()) {
    ev.kind = K::EVENT_TASTE;
    ev.key = TasteHolen();
  }
}

namespace {

// Whether EventHolen would report something now; reads the machine's state without polling it.
bool EventBereit() {
  // A dropped Alt release counts as ready here too, so EventHolen can still give EVENT_NULL after
  // a wait; callers have to loop.
  const pc::Keyboard& k = pc::GetKeyboard();
  if (k.count > 0) return true;
  if (BitsGesetzt(k.shift_flags, pc::shift::kAlt) != g_event.altGedrueckt) return true;
  if (!g_event.MouseAvailable) return false;
  const pc::Mouse& m = pc::GetMouse();
  if ((m.buttons & 3) != g_event.letzteTasten) return true;
  const int x = g_event.zellenSkalierung ? m.x / 8 + 1 : m.x;
  const int y = g_event.zellenSkalierung ? m.y / 8 + 1 : m.y;
  return x != g_event.letztesX || y != g_event.letztesY;
}

}  // namespace

void EventWarten(uint32_t max_ms) {
  // Widened to 64 bits before multiplying: 5,000,000 ms are 5,000,000,000 microseconds, more than
  // 32 bits hold.
  const int64_t deadline =
      max_ms == kWartenOhneEnde ? pc::kNoDeadline : pc::NowMicroseconds() + int64_t{max_ms} * 1000;
  pc::WaitFor(EventBereit, deadline);
}

uint16_t TasteHolen() {
  if (!pc::BiosKeyWaiting()) return 0;
  const pc::BiosKey k = pc::BiosReadKey();
  return k.character != 0 ? k.character : static_cast<uint16_t>(256 + k.scan);
}

uint16_t UmschaltStatus() { return pc::BiosShiftFlags(); }

uint32_t Ticks() { return pc::BiosTicks(); }

uint8_t Grossbuchstabe(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 'A');
  switch (c) {
    case kKleinUe:
      return kGrossUe;
    case kKleinAe:
      return kGrossAe;
    case kKleinOe:
      return kGrossOe;
    default:
      return c;
  }
}

std::string GrossText(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(Grossbuchstabe(static_cast<uint8_t>(c)));
  return r;
}

bool IstUmlaut(uint8_t c) {
  return c == kKleinUe || c == kKleinAe || c == kGrossAe || c == kKleinOe || c == kGrossOe ||
         c == kGrossUe;
}

uint16_t AltCode(uint8_t c) {
  if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return kAltBuchstaben[c - 'A'];
  if (c == '0') return kAltNull;
  // Digits 1 to 9 run on without gaps: '9' gives 376 + 8 = 384.
  if (c >= '1' && c <= '9') return static_cast<uint16_t>(kAltEins + (c - '1'));
  return 0;
}

bool BitsGesetzt(uint16_t wert, uint16_t maske) { return (wert & maske) == maske; }

int MausInit() {
  if (g_event.mausInitialisiert) return g_event.mausTasten;
  // Set before the reset, so a machine without a mouse is asked just once as well.
  g_event.mausInitialisiert = true;
  g_event.mausTasten = pc::MouseReset();
  g_event.treiberDa = g_event.mausTasten > 0;
  g_event.MouseAvailable = g_event.treiberDa;
  g_event.mausCursor = -1;
  return g_event.mausTasten;
}

void MausAn() {
  MausInit();
  if (g_event.treiberDa && g_event.mausCursor != 0) {
    pc::MouseShow();
    g_event.mausCursor = 0;
  }
}

bool MausAus() {
  MausInit();
  // The driver counts hide calls, so a second hide would need a second show; mausCursor keeps the
  // calls paired.
  if (!g_event.treiberDa || g_event.mausCursor != 0) return true;
  pc::MouseHide();
  g_event.mausCursor = -1;
  return false;
}

void MausPosition(uint16_t& buttons, uint16_t& x, uint16_t& y) {
  MausInit();
  uint8_t b = 0;
  int px = 0, py = 0;
  if (g_event.treiberDa) pc::MouseRead(b, px, py);
  if (g_event.zellenSkalierung) {
    // Pixels 0..7 are cell 1, pixel 79 is cell 10. Without a driver the zeros become cell 1, 1.
    px = px / 8 + 1;
    py = py / 8 + 1;
  }
  buttons = b;
  x = static_cast<uint16_t>(px);
  y = static_cast<uint16_t>(py);
}

void MausWarten(uint16_t buttons, uint16_t x, uint16_t y) {
  MausInit();
  if (!g_event.treiberDa) return;
  for (;;) {
    uint16_t b = 0, cx = 0, cy = 0;
    MausPosition(b, cx, cy);
    if (b != buttons || cx != x || cy != y) return;
    uint8_t rb = 0;
    int px = 0, py = 0;
    // The sleep needs raw pixels as its baseline. A move inside the same cell ends it, but the
    // loop then finds the cell unchanged and sleeps again.
    pc::MouseRead(rb, px, py);
    pc::WaitForMouseChange(rb, px, py);
  }
}

void MausTastenGemeldet(uint16_t buttons) { g_event.letzteTasten = buttons & 3; }

void LinksLosAbwarten() {
  if (!g_event.MouseAvailable) return;
  uint16_t b = 0, x = 0, y = 0;
  for (MausPosition(b, x, y); b & 1; MausPosition(b, x, y)) MausWarten(b, x, y);
  MausTastenGemeldet(b);
}

void CursorVerstecken() {
  // Saved only while visible; a second hide would otherwise overwrite the saved form with the
  // hidden one.
  if (g_event.cursorSichtbar) {
    const CursorInfo c = ScrLiesCursor();
    g_event.cursorX = c.x;
    g_event.cursorY = c.y;
    g_event.cursorStart = c.start;
    g_event.cursorEnde = c.ende;
    g_event.cursorGesichert = true;
  }
  ScrCursorForm(32, 0);
  g_event.cursorSichtbar = false;
}

void CursorZeigen() {
  if (g_event.cursorGesichert) {
    ScrCursorPos(g_event.cursorX, g_event.cursorY);
    ScrCursorForm(g_event.cursorStart, g_event.cursorEnde);
  }
  g_event.cursorSichtbar = true;
}

void Ton(uint32_t freq_hz, uint32_t dauer_ms) {
  pc::Sound(freq_hz);
  pc::Delay(dauer_ms);
  pc::NoSound();
}

void SaaPiep() {
  if (g_event.PiepAn) Ton(g_event.PiepFrequenz, g_event.PiepDauer);
}

}  // namespace saa

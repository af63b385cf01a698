// Keyboard, mouse and events: one stream of Event records from keyboard, Alt key and mouse,
// the small keyboard routines of the toolbox, the mouse-driver wrapper, saving and restoring
// the text cursor, and the toolbox beep.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace saa {

enum class EventKind : uint16_t {
  EVENT_NULL = 0,
  EVENT_MOUSE_MOVE = 1,
  EVENT_L_PRESS = 2,
  EVENT_R_PRESS = 3,
  EVENT_B_PRESS = 4,
  EVENT_L_RELEASE = 5,
  EVENT_R_RELEASE = 6,
  EVENT_B_RELEASE = 7,
  EVENT_TASTE = 8,
  EVENT_ALT_PRESS = 9,
  EVENT_ALT_RELEASE = 10,
  EVENT_BEFEHL = 11,
};

struct Event {
  EventKind kind = EventKind::EVENT_NULL;
  uint16_t key = 0;         // EVENT_TASTE: the key code
  uint16_t shiftState = 0;  // BIOS keyboard flags (bit 3 = Alt held)
  uint16_t buttons = 0;     // bit 0 left, bit 1 right (with a mouse only)
  uint16_t x = 0, y = 0;    // mouse cell, 1-based (with a mouse only)
  uint16_t command = 0;     // EVENT_BEFEHL: the menu command
  uint32_t ticks = 0;       // BIOS clock ticks when the event was taken
};

// Key codes: a character key gives its code 1..255, a key without one 256 + its scan code.
namespace taste {
inline constexpr uint16_t kEnter = 13;
inline constexpr uint16_t kEsc = 27;
inline constexpr uint16_t kF1 = 315;
inline constexpr uint16_t kF10 = 324;
inline constexpr uint16_t kHome = 327;
inline constexpr uint16_t kUp = 328;
inline constexpr uint16_t kPgUp = 329;
inline constexpr uint16_t kLeft = 331;
inline constexpr uint16_t kRight = 333;
inline constexpr uint16_t kEnd = 335;
inline constexpr uint16_t kDown = 336;
inline constexpr uint16_t kPgDn = 337;
}  // namespace taste

// Button event kind by buttons at the last reported change (row) and buttons now (column).
extern const std::array<std::array<EventKind, 4>, 4> kTastenUebergang;

struct EventState {
  // Input state of EventHolen.
  bool altGedrueckt = false;
  uint16_t letzteTasten = 0;            // buttons at the last button event
  uint16_t letztesX = 0, letztesY = 0;  // last reported mouse cell

  // Mouse wrapper.
  bool mausInitialisiert = false;
  bool treiberDa = false;
  int mausCursor = -1;  // 0 shown, -1 hidden
  bool zellenSkalierung = true;
  int mausTasten = 0;           // buttons the driver reported
  bool MouseAvailable = false;  // tested by everyone before a mouse call

  // Text cursor saved by CursorVerstecken.
  bool cursorSichtbar = true;
  bool cursorGesichert = false;
  int cursorX = 1, cursorY = 1;
  uint8_t cursorStart = 6, cursorEnde = 7;

  // Beep settings.
  bool PiepAn = true;
  uint32_t PiepFrequenz = 1000;  // Hz
  uint32_t PiepDauer = 200;      // ms
};
// A read-only view; the module and its tests write it through saa/event/event_intern.h.
const EventState& GetEventState();

// Start-up of this layer: input state cleared, beep on at 1000 Hz for 200 ms, mouse module
// reset (no driver call yet: the first mouse operation resets the driver), text cursor visible.
void EventInit();

void EventHolen(Event& ev);  // never waits; EVENT_NULL when nothing happened
// Sleeps until EventHolen has something to report (a key, an Alt change, a button or a new
// mouse cell) or max_ms pass; reads nothing. For loops that poll EventHolen and found nothing.
inline constexpr uint32_t kWartenOhneEnde = UINT32_MAX;
void EventWarten(uint32_t max_ms = kWartenOhneEnde);
uint16_t TasteHolen();      // key code, 0 when no key is waiting
uint16_t UmschaltStatus();  // BIOS keyboard flags
uint32_t Ticks();

uint8_t Grossbuchstabe(uint8_t c);  // a-z and ü ä ö upper-cased
std::string GrossText(std::string_view s);
bool IstUmlaut(uint8_t c);    // ü ä Ä ö Ö Ü
uint16_t AltCode(uint8_t c);  // Alt-key code of a letter or digit, else 0
bool BitsGesetzt(uint16_t wert, uint16_t maske);

int MausInit();  // resets the driver on the first call; number of buttons or 0
void MausAn();
bool MausAus();  // true if the cursor was hidden already (or there is no driver)
void MausPosition(uint16_t& buttons, uint16_t& x, uint16_t& y);
// Sleeps until the buttons or the mouse cell differ from the given ones (MausPosition's units);
// keys typed meanwhile stay in the type-ahead buffer.
void MausWarten(uint16_t buttons, uint16_t x, uint16_t y);
// The buttons as they are now count as reported: EventHolen gives no button event for a change
// that a loop of its own has followed.
void MausTastenGemeldet(uint16_t buttons);
// Waits until the left button is up, whatever the right one does meanwhile, and takes the
// buttons as reported; keys stay in the type-ahead buffer. Returns at once without a mouse.
void LinksLosAbwarten();

// Hides the mouse cursor for the lifetime of the object and shows it again afterwards only if
// it was visible before.
class MausVersteckt {
 public:
  MausVersteckt() : warVersteckt_(MausAus()) {}
  ~MausVersteckt() {
    if (!warVersteckt_) MausAn();
  }
  MausVersteckt(const MausVersteckt&) = delete;
  MausVersteckt& operator=(const MausVersteckt&) = delete;

 private:
  bool warVersteckt_;
};

void CursorVerstecken();
void CursorZeigen();

void Ton(uint32_t freq_hz, uint32_t dauer_ms);
void SaaPiep();

}  // namespace saa

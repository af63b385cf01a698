/*
 * Turns a numbered error into German message lines and shows them in a box when the program ends
 * with an error. SaaFehlerAusloesen records the toolbox routine at fault and throws; SaaExit later
 * reads the exit state, fills in the texts, draws the box and waits for Enter or Esc. The lines
 * pass between these steps in one shared record. That record also owns the screen buffer,
 * allocated at start-up so that the box can save the screen beneath it without asking for memory
 * after a failure.
 */
#include "saa/fehler/fehler.h"

#include <algorithm>
#include <cstdio>

#include "platform/machine/machine.h"
#include "saa/event/event.h"
#include "saa/fehler/fehler_intern.h"

namespace saa {

namespace {

FehlerState g_fehler;

// The texts hold umlauts as hex escapes. A literal is split where the next letter is itself a hex
// digit, as in "ge\x94" "ffnet", because the escape would otherwise swallow it.
struct Meldung {
  uint16_t nummer;
  std::string_view text;
};

// Message lines by error number (code page 437).
constexpr Meldung kMeldungen[] = {
    {0, "Kein Fehler aufgetreten."},
    {2, "Datei nicht gefunden."},
    {3, "Pfad nicht gefunden."},
    {4, "Zuviele offene Dateien."},
    {5, "Zugriff verweigert."},
    {6, "Handle ung\x81ltig."},
    {8, "Zuwenig Speicher."},
    {10, "Environment ung\x81ltig."},
    {11, "Befehlsformat ung\x81ltig."},
    {12, "Ung\x81ltiger Dateimodus."},
    {15, "Laufwerksnummer unzul\x84ssig."},
    {18, "Keine weiteren Dateieintr\x84ge."},
    {100, "Fehler beim Lesen von der Diskette."},
    {101, "Fehler beim Schreiben auf die Diskette."},
    {102, "Datei-Variable ist keiner Datei zugeordnet."},
    {103,
     "Datei ist nicht ge\x94"
     "ffnet."},
    {104,
     "Datei nicht f\x81r Leseoperationen ge\x94"
     "ffnet."},
    {105,
     "Datei nicht f\x81r Schreiboperationen ge\x94"
     "ffnet."},
    {106, "Ung\x81ltiges numerisches Format."},
    {150, "Diskette ist schreibgesch\x81tzt."},
    {151, "Ger\x84t nicht bekannt/angeschlossen."},
    {152, "Laufwerk ist nicht betriebsbereit."},
    {153, "Ung\x81ltiger DOS-Funktionscode."},
    {154, "CRC-Daten-Fehler."},
    {155, "Ung\x81ltiger Disketten-Parameterblock (DPB)."},
    {156, "Positionierungsfehler auf Platte/Diskette."},
    {157, "Unbekanntes Medium."},
    {158, "Sektor nicht gefunden."},
    {159, "Kein Papier im Drucker."},
    {160, "Ger\x84te-Schreibfehler."},
    {161, "Ger\x84te-Lesefehler."},
    {162, "Hardware-Fehler."},
    {200, "Division durch Null."},
    {201,
     "Bereichs\x81"
     "berpr\x81"
     "fung hat Fehler entdeckt."},
    {202,
     "Stack-\x9A"
     "berlauf."},
    {203,
     "Heap-\x9A"
     "berlauf."},
    {204, "Ung\x81ltige Zeigeroperation."},
    {205,
     "Flie\xE1komma-\x9A"
     "berlauf."},
    {206, "Flie\xE1komma-Unterlauf."},
    {207, "Flie\xE1komma-Fehler."},
    {1000,
     "Heap-\x9A"
     "berlauf."},
    {1001, "Zeiger zeigt nicht mehr auf Struktur."},
    {1008, "Verkettete Liste der MKBs zerst\x94rt."},
    {1009, "Doppelte Fenster-ID."},
};
constexpr std::string_view kMeldungUnbekannt = "Fehlernummer ist nicht bekannt!";

constexpr std::string_view kArtDos = "Dos-Fehler aufgetreten !";
constexpr std::string_view kArtDatei = "Fehler bei Dateibearbeitung !";
constexpr std::string_view kArtKritisch = "Kritischer Fehler aufgetreten !";
constexpr std::string_view kArtLaufzeit = "Laufzeitfehler aufgetreten !";

constexpr std::string_view kAdresseUnbekannt = "unbekannt";
constexpr std::string_view kMarkeAdresse = "Adresse :";
constexpr std::string_view kMarkeNummer = "Nummer  :";
constexpr std::string_view kMarkeArt = "Art     :";
constexpr std::string_view kBeendet = "Programmbearbeitung beendet !";
constexpr std::string_view kEingabe = "<\xC4\xD9=Eingabe";

// The error box: 13 rows; kind line at row 2, the three labelled lines at rows 4-6, the end
// line at row 8, a rule at row 10 and the key legend at row 11.
constexpr int kBoxHoehe = 13;
// Length of kBeendet, so the end line fits even when the other lines are shorter.
constexpr int kMindestBreite = 29;
constexpr int kRandLinks = 3;    // text column inside the box
// The labels are 9 characters long and start at column 3, which leaves column 12 blank before the
// values.
constexpr int kWertSpalte = 13;  // column of address, number and message
constexpr uint8_t kBoxFarbe = 0x1F;
constexpr uint8_t kBoxMono = 0x70;
constexpr uint8_t kEingabeFarbe = 0x4F;

constexpr uint8_t kEckeOL = 0xDA, kEckeOR = 0xBF, kEckeUL = 0xC0, kEckeUR = 0xD9;
constexpr uint8_t kWaagrecht = 0xC4, kSenkrecht = 0xB3;

// Cut to kFehlerZeileMax characters, since routine and file names can be of any length.
void SetzeArtToolbox(std::string_view datei, std::string_view routine) {
  std::string art = "SAA-Toolbox-Fehler in ";
  art.append(routine).append(" (Datei: ").append(datei).append(").");
  g_fehler.SaaFehlerArt = art.substr(0, kFehlerZeileMax);
}

// x and y are the top left corner and w the full width including the frame. The area is filled
// first, as the frame and the texts are written over it.
void ZeichneBox(int x, int y, int w) {
  const FehlerState& f = g_fehler;
  ScrFeld(x, y, w, kBoxHoehe, ' ', ScrMonochrom() ? kBoxMono : kBoxFarbe);
  for (int zeile : {0, 10, kBoxHoehe - 1}) ScrFeldZeichen(x + 1, y + zeile, w - 2, 1, kWaagrecht);
  ScrFeldZeichen(x, y + 1, 1, kBoxHoehe - 2, kSenkrecht);
  ScrFeldZeichen(x + w - 1, y + 1, 1, kBoxHoehe - 2, kSenkrecht);
  ScrSetzeZeichen(x, y, kEckeOL);
  ScrSetzeZeichen(x + w - 1, y, kEckeOR);
  ScrSetzeZeichen(x, y + kBoxHoehe - 1, kEckeUL);
  ScrSetzeZeichen(x + w - 1, y + kBoxHoehe - 1, kEckeUR);

  // Lines that would not fit are cut two blanks before the right side.
  const auto passend = [w](std::string_view s, int spalte) {
    // With w = 35 and column 3 this leaves 29 characters: columns 3 to 31, two blanks, then the
    // frame at 34. The max stops a negative count from turning into a huge size_t.
    return s.substr(0, static_cast<size_t>(std::max(0, w - spalte - 3)));
  };
  ScrText(x + kRandLinks, y + 2, passend(f.SaaFehlerArt, kRandLinks));
  ScrText(x + kRandLinks, y + 4, kMarkeAdresse);
  ScrText(x + kRandLinks, y + 5, kMarkeNummer);
  ScrText(x + kRandLinks, y + 6, kMarkeArt);
  ScrText(x + kWertSpalte, y + 4, SaaFehlerAdresse(f.fehlerAdresse));
  ScrText(x + kWertSpalte, y + 5, std::to_string(f.SaaFehlerNummer));
  ScrText(x + kWertSpalte, y + 6, passend(f.SaaFehlerText, kWertSpalte));
  ScrText(x + kRandLinks, y + 8, kBeendet);
  ScrTextAttr(x + kRandLinks, y + 11, kEingabe, kEingabeFarbe);
}

}  // namespace

FehlerState& GetFehlerStateMutable() { return g_fehler; }
const FehlerState& GetFehlerState() { return g_fehler; }

// The buffer is sized from ScreenColumns and ScreenRows, so the toolbox state has to hold them
// before this runs; 80 by 25 gives 2000 cells.
void FehlerInit() {
  g_fehler = FehlerState{};
  const ToolboxState& t = Toolbox();
  g_fehler.saaPufferZellen =
      static_cast<size_t>(t.ScreenColumns) * static_cast<size_t>(t.ScreenRows);
  g_fehler.SaaPuffer = std::make_unique<Zelle[]>(g_fehler.saaPufferZellen);
}

std::span<Zelle> SaaPuffer() {
  if (!g_fehler.SaaPuffer) return {};
  return {g_fehler.SaaPuffer.get(), g_fehler.saaPufferZellen};
}

std::span<Zelle> SaaPufferAnfordern() {
  // Allocates only when the buffer is missing. If that fails, the cell count stays 0 and the
  // caller gets an empty span.
  if (!g_fehler.SaaPuffer) {
    const ToolboxState& t = Toolbox();
    const size_t zellen = static_cast<size_t>(t.ScreenColumns) * static_cast<size_t>(t.ScreenRows);
    g_fehler.SaaPuffer = SaaGetMem<Zelle>(zellen);
    g_fehler.saaPufferZellen = g_fehler.SaaPuffer ? zellen : 0;
  }
  return SaaPuffer();
}

// Compares with the recorded groessterBlock; nothing is reserved by asking.
bool SaaSpeicherFrei(size_t bytes) { return bytes <= g_fehler.groessterBlock; }

void SaaFehlerAusloesen(std::string_view datei, std::string_view routine, uint16_t nummer) {
  SetzeArtToolbox(datei, routine);
  // Does not return. The kind line is written before the throw, and the cleared address makes the
  // box show "unbekannt".
  g_fehler.fehlerAdresse.reset();
  throw pc::RunError{nummer, std::string(routine), std::string(datei)};
}

// The limits are exclusive: 99 is still a DOS error, 100 a file error, 150 a critical one and 200
// a runtime error. From 250 on the result is empty, as those numbers get their kind line from
// SetzeArtToolbox.
std::string_view SaaFehlerArtFuer(uint16_t nummer) {
  if (nummer < 100) return kArtDos;
  if (nummer < 150) return kArtDatei;
  if (nummer < 200) return kArtKritisch;
  if (nummer < 250) return kArtLaufzeit;
  return {};
}

std::string_view SaaFehlerMeldung(uint16_t nummer) {
  for (const Meldung& m : kMeldungen)
    if (m.nummer == nummer) return m.text;
  return kMeldungUnbekannt;
}

void SaaFehlerTexte() {
  const uint16_t n = g_fehler.SaaFehlerNummer;
  // From 250 on SaaFehlerArt is left alone, so SetzeArtToolbox must have run before.
  if (n < 250) g_fehler.SaaFehlerArt = std::string(SaaFehlerArtFuer(n));
  g_fehler.SaaFehlerText = std::string(SaaFehlerMeldung(n).substr(0, kFehlerZeileMax));
}

std::string SaaFehlerAdresse(std::optional<uint32_t> adresse) {
  if (!adresse) return std::string(kAdresseUnbekannt);
  char text[16];
  // High word first, then low word: 0x12340056 becomes "1234:0056".
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(*adresse >> 16),
                static_cast<unsigned>(*adresse & 0xFFFF));
  return text;
}

void SaaExit() {
  const pc::ExitState& ende = pc::GetExitState();
  // A normal end, or an exit code without error details, shows no box.
  if (ende.code == 0 || !ende.error) return;

  // The box must be seen: back to text mode and to the physical page.
  if (pc::IsGraphicsMode(pc::GetVideo().mode))
    pc::BiosSetVideoMode(ScrMonochrom() ? pc::mode::kText80Mono : pc::mode::kText80Colour);
  ScrSeitenModus(kModusBild);

  // Both cursors go off before the area is saved and drawn. The text cursor is switched directly,
  // so the one saved by CursorVerstecken is not touched.
  MausAus();
  ScrCursorForm(32, 0);

  FehlerState& f = g_fehler;
  f.SaaFehlerNummer = static_cast<uint16_t>(ende.code);
  // Names the routine from the thrown error itself; without one, the kind line already in the
  // record is kept.
  if (f.SaaFehlerNummer >= 250 && !ende.error->routine.empty())
    SetzeArtToolbox(ende.error->file, ende.error->routine);
  SaaFehlerTexte();

  const ToolboxState& t = Toolbox();
  // The message starts 10 columns right of the kind line, hence the + 10. Error 200 has a message
  // of 20 characters and a kind line of 28, so max(29, 28, 30) = 30 and w = 36. On an 80 by 25
  // screen that gives x = 23 and y = 6.
  const int laengste = std::max({kMindestBreite, static_cast<int>(f.SaaFehlerArt.size()),
                                 static_cast<int>(f.SaaFehlerText.size()) + 10});
  const int w = std::min(laengste + 6, t.ScreenColumns - 2);
  const int x = (t.ScreenColumns - w) / 2 + 1;
  const int y = (t.ScreenRows - kBoxHoehe) / 2;

  // SaaPuffer exists from start-up on; should it be missing, the box stays on the screen.
  const std::span<Zelle> puffer = SaaPuffer();
  // Decides both the save and the later restore, so the screen is never restored from a buffer
  // that was not filled.
  const bool gesichert = puffer.size() >= static_cast<size_t>(w * kBoxHoehe);
  if (gesichert) ScrFeldZuPuffer(x, y, w, kBoxHoehe, puffer);
  ZeichneBox(x, y, w);

  Event ev;
  // Other events are read and ignored. The wait comes only after an empty poll, so pending input
  // is worked off first.
  for (;;) {
    EventHolen(ev);
    if (ev.kind == EventKind::EVENT_TASTE && (ev.key == taste::kEnter || ev.key == taste::kEsc))
      break;
    if (ev.kind == EventKind::EVENT_NULL) EventWarten();
  }

  // Must use the same rectangle as the save, because the buffer holds its cells without position
  // or size.
  if (gesichert) ScrPufferZuFeld(x, y, w, kBoxHoehe, puffer);
  if (ScrMonochrom())
    ScrCursorForm(12, 13);
  else
    ScrCursorForm(6, 7);
  ScrCursorPos(1, 24);
  // Cleared so that a later error does not show this address.
  f.fehlerAdresse.reset();
}

}  // namespace saa

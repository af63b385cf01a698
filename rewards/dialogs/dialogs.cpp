#include "rewards/dialogs/dialogs.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console/console.h"
#include "rewards/mainscreen/mainscreen.h"
#include "rewards/praise/praise.h"
#include "saa/event/event.h"
#include "shell/state/state.h"

namespace rewards {

namespace {

// Texts, code page 437.
constexpr std::string_view kTonZeile1 = " Wenn der Ton dich st\x94rt, so kannst du ihn ";
constexpr std::string_view kTonZeile2 = " hiermit aus- oder auch wieder einschalten.";
constexpr std::string_view kTonFrage = " Tippe bitte A f\x81r aus oder E f\x81r ein : ";

constexpr std::string_view kPauseZeile1 = " Hier kannst du eingeben, wie oft du \x81" "ben willst, ";
constexpr std::string_view kPauseZeile2 = " bevor ich das bunte Kaleidoskop zeige.           ";
constexpr std::string_view kPauseBisher = " Bis jetzt sind es ";
constexpr std::string_view kPauseMal = " mal.";
constexpr std::string_view kPauseBitte = "    Gib eine neue Zahl zwischen 3 und 100 ein     ";
constexpr std::string_view kPauseEingabe = "    und best\x84tige mit <ENTER> : ";
constexpr std::string_view kKlarAnfang = "    Alles klar, nun zeige ich nach ";
constexpr std::string_view kKlarEnde = " Aufgaben";
constexpr std::string_view kKlarZeile2 = "    zur Belohnung das bunte Kaleidoskop !         ";
constexpr std::string_view kKlarTaste = "             Dr\x81" "cke bitte eine Taste.             ";

constexpr int kTonSpalte = 17;
constexpr int kTonBreite = 43;
constexpr int kPauseSpalte = 15;
constexpr int kPauseBreite = 50;

constexpr int kSchreibtisch = 7;  // light grey around the form
constexpr int kFormGrund = 4;     // red
constexpr int kFormSchrift = 14;  // yellow

constexpr int16_t kMinIntervall = 3;
constexpr int16_t kMaxIntervall = 100;
constexpr size_t kMaxZiffern = 5;

// A key as one code: the character, or 256 + the scan code of an extended key.
uint16_t LiesTaste() {
  const auto c = static_cast<uint8_t>(con::ReadKey());
  if (c != 0) return c;
  return static_cast<uint16_t>(256 + static_cast<uint8_t>(con::ReadKey()));
}

void Formular() {
  con::TextBackground(kSchreibtisch);
  con::ClrScr();
  con::TextBackground(kFormGrund);
  con::TextColor(kFormSchrift);
}

void Zeile(int spalte, int zeile, std::string_view text) {
  con::GotoXY(spalte, zeile);
  con::WriteLn(text);
}

std::string Leer(int breite) { return std::string(static_cast<size_t>(breite), ' '); }

// The digits typed up to Enter; a sixth or later digit is shown but not kept. No value without
// a digit.
std::optional<int32_t> LiesZahl() {
  std::string ziffern;
  std::optional<int32_t> wert;
  for (;;) {
    const uint16_t taste = LiesTaste();
    if (taste == saa::taste::kEnter) return wert;
    if (taste < '0' || taste > '9') continue;
    con::Write(static_cast<char>(taste));
    if (ziffern.size() < kMaxZiffern) ziffern += static_cast<char>(taste);
    wert = std::stoi(ziffern);
  }
}

}  // namespace

void AskSoundSetting() {
  saa::MausAus();
  saa::CursorZeigen();
  Formular();
  const std::string leer = Leer(kTonBreite);
  Zeile(kTonSpalte, 8, leer);
  Zeile(kTonSpalte, 9, kTonZeile1);
  Zeile(kTonSpalte, 10, kTonZeile2);
  Zeile(kTonSpalte, 11, leer);
  Zeile(kTonSpalte, 14, leer);
  con::GotoXY(kTonSpalte, 14);
  con::Write(kTonFrage);

  uint16_t taste = 0;
  do {
    taste = LiesTaste();
  } while (taste != 'a' && taste != 'A' && taste != 'e' && taste != 'E');
  con::Write(static_cast<char>(taste));
  shell::Settings().soundOn = taste == 'e' || taste == 'E';

  RedrawMainScreen();
}

void AskPauseInterval() {
  saa::MausAus();
  const std::string leer = Leer(kPauseBreite);
  int32_t wert = 0;
  for (;;) {
    Formular();
    saa::CursorZeigen();
    Zeile(kPauseSpalte, 8, leer);
    Zeile(kPauseSpalte, 9, kPauseZeile1);
    Zeile(kPauseSpalte, 10, kPauseZeile2);
    Zeile(kPauseSpalte, 11, leer);
    Zeile(kPauseSpalte, 12, leer);
    con::GotoXY(kPauseSpalte, 12);
    con::Write(kPauseBisher);
    con::WriteInt(shell::Settings().pauseInterval);
    con::WriteLn(kPauseMal);
    Zeile(kPauseSpalte, 13, leer);
    Zeile(kPauseSpalte, 16, leer);
    Zeile(kPauseSpalte, 17, kPauseBitte);
    Zeile(kPauseSpalte, 18, leer);
    Zeile(kPauseSpalte, 19, leer);
    con::GotoXY(kPauseSpalte, 18);
    con::Write(kPauseEingabe);

    const std::optional<int32_t> zahl = LiesZahl();
    PlayChirp();
    if (zahl && *zahl >= kMinIntervall && *zahl <= kMaxIntervall) {
      wert = *zahl;
      break;
    }
  }
  shell::Settings().pauseInterval = static_cast<int16_t>(wert);
  saa::CursorVerstecken();

  Formular();
  Zeile(kPauseSpalte, 9, leer);
  Zeile(kPauseSpalte, 10, leer);
  con::GotoXY(kPauseSpalte, 10);
  con::Write(kKlarAnfang);
  con::WriteInt(wert);
  con::WriteLn(kKlarEnde);
  Zeile(kPauseSpalte, 11, kKlarZeile2);
  Zeile(kPauseSpalte, 12, leer);
  Zeile(kPauseSpalte, 14, kKlarTaste);

  while (!con::KeyPressed()) {
  }
  PlayChirp();
  RedrawMainScreen();
}

}  // namespace rewards

#include "extras/guessing/guessing.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console/console.h"
#include "rewards/mainscreen/mainscreen.h"
#include "saa/event/event.h"
#include "tasks/random.h"

namespace extras {

namespace {

// Texts, code page 437.
constexpr std::string_view kErrateZeile1 =
    "I C H   E R R A T E   J E D E   G E H E I M Z A H L   B I S   1 0 0, ";
constexpr std::string_view kErrateZeile2 = "D I E   D U   D I R   G E M E R K T   H A S T   ! ! !";
constexpr std::string_view kEscEnde = "              <Esc> - Taste  =  E N D E               ";
constexpr std::string_view kIstEs = "  Ist es etwa die super geheime Zahl ";
constexpr std::string_view kIstEsEnde = " ?!";
constexpr std::string_view kJvhHilfe = "  (J f\x81r Ja, V f\x81r weiter vorn, H f\x81r weiter hinten)   ";
constexpr std::string_view kJvhFrage = "  Gib J, V oder H ein: ";
constexpr std::string_view kSoSo = "  So, so, das ist also die super geheime Zahl ";
constexpr std::string_view kSoSoEnde = " !!";
constexpr std::string_view kGedacht = "  ! ! !  Das habe ich mir doch gleich gedacht  ! ! !   ";
constexpr std::string_view kNochmalErrate = "  Leertaste = nochmal,     < Esc > - Taste = E N D E";

constexpr std::string_view kRateTitel = "   R A T E   E I N E   Z A H L   B I S  1 0 0   ! !    ";
constexpr std::string_view kBitteWarte = "   Bitte warte - ich denke mir eine Zahl aus!";
constexpr std::string_view kGibDeinen = "   Gib deinen ";
constexpr std::string_view kVersuchEin = ". Versuch ein: ";
constexpr std::string_view kDanebenVorn = "    ";
constexpr std::string_view kDaneben = " ist es nicht.";
constexpr std::string_view kGroesser = "    Versuch es mit einer GR\x99SSEREN Zahl!";
constexpr std::string_view kKleiner = "    Versuch es mit einer KLEINEREN Zahl!";
constexpr std::string_view kHurra = "           ***  Hurra, ";
constexpr std::string_view kRichtig = " ist richtig.  ***";
constexpr std::string_view kGratuliere = " Ich gratuliere! ";
constexpr std::string_view kDuHast = "Du hast es in ";
constexpr std::string_view kGeschafft = " Versuchen geschafft. ";
constexpr std::string_view kNochmalRate = " Leertaste = nochmal,      < Esc > - Taste = E N D E";

constexpr int kSpalte = 14;  // left edge of the panel
constexpr int kPanel = 55;   // width of a panel row
constexpr int kFrage = 53;   // width cleared before a question

constexpr int kSchwarz = 0, kBraun = 6, kHellgrau = 7, kGelb = 14, kWeiss = 15;

constexpr int32_t kOben = 100;  // top of the range
constexpr size_t kMaxZiffern = 5;

constexpr uint16_t kLeertaste = ' ';

// A key as one code: the character, or 256 + the scan code of an extended key.
uint16_t LiesTaste() {
  const auto c = static_cast<uint8_t>(con::ReadKey());
  if (c != 0) return c;
  return static_cast<uint16_t>(256 + static_cast<uint8_t>(con::ReadKey()));
}

void Leer(int zeile, int breite = kPanel) {
  con::GotoXY(kSpalte, zeile);
  con::Write(std::string(static_cast<size_t>(breite), ' '));
}

void LeerZeile(int zeile) {
  Leer(zeile);
  con::WriteLn();
}

void Text(int zeile, std::string_view text) {
  con::GotoXY(kSpalte, zeile);
  con::Write(text);
}

void Panel() {
  con::TextColor(kGelb);
  con::TextBackground(kBraun);
}

void Hintergrund() {
  con::TextBackground(kHellgrau);
  con::ClrScr();
  con::TextColor(kSchwarz);
}

void EscZeile() {
  con::TextColor(kSchwarz);
  con::TextBackground(kHellgrau);
  Text(20, kEscEnde);
  con::WriteLn();
  Panel();
}

void Weiss(int32_t zahl) {
  con::TextColor(kWeiss);
  con::WriteInt(zahl);
  con::TextColor(kGelb);
}

void Ende() {
  saa::CursorVerstecken();
  rewards::ShowMainScreen();
}

// The program's guess g from the bounds lower..upper and the direction of the last answer.
struct Raten {
  int32_t unten = 1, oben = kOben;
  int32_t g = 0;
  int32_t richtung = 1;
  int32_t anzahl = 0;  // guesses made in this round
};

void NaechsterTipp(Raten& r) {
  tasks::ReseedRandom();
  ++r.anzahl;
  const int32_t vorher = r.g;
  if (r.anzahl == 1)
    r.g = static_cast<int32_t>(tasks::RandomBelow(100));
  else
    r.g = vorher + r.richtung * ((r.oben - r.unten) / 2) +
          static_cast<int32_t>(tasks::RandomBelow(2));
  if (r.g > kOben) r.g = kOben;
  if (r.g < 1) r.g = 1;
}

}  // namespace

void ProgramGuessesScreen() {
  rewards::LeaveMainScreen();
  saa::CursorZeigen();
  for (;;) {
    Raten r;
    saa::Ton(880, 50);
    Hintergrund();
    con::GotoXY(8, 5);
    con::WriteLn(kErrateZeile1);
    Text(7, kErrateZeile2);
    con::WriteLn();
    Panel();
    for (int zeile = 9; zeile <= 11; ++zeile) LeerZeile(zeile);
    saa::Ton(440, 100);
    EscZeile();

    NaechsterTipp(r);
    for (bool gefunden = false; !gefunden;) {
      Leer(10, kFrage);
      Text(10, kIstEs);
      Weiss(r.g);
      con::Write(kIstEsEnde);
      for (int zeile = 13; zeile <= 15; ++zeile) LeerZeile(zeile);
      Text(16, kJvhHilfe);
      con::WriteLn();
      LeerZeile(17);
      Text(14, kJvhFrage);

      uint16_t taste = LiesTaste();
      if (taste == saa::taste::kEsc) return Ende();
      if (taste == 'v' || taste == 'h' || taste == 'j') taste = static_cast<uint16_t>(taste - 'a' + 'A');
      saa::Ton(1000, 100);
      con::Write(taste < 256 ? static_cast<char>(taste) : ' ');
      con::Delay(1000);
      Leer(16, kFrage);
      con::WriteLn();
      Text(16, kJvhFrage);

      switch (taste) {
        case 'V':
          saa::Ton(800, 100);
          if (r.unten + 1 == r.oben) {
            r.unten = 1;
          } else {
            r.oben = r.g + 2;
            r.richtung = -1;
          }
          NaechsterTipp(r);
          break;
        case 'H':
          saa::Ton(500, 50);
          if (r.oben - 1 == r.unten) {
            r.oben = kOben;
          } else {
            r.unten = r.g;
            r.richtung = 1;
          }
          NaechsterTipp(r);
          break;
        case 'J':
          gefunden = true;
          break;
        default:
          break;  // the same question again
      }
    }

    saa::Ton(500, 50);
    saa::Ton(800, 150);
    saa::Ton(500, 100);
    for (int zeile = 9; zeile <= 11; ++zeile) LeerZeile(zeile);
    Text(10, kSoSo);
    Weiss(r.g);
    con::Write(kSoSoEnde);
    LeerZeile(13);
    LeerZeile(14);
    Text(15, kGedacht);
    con::WriteLn();
    for (int zeile : {16, 17, 19, 20, 21}) LeerZeile(zeile);
    Text(20, kNochmalErrate);

    if (LiesTaste() != kLeertaste) return Ende();
  }
}

void ChildGuessesScreen() {
  rewards::LeaveMainScreen();
  saa::CursorZeigen();
  for (;;) {
    saa::Ton(880, 50);
    Hintergrund();
    Text(7, kRateTitel);
    con::WriteLn();
    Panel();
    for (int zeile = 9; zeile <= 11; ++zeile) LeerZeile(zeile);
    Text(10, kBitteWarte);
    con::Delay(4000);

    tasks::ReseedRandom();
    const auto geheim = static_cast<int32_t>(tasks::RandomBelow(100)) + 1;
    int versuche = 0;
    saa::Ton(440, 100);
    EscZeile();

    // The last guess taken in this round; Enter without a digit takes it again.
    std::optional<int32_t> tipp;
    for (bool richtig = false; !richtig;) {
      ++versuche;
      int32_t zahl = 0;
      for (;;) {
        Leer(10, kFrage);
        Text(10, kGibDeinen);
        con::WriteInt(versuche, 2);
        con::Write(kVersuchEin);

        std::string ziffern;
        for (uint16_t taste = LiesTaste(); taste != saa::taste::kEnter; taste = LiesTaste()) {
          if (taste == saa::taste::kEsc) return Ende();
          if (taste < '0' || taste > '9') continue;
          con::Write(static_cast<char>(taste));
          if (ziffern.size() < kMaxZiffern) ziffern += static_cast<char>(taste);
        }
        if (!ziffern.empty()) {
          zahl = std::stoi(ziffern);
          if (zahl > kOben) continue;
          tipp = zahl;
          break;
        }
        if (tipp) {
          zahl = *tipp;
          break;
        }
      }

      saa::Ton(1000, 100);
      con::Delay(1000);
      for (int zeile = 13; zeile <= 17; ++zeile) LeerZeile(zeile);

      if (zahl != geheim) {
        const bool zuKlein = zahl < geheim;
        if (zuKlein)
          saa::Ton(800, 100);
        else
          saa::Ton(500, 50);
        con::GotoXY(kSpalte, 14);
        con::TextColor(kWeiss);
        con::Write(kDanebenVorn);
        con::WriteInt(zahl);
        con::TextColor(kGelb);
        con::Write(kDaneben);
        if (zuKlein) {
          Text(16, kGroesser);
        } else {
          Text(16, kKleiner);
          con::WriteLn();
        }
        continue;
      }

      richtig = true;
      saa::Ton(440, 500);
      saa::Ton(880, 500);
      saa::Ton(440, 1000);
      Text(14, kHurra);
      Weiss(zahl);
      con::Write(kRichtig);
      Text(16, kGratuliere);
      con::Write(kDuHast);
      con::WriteInt(versuche);
      con::WriteLn(kGeschafft);
    }

    for (int zeile = 19; zeile <= 21; ++zeile) LeerZeile(zeile);
    Text(20, kNochmalRate);

    if (LiesTaste() != kLeertaste) return Ende();
  }
}

}  // namespace extras

#include "saa/hilfe/hilfe.h"

#include <system_error>

#include "platform/cp437/cp437.h"
#include "saa/box/box.h"
#include "saa/event/event.h"
#include "saa/hilfe/hilfe_intern.h"
#include "saa/scr/scr.h"
#include "saa/win/win.h"

#ifndef ZIFFEL_HILFE_DIR
#define ZIFFEL_HILFE_DIR ""
#endif
#ifndef ZIFFEL_HILFE_REL
#define ZIFFEL_HILFE_REL ""
#endif

namespace saa {

namespace {

namespace fs = std::filesystem;

HilfeState g_hilfe;

constexpr std::string_view kLesefehler = "Lesefehler in der Hilfe-Datenbank aufgetreten.";
constexpr std::string_view kKeinSpeicher = "Ben\x94tigter Speicher kann nicht angefordert werden.";
constexpr std::string_view kFalscheVersion = "Falsche Versionsnummer der .HLP-Datei.";
constexpr std::string_view kKeineHilfe = "Datei ist keine Hilfe-Datenbank.";
constexpr std::string_view kKeinFenster = "Fenster kann nicht eingerichtet werden.";
constexpr std::string_view kSuche = "Ich suche in der Hilfe Datenbank...";
constexpr std::string_view kTastenhilfe =
    "Verwenden Sie folgende Tasten im Hilfefenster:\r"
    "\r"
    "Bild\x18  vorige Seite ansehen\r"
    "Bild\x19  n\x84"
    "chste Seite ansehen\r"
    "\r"
    "<\xC4\xD9    Hilfe beenden";

// Help window and its inner frame.
constexpr int kFensterX = 4, kFensterY = 3, kFensterW = 74, kFensterH = 21;
constexpr int kRahmenX = 6, kRahmenY = 4, kRahmenW = 70, kRahmenH = 17;
constexpr int kTextSpalte = 8, kErsteZeile = 5, kLetzteZeile = 19;
constexpr int kLegendenZeile = 22;
constexpr size_t kTitelBreite = 64;  // a centred title stays inside the frame's top line

void Lesefehler() {
  SaaMeldung(std::string(kLesefehler) + "\rName: " + pc::Utf8ToCp437(g_hilfe.pfad), kBoxFehler);
}

void MeldeLadefehler(HilfeFehler f) {
  switch (f) {
    case HilfeFehler::kKeiner:
      break;
    case HilfeFehler::kLesefehler:
      Lesefehler();
      break;
    case HilfeFehler::kSpeicher:
      SaaMeldung(kKeinSpeicher, kBoxInfo);
      break;
    case HilfeFehler::kFalscheVersion:
      SaaMeldung(kFalscheVersion, kBoxFehler);
      break;
    case HilfeFehler::kKeineHilfe:
      SaaMeldung(kKeineHilfe, kBoxFehler);
      break;
  }
}

std::string Suchen() {
  std::vector<fs::path> orte;
  std::error_code ec;
  if (g_hilfe.aktuellesVerzeichnis) {
    fs::path hier = fs::current_path(ec);
    if (!ec) orte.push_back(std::move(hier));
  }
  orte.insert(orte.end(), g_hilfe.suchorte.begin(), g_hilfe.suchorte.end());
  for (const fs::path& ort : orte) {
    if (ort.empty()) continue;
    const fs::path p = ort / kHilfeDatei;
    if (fs::is_regular_file(p, ec)) {
      fs::path voll = fs::weakly_canonical(fs::absolute(p, ec), ec);
      return ec ? p.string() : voll.string();
    }
  }
  return {};
}

// The placeholders' texts in place; a line they make too wide goes on in lines of its own,
// broken after a '/' or a blank where one is, indented as the line was.
std::vector<std::string> Einsetzen(std::vector<std::string> quelle) {
  constexpr size_t kTextBreite = kRahmenX + kRahmenW - 2 - kTextSpalte;
  std::vector<std::string> aus;
  for (std::string& zeile : quelle) {
    bool ersetzt = false;
    for (const auto& [name, text] : g_hilfe.platzhalter) {
      for (size_t at = zeile.find(name); at != std::string::npos;
           at = zeile.find(name, at + text.size())) {
        zeile.replace(at, name.size(), text);
        ersetzt = true;
      }
    }
    const size_t einzug = std::min(zeile.find_first_not_of(' '), kTextBreite / 2);
    while (ersetzt && zeile.size() > kTextBreite) {
      size_t bruch = zeile.find_last_of("/ ", kTextBreite - 1);
      bruch = bruch == std::string::npos || bruch <= einzug ? kTextBreite : bruch + 1;
      aus.push_back(zeile.substr(0, bruch));
      zeile = std::string(einzug, ' ') + zeile.substr(bruch);
    }
    aus.push_back(std::move(zeile));
  }
  return aus;
}

// Decodes the topic of key, falling back to H.NOTFOUND with a tone; false if neither exists or
// the block cannot be read.
bool ThemaLaden(const std::string& key, HilfeThema& thema) {
  HilfeDatenbank& db = g_hilfe.db;
  size_t i = HlpSuchen(db, key);
  if (i == 0) {
    SaaPiep();
    i = HlpSuchen(db, kHilfeNichtGefunden);
    if (i == 0) {
      SaaPiep();
      return false;
    }
  }
  std::span<const uint8_t> block;
  if (!HlpBlockLesen(db, i, block)) {
    Lesefehler();
    return false;
  }
  Fenster* suche = WinErzeugen(20, 11, 40, 5);
  if (suche != nullptr) {
    WinSchatten(suche);
    if (WinAktivieren(suche)) {
      WinText(2, 2, kSuche);
    } else {
      WinSchliessen(suche);
      suche = nullptr;
    }
  }
  bool kaputt = false;
  std::vector<std::string> quelle =
      Einsetzen(HlpDekodieren(block, db.index[i].startBit, db.baum, kaputt));
  thema = HlpThemaAufbauen(quelle, db.kopf.tabBreite);
  if (suche != nullptr) WinSchliessen(suche);
  if (kaputt) {
    Lesefehler();
    return false;
  }
  return true;
}

bool SeiteZeigen(const HilfeThema& thema, size_t p) {
  if (g_hilfe.fenster == nullptr) {
    Fenster* f = WinErzeugen(kFensterX, kFensterY, kFensterW, kFensterH);
    if (f != nullptr && !SaaBox("", f, kLegendeSeiten, kBoxHilfe)) {
      WinSchliessen(f);
      f = nullptr;
    }
    if (f == nullptr) {
      SaaMeldung(kKeinFenster, kBoxFehler);
      return false;
    }
    g_hilfe.fenster = f;
  }
  const HilfeSeite& seite = thema.seiten[p];
  const MausVersteckt maus;
  ScrRahmen(kRahmenX, kRahmenY, kRahmenW, kRahmenH, 0, SaaFarbe(11));
  if (!seite.titel.empty()) {
    const std::string_view titel = std::string_view(seite.titel).substr(0, kTitelBreite);
    ScrText((78 - static_cast<int>(titel.size())) / 2, kRahmenY, titel);
  }
  for (int zeile = kErsteZeile; zeile <= kLetzteZeile; ++zeile) {
    ScrFeldZeichen(kTextSpalte, zeile, static_cast<int>(kHilfeFensterBreite), 1, ' ');
    const size_t n = static_cast<size_t>(zeile - kErsteZeile);
    if (n < seite.anzahl) {
      const std::string_view text = thema.zeilen[seite.start + n];
      ScrText(kTextSpalte, zeile, text.substr(0, std::min(text.size(), kHilfeFensterBreite)));
    }
  }
  return true;
}

void FensterSchliessen() {
  if (g_hilfe.fenster == nullptr) return;
  WinSchliessen(g_hilfe.fenster);
  g_hilfe.fenster = nullptr;
}

enum class Aktion : uint8_t { kNichts, kNaechste, kVorige, kTastenhilfe, kEnde, kPiep };

Aktion AktionFuer(const Event& ev) {
  if (ev.kind == EventKind::EVENT_TASTE) {
    switch (ev.key) {
      case taste::kEnter:
      case taste::kEsc:
        return Aktion::kEnde;
      case 'N':
      case 'n':
      case 305:  // Alt+N
      case taste::kPgDn:
        return Aktion::kNaechste;
      case 'V':
      case 'v':
      case 303:  // Alt+V
      case taste::kPgUp:
        return Aktion::kVorige;
      case taste::kF1:
        return Aktion::kTastenhilfe;
      default:
        return Aktion::kPiep;
    }
  }
  if (ev.kind == EventKind::EVENT_L_PRESS && ev.y == kLegendenZeile) {
    if (ev.x >= 7 && ev.x <= 19) return Aktion::kNaechste;
    if (ev.x >= 23 && ev.x <= 37) return Aktion::kVorige;
    if (ev.x >= 41 && ev.x <= 51) {
      LinksLosAbwarten();
      return Aktion::kEnde;
    }
    if (ev.x >= 55 && ev.x <= 62) return Aktion::kTastenhilfe;
    return Aktion::kPiep;
  }
  return Aktion::kNichts;
}

void Seitendialog(const HilfeThema& thema) {
  size_t seite = 0;
  Event ev;
  for (;;) {
    EventHolen(ev);
    switch (AktionFuer(ev)) {
      case Aktion::kNichts:
        if (ev.kind == EventKind::EVENT_NULL) EventWarten();
        break;
      case Aktion::kEnde:
        return;
      case Aktion::kNaechste:
        if (seite + 1 < thema.seiten.size()) {
          if (!SeiteZeigen(thema, ++seite)) return;
        } else {
          SaaPiep();
        }
        break;
      case Aktion::kVorige:
        if (seite > 0) {
          if (!SeiteZeigen(thema, --seite)) return;
        } else {
          SaaPiep();
        }
        break;
      case Aktion::kTastenhilfe:
        SaaMeldung(kTastenhilfe, kBoxHilfe);
        break;
      case Aktion::kPiep:
        SaaPiep();
        break;
    }
  }
}

}  // namespace

const HilfeState& GetHilfeState() { return g_hilfe; }
HilfeState& GetHilfeStateMutable() { return g_hilfe; }

void HilfePlatzhalter(std::string_view name, std::string_view text) {
  for (auto& [n, t] : g_hilfe.platzhalter) {
    if (n == name) {
      t = text;
      return;
    }
  }
  g_hilfe.platzhalter.emplace_back(name, text);
}

void HilfeInit() {
  g_hilfe = HilfeState{};
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    g_hilfe.suchorte.push_back(exe.parent_path());
    if (!std::string_view(ZIFFEL_HILFE_REL).empty())
      g_hilfe.suchorte.push_back((exe.parent_path() / ZIFFEL_HILFE_REL).lexically_normal());
  }
  if (!std::string_view(ZIFFEL_HILFE_DIR).empty()) g_hilfe.suchorte.emplace_back(ZIFFEL_HILFE_DIR);
}

void SaaHilfe(std::string_view key) {
  HilfeState& s = g_hilfe;
  if (s.pfad.empty()) {
    s.pfad = Suchen();
    s.ladenNoetig = !s.pfad.empty();
  }
  if (s.pfad.empty()) {
    SaaMeldung("Die Hilfedatei " + std::string(kHilfeDatei) + " wurde nicht gefunden.", kBoxFehler);
    return;
  }
  if (s.ladenNoetig) {
    s.ladenNoetig = false;
    s.ladeFehler = HlpLaden(s.pfad, s.db);
    // A wrong header is tried again on the next request.
    if (s.ladeFehler == HilfeFehler::kFalscheVersion || s.ladeFehler == HilfeFehler::kKeineHilfe)
      s.ladenNoetig = true;
  }
  if (s.ladeFehler != HilfeFehler::kKeiner) {
    MeldeLadefehler(s.ladeFehler);
    return;
  }

  HilfeThema thema;
  if (!ThemaLaden(GrossText(key), thema)) return;
  if (SeiteZeigen(thema, 0)) Seitendialog(thema);
  FensterSchliessen();
}

}  // namespace saa

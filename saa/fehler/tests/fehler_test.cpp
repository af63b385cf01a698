#include "saa/fehler/fehler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/cp437/cp437.h"
#include "platform/machine/frontend.h"
#include "platform/machine/machine.h"
#include "saa/event/event.h"
#include "saa/fehler/fehler_intern.h"
#include "saa/start/start.h"

namespace saa {
namespace {

std::string Cp(const char* utf8) { return pc::Utf8ToCp437(utf8); }

// Somebody at the keyboard: the first time the program waits for a key, the screen is
// photographed and the keys are typed.
class Bediener : public pc::FrontEnd {
 public:
  explicit Bediener(std::vector<pc::BiosKey> tasten) : tasten_(std::move(tasten)) {}
  int64_t NowMicroseconds() override { return jetzt_us_++; }
  void Pump() override {}
  void Idle() override {
    jetzt_us_ += 1000;
    if (gewartet) throw std::logic_error("the program waits for a key the test did not give");
    gewartet = true;
    const uint8_t* seite = pc::TextPage(0);
    bild.assign(seite, seite + 4000);
    for (const pc::BiosKey& t : tasten_) pc::PushKey(t);
    if (beiWarten) beiWarten();
  }
  void Sleep(uint32_t delay_ms) override { jetzt_us_ += int64_t{delay_ms} * 1000; }
  void SpeakerChanged(uint32_t) override {}

  bool gewartet = false;
  std::vector<uint8_t> bild;  // the screen while the program waited
  std::function<void()> beiWarten;

 private:
  std::vector<pc::BiosKey> tasten_;
  int64_t jetzt_us_ = 0;
};

constexpr pc::BiosKey kEnter{13, 0x1C};
constexpr pc::BiosKey kEsc{27, 0x01};

// Fills the screen with a pattern that the box must cover and give back.
void Muster() {
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x)
      ScrSetzeZelle(x, y, static_cast<uint8_t>('a' + (x + y) % 26), static_cast<uint8_t>(x % 16));
}

std::vector<uint8_t> Bildschirm() { return {pc::TextPage(0), pc::TextPage(0) + 4000}; }

struct Box {
  std::string art, adresse, nummer, meldung;
};

// The rows the error box must show, at column x, row y, w wide.
void PruefeBox(const std::vector<uint8_t>& bild, int x, int y, int w, const Box& box,
               uint8_t farbe = 0x1F) {
  ASSERT_EQ(bild.size(), 4000u);
  std::vector<std::string> zeilen(13,
                                  "\xB3" + std::string(static_cast<size_t>(w - 2), ' ') + "\xB3");
  const std::string linie(static_cast<size_t>(w - 2), '\xC4');
  zeilen[0] = "\xDA" + linie + "\xBF";
  zeilen[10] = "\xB3" + linie + "\xB3";
  zeilen[12] = "\xC0" + linie + "\xD9";
  const auto setze = [&](int zeile, int spalte, const std::string& text) {
    zeilen[static_cast<size_t>(zeile)].replace(static_cast<size_t>(spalte), text.size(), text);
  };
  setze(2, 3, box.art);
  setze(4, 3, "Adresse :");
  setze(5, 3, "Nummer  :");
  setze(6, 3, "Art     :");
  setze(4, 13, box.adresse);
  setze(5, 13, box.nummer);
  setze(6, 13, box.meldung);
  setze(8, 3, "Programmbearbeitung beendet !");
  setze(11, 3, Cp("<─┘=Eingabe"));
  for (int r = 0; r < 13; ++r) {
    std::string gelesen;
    for (int c = 0; c < w; ++c) {
      const size_t i = static_cast<size_t>(((y + r - 1) * 80 + x + c - 1) * 2);
      gelesen += static_cast<char>(bild[i]);
      const bool legende = r == 11 && c >= 3 && c < 14;
      EXPECT_EQ(bild[i + 1], legende ? 0x4F : farbe) << "row " << r << " column " << c;
    }
    EXPECT_EQ(pc::Cp437ScreenToUtf8(gelesen), pc::Cp437ScreenToUtf8(zeilen[static_cast<size_t>(r)]))
        << "row " << r;
  }
  // The cells around the box still show the pattern.
  const auto muster = [&](int sx, int sy) {
    const size_t i = static_cast<size_t>(((sy - 1) * 80 + sx - 1) * 2);
    EXPECT_EQ(bild[i], 'a' + (sx + sy) % 26) << sx << "," << sy;
  };
  if (x > 1) muster(x - 1, y + 5);
  if (x + w <= 80) muster(x + w, y + 5);
  muster(x, y - 1);
  muster(x, y + 13);
}

class FehlerTest : public ::testing::Test {
 protected:
  // Runs a program body on a fresh machine with the toolbox started and the pattern shown.
  int Lauf(Bediener& fe, const std::function<void()>& koerper) {
    pc::InitMachine({}, &fe);
    return pc::RunProgram([&] {
      SaaStart();
      Muster();
      vorher_ = Bildschirm();
      koerper();
    });
  }
  void TearDown() override { pc::InitMachine({}); }
  std::vector<uint8_t> vorher_;
};

TEST_F(FehlerTest, DivisionByZeroBox) {
  Bediener fe({kEnter});
  const int code = Lauf(fe, [] {
    GetFehlerStateMutable().fehlerAdresse = 0x1234ABCD;
    throw pc::RunError{200, "", ""};
  });
  EXPECT_EQ(code, 200);
  ASSERT_TRUE(fe.gewartet);
  // max(29, 28, 20 + 10) + 6 = 36 wide, centred.
  PruefeBox(fe.bild, 23, 6, 36,
            {"Laufzeitfehler aufgetreten !", "1234:ABCD", "200", "Division durch Null."});
  EXPECT_EQ(Bildschirm(), vorher_);
  EXPECT_FALSE(GetFehlerState().fehlerAdresse.has_value());
  EXPECT_EQ(pc::GetVideo().cursor_start, 6);
  EXPECT_EQ(pc::GetVideo().cursor_end, 7);
  EXPECT_EQ(pc::BiosGetCursorPosition(0).column, 0);
  EXPECT_EQ(pc::BiosGetCursorPosition(0).row, 23);
}

TEST_F(FehlerTest, ToolboxErrorBoxes) {
  struct Fall {
    const char* datei;
    const char* routine;
    uint16_t nummer;
    int x, w;
    const char* art;
    std::string meldung;
  };
  const Fall faelle[] = {
      {"SaaMnu1.inc", "i_MnuInsList", 1009, 10, 62,
       "SAA-Toolbox-Fehler in i_MnuInsList (Datei: SaaMnu1.inc).", "Doppelte Fenster-ID."},
      {"SaaMnu1.inc", "MnuEinrichten", 1020, 9, 63,
       "SAA-Toolbox-Fehler in MnuEinrichten (Datei: SaaMnu1.inc).",
       "Fehlernummer ist nicht bekannt!"},
      {"SAAWIN3.INC", "WinAktivieren", 1000, 9, 63,
       "SAA-Toolbox-Fehler in WinAktivieren (Datei: SAAWIN3.INC).", Cp("Heap-Überlauf.")},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.nummer);
    Bediener fe({kEsc});
    const int code = Lauf(fe, [&] { SaaFehlerAusloesen(f.datei, f.routine, f.nummer); });
    EXPECT_EQ(code, f.nummer);
    EXPECT_EQ(GetFehlerState().SaaFehlerArt, f.art);
    PruefeBox(fe.bild, f.x, 6, f.w, {f.art, "unbekannt", std::to_string(f.nummer), f.meldung});
    EXPECT_EQ(Bildschirm(), vorher_);
  }
}

TEST_F(FehlerTest, ErrorsTheLanguageReports) {
  struct Fall {
    std::function<void()> fehler;
    uint16_t nummer;
    std::string meldung;
  };
  const Fall faelle[] = {
      {[] { throw std::bad_alloc(); }, 203, Cp("Heap-Überlauf.")},
      {[] { (void)pc::CheckedAt(std::vector<int>(3), 7); }, 201,
       Cp("Bereichsüberprüfung hat Fehler entdeckt.")},
  };
  for (const Fall& f : faelle) {
    Bediener fe({kEnter});
    EXPECT_EQ(Lauf(fe, f.fehler), f.nummer);
    const int w = std::max(29, static_cast<int>(f.meldung.size()) + 10) + 6;
    PruefeBox(fe.bild, (80 - w) / 2 + 1, 6, w,
              {"Laufzeitfehler aufgetreten !", "unbekannt", std::to_string(f.nummer), f.meldung});
  }
}

TEST_F(FehlerTest, NormalEndShowsNothing) {
  for (const int code : {0, 1}) {
    Bediener fe({});
    EXPECT_EQ(Lauf(fe, [code] { pc::Halt(code); }), code);
    EXPECT_FALSE(fe.gewartet);
    EXPECT_EQ(Bildschirm(), vorher_);
  }
  Bediener fe({});
  EXPECT_EQ(Lauf(fe, [] {}), 0);
  EXPECT_FALSE(fe.gewartet);
}

TEST_F(FehlerTest, OnlyEnterOrEscEndsTheWait) {
  Bediener fe({{'x', 0x2D}, {0, 0x3B}, {' ', 0x39}, kEnter, {'y', 0x15}});
  fe.beiWarten = [] {
    MausInit();
    pc::MouseSetButtons(1);
  };
  Lauf(fe, [] { throw pc::RunError{2, "", ""}; });
  EXPECT_EQ(Bildschirm(), vorher_);
  EXPECT_TRUE(pc::KeyPressed());  // the key after Enter is left alone
  EXPECT_EQ(pc::ReadKey(), 'y');
}

TEST_F(FehlerTest, EarlierExitRoutineRunsAfterTheBox) {
  Bediener fe({kEnter});
  std::vector<std::string> log;
  pc::InitMachine({}, &fe);
  pc::RunProgram([&] {
    pc::AddExitRoutine([&] { log.push_back(fe.gewartet ? "after the box" : "before the box"); });
    SaaStart();
    throw pc::RunError{204, "", ""};
  });
  EXPECT_EQ(log, std::vector<std::string>{"after the box"});
}

TEST_F(FehlerTest, AnErrorInALaterExitRoutineShowsTheBox) {
  Bediener fe({kEnter});
  pc::InitMachine({}, &fe);
  const int code = pc::RunProgram([&] {
    SaaStart();
    pc::AddExitRoutine([] { throw pc::RunError{200, "", ""}; });
  });
  EXPECT_EQ(code, 200);
  EXPECT_TRUE(fe.gewartet);
}

TEST_F(FehlerTest, BoxIsSeenFromGraphicsModeAndVirtualScreen) {
  Bediener fe({kEnter});
  std::vector<Zelle> virt(kBildZellen);
  Lauf(fe, [&] {
    ScrVirtuell(virt);
    ScrSeitenModus(kModusVirtuell);
    pc::BiosSetVideoMode(pc::mode::kVga640x480);
    throw pc::RunError{200, "", ""};
  });
  EXPECT_TRUE(pc::IsTextMode(pc::GetVideo().mode));
  ASSERT_TRUE(fe.gewartet);
  EXPECT_EQ(fe.bild[((6 - 1) * 80 + 23 - 1) * 2], 0xDA);
}

TEST_F(FehlerTest, MonochromeBoxAndLongKindLine) {
  Bediener fe({kEnter});
  pc::InitMachine({}, &fe);
  const std::string routine(60, 'r');
  pc::RunProgram([&] {
    pc::BiosSetVideoMode(pc::mode::kText80Mono);
    SaaStart();
    Muster();
    SaaFehlerAusloesen("SaaMnu0.inc", routine, 1001);
  });
  const std::string art =
      ("SAA-Toolbox-Fehler in " + routine + " (Datei: SaaMnu0.inc).").substr(0, 74);
  EXPECT_EQ(GetFehlerState().SaaFehlerArt, art);
  // The box is as wide as the screen allows; the kind line is cut two blanks before its side.
  PruefeBox(fe.bild, 2, 6, 78,
            {art.substr(0, 72), "unbekannt", "1001", "Zeiger zeigt nicht mehr auf Struktur."},
            0x70);
  EXPECT_EQ(pc::GetVideo().cursor_start, 12);
  EXPECT_EQ(pc::GetVideo().cursor_end, 13);
}

TEST(FehlerTexte, KindLines) {
  struct Fall {
    uint16_t nummer;
    const char* art;
  };
  for (const Fall f :
       {Fall{0, "Dos-Fehler aufgetreten !"}, Fall{99, "Dos-Fehler aufgetreten !"},
        Fall{100, "Fehler bei Dateibearbeitung !"}, Fall{149, "Fehler bei Dateibearbeitung !"},
        Fall{150, "Kritischer Fehler aufgetreten !"}, Fall{199, "Kritischer Fehler aufgetreten !"},
        Fall{200, "Laufzeitfehler aufgetreten !"}, Fall{249, "Laufzeitfehler aufgetreten !"}}) {
    GetFehlerStateMutable().SaaFehlerNummer = f.nummer;
    SaaFehlerTexte();
    EXPECT_EQ(GetFehlerState().SaaFehlerArt, f.art) << f.nummer;
  }
  GetFehlerStateMutable().SaaFehlerArt = "gesetzt";
  GetFehlerStateMutable().SaaFehlerNummer = 250;
  SaaFehlerTexte();
  EXPECT_EQ(GetFehlerState().SaaFehlerArt, "gesetzt");
  EXPECT_EQ(GetFehlerState().SaaFehlerText, "Fehlernummer ist nicht bekannt!");
}

TEST(FehlerTexte, MessageLines) {
  struct Fall {
    uint16_t nummer;
    const char* utf8;
  };
  const Fall faelle[] = {
      {0, "Kein Fehler aufgetreten."},
      {2, "Datei nicht gefunden."},
      {3, "Pfad nicht gefunden."},
      {4, "Zuviele offene Dateien."},
      {5, "Zugriff verweigert."},
      {6, "Handle ungültig."},
      {8, "Zuwenig Speicher."},
      {10, "Environment ungültig."},
      {11, "Befehlsformat ungültig."},
      {12, "Ungültiger Dateimodus."},
      {15, "Laufwerksnummer unzulässig."},
      {18, "Keine weiteren Dateieinträge."},
      {100, "Fehler beim Lesen von der Diskette."},
      {101, "Fehler beim Schreiben auf die Diskette."},
      {102, "Datei-Variable ist keiner Datei zugeordnet."},
      {103, "Datei ist nicht geöffnet."},
      {104, "Datei nicht für Leseoperationen geöffnet."},
      {105, "Datei nicht für Schreiboperationen geöffnet."},
      {106, "Ungültiges numerisches Format."},
      {150, "Diskette ist schreibgeschützt."},
      {151, "Gerät nicht bekannt/angeschlossen."},
      {152, "Laufwerk ist nicht betriebsbereit."},
      {153, "Ungültiger DOS-Funktionscode."},
      {154, "CRC-Daten-Fehler."},
      {155, "Ungültiger Disketten-Parameterblock (DPB)."},
      {156, "Positionierungsfehler auf Platte/Diskette."},
      {157, "Unbekanntes Medium."},
      {158, "Sektor nicht gefunden."},
      {159, "Kein Papier im Drucker."},
      {160, "Geräte-Schreibfehler."},
      {161, "Geräte-Lesefehler."},
      {162, "Hardware-Fehler."},
      {200, "Division durch Null."},
      {201, "Bereichsüberprüfung hat Fehler entdeckt."},
      {202, "Stack-Überlauf."},
      {203, "Heap-Überlauf."},
      {204, "Ungültige Zeigeroperation."},
      {205, "Fließkomma-Überlauf."},
      {206, "Fließkomma-Unterlauf."},
      {207, "Fließkomma-Fehler."},
      {1000, "Heap-Überlauf."},
      {1001, "Zeiger zeigt nicht mehr auf Struktur."},
      {1008, "Verkettete Liste der MKBs zerstört."},
      {1009, "Doppelte Fenster-ID."},
      {1, "Fehlernummer ist nicht bekannt!"},
      {107, "Fehlernummer ist nicht bekannt!"},
      {208, "Fehlernummer ist nicht bekannt!"},
      {1020, "Fehlernummer ist nicht bekannt!"},
      {65535, "Fehlernummer ist nicht bekannt!"},
  };
  for (const Fall& f : faelle) EXPECT_EQ(SaaFehlerMeldung(f.nummer), Cp(f.utf8)) << f.nummer;
}

TEST(FehlerTexte, Address) {
  EXPECT_EQ(SaaFehlerAdresse(std::nullopt), "unbekannt");
  EXPECT_EQ(SaaFehlerAdresse(0x0001F00Au), "0001:F00A");
}

TEST(SaaGetMem, GivesNullInsteadOfFailing) {
  pc::InitMachine({});
  ToolboxInit();
  FehlerInit();
  EXPECT_EQ(SaaPuffer().size(), 2000u);
  GetFehlerStateMutable().groessterBlock = 100;
  const auto klein = SaaGetMem<Zelle>(50);
  ASSERT_NE(klein, nullptr);
  EXPECT_EQ(klein[49], Zelle{});
  EXPECT_EQ(SaaGetMem<Zelle>(51), nullptr);
  using Gross = std::array<char, 101>;
  EXPECT_EQ(SaaGetMemObjekt<Gross>(), nullptr);
  GetFehlerStateMutable().groessterBlock = std::numeric_limits<size_t>::max();
  EXPECT_EQ(SaaGetMem<Zelle>(std::numeric_limits<size_t>::max() / 2 + 1), nullptr);
}

TEST(SaaFehlerAusloesen, ThrowsTheRunError) {
  pc::InitMachine({});
  FehlerInit();
  try {
    SaaFehlerAusloesen("SAAWIN3.INC", "WinAktivieren", 1000);
    FAIL() << "no exception";
  } catch (const pc::RunError& e) {
    EXPECT_EQ(e.number, 1000);
    EXPECT_EQ(e.routine, "WinAktivieren");
    EXPECT_EQ(e.file, "SAAWIN3.INC");
  }
}

}  // namespace
}  // namespace saa

/*
 * Holds the six menus as constant tables and hands them to a menu bar. Each table is read from the
 * top: a title row that carries the menu's own id, then the item rows, with separator rows between
 * groups and a kMenuEnde row that closes the list. A row pairs a command number with the item's
 * text and a help line. The number chosen comes back through the main loop as a command and
 * Dispatch looks it up, so a new id here does nothing until a command row covers it. In item texts
 * and titles, # stands directly before the hotkey character and is not part of the wording.
 */
#include "shell/program/menubaum.h"

#include "shell/program/befehle.h"

namespace shell {

using saa::kMenuEnde;
using saa::kMenuTrenner;
using saa::MenuEintrag;

namespace {

using B = MenuBefehl;

// Texts in code page 437: \xB3 is the frame bar of the titles.
constexpr MenuEintrag kTeil1[] = {
    {Nr(B::kTeil1), "\xB3 #1. Teil \xB3",
     "   Wir \x81"
     "ben Plus- und Minus-Aufgaben bis 100."},
    {Nr(B::kTeil1A), "#A.  30 + 6 = ?, 4 + 56 = ? ...",
     " Zum Beispiel:  30 + 6 = 36, 4 + 56 = 60, ohne \x9A"
     "bertrag"},
    {Nr(B::kTeil1B), "#B.  93 + 4 = ?, 39 - 2 = ? ...", " Zum Beispiel:  93 + 4 = 97, 39 - 2 = 37"},
    {kMenuTrenner, "", ""},
    {Nr(B::kTeil1C), "#C.  Wenn a + 6 = 27, so a = ?",
     " Zum Beispiel:  Wenn a + 6 = 27, so a = 21."},
    {Nr(B::kTeil1D), "#D.  Gilt 29 - 6 > 22 ?", " Zum Beispiel:  Ja, es gilt 29 - 6 > 22."},
    {kMenuTrenner, "", ""},
    {Nr(B::kTeil1E), "#E.  38 + 5 = ?,  43 -  7 = ?",
     " Zum Beispiel:  38 + 5 = 43, 43 - 7 = 36, mit \x9A"
     "bertrag"},
    {Nr(B::kTeil1F), "#F.  60 + 33 = ?, 42 + 20 = ?", " Zum Beispiel:  60 + 33 = 93, 42 + 20 = 62"},
    {kMenuTrenner, "", ""},
    {Nr(B::kTeil1G), "#G.  Wenn 23 + e = 57, so e = ?",
     " Zum Beispiel:  Wenn 23 + e = 57, so e = 34."},
    {Nr(B::kTeil1H), "#H.  Wenn 34 - b = 28, so b = ?",
     " Zum Beispiel:  Wenn 34 - b = 28, so b = 6."},
    {kMenuTrenner, "", ""},
    {Nr(B::kTeil1I), "#I.  Lange Plus-Aufgaben", " Zum Beispiel:  26 + 5 + 7 = 38"},
    {Nr(B::kTeil1J), "#J.  Gilt 34 + 55 > 89 ?", " Zum Beispiel:  Nein, es gilt 34 + 55 = 89."},
    {kMenuTrenner, "", ""},
    {Nr(B::kTeil1K), "#K.  21 + 42 +  6 = ?", " Zum Beispiel:  21 + 42 + 6 = 69"},
    {Nr(B::kTeil1L), "#L.  37 + 12 + 24 = ?", " Zum Beispiel:  37 + 12 + 24 = 73"},
    {kMenuEnde, "", ""},
};

// Letters A to J appear here as in other menus, because a hotkey need only be unique within its
// own menu. The separator rows have empty texts and an id that no command row holds, so they could
// not start an action even if the id reached Dispatch. An exercise item's command also fixes its
// topic: ExerciseTopic turns 201 into 10 * 1 + 2 = 12 and 210 into 10 * 10 + 2 = 102. Renumbering
// an item therefore changes the topic computed for it, not just its place in the list.
constexpr MenuEintrag kTeil2[] = {
    {Nr(B::kTeil2), "\xB3 #2. Teil \xB3", "   Plus-, Minus-, Mal- und Teilaufgaben bis 200"},
    {Nr(B::kTeil2A), "#A.  Plus-Aufgaben  von  20 bis 100", " Zum Beispiel:  36 + 47 = 83"},
    {kMenuTrenner, "", ""},
    {Nr(B::kTeil2B), "#B.  Plus-Aufgaben  von 100 bis 200", " Zum Beispiel:  83 + 75 = 158"},
    {kMenuTrenner, "", ""},
    {Nr(B::kTeil2C), "#C.  Minus-Aufgaben von  20 bis 100", " Zum Beispiel:  73 - 48 = 25"},
    {kMenuTrenner, "", ""},
    {Nr(B::kTeil2D), "#D.  Minus-Aufgaben von 100 bis 200", " Zum Beispiel:  163 - 87 = 76"},
    {kMenuTrenner, "", ""},
    {Nr(B::kTeil2E), "#E.  Das kleine Einmaleins", " Zum Beispiel:  7 x 8 = 56"},
    {kMenuTrenner, "", ""},
    {Nr(B::kTeil2F), "#F.  Teilen durch 2 und 10", " Zum Beispiel:  36 : 2 = 18,  90 : 10 = 9"},
    {kMenuTrenner, "", ""},
    {Nr(B::kTeil2G), "#G.  Teil-Aufgaben", " Zum Beispiel:  63 : 9 = 7"},
    {kMenuTrenner, "", ""},
    {Nr(B::kTeil2H), "#H.  Mal- und Plus-Aufgaben mit 10", " Zum Beispiel:  2 x 10 + 5 x 10 = 70"},
    {kMenuTrenner, "", ""},
    {Nr(B::kTeil2I), "#I.  Gemischte Mal- und Plus-Aufgaben",
     " Zum Beispiel:  3 x 4 + 5 = 12 + 5 = 17"},
    {kMenuTrenner, "", ""},
    {Nr(B::kTeil2J), "#J.  Mal- und Plus-Aufgaben mit Klammer",
     " Zum Beispiel:  3 x (4 + 5) = 3 x 9 = 27"},
    {kMenuEnde, "", ""},
};

// The help lines carry a worked calculation with its middle step, where the colon is the division
// sign: 3 x 4 + 30 : 6 becomes 12 + 5 and then 17. Multiplication and division come before plus
// and minus unless brackets say otherwise, so check the middle step as well as the result when
// changing an example.
constexpr MenuEintrag kTeil3[] = {
    {Nr(B::kTeil3), "\xB3 #3. Teil \xB3",
     "   Wir \x81"
     "ben gemischte Plus-, Minus-, Mal- und Teil-Aufgaben bis 100."},
    {Nr(B::kTeil3A), "#A.  Gemischte Mal- und Minus-Aufgaben",
     " Zum Beispiel:  3 x 4 - 5 = 12 - 5 = 7"},
    {kMenuTrenner, "", ""},
    {Nr(B::kTeil3B), "#B.  Mal- und Minus-Aufgaben mit Klammer",
     " Zum Beispiel:  4 x (5 - 3) = 4 x 2 = 8"},
    {kMenuTrenner, "", ""},
    {Nr(B::kTeil3C), "#C.  Mal- und Plus- oder Minus-Aufgaben",
     " Zum Beispiel:  5 x 6 - 23 = 30 - 23 = 7"},
    {kMenuTrenner, "", ""},
    {Nr(B::kTeil3D), "#D.  Mal- und Plus-Aufgaben mit 10",
     " Zum Beispiel:  2 x 10 + 5 x 10 = 20 + 50 = 70"},
    {kMenuTrenner, "", ""},
    {Nr(B::kTeil3E), "#E.  Gemischte Mal-  und  Plus-Aufgaben",
     " Zum Beispiel:  3 x 4 + 5 x 6 = 12 + 30 = 42"},
    {kMenuTrenner, "", ""},
    {Nr(B::kTeil3F), "#F.  Gemischte Mal-  und Minus-Aufgaben",
     " Zum Beispiel:  5 x 6 - 3 x 4 = 30 - 12 = 18"},
    {kMenuTrenner, "", ""},
    {Nr(B::kTeil3G), "#G.  Teil- und Plus- oder Minus-Aufgaben",
     " Zum Beispiel:  27 : 3 - 5 = 9 - 5 = 4"},
    {kMenuTrenner, "", ""},
    {Nr(B::kTeil3H), "#H.  Mal-, Teil- und Plus-Aufgaben",
     " Zum Beispiel:  3 x 4 + 30 : 6 = 12 + 5 = 17"},
    {kMenuTrenner, "", ""},
    {Nr(B::kTeil3I), "#I.  Teil- u. Minus-Aufgaben mit Klammer",
     " Zum Beispiel:  (26 - 8) : 9 = 18 : 9 = 2"},
    {kMenuTrenner, "", ""},
    {Nr(B::kTeil3J), "#J.  Teil- u.  Plus-Aufgaben mit Klammer",
     " Zum Beispiel:  (42 + 54) : 6 = 96 : 6 = 16"},
    {kMenuEnde, "", ""},
};

// The title's hotkey is x and not its first letter, since E already opens the ENDE menu and the
// titles share one bar. Items C and D arrive as commands 403 and 404, the two guessing games: in
// the first the program finds the child's number, in the second the child finds the program's.
constexpr MenuEintrag kExtrawurst[] = {
    {Nr(B::kExtrawurst), "\xB3 E#xtrawurst \xB3",
     "   Hier braten wir Extraw\x81rste: tolle Uhren, Zahlenratemeisterschaften ..."},
    {Nr(B::kExtrawurstA), "#A.  Ich zeige dir zwei Uhren.",
     "   Du siehst die Zeit auf der Zeigeruhr und auch auf der Digital-Uhr."},
    {Nr(B::kExtrawurstB), "#B.  Gib die Uhrzeit ein.",
     "   Du kannst die Zeit selbst eintippen und damit die Uhren beliebig stellen."},
    {kMenuTrenner, "", ""},
    {Nr(B::kExtrawurstC), "#C.  Ich errate eine Zahl bis 100.",
     "   Zum Beispiel :  Du hast dir 73 gedacht, und ich bekomme das heraus!"},
    {Nr(B::kExtrawurstD), "#D.  Jetzt mu\xE1t du eine Zahl erraten.",
     "   Zum Beispiel :  Ich habe mir 46 gedacht, das wirst du doch herausbekommen!"},
    {kMenuEnde, "", ""},
};

// The three items behave very differently: 601 runs EndProgram, which does not return, 602 runs an
// action that does nothing, and 603 opens the letter puzzle. A literal is split after an escape
// when the next letter is a hexadecimal digit. In \x81 followed by ck, the c would otherwise be
// read as part of the escape and give a value too large for a character; \x81 followed by r needs
// no split, because r is no such digit.
constexpr MenuEintrag kEnde[] = {
    {Nr(B::kEnde), "\xB3#ENDE\xB3", "   Willst du das Programm beenden ?!"},
    {Nr(B::kEndeE), "#Ende des Programms", "   Hiermit wirst du dieses Programm wirklich beenden."},
    {Nr(B::kEndeF), "Programm #fortsetzen",
     "   Du kannst zum Gl\x81"
     "ck das Programm hiermit fortsetzen."},
    {Nr(B::kEndeS), "Willst du noch ein #Spiel?",
     "   Bei Gleitfix sollst du Buchstaben nach dem Alphabet ordnen."},
    {kMenuEnde, "", ""},
};

// The first seven items are tied to the notes that InformationText returns for 32001 to 32007. The
// item text up to its colon, without the #, must occur in the note between spaces, and the word
// between Paket and the colon in the help line must be the package the note names. Change both
// places together, or the tests fail. The hotkeys often sit inside a word because fifteen items
// must share one menu without a clash: P belongs to Protokoll, so Tux Paint uses a, and K belongs
// to Kartoffelmann, so KBruch uses B.
constexpr MenuEintrag kInformationen[] = {
    {Nr(B::kInformationen), "\xB3#Informationen\xB3",
     "   Hier findest du Informationen und Hilfen."},
    {Nr(B::kInformationenG), "#GCompris: viele Lernspiele",
     "   Paket gcompris-qt: viele Lernspiele zum Rechnen, Lesen und Entdecken."},
    {Nr(B::kInformationenM), "Tux#Math: Rechnen gegen Kometen",
     "   Paket tuxmath: Rechenaufgaben l\x94sen und damit Kometen abwehren."},
    {Nr(B::kInformationenA), "Tux P#aint: Malen und Zeichnen",
     "   Paket tuxpaint: ein Malprogramm f\x81r Kinder, mit Stempeln und T\x94nen."},
    {Nr(B::kInformationenS),
     "Tux Typing: #Schreiben \x81"
     "ben",
     "   Paket tuxtype: mit dem Pinguin Tux das Tippen auf der Tastatur \x81"
     "ben."},
    {Nr(B::kInformationenB),
     "K#Bruch: Rechnen mit Br\x81"
     "chen",
     "   Paket kbruch: Aufgaben mit Br\x81"
     "chen, f\x81r sp\x84ter in der Schule."},
    {Nr(B::kInformationenH), "K#HangMan: W\x94rter raten",
     "   Paket khangman: Buchstabe f\x81r Buchstabe ein Wort erraten."},
    {Nr(B::kInformationenK), "KTuberling: #Kartoffelmann",
     "   Paket ktuberling: einer Kartoffel Augen, Nase und Hut anstecken."},
    {kMenuTrenner, "", ""},
    {Nr(B::kInformationenUe),
     "#\x9A"
     "ber dieses Programm",
     "   Wie wird das Programm bedient ?"},
    {Nr(B::kInformationenT), "Willst du den #Ton ein/ausschalten ?",
     "   Wenn es st\x94rt, kannst du den Ton ausschalten !"},
    {Nr(B::kInformationenO), "Wie #oft brauchst du eine Pause ?",
     "   In der Pause zeige ich ein farbenfrohes Kaleidoskop."},
    {Nr(B::kInformationenP), "#Protokoll   auf Drucker ausgeben",
     "   Mit der Taste \"P\" schaltest du die Mitschrift der Rechnungen ein und aus."},
    {Nr(B::kInformationenR), "#Rechenblatt auf Drucker ausgeben",
     "   Mit der Taste \"R\" rufst du ein Rechenblatt auf den Drucker."},
    {kMenuTrenner, "", ""},
    {Nr(B::kInformationenL), "#Lizenz: freie Software",
     "   ZIFFEL ist freie Software: du darfst es weitergeben und ver\x84ndern."},
    {Nr(B::kInformationenF), "#Fragen, Fehler, Quelltext",
     "   Wo es Hilfe und den Quelltext gibt und wie man Fehler meldet."},
    {Nr(B::kInformationenW), "Beste #W\x81nsche",
     "   Zeigt dieses Programm auch mal euren Freunden !"},
    {kMenuEnde, "", ""},
};
// The position in this array is the order of installation, and the tests pick the information menu
// by index 5. The spans only refer to the tables above, which live as long as the program. A
// seventh table needs a larger kProgramMenus, or the list does not compile; a larger count without
// a table would leave an empty span to be installed.
const std::array<std::span<const MenuEintrag>, kProgramMenus> kMenus = {
    kTeil1, kTeil2, kTeil3, kExtrawurst, kEnde, kInformationen,
};

}  // namespace

// The reference stays valid for the whole run, so callers may keep it or any span taken from it.
const std::array<std::span<const MenuEintrag>, kProgramMenus>& ProgramMenus() { return kMenus; }

void InstallProgramMenus(int bar) {
  for (const auto& menu : kMenus) saa::MnuEinrichten(bar, menu);
}

}  // namespace shell

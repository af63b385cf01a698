/*
 * Holds the menus of a maths practice program as constant tables and hands them to a menu bar. In
 * each table the first row is the title, the rows after it are entries or separators, and
 * kMenuEnde closes the list. A row carries an id, a text whose '#' marks the hotkey, and a help
 * line for the status row. MnuBaumEinrichten passes the tables one by one to MnuEinrichten, which
 * stores spans onto them, so they have to stay in static storage. The texts use one byte per
 * character, which the width calculation depends on.
 */
#include "saa/mnu/menubaum.h"

namespace saa {

namespace {

// Texts in code page 437: \xB3 is the frame bar of the titles.
constexpr MenuEintrag kTeil1[] = {
    {100, "\xB3 #1. Teil \xB3",
     "   Wir \x81"
     "ben Plus- und Minus-Aufgaben bis 100."},
    {101, "#A.  30 + 6 = ?, 4 + 56 = ? ...",
     " Zum Beispiel:  30 + 6 = 36, 4 + 56 = 60, ohne \x9A"
     "bertrag"},
    {102, "#B.  93 + 4 = ?, 39 - 2 = ? ...", " Zum Beispiel:  93 + 4 = 97, 39 - 2 = 37"},
    {kMenuTrenner, "", ""},
    {103, "#C.  Wenn a + 6 = 27, so a = ?", " Zum Beispiel:  Wenn a + 6 = 27, so a = 21."},
    {104, "#D.  Gilt 29 - 6 > 22 ?", " Zum Beispiel:  Ja, es gilt 29 - 6 > 22."},
    {kMenuTrenner, "", ""},
    {105, "#E.  38 + 5 = ?,  43 -  7 = ?",
     " Zum Beispiel:  38 + 5 = 43, 43 - 7 = 36, mit \x9A"
     "bertrag"},
    {106, "#F.  60 + 33 = ?, 42 + 20 = ?", " Zum Beispiel:  60 + 33 = 93, 42 + 20 = 62"},
    {kMenuTrenner, "", ""},
    {107, "#G.  Wenn 23 + e = 57, so e = ?", " Zum Beispiel:  Wenn 23 + e = 57, so e = 34."},
    {108, "#H.  Wenn 34 - b = 28, so b = ?", " Zum Beispiel:  Wenn 34 - b = 28, so b = 6."},
    {kMenuTrenner, "", ""},
    {109, "#I.  Lange Plus-Aufgaben", " Zum Beispiel:  26 + 5 + 7 = 38"},
    {110, "#J.  Gilt 34 + 55 > 89 ?", " Zum Beispiel:  Nein, es gilt 34 + 55 = 89."},
    {kMenuTrenner, "", ""},
    {111, "#K.  21 + 42 +  6 = ?", " Zum Beispiel:  21 + 42 + 6 = 69"},
    {112, "#L.  37 + 12 + 24 = ?", " Zum Beispiel:  37 + 12 + 24 = 73"},
    {kMenuEnde, "", ""},
};

// Ten items with a separator between neighbours make 19 entries, so the box is 21 rows high and
// ends on screen row 22. The longest text has 38 characters, giving a width of 43. The title's '#'
// stands before the digit, so its hotkey is 2.
constexpr MenuEintrag kTeil2[] = {
    {200, "\xB3 #2. Teil \xB3", "   Plus-, Minus-, Mal- und Teilaufgaben bis 200"},
    {201, "#A.  Plus-Aufgaben  von  20 bis 100", " Zum Beispiel:  36 + 47 = 83"},
    {kMenuTrenner, "", ""},
    {202, "#B.  Plus-Aufgaben  von 100 bis 200", " Zum Beispiel:  83 + 75 = 158"},
    {kMenuTrenner, "", ""},
    {203, "#C.  Minus-Aufgaben von  20 bis 100", " Zum Beispiel:  73 - 48 = 25"},
    {kMenuTrenner, "", ""},
    {204, "#D.  Minus-Aufgaben von 100 bis 200", " Zum Beispiel:  163 - 87 = 76"},
    {kMenuTrenner, "", ""},
    {205, "#E.  Das kleine Einmaleins", " Zum Beispiel:  7 x 8 = 56"},
    {kMenuTrenner, "", ""},
    {206, "#F.  Teilen durch 2 und 10", " Zum Beispiel:  36 : 2 = 18,  90 : 10 = 9"},
    {kMenuTrenner, "", ""},
    {207, "#G.  Teil-Aufgaben", " Zum Beispiel:  63 : 9 = 7"},
    {kMenuTrenner, "", ""},
    {208, "#H.  Mal- und Plus-Aufgaben mit 10", " Zum Beispiel:  2 x 10 + 5 x 10 = 70"},
    {kMenuTrenner, "", ""},
    {209, "#I.  Gemischte Mal- und Plus-Aufgaben", " Zum Beispiel:  3 x 4 + 5 = 12 + 5 = 17"},
    {kMenuTrenner, "", ""},
    {210, "#J.  Mal- und Plus-Aufgaben mit Klammer", " Zum Beispiel:  3 x (4 + 5) = 3 x 9 = 27"},
    {kMenuEnde, "", ""},
};

// Some texts are split in two right after a \x escape. Such an escape takes in every hex digit
// that follows, so \x81 directly before "ben" would swallow the b and the e. Keep the split
// wherever the next letter is a to f. The 39 characters of entry B make this box 44 wide, the
// widest here.
constexpr MenuEintrag kTeil3[] = {
    {300, "\xB3 #3. Teil \xB3",
     "   Wir \x81"
     "ben gemischte Plus-, Minus-, Mal- und Teil-Aufgaben bis 100."},
    {301, "#A.  Gemischte Mal- und Minus-Aufgaben", " Zum Beispiel:  3 x 4 - 5 = 12 - 5 = 7"},
    {kMenuTrenner, "", ""},
    {302, "#B.  Mal- und Minus-Aufgaben mit Klammer", " Zum Beispiel:  4 x (5 - 3) = 4 x 2 = 8"},
    {kMenuTrenner, "", ""},
    {303, "#C.  Mal- und Plus- oder Minus-Aufgaben", " Zum Beispiel:  5 x 6 - 23 = 30 - 23 = 7"},
    {kMenuTrenner, "", ""},
    {304, "#D.  Mal- und Plus-Aufgaben mit 10", " Zum Beispiel:  2 x 10 + 5 x 10 = 20 + 50 = 70"},
    {kMenuTrenner, "", ""},
    {305, "#E.  Gemischte Mal-  und  Plus-Aufgaben",
     " Zum Beispiel:  3 x 4 + 5 x 6 = 12 + 30 = 42"},
    {kMenuTrenner, "", ""},
    {306, "#F.  Gemischte Mal-  und Minus-Aufgaben",
     " Zum Beispiel:  5 x 6 - 3 x 4 = 30 - 12 = 18"},
    {kMenuTrenner, "", ""},
    {307, "#G.  Teil- und Plus- oder Minus-Aufgaben", " Zum Beispiel:  27 : 3 - 5 = 9 - 5 = 4"},
    {kMenuTrenner, "", ""},
    {308, "#H.  Mal-, Teil- und Plus-Aufgaben", " Zum Beispiel:  3 x 4 + 30 : 6 = 12 + 5 = 17"},
    {kMenuTrenner, "", ""},
    {309, "#I.  Teil- u. Minus-Aufgaben mit Klammer", " Zum Beispiel:  (26 - 8) : 9 = 18 : 9 = 2"},
    {kMenuTrenner, "", ""},
    {310, "#J.  Teil- u.  Plus-Aufgaben mit Klammer",
     " Zum Beispiel:  (42 + 54) : 6 = 96 : 6 = 16"},
    {kMenuEnde, "", ""},
};

// The title's hotkey is X, as E already belongs to the title of kEnde. The separator takes row 3
// but no item slot, so command 403 stands on row 4 and is item 2, counted from 0. Splitting is not
// needed in "mu\xE1t" because t is no hex digit.
constexpr MenuEintrag kExtrawurst[] = {
    {400, "\xB3 E#xtrawurst \xB3",
     "   Hier braten wir Extraw\x81rste: tolle Uhren, Zahlenratemeisterschaften ..."},
    {401, "#A.  Ich zeige dir zwei Uhren.",
     "   Du siehst die Zeit auf der Zeigeruhr und auch auf der Digital-Uhr."},
    {402, "#B.  Gib die Uhrzeit ein.",
     "   Du kannst die Zeit selbst eintippen und damit die Uhren beliebig stellen."},
    {kMenuTrenner, "", ""},
    {403, "#C.  Ich errate eine Zahl bis 100.",
     "   Zum Beispiel :  Du hast dir 73 gedacht, und ich bekomme das heraus!"},
    {404, "#D.  Jetzt mu\xE1t du eine Zahl erraten.",
     "   Zum Beispiel :  Ich habe mir 46 gedacht, das wirst du doch herausbekommen!"},
    {kMenuEnde, "", ""},
};

// The '#' may stand inside a text: "Programm #fortsetzen" yields hotkey F. The three items answer
// to E, F and S; letters within one box should stay distinct. Id 600 sorts this menu between
// kExtrawurst and kInformationen.
constexpr MenuEintrag kEnde[] = {
    {600, "\xB3#ENDE\xB3", "   Willst du das Programm beenden ?!"},
    {601, "#Ende des Programms", "   Hiermit wirst du dieses Programm wirklich beenden."},
    {602, "Programm #fortsetzen",
     "   Du kannst zum Gl\x81"
     "ck das Programm hiermit fortsetzen."},
    {603, "Willst du noch ein #Spiel?",
     "   Bei Gleitfix sollst du Buchstaben nach dem Alphabet ordnen."},
    {kMenuEnde, "", ""},
};

// The highest title id puts this menu last in the ring. Its 15 items have 15 different hotkeys, so
// a new entry needs a letter not yet taken. One of them is the capital U umlaut, \x9A, the kind of
// character HotkeyCode returns unchanged. The separators are on rows 8 and 14, so command 32008
// stands on row 9 as item 7, counted from 0.
constexpr MenuEintrag kInformationen[] = {
    {32000, "\xB3#Informationen\xB3", "   Hier findest du Informationen und Hilfen."},
    {32001, "#GCompris: viele Lernspiele",
     "   Paket gcompris-qt: viele Lernspiele zum Rechnen, Lesen und Entdecken."},
    {32002, "Tux#Math: Rechnen gegen Kometen",
     "   Paket tuxmath: Rechenaufgaben l\x94sen und damit Kometen abwehren."},
    {32003, "Tux P#aint: Malen und Zeichnen",
     "   Paket tuxpaint: ein Malprogramm f\x81r Kinder, mit Stempeln und T\x94nen."},
    {32004,
     "Tux Typing: #Schreiben \x81"
     "ben",
     "   Paket tuxtype: mit dem Pinguin Tux das Tippen auf der Tastatur \x81"
     "ben."},
    {32005,
     "K#Bruch: Rechnen mit Br\x81"
     "chen",
     "   Paket kbruch: Aufgaben mit Br\x81"
     "chen, f\x81r sp\x84ter in der Schule."},
    {32006, "K#HangMan: W\x94rter raten",
     "   Paket khangman: Buchstabe f\x81r Buchstabe ein Wort erraten."},
    {32007, "KTuberling: #Kartoffelmann",
     "   Paket ktuberling: einer Kartoffel Augen, Nase und Hut anstecken."},
    {kMenuTrenner, "", ""},
    {32008,
     "#\x9A"
     "ber dieses Programm",
     "   Wie wird das Programm bedient ?"},
    {32009, "Willst du den #Ton ein/ausschalten ?",
     "   Wenn es st\x94rt, kannst du den Ton ausschalten !"},
    {32010, "Wie #oft brauchst du eine Pause ?",
     "   In der Pause zeige ich ein farbenfrohes Kaleidoskop."},
    {32011, "#Protokoll   auf Drucker ausgeben",
     "   Mit der Taste \"P\" schaltest du die Mitschrift der Rechnungen ein und aus."},
    {32012, "#Rechenblatt auf Drucker ausgeben",
     "   Mit der Taste \"R\" rufst du ein Rechenblatt auf den Drucker."},
    {kMenuTrenner, "", ""},
    {32013, "#Lizenz: freie Software",
     "   ZIFFEL ist freie Software: du darfst es weitergeben und ver\x84ndern."},
    {32014, "#Fragen, Fehler, Quelltext",
     "   Wo es Hilfe und den Quelltext gibt und wie man Fehler meldet."},
    {32015, "Beste #W\x81nsche", "   Zeigt dieses Programm auch mal euren Freunden !"},
    {kMenuEnde, "", ""},
};
// Spans onto the tables above, not copies. The order here matches the ids, but the ring would sort
// the menus anyway. Title ids must differ, as a duplicate on one bar raises an error.
const std::array<std::span<const MenuEintrag>, kProgrammMenus> kMenus = {
    kTeil1, kTeil2, kTeil3, kExtrawurst, kEnde, kInformationen,
};

}  // namespace

const std::array<std::span<const MenuEintrag>, kProgrammMenus>& ProgrammMenus() { return kMenus; }

// Installs the menus without showing them; that takes MnuAktivieren. Run it once per bar: a second
// run meets its own title ids and raises the duplicate error unless MnuEntfernen has emptied the
// bar. Starting from an empty bar, maxCells ends at 1012, from kTeil3: (44 + 2) * (21 + 1).
void MnuBaumEinrichten(int bar) {
  for (const auto& menu : kMenus) MnuEinrichten(bar, menu);
}

}  // namespace saa

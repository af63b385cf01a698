#include "shell/program/texts.h"

#include <array>
#include <utility>

#include "shell/program/befehle.h"

namespace shell {

// Texts laid out as they read.
// clang-format off

// Lines end with a carriage return; each text holds at most 255 characters.

const std::string_view kFarewellText =
    " Mir hat es einen Riesenspa\xe1 gemacht, mit so einem\r"
    " K\x94nner wie dir zu \x81" "ben !\r"
    "\r"
    " Also \"Tsch\x81s\" und \"Gr\x81\xe1 Gott\" bis zum n\x84" "chsten Mal.";

namespace {

const std::string_view kUsageText =
    " Dr\x81" "cke zun\x84" "chst die <ALT>-Taste, damit du\r"
    " oben die Men\x81zeile erreichst. \r"
    "\r"
    " Dann kannst du mit den Cursor-Tasten \x1b\x18\x19\x1a\r"
    " oder der Maus die Aufgaben f\x81r die\r"
    " Teile 1, 2 oder 3 anw\x84hlen.";

const std::string_view kProtocolText =
    " Wenn du ein Rechenergebnis eintippst, kannst\r"
    " du mit der Taste \"P\" das Protokoll auf dem\r"
    " Drucker ein- oder wieder ausschalten.\r"
    "\r"
    " Der hohe Ton bedeutet \"Einschalten\" und der\r"
    " tiefe Ton bedeutet \"Ausschalten\".";

const std::string_view kWorksheetText =
    " Wenn du ein Rechenergebnis eintippst, kannst\r"
    " du mit der Taste \"R\" f\x81nfundzwanzig Zeilen eines\r"
    " Rechenblattes auf den Drucker rufen.\r"
    "\r"
    " Soll das Rechenblatt l\x84nger sein, so dr\x81" "cke\r"
    " nochmals die Taste \"R\".";

const std::string_view kGreetingText =
    " Ich w\x81nsche euch Schlingeln,\r"
    " da\xe1 ihr Spa\xe1 an diesem Programm habt.\r"
    "\r"
    " La\xe1t eure Freunde auch mal ran,\r"
    " bevor sie ungeduldig werden.\r"
    "\r"
    " Nun also frisch ans Werk !";

// Other free learning programs, each with its Debian package.
const std::string_view kGComprisText =
    " GCompris ist eine gro\xe1" "e Sammlung von Lernspielen\r"
    " f\x81r Kinder von 2 bis 10 Jahren: Rechnen, Lesen,\r"
    " Uhrzeit, Tastatur und Maus, Logik und mehr.\r"
    "\r"
    " Paket: gcompris-qt\r"
    " Installieren: sudo apt install gcompris-qt";

const std::string_view kTuxMathText =
    " Bei TuxMath hilfst du dem Pinguin Tux: Rechne\r"
    " die Aufgaben auf den fallenden Kometen aus,\r"
    " bevor sie die Iglus der Pinguine treffen.\r"
    "\r"
    " Paket: tuxmath\r"
    " Installieren: sudo apt install tuxmath";

const std::string_view kTuxPaintText =
    " Tux Paint ist ein Malprogramm f\x81r Kinder, mit\r"
    " Pinseln, Stempeln, Formen, lustigen T\x94nen und\r"
    " Zauber-Werkzeugen.\r"
    "\r"
    " Paket: tuxpaint\r"
    " Installieren: sudo apt install tuxpaint";

const std::string_view kTuxTypingText =
    " Mit Tux Typing lernst du tippen: Der Pinguin\r"
    " Tux f\x84ngt die Fische, wenn du die Buchstaben\r"
    " auf ihnen schnell genug auf der Tastatur tippst.\r"
    "\r"
    " Paket: tuxtype\r"
    " Installieren: sudo apt install tuxtype";

const std::string_view kKHangManText =
    " KHangMan ist ein Wort-Ratespiel: Errate das\r"
    " versteckte Wort Buchstabe f\x81r Buchstabe, bevor\r"
    " deine Versuche aufgebraucht sind.\r"
    "\r"
    " Paket: khangman\r"
    " Installieren: sudo apt install khangman";

const std::string_view kKTuberlingText =
    " Bei KTuberling gibst du einer Kartoffel Augen,\r"
    " Mund, Hut und vieles mehr. Das Programm sagt\r"
    " dir die Namen der Dinge, die du aufsetzt.\r"
    "\r"
    " Paket: ktuberling\r"
    " Installieren: sudo apt install ktuberling";

const std::string_view kKBruchText =
    " KBruch \x81" "bt das Rechnen mit Br\x81" "chen, wie 1/2 + 1/4.\r"
    " Das ist etwas f\x81r sp\x84ter, wenn ihr in der Schule\r"
    " Br\x81" "che lernt.\r"
    "\r"
    " Paket: kbruch\r"
    " Installieren: sudo apt install kbruch";

const std::string_view kFreeSoftwareText =
    " ZIFFEL ist freie Software unter der Lizenz\r"
    " GPL-2.0-or-later: Du darfst es benutzen, kopieren,\r"
    " an Freunde weitergeben und ver\x84ndern.\r"
    "\r"
    " Wer es weitergibt, mu\xe1 auch den Quelltext\r"
    " dazu anbieten.";

const std::string_view kContactText =
    " Hilfe: <ALT> dr\x81" "cken, Men\x81 \x94" "ffnen, F1 dr\x81" "cken.\r"
    " Den Quelltext mit der Datei README bekommst du\r"
    " dort, wo du ZIFFEL bekommen hast.\r"
    "\r"
    " Ein Fehler? Schreibe auf, was du gemacht hast und\r"
    " was passiert ist, und gib es dem, von dem du\r"
    " ZIFFEL hast.";

using B = MenuBefehl;

constexpr std::array<std::pair<uint16_t, const std::string_view*>, 13> kInformation = {{
    {Nr(B::kInformationenG), &kGComprisText},
    {Nr(B::kInformationenM), &kTuxMathText},
    {Nr(B::kInformationenA), &kTuxPaintText},
    {Nr(B::kInformationenS), &kTuxTypingText},
    {Nr(B::kInformationenB), &kKBruchText},
    {Nr(B::kInformationenH), &kKHangManText},
    {Nr(B::kInformationenK), &kKTuberlingText},
    {Nr(B::kInformationenUe), &kUsageText},
    {Nr(B::kInformationenP), &kProtocolText},
    {Nr(B::kInformationenR), &kWorksheetText},
    {Nr(B::kInformationenL), &kFreeSoftwareText},
    {Nr(B::kInformationenF), &kContactText},
    {Nr(B::kInformationenW), &kGreetingText},
}};

}  // namespace

std::string_view InformationText(uint16_t command) {
  for (const auto& [cmd, text] : kInformation)
    if (cmd == command) return *text;
  return {};
}

// clang-format on

}  // namespace shell

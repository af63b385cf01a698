// The praise and encouragement phrases, code page 437.
#include "rewards/praise/praise.h"

namespace rewards {

// Texts laid out as they read.
// clang-format off

const std::array<std::string_view, kPraiseCount> kPraisePhrases = {
    "Alf kann es nicht besser !",  // 1
    "Das habe ich auch erwartet !",  // 2
    "Hurra, das war richtig !",  // 3
    "Dufte, dufte !",  // 4
    "Das ist Weltrekord !",  // 5
    "Ganz gro\xE1" "e Klasse !",  // 6
    "Starke Sache !",  // 7
    "Mach weiter so !",  // 8
    "Der Computer lobt dich !",  // 9
    "Da staunt der Li-La-Launeb\x84r.",  // 10
    "Das ist ja eine sch\x94ne \x9A" "berraschung !",  // 11
    "Du hast wieder einmal Recht !",  // 12
    "Auch diesmal hast du Recht !",  // 13
    "La\xE1 dir von Mutti einen Ku\xE1 geben !",  // 14
    "Das gibt ein Bienchen !",  // 15
    "Das ist ja die blanke Sahne !",  // 16
    "Das ist ja 'ne Wucht !",  // 17
    "Gleich knutscht dich ein Elch !",  // 18
    "Ich glaub mein Hamster bohnert !",  // 19
    "Wer h\x84tte das gedacht !",  // 20
    "Da geht mir ein Licht auf !",  // 21
    "Das ist garantiert richtig !",  // 22
    "Da sage ich nicht nein !",  // 23
    "N u l l   P r o b l e m o  ! ! !",  // 24
    "\x9A" "bung macht den Meister !",  // 25
    "Prima, prima  ! !",  // 26
    "! ! !   W O W   W O W   ! ! !",  // 27
    "Das macht dir so leicht keiner nach !",  // 28
    "Das war doch klar !",  // 29
    "Du bist einfach toll  !",  // 30
    "P H A N T A S T I S C H   ! ! !",  // 31
    "Nicht jeder kann das so gut wie du !",  // 32
    "Hurra, hurra, das stimmt  !",  // 33
    "Wer nicht wagt, der nicht gewinnt !",  // 34
    "Da laust mich doch der Affe !",  // 35
    "SCHNAUFF ! !  GESCHAFFT  ! !",  // 36
    "WUFF  !     WUFF  ! !",  // 37
    "H E E Y A  ! !",  // 38
    "SCHNURR !  SCHNURR ! !",  // 39
    "UFF !  UFF  ! !",  // 40
    ". . . LUCKY . . . LUCKY  ! !",  // 41
    "J I I P I E E  !",  // 42
    "Puuuuh  !  - Jaa  ! !",  // 43
    "TIP TAP TIPPIDI TAP",  // 44
    "HMPFMPF ! ! !",  // 45
    "W U M M  ! !",  // 46
    "SUMM ... RAUSCH ... KNISTER  ! ! !",  // 47
    "K\x9ASS   Umarm  SCHMATZ  Dr\x81" "ck  ! ! !",  // 48
    "P O P P E L A P O P O P",  // 49
    "P O P P E L O P P E L P O P",  // 50
    "H A H A H A H A H A A A H   ! ! !",  // 51
    "P O P P E L M O P P E L  ! ! !",  // 52
    "P O P  -  P E P   P E P  -  P O P",  // 53
    "Das hast du aber gut gemacht !",  // 54
    "Ich bin stolz auf dich !",  // 55
    "Super, super !",  // 56
    "Sieh mal einer an !",  // 57
    "Das hat doch Spa\xE1 gemacht !",  // 58
    "Na siehst du !",  // 59
    "Das war doch halb so schlimm !",  // 60
    "Du bist einfach Spitze !",  // 61
    "Du bist ja ein Gl\x81" "ckspilz !",  // 62
    "Das ist ja der helle Wahnsinn !",  // 63
    "Du bist ja auch ein Champion !",  // 64
    "Ja, so ist es richtig !",  // 65
    "Das \x81" "berzeugt mich !",  // 66
    "Das glaube ich dir gern !",  // 67
    "Du hast mich \x81" "berzeugt !",  // 68
    "So leicht ist das !",  // 69
    "Das ist ja eine reife Leistung !",  // 70
    "Das haut die Miez vom Birnbaum !",  // 71
    "Hagel und Donnerschlag ! !",  // 72
    "Potzblitz ! ! !",  // 73
    "Juch Hee ! !",  // 74
    "Hipp hipp hurra !",  // 75
    "Das ist doch ein Wort !",  // 76
    "Das ist ja super !",  // 77
    "Das finde ich echt stark !",  // 78
    "So l\x84uft der Hase also !",  // 79
    "Du kannst dich freuen !",  // 80
    "Wer hat dir das gesagt ? !",  // 81
    "Tjaa, gewu\xE1t wie !",  // 82
    "Gelernt ist eben gelernt !",  // 83
    "Gut gekonnt, wie immer !",  // 84
    "Gekonnt ist eben gekonnt !",  // 85
    "Das macht dir so leicht keiner nach !",  // 86
    "Das gef\x84llt mir !",  // 87
    "So gef\x84llt mir das !",  // 88
    "Das ist gut so !",  // 89
    "Wer nicht rechnen kann,wird nicht reich",  // 90
    "Wer gut rechnen kann, wird nicht arm.",  // 91
    "Ja, so kommt es 'raus.",  // 92
    "Klarer Fall !",  // 93
    "Du bist auf dem rechten Wege !",  // 94
    "Du wei\xE1t dir zu helfen.",  // 95
    "Das ist wahr.",  // 96
    "Darauf kannst du ruhig schw\x94ren !",  // 97
    "Frisch gewagt ist halb gewonnen !",  // 98
    "Wer wagt, gewinnt.",  // 99
    "Was wahr ist, mu\xE1 wahr bleiben.",  // 100
    "Daran zweifle ich nicht.",  // 101
    "Das ist nicht zuwenig und nicht zuviel",  // 102
    "Geduld f\x81hrt zum Ziel.",  // 103
    "Das ist eine runde Sache !",  // 104
    "Du triffst den Nagel auf den Kopf",  // 105
    "Das ist doch logisch !",  // 106
    "Nat\x81rlich, nat\x81rlich !",  // 107
    "Das ist wirklich so !",  // 108
    "So ist das tats\x84" "chlich.",  // 109
    "O K A Y",  // 110
    "Das ist kein Zufall !",  // 111
    "Du bist der Gewinner !",  // 112
    "Du hast ein dickes Lob verdient !",  // 113
    "Das ist ein Erfolg !",  // 114
    "Du bist ein Schatz !",  // 115
    "Du hast ja ganz sch\x94n Ahnung !",  // 116
    "Das ist eine gute Nachricht !",  // 117
    "Das h\x94re ich gern !",  // 118
    "Das ist die reine Wahrheit !",  // 119
    "Du bist ja nicht zu bremsen !",  // 120
    "Ganz sch\x94n clever !",  // 121
    "Du hast heute deinen Gl\x81" "ckstag.",  // 122
    "Das sagt auch Otto Rechenmann.",  // 123
    "Da mu\xE1 ich dir Recht geben.",  // 124
    "Das ist amtlich !",  // 125
    "Ich bin ja so gl\x81" "cklich !",  // 126
    "Du machst mich so gl\x81" "cklich !",  // 127
    "Das will ich dir gern glauben.",  // 128
    "Kopfrechnen macht eben Spa\xE1 !",  // 129
    "Da sind wir uns ja einig !",  // 130
    "Das w\x84re ja gelacht.",  // 131
    "Na bitte, es geht doch !",  // 132
    "Na, wer sagt's denn !",  // 133
    "Du hast das gro\xE1" "e Los gezogen !",  // 134
    "Du bist und bleibst der Sieger !",  // 135
    "Du bist der K\x94nig aller Kopfrechner !",  // 136
    "Du bist der Gr\x94\xE1te !",  // 137
    "Siehst du, niemals aufgeben !",  // 138
    "Das ist alles keine Zauberei !",  // 139
    "Rechnen ist wie ein tolles Abenteuer !",  // 140
    "Du bist eben unschlagbar !",  // 141
    "1 : 0 f\x81r dich !",  // 142
    "Jetzt bist du ganz gro\xE1 in Fahrt !",  // 143
    "Du r\x84umst ganz sch\x94n auf !",  // 144
    "Du kennst ja alle Tricks !",  // 145
    "Du schaffst eben alles allein !",  // 146
    "Hier geht es rund !",  // 147
    "Bist du Hans im Gl\x81" "ck ?!",  // 148
    "Du bist auf der hei\xE1" "en Spur !",  // 149
    "Eins, zwei, drei - keine Hexerei !",  // 150
    "Mit dir geht es aufw\x84rts !",  // 151
    "Du kannst am schnellsten denken !",  // 152
    "Bahn frei dem K\x94nner !",  // 153
    "Du hast wieder mal den Bogen raus !",  // 154
    "Hoppla, jetzt kommt der K\x94nner !",  // 155
    "!!!  Volltreffer  !!!",  // 156
    "Du bist immer auf Achse !",  // 157
    "Du bist ja ein echter Rechen-Akrobat !",  // 158
    "Du bist der Held des Tages !",  // 159
    "Frisch gerechnet ist halb gewonnen !",  // 160
    "Ohne Fehl und Tadel !",  // 161
    "Ohne dich geht es eben nicht !",  // 162
    "Heute geht es auf die Zahlenjagd !",  // 163
    "Du bist ein rechter rasender Rechner !",  // 164
    "Du rechnest ja wie im Traum !",  // 165
    "Du bist der Superstar !",  // 166
    "Das ist wieder eine gro\xE1" "e Schau !",  // 167
    "Dir kann nichts mehr passieren !",  // 168
    "Aha, der Meister greift ein !",  // 169
    "Du bist der Stolz der Familie !",  // 170
    "Das war ein Fall f\x81r dich.",  // 171
    "Ehre, wem Ehre geb\x81hrt !",  // 172
    "Das geh\x94rt ins Rampenlicht !",  // 173
    "Du mu\xE1t vor! Noch ein Tor!",  // 174
    "Volle Kraft voraus !",  // 175
    "Mit Volldampf zum Erfolg !",  // 176
    "Ein dreifach Hoch, Hoch, Hoch !!!",  // 177
    "Der Bo\xE1 bist du !",  // 178
    "Du bist auf dem Weg zum Erfolg !",  // 179
    "Du bist heute ganz gro\xE1 in Form !!",  // 180
    "Das ist der rechte Kurs !",  // 181
    "Vorhang auf und Tusch !",  // 182
    "Das ist ja ein Fest !",  // 183
    "Du bist ein As !",  // 184
    "Du bist die Nummer Eins !",  // 185
    "Du bist das neue Mathe-Genie !",  // 186
    "Du bist ein Tausendsassa !",  // 187
    "Du bist eben immer im Bilde !",  // 188
    "Du bist mein Typ !",  // 189
    "Du drehst mal wieder m\x84" "chtig auf !",  // 190
    "Du machst ganz sch\x94n Dampf auf !",  // 191
    "Mit Pauken und Trompeten !",  // 192
    "Manege frei dem Sieger !",  // 193
    "Du geh\x94rst auf das Siegerpodest !",  // 194
    "So macht mir das einen Riesenspa\xE1 !",  // 195
    "Ohne Netz und doppelten Boden ?",  // 196
    "Du gewinnst jeden Wettlauf !",  // 197
    "Freie Fahrt dem T\x81" "chtigen !",  // 198
    "Herzlichen Gl\x81" "ckwunsch !",  // 199
    "Immer locker vom Hocker !",  // 200
    "Du bist wieder voll in Fahrt !",  // 201
    "Was ist blo\xE1 dein Erfolgsgeheimnis ?",  // 202
    "Das ist die magische Antwort !",  // 203
    "Das ist echt wie Gold.",  // 204
    "Eine tolle Botschaft !",  // 205
    "Du hast sicher einen Gl\x81" "cksbringer !",  // 206
    "Du hast den Schatz gefunden !",  // 207
    "Das ist keine Spekulation !",  // 208
    "Das Geheimnis ist gel\x81" "ftet !",  // 209
    "Du hast den echten Forschergeist !",  // 210
    "Dein Schutzengel ist immer bei dir !",  // 211
};

// The trailing numbers are the ones DrawPhraseNumber returns, counted from 1; ShowPhrase subtracts
// 1 for the index, so a draw of 8 shows element 7, "\x9A" "bung macht den Meister." Keep
// kEncouragementCount equal to the number of entries: more entries than that don't compile, while
// fewer leave empty strings at the end that can still be drawn, giving a blank line. A phrase is
// drawn as one centred line without wrapping, so its length matters. Split a literal after a hex
// escape when a to f or a digit follows, as in "n\x84" "chsten"; "h\x84ngen" needs no split.
const std::array<std::string_view, kEncouragementCount> kEncouragementPhrases = {
    "Beim n\x84" "chsten Mal wird es besser.",  // 1
    "La\xE1 den Kopf nicht h\x84ngen !",  // 2
    "Gemeinsam schaffen wir alles.",  // 3
    "Die n\x84" "chste Aufgabe packst du sofort.",  // 4
    "Na bitte, es geht doch.",  // 5
    "Siehst du, Nachdenken bringt Erfolg.",  // 6
    "Steter Tropfen h\x94hlt den Stein.",  // 7
    "\x9A" "bung macht den Meister.",  // 8
    "Nie den Mut verlieren.",  // 9
    "Jetzt hast du es im Griff.",  // 10
    "Kein Meister f\x84llt vom Himmel.",  // 11
    "Aufpassen lohnt sich immer.",  // 12
    "Eins, zwei, drei, ... keine Hexerei !",  // 13
    "Das war doch nicht so schlimm.",  // 14
    "Von nun an geht es aufw\x84rts !",  // 15
    "Das habe ich auch gedacht.",  // 16
    "N\x84" "chstes Mal wird es gleich richtig !",  // 17
    "Ab jetzt hast du nur noch Gl\x81" "ck !",  // 18
    "Alles wird gut!",  // 19
    "Da hast du es nun doch geschafft.",  // 20
    "Es kann nur besser werden.",  // 21
    "Na siehst du.",  // 22
    "Doppelt h\x84lt besser.",  // 23
    "Bravo, aufpassen lohnt sich !",  // 24
    "Du wirst immer besser.",  // 25
    "N\x84" "chstes Mal schaffst du es auf Anhieb.",  // 26
    "Bleib immer am Ball.",  // 27
    "Weiter so !",  // 28
    "Siehst du, du kannst es ja doch.",  // 29
    "Merke es dir mal.",  // 30
    "Hat jemand vorgesagt ?!",  // 31
    "Nur nicht die Geduld verlieren.",  // 32
    "Bald kannst du noch mehr.",  // 33
    "Du hast schon eine Menge gelernt.",  // 34
    "Vergi\xE1 es nicht wieder.",  // 35
    "Hast du etwa gespickt ?!",  // 36
    "Wo ist dein Spickzettel ?!",  // 37
    "Macht das nicht Spa\xE1 ?!",  // 38
    "Erfolg ist ansteckend !",  // 39
    "Nun,dir ist wohl ein Licht aufgegangen?",  // 40
    "Du schaffst das.",  // 41
    "Nichts ist sch\x94ner als ein Erfolg !",  // 42
    "Beim n\x84" "chsten Mal wird es noch besser.",  // 43
    "Du kannst es doch.",  // 44
    "Na also, es klappt doch.",  // 45
    "Ich bin zufrieden.",  // 46
    "Du kennst den Schl\x81ssel zum Erfolg.",  // 47
    "Nun hast du die L\x94sung doch gefunden.",  // 48
    "Es wird ja immer besser.",  // 49
    "Sch\x94n, da\xE1 es geklappt hat.",  // 50
};

// clang-format on

}  // namespace rewards

// libFuzzer target: any bytes as a help database; the topics of a file that loads are read,
// decoded and laid out, and the pages must keep to the window's limits.
#include <cstdint>
#include <span>
#include <string>

#include "saa/hilfe/hlp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  saa::HilfeDatenbank db;
  if (saa::HlpLesen(std::span<const std::uint8_t>(data, size), db) != saa::HilfeFehler::kKeiner)
    return 0;
  saa::HlpSuchen(db, "M.1");
  saa::HlpSuchen(db, saa::kHilfeNichtGefunden);
  // The first topics only: each one decodes the same way, and an input's cost stays bounded.
  constexpr size_t kThemen = 8;
  for (size_t i = 1; i < db.index.size() && i <= kThemen; ++i) {
    std::span<const uint8_t> block;
    if (!saa::HlpBlockLesen(db, i, block)) continue;
    bool kaputt = false;
    const saa::HilfeThema t = saa::HlpThemaAufbauen(
        saa::HlpDekodieren(block, db.index[i].startBit, db.baum, kaputt), db.kopf.tabBreite);
    if (t.seiten.empty() || t.seiten.size() > saa::kHilfeMaxSeiten ||
        t.zeilen.size() > saa::kHilfeMaxZeilen)
      __builtin_trap();
    for (const saa::HilfeSeite& s : t.seiten) {
      if (s.anzahl > saa::kHilfeSeitenZeilen || s.start + s.anzahl > t.zeilen.size() ||
          s.titel.size() > saa::kHilfeZeilenBreite)
        __builtin_trap();
    }
    for (const std::string& z : t.zeilen)
      if (z.size() > saa::kHilfeZeilenBreite) __builtin_trap();
  }
  return 0;
}

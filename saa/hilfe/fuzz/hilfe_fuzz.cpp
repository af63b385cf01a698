// libFuzzer target: any bytes as a help database; every topic of a file that loads is read,
// decoded and laid out, and the pages must keep to the window's limits.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "saa/hilfe/hlp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/saa_hilfe_fuzz_" + std::to_string(getpid()) + ".hlp";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  saa::HilfeDatenbank db;
  if (saa::HlpLaden(path, db) != saa::HilfeFehler::kKeiner) return 0;
  saa::HlpSuchen(db, "M.1");
  saa::HlpSuchen(db, saa::kHilfeNichtGefunden);
  for (size_t i = 1; i < db.index.size(); ++i) {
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

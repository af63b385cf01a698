// Hand-made help databases for the tests. The tree codes every character by its own eight bits
// (a full tree of 256 leaves), so a topic block is simply its text with CR LF line ends; every
// field can be set wrong on purpose.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "saa/hilfe/hlp.h"

namespace hlptest {

inline void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Pre-order bits of the full tree over 0..255, most significant bit first.
inline std::vector<uint8_t> VollerBaum() {
  std::vector<uint8_t> out;
  int bit = 0;
  const auto put = [&](int b) {
    if (bit == 0) out.push_back(0);
    if (b != 0) out.back() = static_cast<uint8_t>(out.back() | (0x80 >> bit));
    bit = (bit + 1) % 8;
  };
  const auto knoten = [&](auto&& self, int tiefe, int wert) -> void {
    if (tiefe == 8) {
      put(0);
      for (int i = 7; i >= 0; --i) put((wert >> i) & 1);
      return;
    }
    put(1);
    self(self, tiefe + 1, wert * 2);
    self(self, tiefe + 1, wert * 2 + 1);
  };
  knoten(knoten, 0, 0);
  return out;
}

struct Thema {
  std::string key;   // code page 437
  std::string text;  // lines separated by '\n'; stored as CR LF, the last line ended by CR
  // Overrides of the index entry (-1: as built).
  int64_t offset = -1;
  int64_t laenge = -1;
  int startBit = 8;
};

struct HandHlp {
  uint16_t version = saa::kHlpVersion;
  uint16_t magic = saa::kHlpMagic;
  uint16_t tab = 4;
  int64_t n = -1;       // index entries (-1: number of topics)
  int64_t puffer = -1;  // buffer size (-1: what the blocks need)
  uint16_t k = 256;
  std::vector<uint8_t> baum = VollerBaum();
  int64_t baumOffset = -1, baumEnde = -1;
  std::vector<Thema> themen;
  int64_t kuerzen = -1;  // cut the file to this many bytes

  std::vector<uint8_t> Bytes() const {
    const size_t zahl = themen.size();
    std::vector<uint8_t> b(saa::kHlpKopfGroesse + zahl * saa::kHlpEintragGroesse, 0);
    Put16(b, 80, version);
    Put16(b, 82, magic);
    Put16(b, 84, tab);
    Put16(b, 88, static_cast<uint32_t>(n >= 0 ? n : static_cast<int64_t>(zahl)));
    Put16(b, 92, k);
    Put32(b, 97, saa::kHlpKopfGroesse);
    const size_t bo = b.size();
    Put32(b, 101, static_cast<uint32_t>(baumOffset >= 0 ? baumOffset : static_cast<int64_t>(bo)));
    Put32(b, 105, static_cast<uint32_t>(baumEnde >= 0 ? baumEnde
                                                      : static_cast<int64_t>(bo + baum.size())));
    b.insert(b.end(), baum.begin(), baum.end());
    size_t groesster = baum.size();
    for (size_t i = 0; i < zahl; ++i) {
      const Thema& t = themen[i];
      std::string block;
      for (const char c : t.text) block += c == '\n' ? std::string("\r\n") : std::string(1, c);
      block += '\r';
      const saa::HlpEintrag s = saa::HlpSchluessel(t.key);
      const size_t at = saa::kHlpKopfGroesse + i * saa::kHlpEintragGroesse;
      Put16(b, at, s.wort1);
      Put16(b, at + 2, s.wort2);
      Put16(b, at + 4, s.crc);
      Put32(b, at + 6, static_cast<uint32_t>(t.offset >= 0 ? t.offset : static_cast<int64_t>(b.size())));
      Put16(b, at + 10, static_cast<uint32_t>(t.laenge >= 0 ? t.laenge
                                                            : static_cast<int64_t>(block.size())));
      b[at + 12] = static_cast<uint8_t>(t.startBit);
      b.insert(b.end(), block.begin(), block.end());
      groesster = std::max(groesster, block.size());
    }
    Put16(b, 90, static_cast<uint32_t>(puffer >= 0 ? puffer : static_cast<int64_t>(groesster)));
    if (kuerzen >= 0) b.resize(static_cast<size_t>(kuerzen));
    return b;
  }

  void Schreibe(const std::string& pfad) const {
    const std::vector<uint8_t> b = Bytes();
    std::ofstream(pfad, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
};

}  // namespace hlptest

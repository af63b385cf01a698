/*
 * Reads the help database from memory, finds a topic and turns its coded text into pages. HlpLaden
 * passes a file's bytes to HlpLesen, which checks header, index and tree in that order and fills
 * the HilfeDatenbank. A lookup then runs through HlpSuchen, HlpBlockLesen, HlpDekodieren and
 * HlpThemaAufbauen, each working on what the step before it found. The functions share no state
 * but the database handed in; a block is a view into its daten, so it is valid only until the
 * database is loaded again or destroyed.
 */
#include "saa/hilfe/hlp.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <new>

namespace saa {

namespace {

uint16_t Wort(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

uint32_t Langwort(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
         (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

uint8_t Zeichen(std::string_view key, size_t i) {
  return i < key.size() ? static_cast<uint8_t>(key[i]) : uint8_t{' '};
}

// Reads bits most significant first, from a starting bit of the first byte.
class BitLeser {
 public:
  BitLeser(std::span<const uint8_t> block, int startBit) : block_(block), bit_(startBit) {}
  bool Ende() const { return byte_ >= block_.size(); }
  bool ImLetztenByte() const { return byte_ + 1 == block_.size(); }
  // Does not check the end itself: the caller has to ask Ende() before each call. Once the lowest
  // bit is used up, the next byte starts at bit 8, whatever startBit was.
  int Bit() {
    const int b = (block_[byte_] >> (bit_ - 1)) & 1;
    if (--bit_ == 0) {
      bit_ = 8;
      ++byte_;
    }
    return b;
  }

 private:
  std::span<const uint8_t> block_;
  size_t byte_ = 0;
  int bit_;
};

struct DateiSchliesser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

int HexZiffer(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

uint16_t HlpCrc(std::string_view text) {
  uint16_t crc = 0;
  for (const char c : text) {
    crc ^= static_cast<uint8_t>(c);
    for (int i = 0; i < 8; ++i)
      crc = (crc & 1) != 0 ? static_cast<uint16_t>((crc >> 1) ^ 0xA001)
                           : static_cast<uint16_t>(crc >> 1);
  }
  return crc;
}

// Takes positions 2, 4 and 6, which skip the dots of keys such as M.1.A, and counts missing ones
// as blanks. "M.1" has length 3 and third character 0x31, so wort1 is 0x3103 and wort2 0x2020. The
// other characters count only through the CRC; offset, laenge and startBit stay 0.
HlpEintrag HlpSchluessel(std::string_view key) {
  HlpEintrag e;
  e.wort1 = static_cast<uint16_t>((key.size() & 0xFF) | (Zeichen(key, 2) << 8));
  e.wort2 = static_cast<uint16_t>(Zeichen(key, 4) | (Zeichen(key, 6) << 8));
  e.crc = HlpCrc(key);
  return e;
}

HlpKopf HlpKopfLesen(std::span<const uint8_t, kHlpKopfGroesse> b) {
  HlpKopf k;
  k.version = Wort(b, 80);
  k.magic = Wort(b, 82);
  k.tabBreite = Wort(b, 84);
  k.eintraege = Wort(b, 88);
  k.puffer = Wort(b, 90);
  k.zeichen = Wort(b, 92);
  k.indexOffset = Langwort(b, 97);
  k.baumOffset = Langwort(b, 101);
  k.baumEnde = Langwort(b, 105);
  return k;
}

HlpEintrag HlpEintragLesen(std::span<const uint8_t, kHlpEintragGroesse> b) {
  HlpEintrag e;
  e.wort1 = Wort(b, 0);
  e.wort2 = Wort(b, 2);
  e.crc = Wort(b, 4);
  e.offset = Langwort(b, 6);
  e.laenge = Wort(b, 10);
  e.startBit = b[12];
  return e;
}

// With k = 2 the stream is a 1, then twice a 0 and eight character bits: the root gets nodes 2 and
// 3 as children, frei ends at 4, and 4 - 1 matches the 3 nodes asked for. A stream with a single
// leaf leaves frei at 2 and is refused.
bool HlpBaumAufbauen(std::span<const uint8_t> block, uint32_t k, std::vector<HlpKnoten>& baum) {
  baum.clear();
  if (k == 0) return false;
  const uint32_t knoten = 2 * k - 1;
  baum.assign(knoten + 1, HlpKnoten{});
  BitLeser bits(block, 8);
  uint32_t frei = 2;                  // next number to hand out
  std::vector<uint32_t> offen = {1};  // nodes whose subtree is still to be read
  while (!offen.empty()) {
    const uint32_t n = offen.back();
    offen.pop_back();
    if (bits.Ende()) return false;
    if (bits.Bit() == 1) {
      // Checked before the children are numbered, so that no index in the tree lies beyond baum
      // and a damaged stream cannot keep the loop going.
      if (frei + 1 > knoten) return false;
      baum[n].null = frei;
      baum[n].eins = frei + 1;
      frei += 2;
      // eins goes on the stack first, so null is taken off first and its whole subtree is read
      // before that of eins, as pre-order demands.
      offen.push_back(baum[n].eins);
      offen.push_back(baum[n].null);
    } else {
      uint8_t c = 0;
      for (int i = 0; i < 8; ++i) {
        if (bits.Ende()) return false;
        c = static_cast<uint8_t>((c << 1) | bits.Bit());
      }
      baum[n].zeichen = c;
    }
  }
  return frei - 1 == knoten;
}

HilfeFehler HlpLesen(std::span<const uint8_t> bytes, HilfeDatenbank& db) {
  db = HilfeDatenbank{};
  const auto fehler = [&db](HilfeFehler f) {
    db = HilfeDatenbank{};
    return f;
  };
  try {
    db.daten.assign(bytes.begin(), bytes.end());
    const std::span<const uint8_t> d(db.daten);
    if (d.size() < kHlpKopfGroesse) return fehler(HilfeFehler::kLesefehler);
    db.kopf = HlpKopfLesen(d.first<kHlpKopfGroesse>());
    // Magic comes before version, so that a foreign file is reported as no help database and not
    // as one of the wrong version.
    if (db.kopf.magic != kHlpMagic) return fehler(HilfeFehler::kKeineHilfe);
    if (db.kopf.version != kHlpVersion) return fehler(HilfeFehler::kFalscheVersion);

    db.pufferGroesse = std::max<size_t>(db.kopf.puffer, kHlpMindestPuffer);

    // The index follows the header.
    const size_t n = db.kopf.eintraege;
    if (d.size() - kHlpKopfGroesse < n * kHlpEintragGroesse)
      return fehler(HilfeFehler::kLesefehler);
    db.index.assign(n + 1, HlpEintrag{});
    for (size_t i = 0; i < n; ++i)
      db.index[i + 1] = HlpEintragLesen(
          d.subspan(kHlpKopfGroesse + i * kHlpEintragGroesse).first<kHlpEintragGroesse>());

    const HlpKopf& k = db.kopf;
    // The order matters: baumEnde - baumOffset is unsigned and would wrap if the end lay before
    // the start. Together the tests keep the subspan below inside the file.
    if (k.baumEnde < k.baumOffset || k.baumEnde > d.size() ||
        k.baumEnde - k.baumOffset > db.pufferGroesse)
      return fehler(HilfeFehler::kLesefehler);
    if (!HlpBaumAufbauen(d.subspan(k.baumOffset, k.baumEnde - k.baumOffset), k.zeichen, db.baum))
      return fehler(HilfeFehler::kLesefehler);
  } catch (const std::bad_alloc&) {
    return fehler(HilfeFehler::kSpeicher);
  }
  return HilfeFehler::kKeiner;
}

HilfeFehler HlpLaden(const std::string& pfad, HilfeDatenbank& db) {
  db = HilfeDatenbank{};
  std::vector<uint8_t> bytes;
  try {
    const std::unique_ptr<std::FILE, DateiSchliesser> f(std::fopen(pfad.c_str(), "rb"));
    if (!f) return HilfeFehler::kLesefehler;
    std::array<uint8_t, 4096> stueck{};
    size_t n = 0;
    while ((n = std::fread(stueck.data(), 1, stueck.size(), f.get())) > 0)
      bytes.insert(bytes.end(), stueck.begin(), stueck.begin() + static_cast<ptrdiff_t>(n));
    if (std::ferror(f.get()) != 0) return HilfeFehler::kLesefehler;
  } catch (const std::bad_alloc&) {
    return HilfeFehler::kSpeicher;
  }
  return HlpLesen(bytes, db);
}

size_t HlpSuchen(const HilfeDatenbank& db, std::string_view key) {
  const HlpEintrag s = HlpSchluessel(key);
  for (size_t i = 1; i < db.index.size(); ++i) {
    const HlpEintrag& e = db.index[i];
    if (e.wort1 == s.wort1 && e.wort2 == s.wort2 && e.crc == s.crc) return i;
  }
  return 0;
}

bool HlpBlockLesen(const HilfeDatenbank& db, size_t i, std::span<const uint8_t>& block) {
  if (i == 0 || i >= db.index.size()) return false;
  const HlpEintrag& e = db.index[i];
  // The sum is taken in 64 bits: offset 0xFFFFFFFF with length 2 would wrap to 1 in 32 bits and
  // pass as inside the file.
  if (e.startBit < 1 || e.startBit > 8 || e.laenge > db.pufferGroesse ||
      static_cast<uint64_t>(e.offset) + e.laenge > db.daten.size())
    return false;
  block = std::span<const uint8_t>(db.daten).subspan(e.offset, e.laenge);
  return true;
}

std::vector<std::string> HlpDekodieren(std::span<const uint8_t> block, int startBit,
                                       const std::vector<HlpKnoten>& baum, bool& kaputt) {
  constexpr size_t kZeilenGrenze = 255;  // longer source lines are cut later anyway
  std::vector<std::string> zeilen;
  kaputt = false;
  // A root without children has no code to follow, so a non-empty block then counts as damaged.
  // HlpBaumAufbauen does accept such a tree for k = 1, which leaves it to this test.
  if (baum.size() < 2 || baum[1].null == 0 || startBit < 1 || startBit > 8) {
    kaputt = !block.empty();
    return zeilen;
  }
  BitLeser bits(block, startBit);
  std::string zeile;
  uint32_t n = 1;
  while (!bits.Ende()) {
    // Asked before the bit is read, because Bit() moves on to the next byte after the lowest bit.
    const bool letztes = bits.ImLetztenByte();
    const HlpKnoten& k = baum[n];
    n = bits.Bit() == 0 ? k.null : k.eins;
    if (n == 0 || n >= baum.size()) {
      kaputt = true;
      return zeilen;
    }
    if (baum[n].null != 0) continue;
    const uint8_t c = baum[n].zeichen;
    n = 1;
    if (c == 10) continue;
    if (c != 13) {
      if (zeile.size() < kZeilenGrenze) zeile.push_back(static_cast<char>(c));
      continue;
    }
    zeilen.push_back(std::move(zeile));
    zeile.clear();
    // The bits left over after this CR are not text and would otherwise be decoded as characters.
    if (letztes) break;
  }
  return zeilen;
}

std::string HlpTextzeile(std::string_view quelle, int tabBreite) {
  std::string s(quelle);
  // One "\\" and one "\xHH" per pass, until no "\x" is left or nothing changes.
  for (;;) {
    bool geaendert = false;
    // In the line b \x41 c\\d the first pass shortens the pair before d and turns \x41 into A; the
    // second finds no "\x" and stops with b A c\d. Each pass that leads to another one shortens s,
    // so the loop ends.
    if (const size_t p = s.find("\\\\"); p != std::string::npos) {
      s.erase(p, 1);
      geaendert = true;
    }
    const size_t x = s.find("\\x");
    if (x == std::string::npos) break;
    if (x + 3 < s.size() && HexZiffer(s[x + 2]) >= 0 && HexZiffer(s[x + 3]) >= 0) {
      s.replace(x, 4, 1, static_cast<char>(HexZiffer(s[x + 2]) * 16 + HexZiffer(s[x + 3])));
      geaendert = true;
    }
    if (!geaendert) break;
  }
  std::string aus;
  const size_t tab = static_cast<size_t>(std::max(tabBreite, 0));
  for (const char c : s) {
    if (aus.size() >= kHilfeZeilenBreite) break;
    if (c == '\t')
      aus.append(std::min(tab, kHilfeZeilenBreite - aus.size()), ' ');
    else
      aus.push_back(c);
  }
  return aus;
}

HilfeThema HlpThemaAufbauen(const std::vector<std::string>& quelle, int tabBreite) {
  HilfeThema t;
  t.seiten.push_back({});
  bool voll = false;  // 12 pages filled: further text is dropped
  for (const std::string& roh : quelle) {
    if (t.zeilen.size() >= kHilfeMaxZeilen) {
      t.abgeschnitten = true;
      break;
    }
    const std::string_view z = std::string_view(roh).substr(0, kHilfeQuellBreite);
    if (!z.empty() && (z[0] == ';' || z[0] == '.')) continue;
    if (!z.empty() && z[0] == ':') {
      const char befehl = z.size() > 1 ? z[1] : 0;
      if (befehl == 'n' && !voll) {
        std::string_view titel = z.substr(2);
        while (!titel.empty() && titel.front() == ' ') titel.remove_prefix(1);
        t.seiten.back().titel =
            titel.empty() ? std::string()
                          : (" " + std::string(titel) + " ").substr(0, kHilfeZeilenBreite);
      } else if (befehl == 'p' && !voll) {
        if (t.seiten.size() < kHilfeMaxSeiten)
          t.seiten.push_back({t.zeilen.size(), 0, {}});
        else
          voll = t.abgeschnitten = true;
      }
      continue;
    }
    if (voll) continue;
    // A full page is closed only when a further text line arrives, so 15 lines make one page and
    // no empty second one. With 17 lines the first page starts at 0 with 15 and the second at 15
    // with 2, under the same title.
    if (t.seiten.back().anzahl == kHilfeSeitenZeilen) {
      if (t.seiten.size() == kHilfeMaxSeiten) {
        voll = t.abgeschnitten = true;
        continue;
      }
      t.seiten.push_back({t.zeilen.size(), 0, t.seiten.back().titel, true});
    }
    t.zeilen.push_back(z.empty() ? std::string() : HlpTextzeile(z, tabBreite));
    ++t.seiten.back().anzahl;
  }
  return t;
}

}  // namespace saa

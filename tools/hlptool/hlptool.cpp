// hlptool: compiles a help source (UTF-8 text) into a help database, and lists or dumps a
// database back to text.
//
//   hlptool build SOURCE OUTPUT   compile; every page is checked against the help window, and
//                                 OUTPUT is replaced only by a complete file
//   hlptool list FILE             one line per topic: key, offset, length, pages, first title
//   hlptool dump FILE [KEY...]    the topics as source text (all, or the keys given)
//
// Source: lines starting with ';' are comments; ".tab N" (before the first topic) sets the tab
// width; ".thema KEY" starts a topic; inside a topic ":n TITLE" titles the page and ":p" starts
// the next one, any other line is text. Each compiled topic starts with its ".thema" line, which
// the viewer skips as a comment and which dump and list read back.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <queue>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437/cp437.h"
#include "saa/event/event.h"
#include "saa/hilfe/hlp.h"

namespace {

using saa::HilfeThema;

constexpr std::string_view kThema = ".thema ";
constexpr size_t kTitelBreite = 64;
constexpr size_t kSchluesselLaenge = 40;

struct Thema {
  std::string key;                  // code page 437, upper case
  std::vector<std::string> zeilen;  // code page 437, as stored
  int quell_zeile = 0;
};

struct Quelle {
  int tab_breite = 4;
  std::vector<Thema> themen;
};

struct Fehlerliste {
  std::string datei;
  int anzahl = 0;
  void operator()(int zeile, const std::string& text) {
    std::cerr << datei << ":" << zeile << ": " << text << "\n";
    ++anzahl;
  }
};

// UTF-8 to code page 437; false if a character has no code there.
bool NachCp437(std::string_view utf8, std::string& aus) {
  aus.clear();
  for (size_t pos = 0; pos < utf8.size();) {
    const std::optional<char32_t> c = pc::NextUtf8(utf8, pos);
    if (!c) return false;
    const std::optional<uint8_t> b = pc::UnicodeToCp437(*c);
    if (!b) return false;
    aus.push_back(static_cast<char>(*b));
  }
  return true;
}

bool Lies(const std::string& pfad, Quelle& q, Fehlerliste& fehler) {
  std::ifstream in(pfad, std::ios::binary);
  if (!in) {
    std::cerr << pfad << ": cannot open\n";
    return false;
  }
  std::string zeile;
  int nr = 0;
  while (std::getline(in, zeile)) {
    ++nr;
    if (!zeile.empty() && zeile.back() == '\r') zeile.pop_back();
    std::string cp;
    if (!NachCp437(zeile, cp)) {
      fehler(nr, "character without a code page 437 code");
      continue;
    }
    if (cp.rfind(kThema, 0) == 0) {
      Thema t;
      t.key = saa::GrossText(cp.substr(kThema.size()));
      while (!t.key.empty() && t.key.back() == ' ') t.key.pop_back();
      t.quell_zeile = nr;
      if (t.key.empty() || t.key.size() > kSchluesselLaenge)
        fehler(nr, "a key has 1 to 40 characters");
      q.themen.push_back(std::move(t));
      continue;
    }
    if (cp.rfind(".tab ", 0) == 0) {
      if (!q.themen.empty()) fehler(nr, ".tab stands before the first topic");
      q.tab_breite = std::atoi(cp.c_str() + 5);
      if (q.tab_breite < 0 || q.tab_breite > 16) fehler(nr, "tab width 0 to 16");
      continue;
    }
    if (!cp.empty() && cp[0] == ';') continue;
    if (!cp.empty() && cp[0] == '.') {
      fehler(nr, "unknown directive");
      continue;
    }
    if (q.themen.empty()) {
      if (!cp.empty()) fehler(nr, "text before the first .thema");
      continue;
    }
    if (cp.size() > saa::kHilfeQuellBreite) fehler(nr, "line longer than 79 characters");
    q.themen.back().zeilen.push_back(cp);
  }
  for (Thema& t : q.themen)
    while (!t.zeilen.empty() && t.zeilen.back().empty()) t.zeilen.pop_back();
  return true;
}

// Checks the pages the viewer makes of a topic against the help window.
void Pruefe(const Thema& t, int tab_breite, Fehlerliste& fehler) {
  const std::string key = pc::Cp437ToUtf8(t.key);
  const auto melde = [&](const std::string& text) { fehler(t.quell_zeile, key + ": " + text); };
  for (const std::string& z : t.zeilen)
    if (z.size() >= 1 && z[0] == ':' && (z.size() < 2 || (z[1] != 'n' && z[1] != 'p')))
      melde("unknown command " + pc::Cp437ToUtf8(z));

  const HilfeThema thema = saa::HlpThemaAufbauen(t.zeilen, tab_breite);
  size_t quell_seite = 0;  // pages as the source numbers them, by ":p"
  for (size_t p = 0; p < thema.seiten.size(); ++p) {
    const saa::HilfeSeite& s = thema.seiten[p];
    if (s.fortsetzung) {
      if (!thema.seiten[p - 1].fortsetzung)
        melde("page " + std::to_string(quell_seite) + " has more than 15 lines");
    } else {
      ++quell_seite;
      if (s.titel.size() > kTitelBreite)
        melde("title longer than " + std::to_string(kTitelBreite - 2));
      if (s.anzahl == 0 && p + 1 < thema.seiten.size())
        melde("empty page " + std::to_string(quell_seite));
    }
    for (size_t z = s.start; z < s.start + s.anzahl; ++z)
      if (thema.zeilen[z].size() > saa::kHilfeFensterBreite)
        melde("line wider than the help window (66): " + pc::Cp437ToUtf8(thema.zeilen[z]));
  }
  if (thema.abgeschnitten)
    melde(thema.zeilen.size() < saa::kHilfeMaxZeilen ? "more than 12 pages"
                                                     : "more than 192 lines");
  else if (thema.zeilen.empty())
    melde("no text");
  else if (thema.seiten.back().anzahl == 0)
    melde("empty last page");
}

// Huffman code of one character: bits most significant first.
struct Code {
  uint32_t laenge = 0;
  std::vector<bool> bits;
};

struct Knoten {
  uint64_t haeufigkeit = 0;
  int zeichen = -1;  // leaf character, -1 inner
  int null = -1, eins = -1;
};

class BitSchreiber {
 public:
  void Bit(bool b) {
    if (bit_ == 0) bytes_.push_back(0);
    if (b) bytes_.back() = static_cast<uint8_t>(bytes_.back() | (0x80 >> bit_));
    bit_ = (bit_ + 1) % 8;
  }
  void Bits(const std::vector<bool>& bits) {
    for (const bool b : bits) Bit(b);
  }
  std::vector<uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  int bit_ = 0;
};

struct Baum {
  std::vector<Knoten> knoten;
  int wurzel = -1;
  std::array<std::vector<bool>, 256> codes;
  int blaetter = 0;
};

Baum BaueBaum(const std::array<uint64_t, 256>& haeufigkeit) {
  Baum b;
  using Eintrag = std::pair<uint64_t, int>;  // frequency, node; ties by node number
  std::priority_queue<Eintrag, std::vector<Eintrag>, std::greater<>> warte;
  for (int c = 0; c < 256; ++c) {
    if (haeufigkeit[static_cast<size_t>(c)] == 0) continue;
    b.knoten.push_back({haeufigkeit[static_cast<size_t>(c)], c, -1, -1});
    warte.push({b.knoten.back().haeufigkeit, static_cast<int>(b.knoten.size()) - 1});
    ++b.blaetter;
  }
  while (warte.size() > 1) {
    const Eintrag a = warte.top();
    warte.pop();
    const Eintrag c = warte.top();
    warte.pop();
    b.knoten.push_back({a.first + c.first, -1, a.second, c.second});
    warte.push({b.knoten.back().haeufigkeit, static_cast<int>(b.knoten.size()) - 1});
  }
  b.wurzel = warte.top().second;
  // Codes by walking the tree.
  std::vector<std::pair<int, std::vector<bool>>> offen = {{b.wurzel, {}}};
  while (!offen.empty()) {
    auto [n, pfad] = offen.back();
    offen.pop_back();
    const Knoten& k = b.knoten[static_cast<size_t>(n)];
    if (k.zeichen >= 0) {
      b.codes[static_cast<size_t>(k.zeichen)] = pfad;
      continue;
    }
    std::vector<bool> p0 = pfad, p1 = pfad;
    p0.push_back(false);
    p1.push_back(true);
    offen.push_back({k.null, p0});
    offen.push_back({k.eins, p1});
  }
  return b;
}

void SchreibeBaum(const Baum& b, int n, BitSchreiber& aus) {
  const Knoten& k = b.knoten[static_cast<size_t>(n)];
  if (k.zeichen >= 0) {
    aus.Bit(false);
    for (int i = 7; i >= 0; --i) aus.Bit(((k.zeichen >> i) & 1) != 0);
    return;
  }
  aus.Bit(true);
  SchreibeBaum(b, k.null, aus);
  SchreibeBaum(b, k.eins, aus);
}

// The characters of a topic as stored: lines joined by CR LF, the last ended by CR.
std::string Zeichenfolge(const Thema& t) {
  std::string s = std::string(kThema) + t.key + "\r";
  for (const std::string& z : t.zeilen) s += "\n" + z + "\r";
  return s;
}

// Codes the topic. The viewer stops at the first line completed in the block's last byte, so
// line feeds go before the final CR until no earlier line ends in that byte.
std::vector<uint8_t> KodiereThema(std::string folge, const Baum& b) {
  for (;;) {
    BitSchreiber aus;
    size_t bits = 0, letzte_fruehere_cr = 0;
    bool frueher = false;
    for (size_t i = 0; i < folge.size(); ++i) {
      const auto& code = b.codes[static_cast<uint8_t>(folge[i])];
      aus.Bits(code);
      bits += code.size();
      if (folge[i] == '\r' && i + 1 < folge.size()) {
        letzte_fruehere_cr = bits - 1;
        frueher = true;
      }
    }
    if (!frueher || letzte_fruehere_cr / 8 < (bits - 1) / 8) return std::move(aus.Bytes());
    folge.insert(folge.size() - 1, "\n");
  }
}

void Setze16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Setze32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Keys and pages of every topic; false after reporting what is wrong.
bool PruefeQuelle(const Quelle& q, Fehlerliste& fehler) {
  std::map<std::string, int> schon;
  bool nicht_gefunden = false;
  for (const Thema& t : q.themen) {
    Pruefe(t, q.tab_breite, fehler);
    if (t.key == saa::kHilfeNichtGefunden) nicht_gefunden = true;
    if (!schon.emplace(t.key, t.quell_zeile).second)
      fehler(t.quell_zeile, "key " + pc::Cp437ToUtf8(t.key) + " twice");
  }
  // Lookup takes the first entry equal in key words and CRC: no two keys may share them.
  for (size_t i = 0; i < q.themen.size(); ++i)
    for (size_t j = i + 1; j < q.themen.size(); ++j) {
      const saa::HlpEintrag a = saa::HlpSchluessel(q.themen[i].key);
      const saa::HlpEintrag c = saa::HlpSchluessel(q.themen[j].key);
      if (a.wort1 == c.wort1 && a.wort2 == c.wort2 && a.crc == c.crc &&
          q.themen[i].key != q.themen[j].key)
        fehler(q.themen[j].quell_zeile, "key " + pc::Cp437ToUtf8(q.themen[j].key) +
                                           " cannot be told from " +
                                           pc::Cp437ToUtf8(q.themen[i].key));
    }
  if (!nicht_gefunden) fehler(0, "no topic H.NOTFOUND");
  if (q.themen.empty() || q.themen.size() > 0xFFFF) fehler(0, "1 to 65535 topics");
  return fehler.anzahl == 0;
}

// The coded blocks of the topics and their tree; false if a block is too long for the format.
struct Kodiert {
  std::vector<uint8_t> baum_block;
  std::vector<std::vector<uint8_t>> bloecke;
  int blaetter = 0;
  size_t groesster = 0;  // the buffer the viewer needs
};

bool Kodiere(const Quelle& q, Kodiert& k) {
  std::array<uint64_t, 256> haeufigkeit{};
  std::vector<std::string> folgen;
  for (const Thema& t : q.themen) {
    folgen.push_back(Zeichenfolge(t));
    for (const char c : folgen.back()) ++haeufigkeit[static_cast<uint8_t>(c)];
  }
  ++haeufigkeit['\n'];  // padding may need it
  const Baum baum = BaueBaum(haeufigkeit);
  k.blaetter = baum.blaetter;

  BitSchreiber baum_bits;
  SchreibeBaum(baum, baum.wurzel, baum_bits);
  k.baum_block = std::move(baum_bits.Bytes());
  k.groesster = std::max(k.baum_block.size(), saa::kHlpMindestPuffer);
  for (const std::string& f : folgen) {
    k.bloecke.push_back(KodiereThema(f, baum));
    k.groesster = std::max(k.groesster, k.bloecke.back().size());
  }
  return k.groesster <= 0xFFFF;
}

// Header, index, tree and blocks, in this order.
std::vector<uint8_t> Datei(const Quelle& q, const Kodiert& k) {
  const size_t n = q.themen.size();
  std::vector<uint8_t> datei(saa::kHlpKopfGroesse + n * saa::kHlpEintragGroesse, 0);
  const std::string_view kennung = "ZIFFEL Hilfe-Datenbank\r\n\x1A";
  std::copy(kennung.begin(), kennung.end(), datei.begin());
  Setze16(datei, 80, saa::kHlpVersion);
  Setze16(datei, 82, saa::kHlpMagic);
  Setze16(datei, 84, static_cast<uint32_t>(q.tab_breite));
  Setze16(datei, 88, static_cast<uint32_t>(n));
  Setze16(datei, 90, static_cast<uint32_t>(k.groesster));
  Setze16(datei, 92, static_cast<uint32_t>(k.blaetter));
  Setze32(datei, 97, static_cast<uint32_t>(saa::kHlpKopfGroesse));
  const size_t baum_offset = datei.size();
  Setze32(datei, 101, static_cast<uint32_t>(baum_offset));
  Setze32(datei, 105, static_cast<uint32_t>(baum_offset + k.baum_block.size()));
  datei.insert(datei.end(), k.baum_block.begin(), k.baum_block.end());
  for (size_t i = 0; i < n; ++i) {
    const saa::HlpEintrag s = saa::HlpSchluessel(q.themen[i].key);
    const size_t at = saa::kHlpKopfGroesse + i * saa::kHlpEintragGroesse;
    Setze16(datei, at, s.wort1);
    Setze16(datei, at + 2, s.wort2);
    Setze16(datei, at + 4, s.crc);
    Setze32(datei, at + 6, static_cast<uint32_t>(datei.size()));
    Setze16(datei, at + 10, static_cast<uint32_t>(k.bloecke[i].size()));
    datei[at + 12] = 8;
    datei.insert(datei.end(), k.bloecke[i].begin(), k.bloecke[i].end());
  }
  return datei;
}

// Writes a temporary file beside ziel and renames it over ziel, so that a failed write leaves
// ziel as it was.
bool SchreibeDatei(const std::string& ziel, std::span<const uint8_t> bytes) {
  std::string temp = ziel + ".XXXXXX";
  int fehler = 0;
  const auto pruefe = [&fehler](bool ok) {
    if (!ok && fehler == 0) fehler = errno != 0 ? errno : EIO;
  };
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    std::cerr << ziel << ": cannot write: " << std::strerror(errno) << "\n";
    return false;
  }
  for (size_t fertig = 0; fehler == 0 && fertig < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + fertig, bytes.size() - fertig);
    if (n < 0 && errno == EINTR) continue;
    pruefe(n > 0);
    if (n > 0) fertig += static_cast<size_t>(n);
  }
  const mode_t maske = umask(0);
  umask(maske);
  if (fehler == 0) pruefe(fchmod(fd, 0666 & ~maske) == 0);
  if (fehler == 0) pruefe(fsync(fd) == 0);
  pruefe(close(fd) == 0);
  if (fehler == 0) pruefe(std::rename(temp.c_str(), ziel.c_str()) == 0);
  if (fehler != 0) {
    std::remove(temp.c_str());
    std::cerr << ziel << ": cannot write: " << std::strerror(fehler) << "\n";
    return false;
  }
  return true;
}

int Bauen(const std::string& quelle, const std::string& ziel) {
  Quelle q;
  Fehlerliste fehler{quelle};
  if (!Lies(quelle, q, fehler) || !PruefeQuelle(q, fehler)) return 1;
  Kodiert k;
  if (!Kodiere(q, k)) {
    std::cerr << quelle << ": a topic is too long for the file format\n";
    return 1;
  }
  return SchreibeDatei(ziel, Datei(q, k)) ? 0 : 1;
}

const char* Meldung(saa::HilfeFehler f) {
  switch (f) {
    case saa::HilfeFehler::kKeiner:
      return "ok";
    case saa::HilfeFehler::kLesefehler:
      return "read error or damaged file";
    case saa::HilfeFehler::kFalscheVersion:
      return "wrong version";
    case saa::HilfeFehler::kKeineHilfe:
      return "not a help database";
    case saa::HilfeFehler::kSpeicher:
      return "out of memory";
  }
  return "?";
}

// The key of entry i as far as the index tells it: '?' where it stores nothing.
std::string KeyMuster(const saa::HlpEintrag& e) {
  std::string s(e.wort1 & 0xFF, '?');
  const auto setze = [&s](size_t i, int c) {
    if (i < s.size()) s[i] = static_cast<char>(c);
  };
  setze(2, e.wort1 >> 8);
  setze(4, e.wort2 & 0xFF);
  setze(6, e.wort2 >> 8);
  return s;
}

struct Gelesen {
  std::string key;  // UTF-8
  std::vector<std::string> zeilen;
  bool ok = true;
};

Gelesen LiesThema(saa::HilfeDatenbank& db, size_t i) {
  Gelesen g;
  std::span<const uint8_t> block;
  bool kaputt = false;
  if (!saa::HlpBlockLesen(db, i, block)) {
    g.ok = false;
  } else {
    g.zeilen = saa::HlpDekodieren(block, db.index[i].startBit, db.baum, kaputt);
    g.ok = !kaputt;
  }
  std::string key = KeyMuster(db.index[i]);
  if (!g.zeilen.empty() && g.zeilen.front().rfind(kThema, 0) == 0) {
    const std::string k = g.zeilen.front().substr(kThema.size());
    const saa::HlpEintrag s = saa::HlpSchluessel(k);
    if (s.wort1 == db.index[i].wort1 && s.wort2 == db.index[i].wort2 && s.crc == db.index[i].crc)
      key = k;
    g.zeilen.erase(g.zeilen.begin());
  }
  g.key = pc::Cp437ToUtf8(key);
  return g;
}

int Oeffne(const std::string& pfad, saa::HilfeDatenbank& db) {
  const saa::HilfeFehler f = saa::HlpLaden(pfad, db);
  if (f != saa::HilfeFehler::kKeiner) {
    std::cerr << pfad << ": " << Meldung(f) << "\n";
    return 1;
  }
  return 0;
}

int Liste(const std::string& pfad) {
  saa::HilfeDatenbank db;
  if (Oeffne(pfad, db) != 0) return 1;
  int rc = 0;
  for (size_t i = 1; i < db.index.size(); ++i) {
    const Gelesen g = LiesThema(db, i);
    const HilfeThema t = saa::HlpThemaAufbauen(g.zeilen, db.kopf.tabBreite);
    std::cout << g.key << "\t" << db.index[i].offset << "\t" << db.index[i].laenge << "\t"
              << t.seiten.size() << "\t" << t.zeilen.size() << "\t"
              << pc::Cp437ToUtf8(t.seiten.front().titel) << (g.ok ? "" : "\t(damaged)") << "\n";
    if (!g.ok) rc = 1;
  }
  return rc;
}

int Ausgabe(const std::string& pfad, const std::vector<std::string>& keys) {
  saa::HilfeDatenbank db;
  if (Oeffne(pfad, db) != 0) return 1;
  std::vector<size_t> auswahl;
  if (keys.empty()) {
    for (size_t i = 1; i < db.index.size(); ++i) auswahl.push_back(i);
  }
  for (const std::string& k : keys) {
    const size_t i = saa::HlpSuchen(db, saa::GrossText(pc::Utf8ToCp437(k)));
    if (i == 0) {
      std::cerr << pfad << ": no topic " << k << "\n";
      return 1;
    }
    auswahl.push_back(i);
  }
  std::cout << ".tab " << db.kopf.tabBreite << "\n";
  int rc = 0;
  for (const size_t i : auswahl) {
    const Gelesen g = LiesThema(db, i);
    std::cout << "\n" << kThema << g.key << "\n";
    for (const std::string& z : g.zeilen) std::cout << pc::Cp437ToUtf8(z) << "\n";
    if (!g.ok) {
      std::cerr << pfad << ": topic " << g.key << " is damaged\n";
      rc = 1;
    }
  }
  return rc;
}

constexpr std::string_view kGebrauch =
    "usage: hlptool build SOURCE OUTPUT   compile a help source into a help database\n"
    "       hlptool list FILE             key, offset, length, pages, lines, first title\n"
    "       hlptool dump FILE [KEY...]    the topics as source text\n";

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() == 3 && a[0] == "build") return Bauen(a[1], a[2]);
  int rc = 0;
  if (a.size() == 2 && a[0] == "list") {
    rc = Liste(a[1]);
  } else if (a.size() >= 2 && a[0] == "dump") {
    rc = Ausgabe(a[1], {a.begin() + 2, a.end()});
  } else if (a.size() == 1 && a[0] == "--help") {
    std::cout << kGebrauch;
  } else {
    std::cerr << kGebrauch;
    return 2;
  }
  // Output goes to a buffer: a full disk or a closed pipe shows only here.
  std::cout.flush();
  if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::cerr << "hlptool: cannot write standard output: " << std::strerror(errno) << "\n";
    return 1;
  }
  return rc;
}

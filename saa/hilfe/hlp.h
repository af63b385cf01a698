// The help database file: header, index of topic keys, Huffman decoding tree and coded topic
// blocks (all numbers little-endian), and the topic lines turned into pages. The reader works on
// the file's bytes in memory; loading them from a path is a thin layer on top. Nothing here
// draws; the viewer, the help compiler and the fuzz target share it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace saa {

inline constexpr size_t kHlpKopfGroesse = 113;
inline constexpr size_t kHlpEintragGroesse = 14;
inline constexpr uint16_t kHlpVersion = 512;
inline constexpr uint16_t kHlpMagic = 0x524B;  // the bytes "KR"
inline constexpr size_t kHlpMindestPuffer = 320;

inline constexpr size_t kHilfeMaxZeilen = 192;  // text lines of a topic
inline constexpr size_t kHilfeMaxSeiten = 12;
inline constexpr size_t kHilfeSeitenZeilen = 15;   // text lines of a page
inline constexpr size_t kHilfeQuellBreite = 79;    // a decoded source line is cut to this
inline constexpr size_t kHilfeZeilenBreite = 80;   // a formatted text line or title
inline constexpr size_t kHilfeFensterBreite = 66;  // columns the help window shows of a line
inline constexpr std::string_view kHilfeNichtGefunden = "H.NOTFOUND";

struct HlpKopf {
  uint16_t version = 0;
  uint16_t magic = 0;
  uint16_t tabBreite = 0;
  uint16_t eintraege = 0;  // n
  uint16_t puffer = 0;     // size of the coded-text buffer
  uint16_t zeichen = 0;    // k: the tree has 2k - 1 nodes
  uint32_t indexOffset = 0;
  uint32_t baumOffset = 0;
  uint32_t baumEnde = 0;
};

struct HlpEintrag {
  uint16_t wort1 = 0;  // key length, third key character
  uint16_t wort2 = 0;  // fifth and seventh key character
  uint16_t crc = 0;
  uint32_t offset = 0;
  uint16_t laenge = 0;
  uint8_t startBit = 0;  // 1..8, 8 = most significant bit of the first byte
};

struct HlpKnoten {
  uint8_t zeichen = 0;
  uint32_t null = 0;  // 0: a leaf
  uint32_t eins = 0;
};

enum class HilfeFehler : uint8_t {
  kKeiner,
  kLesefehler,      // unreadable, short or damaged file
  kFalscheVersion,  // magic right, version wrong
  kKeineHilfe,      // no help database at all
  kSpeicher,        // memory short
};

struct HilfeDatenbank {
  HlpKopf kopf;
  std::vector<HlpEintrag> index;  // n + 1 entries, entry 0 left empty
  std::vector<HlpKnoten> baum;    // 2k nodes: node 0 unused, the root is node 1
  size_t pufferGroesse = 0;       // the coded-text buffer a tree or block must fit
  std::vector<uint8_t> daten;     // the whole file
};

// Key words and CRC as the index stores them.
uint16_t HlpCrc(std::string_view text);  // CRC-16, reflected polynomial 0xA001, start 0
HlpEintrag HlpSchluessel(std::string_view key);

// Header from its 113 bytes, and back (the tool writes it).
HlpKopf HlpKopfLesen(std::span<const uint8_t, kHlpKopfGroesse> bytes);
HlpEintrag HlpEintragLesen(std::span<const uint8_t, kHlpEintragGroesse> bytes);

// Builds the tree of 2k - 1 nodes from its pre-order bit stream; false when the stream ends
// early or describes more or fewer nodes than that.
bool HlpBaumAufbauen(std::span<const uint8_t> block, uint32_t k, std::vector<HlpKnoten>& baum);

// Takes a copy of the file's bytes and reads header, index and tree. On failure db holds no
// database.
HilfeFehler HlpLesen(std::span<const uint8_t> bytes, HilfeDatenbank& db);

// Loads the file's bytes and reads them as HlpLesen does; a file that cannot be opened or read
// gives kLesefehler.
HilfeFehler HlpLaden(const std::string& pfad, HilfeDatenbank& db);

// Index entry 1..n of the (upper-case) key, the first equal in key words and CRC; 0 if none.
size_t HlpSuchen(const HilfeDatenbank& db, std::string_view key);

// The coded block of index entry i; false if the entry points outside the file or does not
// fit the buffer.
bool HlpBlockLesen(const HilfeDatenbank& db, size_t i, std::span<const uint8_t>& block);

// The source lines of a coded block: LF dropped, CR ends a line; the topic ends with the first
// line completed in the block's last byte. A code that leaves the tree ends decoding and sets
// kaputt.
std::vector<std::string> HlpDekodieren(std::span<const uint8_t> block, int startBit,
                                       const std::vector<HlpKnoten>& baum, bool& kaputt);

struct HilfeSeite {
  size_t start = 0;          // first line in HilfeThema::zeilen
  size_t anzahl = 0;         // text lines on the page
  std::string titel;         // empty if none
  bool fortsetzung = false;  // begun because the page before was full, not by ":p"
};

struct HilfeThema {
  std::vector<std::string> zeilen;
  std::vector<HilfeSeite> seiten;  // at least one
  bool abgeschnitten = false;      // text or page breaks past the limits were dropped
};

// A text line with "\\" and "\xHH" resolved and tabs widened, at most 80 characters.
std::string HlpTextzeile(std::string_view quelle, int tabBreite);

// Source lines to pages: comments dropped, ":n" titles, ":p" page breaks, at most 192 text
// lines. A page that would pass 15 lines goes on on a new page; what passes 12 pages is dropped.
HilfeThema HlpThemaAufbauen(const std::vector<std::string>& quelle, int tabBreite);

}  // namespace saa

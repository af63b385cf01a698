// Group 3, Group 4, LZW and Deflate data made by hand: the photometric reading of every
// compression, and damaged data, which shows white from where it breaks and writes one note.
#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "tiff_builder.h"
#include "zeigbild/tiff/tiff.h"

using namespace zbtest;

namespace {

// LZW data that codes every byte as its own literal code, between a clear code and the end
// code, with the code width growing as a decoder's table does.
Bytes LzwLiterals(const Bytes& bytes, std::vector<unsigned> extra = {}) {
  std::string bits;
  unsigned next = 258, width = 9;
  auto put = [&](unsigned code) {
    for (int i = static_cast<int>(width) - 1; i >= 0; --i) bits += (code >> i) & 1 ? '1' : '0';
  };
  put(256);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    put(bytes[i]);
    if (i > 0 && ++next == (1u << width) - 1 && width < 12) ++width;
  }
  for (unsigned code : extra) put(code);
  put(257);
  return BitString(bits);
}

// LZW as an encoder writes it: the longest string of the table, then that string and the
// next byte as a new entry; a clear code before the table is full. The code width follows the
// decoder's table, which gains its entry one code later.
Bytes LzwEncoded(const Bytes& bytes) {
  std::string bits;
  std::map<std::pair<unsigned, std::uint8_t>, unsigned> table;
  unsigned next = 258, decoder_next = 258, width = 9;
  bool decoder_has_string = false;
  auto put = [&](unsigned code) {
    for (int i = static_cast<int>(width) - 1; i >= 0; --i) bits += (code >> i) & 1 ? '1' : '0';
    if (code == 256) {
      table.clear();
      next = decoder_next = 258;
      width = 9;
      decoder_has_string = false;
      return;
    }
    if (decoder_has_string && ++decoder_next == (1u << width) - 1 && width < 12) ++width;
    decoder_has_string = true;
  };
  put(256);
  int string = -1;
  for (const std::uint8_t b : bytes) {
    if (string < 0) {
      string = b;
      continue;
    }
    const auto it = table.find({static_cast<unsigned>(string), b});
    if (it != table.end()) {
      string = static_cast<int>(it->second);
      continue;
    }
    put(static_cast<unsigned>(string));
    table[{static_cast<unsigned>(string), b}] = next++;
    if (next == 4093) put(256);
    string = b;
  }
  if (string >= 0) put(static_cast<unsigned>(string));
  put(257);
  return BitString(bits);
}

Bytes Deflated(const Bytes& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  Bytes out(size);
  EXPECT_EQ(compress(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size())), Z_OK);
  out.resize(size);
  return out;
}

Bytes Joined(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::uint8_t Reversed(std::uint8_t b) {
  std::uint8_t r = 0;
  for (int i = 0; i < 8; ++i) r = static_cast<std::uint8_t>(r | ((b >> i) & 1) << (7 - i));
  return r;
}

// The bytes without their last n.
Bytes Cut(Bytes b, std::size_t n) {
  b.resize(b.size() - n);
  return b;
}

struct Read {
  std::vector<Bytes> rows;
  std::string console;
};

Read ReadAll(TiffFile f) {
  Read r;
  zb::TiffReader reader;
  ConsoleCapture capture(reader);
  const Bytes bytes = Build(f);
  EXPECT_TRUE(reader.OpenBytes(bytes));
  reader.StartImage();
  for (unsigned i = 0; i < reader.Description().height; ++i) {
    const auto row = reader.ReadRow();
    r.rows.emplace_back(row.begin(), row.end());
  }
  reader.Close();
  r.console = capture.text;
  return r;
}

TiffFile WithPhotometric(TiffFile f, int photometric) {
  if (photometric < 0) return WithoutPhotometric(f);
  f.fields[4] = Short(262, static_cast<std::uint32_t>(photometric));
  return f;
}

// One row of 12 pixels, stored 1100 1010 0011 (CCITT: white 0, black 2, white 2, black 1,
// white 1, black 1, white 3, black 2), unused bits 1 where the coding stores them.
const std::string kOneD = "00110101 11 0111 010 000111 010 1000 11";
const std::string kTwoD =
    "001 00110101 11  001 0111 010  001 000111 010  001 1000 11";  // four horizontal modes

TEST(TiffDecoders, PhotometricDecidesTheReadingOfEveryCompression) {
  const Bytes stored{0xCA, 0x3F};
  const Bytes complement{0x35, 0xC0};
  const Bytes ccitt_stored{0xCA, 0x30};
  const Bytes ccitt_complement{0x35, 0xC0};
  struct Coding {
    std::uint16_t compression;
    Bytes data;
    std::uint32_t t4_options;
  };
  const Coding codings[] = {
      {zb::kTiffNoCompression, stored, 0},
      {zb::kTiffPackBits, {0x01, 0xCA, 0x3F}, 0},
      {zb::kTiffLzw, LzwLiterals(stored), 0},
      {zb::kTiffDeflate, Deflated(stored), 0},
      {zb::kTiffDeflateOld, Deflated(stored), 0},
      {zb::kTiffCcittHuffman, BitString(kOneD), 0},
      {zb::kTiffGroup3, BitString("000000000001" + kOneD), 0},
      {zb::kTiffGroup3, BitString("0000 000000000001 0" + kTwoD), zb::kTiffT4TwoD},
      {zb::kTiffGroup4, BitString(kTwoD), 0},
  };
  for (const Coding& c : codings) {
    const bool ccitt = c.compression == zb::kTiffCcittHuffman || c.compression == zb::kTiffGroup3 ||
                       c.compression == zb::kTiffGroup4;
    // No tag, 0, 1 and a value without a reading of its own.
    for (const int photometric : {-1, 0, 1, 5}) {
      SCOPED_TRACE(testing::Message() << c.compression << " photometric " << photometric);
      TiffFile f = WithPhotometric(Bilevel(12, 1, c.compression, {c.data}), photometric);
      if (c.t4_options) f.fields.push_back(Short(292, c.t4_options));
      const bool complemented = photometric == 1 || (photometric != 0 && ccitt);
      const Bytes expected = ccitt ? (complemented ? ccitt_complement : ccitt_stored)
                                   : (complemented ? complement : stored);
      const Read r = ReadAll(f);
      EXPECT_EQ(r.rows, std::vector<Bytes>{expected});
      EXPECT_EQ(r.console, "");
    }
  }
}

TEST(TiffDecoders, FillOrderTwoReversesTheBitsOfEveryDataByte) {
  // Stored 1100 1010 0011 0000 with each byte's bits reversed.
  const Bytes reversed{0x53, 0x0C};
  for (const std::uint16_t compression : {zb::kTiffNoCompression, zb::kTiffLzw}) {
    SCOPED_TRACE(compression);
    Bytes data = compression == zb::kTiffLzw ? LzwLiterals({0xCA, 0x30}) : reversed;
    if (compression == zb::kTiffLzw)
      for (std::uint8_t& b : data) {
        std::uint8_t r = 0;
        for (int i = 0; i < 8; ++i) r |= static_cast<std::uint8_t>(((b >> i) & 1) << (7 - i));
        b = r;
      }
    TiffFile f = Bilevel(12, 1, compression, {data});
    f.fields.push_back(Short(266, 2));
    EXPECT_EQ(ReadAll(f).rows, std::vector<Bytes>{(Bytes{0xCA, 0x30})});
  }
}

struct Damage {
  const char* name;
  std::uint16_t compression;
  std::uint32_t t4_options;
  Bytes data;
  std::vector<Bytes> rows;  // 12 pixels each, photometric 0
  std::string console;
};

TEST(TiffDecoders, DamagedDataShowsWhiteFromWhereItBreaks) {
  const std::string eol = "000000000001";
  const Bytes row{0xCA, 0x30}, white{0, 0};
  const Damage cases[] = {
      // clang-format off
      {"g3 no code, then the next row after its EOL", zb::kTiffGroup3, 0,
       BitString(eol + "00110101 11 0111 00000000 1" + eol + kOneD), {{0xC0, 0}, row},
       "!!G3 Zeile 1: Daten fehlerhaft !!\n"},
      {"g3 a premature EOL", zb::kTiffGroup3, 0,
       BitString(eol + "00110101 11" + eol + kOneD), {{0xC0, 0}, row},
       "!!G3 Zeile 1: Daten fehlerhaft !!\n"},
      {"g3 data ends inside a row", zb::kTiffGroup3, 0, BitString(eol + kOneD + eol + "00110101"),
       {row, white}, "!!G3 Zeile 2: Daten fehlerhaft !!\n"},
      {"g3 end of page (two EOLs)", zb::kTiffGroup3, 0, BitString(eol + kOneD + eol + eol + kOneD),
       {row, white}, ""},
      {"g3 2-D uncompressed mode", zb::kTiffGroup3, zb::kTiffT4TwoD,
       BitString(eol + "1" + kOneD + eol + "0" + "0000001111 0000"), {row, white},
       "!!G3 Zeile 2: unkomprimierter Modus wird nicht unterst\x81tzt !!\n"},
      {"g4 vertical mode left of the row", zb::kTiffGroup4, 0,
       BitString(kTwoD + "0000010"), {row, white}, "!!G4 Zeile 2: Daten fehlerhaft !!\n"},
      {"g4 no code ends the strip", zb::kTiffGroup4, 0,
       BitString("001 00110101 11 0000000 0 1" + kTwoD), {{0xC0, 0}, white},
       "!!G4 Zeile 1: Daten fehlerhaft !!\n"},
      {"g4 end of facsimile block", zb::kTiffGroup4, 0, BitString(kTwoD + eol + eol + "1"),
       {row, white}, ""},
      {"g4 uncompressed mode", zb::kTiffGroup4, 0, BitString("0000001111 0000"), {white, white},
       "!!G4 Zeile 1: unkomprimierter Modus wird nicht unterst\x81tzt !!\n"},
      {"lzw code beyond the table", zb::kTiffLzw, 0, LzwLiterals({0xCA, 0x30, 0xFF}, {400}),
       {row, {0xFF, 0}}, "!!LZW Zeile 2: Daten fehlerhaft !!\n"},
      {"lzw without the end code", zb::kTiffLzw, 0,
       Cut(LzwLiterals({0xCA, 0x30, 0xFF}), 2),
       {row, white}, ""},
      {"deflate damaged", zb::kTiffDeflate, 0, Bytes{0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF},
       {white, white}, "!!Deflate Zeile 1: Daten fehlerhaft !!\n"},
      {"deflate cut short", zb::kTiffDeflate, 0,
       Cut(Deflated({0xCA, 0x30, 0x12, 0x34}), 6),
       {row, {0x12, 0}}, ""},
      // clang-format on
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    TiffFile f = Bilevel(12, 2, c.compression, {c.data});
    if (c.t4_options) f.fields.push_back(Short(292, c.t4_options));
    const Read r = ReadAll(f);
    EXPECT_EQ(r.rows, c.rows);
    EXPECT_EQ(r.console, c.console);
  }
}

// Rows of a page drawn from a few patterns: the table's strings grow long and are used again
// long after they were made, far behind the 32 KiB a decoder in stretches keeps.
TEST(TiffDecoders, LzwInStretchesGivesTheWholeStream) {
  std::mt19937 random(3);
  std::vector<Bytes> patterns(12, Bytes(1000));
  for (Bytes& p : patterns)
    for (auto& b : p) b = random() % 5 == 0 ? static_cast<std::uint8_t>(random()) : 0;
  Bytes page;
  for (int r = 0; r < 600; ++r) {
    const Bytes& p = patterns[random() % patterns.size()];
    page.insert(page.end(), p.begin(), p.end());
  }
  const Bytes stream = LzwEncoded(page);
  const Bytes literals = LzwLiterals({0xCA, 0x30, 0xFF}, {400});  // damaged after 3 bytes
  for (const std::size_t stretch : {1u, 97u, 5000u, 700000u}) {
    SCOPED_TRACE(stretch);
    zb::LzwDecoder lzw;
    EXPECT_EQ(Stretched(lzw, stream, page.size(), stretch), std::pair(page, false));
    EXPECT_EQ(Stretched(lzw, stream, 1234, stretch),
              std::pair(Bytes(page.begin(), page.begin() + 1234), false));
    EXPECT_EQ(Stretched(lzw, literals, 10, stretch), std::pair(Bytes{0xCA, 0x30, 0xFF}, true));
  }
}

// The reader reads a file a window of some hundred KiB at a time. Rows whose data is far
// longer (fill bits before an EOL, EOL codes that stand for runs of no pixels, PackBits codes
// that do nothing) must read as from the whole file at once, as from memory, in both fill
// orders, and the rows after them too.
TEST(TiffDecoders, RowsLongerThanTheReadWindowReadAsFromTheWholeData) {
  const std::string eol = "000000000001";
  std::string eols;  // an even number of EOLs: runs of no pixels, white again after them
  for (int i = 0; i < 200000; ++i) eols += eol;
  const std::string fill(8 * 700000, '0');
  const Bytes noops(300000, 0x80);
  struct Long {
    const char* name;
    std::uint16_t compression;
    Bytes data;
  };
  const Long cases[] = {
      {"modified huffman", zb::kTiffCcittHuffman,
       Joined({BitString(eols + kOneD), BitString(kOneD), BitString(kOneD)})},
      {"group 3", zb::kTiffGroup3, BitString(eol + kOneD + fill + eol + kOneD + eol + kOneD)},
      {"packbits", zb::kTiffPackBits, Joined({noops, {0x01, 0xCA, 0x30}, noops, {0x01, 0xCA, 0x30}, {0x01, 0xCA, 0x30}})},
  };
  const std::vector<Bytes> rows(3, Bytes{0xCA, 0x30});
  for (const Long& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool lsb : {false, true}) {
      Bytes data = c.data;
      if (lsb)
        for (auto& b : data) b = Reversed(b);
      TiffFile f = Bilevel(12, 3, c.compression, {data});
      f.fields.pop_back();  // no byte counts: the data goes on to the end of the file
      if (lsb) f.fields.push_back(Short(266, 2));
      const Bytes file = Build(f);
      EXPECT_EQ(ReadAll(f).rows, rows) << "from memory";
      zb::TiffReader reader;
      ASSERT_TRUE(reader.Open(WriteTemp("long_rows", file)));
      reader.StartImage();
      for (const Bytes& expected : rows) {
        const auto row = reader.ReadRow();
        EXPECT_EQ(Bytes(row.begin(), row.end()), expected);
      }
    }
  }
}

}  // namespace

// Group 3, Group 4, LZW and Deflate data made by hand: the photometric reading of every
// compression, and damaged data, which shows white from where it breaks and writes one note.
#include <gtest/gtest.h>
#include <zlib.h>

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

Bytes Deflated(const Bytes& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  Bytes out(size);
  EXPECT_EQ(compress(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size())), Z_OK);
  out.resize(size);
  return out;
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
  const Bytes ccittStored{0xCA, 0x30};
  const Bytes ccittComplement{0x35, 0xC0};
  struct Coding {
    std::uint16_t compression;
    Bytes data;
    std::uint32_t t4Options;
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
      if (c.t4Options) f.fields.push_back(Short(292, c.t4Options));
      const bool complemented = photometric == 1 || (photometric != 0 && ccitt);
      const Bytes expected = ccitt ? (complemented ? ccittComplement : ccittStored)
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
  std::uint32_t t4Options;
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
    if (c.t4Options) f.fields.push_back(Short(292, c.t4Options));
    const Read r = ReadAll(f);
    EXPECT_EQ(r.rows, c.rows);
    EXPECT_EQ(r.console, c.console);
  }
}

}  // namespace

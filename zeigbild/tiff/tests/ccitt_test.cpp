/*
 * Checks TIFF compression 2 (modified Huffman) from three sides: the code tables themselves, rows
 * coded by hand, and random data that a second, bit-by-bit decoder also reads. The table tests
 * look at CodesOf and StepTable directly, while the row tests wrap the data in a one-strip TIFF,
 * read it back through TiffReader and compare pixels and, in several tests, console text.
 * Reference carries its bit position and remaining byte count from one row to the next, so its
 * rows must be taken in order from the top, as Decode takes them. In these rows a 1 bit is white;
 * a 0 bit is black, unused or not decoded.
 */
#include "zeigbild/tiff/ccitt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <set>

#include "tiff_builder.h"
#include "zeigbild/tiff/tiff.h"

using namespace zbtest;
using zb::ccitt::Code;
using zb::ccitt::Colour;
using zb::ccitt::Outcome;

namespace {

// Reads the rows in order and copies each one, so the result outlives the reader. The console text
// is taken after Close, so it also holds whatever closing writes; pass nullptr when it doesn't
// matter.
std::vector<Bytes> Decode(std::uint16_t width, int rows, const Bytes& data, std::string* console) {
  zb::TiffReader reader;
  ConsoleCapture capture(reader);
  // Without the Photometric tag white runs are delivered as 1 bits.
  TiffFile f = WithoutPhotometric(Bilevel(width, static_cast<std::uint16_t>(rows), 2, {data}));
  EXPECT_TRUE(reader.Open(WriteTemp("ccitt", Build(f))));
  reader.StartImage();
  std::vector<Bytes> out;
  for (int r = 0; r < rows; ++r) {
    const auto row = reader.ReadRow();
    out.emplace_back(row.begin(), row.end());
  }
  reader.Close();
  if (console) *console = capture.text;
  return out;
}

// Pixels of a row as '1' (white run) and '0' for the first `width` pixels.
std::string Pixels(const Bytes& row, std::size_t width) {
  std::string s;
  for (std::size_t i = 0; i < width; ++i) s += (row[i / 8] & (0x80 >> (i % 8))) ? '1' : '0';
  return s;
}

TEST(CcittCodes, EachColourIsAPrefixCodeWithEveryRun) {
  for (Colour colour : {Colour::White, Colour::Black}) {
    SCOPED_TRACE(colour == Colour::White ? "white" : "black");
    std::vector<std::string> words{"000000000001"};  // EOL
    std::set<int> runs;
    // Each code of length n takes 1/2^n of all bit patterns, and the 12-bit EOL takes 1/4096.
    // Eight leading 0 bits cover 16/4096; EOL uses one of these, which leaves the 15/4096 expected
    // below.
    double kraft = 1.0 / 4096;
    for (const Code& c : CodesOf(colour)) {
      words.emplace_back(c.bits);
      runs.insert(c.run);
      kraft += 1.0 / (1 << std::strlen(c.bits));
      EXPECT_GE(std::strlen(c.bits), 2u);
      EXPECT_LE(std::strlen(c.bits), 13u);
    }
    std::set<int> want;
    for (int r = 0; r < 64; ++r) want.insert(r);
    for (int r = 64; r <= 2560; r += 64) want.insert(r);
    EXPECT_EQ(runs, want);
    // The set hides a run that is listed twice, so the number of words is checked too: 64
    // terminating and 40 make-up runs, plus EOL.
    EXPECT_EQ(words.size(), want.size() + 1);
    // Pairs are told apart by address, not by text, so two equal words would still be compared and
    // fail.
    for (const auto& a : words)
      for (const auto& b : words)
        if (&a != &b) {
          EXPECT_NE(b.rfind(a, 0), 0u) << a << " is a prefix of " << b;
        }
    // Only data starting with eight 0 bits (other than EOL) holds no code.
    EXPECT_DOUBLE_EQ(kraft, 1.0 - 15.0 / 4096);
  }
}

TEST(CcittCodes, TheLookupFindsEveryCodeWhateverFollows) {
  std::mt19937 random(7);
  for (Colour colour : {Colour::White, Colour::Black}) {
    const auto& table = zb::ccitt::StepTable(colour);
    for (const Code& c : CodesOf(colour)) {
      const auto length = static_cast<int>(std::strlen(c.bits));
      const unsigned value = static_cast<unsigned>(std::stoul(c.bits, nullptr, 2));
      for (int k = 0; k < 4; ++k) {
        // The table is indexed by the next 13 bits with the code at the top. A 4-bit code such as
        // 1000 leaves 9 free bits and so fills 512 entries, of which four random ones are tried.
        const unsigned tail = random() & ((1u << (13 - length)) - 1);
        const auto& step = table[(value << (13 - length)) | tail];
        EXPECT_EQ(step.value, c.run);
        EXPECT_EQ(step.bits, length);
        EXPECT_EQ(step.outcome, c.run < 64 ? Outcome::Terminating : Outcome::MakeUp);
      }
    }
    // A complete code: the 128 rule never gets its turn, only eight 0 bits end in no code.
    for (unsigned i = 0; i < table.size(); ++i) {
      EXPECT_NE(table[i].outcome, Outcome::InvalidBell);
      if (table[i].outcome == Outcome::Invalid) {
        // Eight leading 0 bits in a 13-bit index leave 5 free bits, so entries without a code lie
        // below 32.
        EXPECT_LT(i, 1u << 5);
        EXPECT_EQ(table[i].bits, 13);
        EXPECT_EQ(table[i].value, i);
      }
    }
  }
}

TEST(CcittRows, WhiteThreeBlackSeven) {
  const auto rows = Decode(10, 1, BitString("1000 00011"), nullptr);
  EXPECT_EQ(rows[0], (Bytes{0b11100000, 0b00000000}));
}

TEST(CcittRows, RunsOfEveryLengthInBothColours) {
  // Long rows: extended make-up codes, several 2560 codes in one run, short runs between.
  const std::vector<std::vector<int>> rows = {
      // clang-format off
      {1792, 1800, 2020}, {0, 1856, 1984, 1772}, {2560, 2560, 492}, {63, 64, 65, 5419, 1},
      {2623, 2, 2987},    {5200, 412},            {0, 5612},        {1, 1, 1, 1, 5608}};
  // clang-format on
  std::string bits;
  for (const auto& r : rows) bits += RowBits(r);
  std::string console;
  const auto decoded = Decode(5612, static_cast<int>(rows.size()), BitString(bits), &console);
  EXPECT_EQ(console, "");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::string want;
    char pixel = '1';
    for (int r : rows[i]) {
      want.append(static_cast<std::size_t>(r), pixel);
      pixel = pixel == '1' ? '0' : '1';
    }
    ASSERT_EQ(want.size(), 5612u);
    EXPECT_EQ(Pixels(decoded[i], 5612), want) << i;
    // 5612 pixels take 701 whole bytes and 4 bits, so the low half of the last byte belongs to no
    // pixel.
    EXPECT_EQ(decoded[i].back() & 0x0F, 0) << "unused bits stay 0";
  }
}

TEST(CcittRows, EndOfLineCountsAsARunOfItsColour) {
  // EOL as the white run (length 0), black 2, then white 70; EOL after a white make-up of 64.
  const std::string row1 = "000000000001 11 11011 1110 0";
  const std::string row2 = "11011 000000000001 000101 000000 00";  // white 64, black 8
  const auto rows = Decode(72, 2, BitString(row1 + row2), nullptr);
  EXPECT_EQ(Pixels(rows[0], 72), "00" + std::string(70, '1'));
  EXPECT_EQ(Pixels(rows[1], 72), std::string(64, '1') + std::string(8, '0'));
}

TEST(CcittRows, AnUnknownCodeIsReportedAndTheRunTakenAsWhite) {
  struct Case {
    const char* name;
    std::string bits;
    std::uint16_t width;
    std::string pixels;
    std::string console;
  };
  // An unknown code ends the run. If no pixels were counted yet, the run becomes the full width
  // and finishes the row; otherwise the count stands, as in the last case: white 64 is kept, then
  // black 4 and white 3 fill the 71 pixels. The console shows the colour, bits read, pixels
  // counted so far and the value in hex.
  const Case cases[] = {
      // clang-format off
      // No code at the start of the row: the run is the whole width.
      {"white_at_start", "0000000000000 000", 12, "111111111111", "!!W 13:0 00 !!"},
      // After white 2: a black search ends without a code; the row turns white from there.
      {"black", "0111 0000000011111 0000", 12, "111111111111", "!!S 13:0 1F !!"},
      // After white 64 a black run fails: taken as a white run of 0 ... whole width.
      {"after_makeup", "11011 1000 0000000010000 000", 80, std::string(80, '1'),
       "!!S 13:0 10 !!"},
      // clang-format on
      // A white make-up then no code: a white run of 64, then black 4.
      {"makeup_then_bad", "11011 0000000000000 011 1000 0", 71, std::string(64, '1') + "0000111",
       "!!W 13:64 00 !!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string console;
    const auto rows = Decode(c.width, 1, BitString(c.bits), &console);
    EXPECT_EQ(Pixels(rows[0], c.width), c.pixels);
    EXPECT_EQ(console, c.console);
  }
}

TEST(CcittRows, RunsPastTheWidthStopAtTheRowEnd) {
  // Width 10: white 12 (clipped), next row white 2 black 30.
  const auto rows = Decode(10, 2, BitString("001000 00  0111 000001101010 000000"), nullptr);
  EXPECT_EQ(rows[0], (Bytes{0xFF, 0xC0}));
  EXPECT_EQ(rows[1], (Bytes{0xC0, 0x00}));
}

// ---- the table-driven decoder against the search done bit by bit, as described ----

struct Reference {
  std::uint16_t width;
  const Bytes& data;  // from the strip's offset to the end of the file
  // May go below zero, since it is only looked at after a whole row; a row may read on past the
  // strip's end into the bytes behind it.
  std::int64_t byte_count;
  std::size_t bit = 0;
  bool no_data = false;
  std::string console;

  // Neither moves on nor checks the end: call Have first and advance bit afterwards.
  int Bit() { return (data[bit / 8] >> (7 - bit % 8)) & 1; }
  bool Have(std::size_t n) const { return bit + n <= data.size() * 8; }

  // The key needs the length as well as the value: black 11 (run 2) and 011 (run 4) both have the
  // value 3.
  static std::map<std::pair<int, unsigned>, std::pair<int, Outcome>> Table(Colour colour) {
    std::map<std::pair<int, unsigned>, std::pair<int, Outcome>> t;
    for (const Code& c : CodesOf(colour))
      t[{static_cast<int>(std::strlen(c.bits)),
         static_cast<unsigned>(std::stoul(c.bits, nullptr, 2))}] = {
          c.run, c.run < 64 ? Outcome::Terminating : Outcome::MakeUp};
    t[{12, 1}] = {0, Outcome::EndOfLine};
    return t;
  }

  Bytes Row() {
    static const auto white = Table(Colour::White), black = Table(Colour::Black);
    Bytes row((width + 7) / 8, 0);
    // Once the strip is used up, further rows stay all 0 and write nothing.
    if (no_data) return row;
    const std::size_t start = bit;
    std::size_t pos = 0;
    Colour colour = Colour::White;
    bool ended = false;
    while (pos < width && !ended) {
      std::size_t run = 0;
      // Adds up one run: a make-up code asks for another code of the same colour, while a
      // terminating code, EOL or an unknown code ends it.
      for (bool more = true; more && !ended;) {
        more = false;
        // The shortest code has 2 bits, so the search starts with two at once.
        if (!Have(2)) {
          ended = true;
          break;
        }
        unsigned value = static_cast<unsigned>(Bit() << 1);
        ++bit;
        value |= static_cast<unsigned>(Bit());
        ++bit;
        for (int length = 2;; ++length) {
          const auto& t = colour == Colour::White ? white : black;
          auto it = t.find({length, value});
          if (it != t.end()) {
            if (it->second.second != Outcome::EndOfLine)
              run += static_cast<std::size_t>(it->second.first);
            more = it->second.second == Outcome::MakeUp;
            break;
          }
          // Tested only after the lookup has missed, so a code of the full 13 bits is still found.
          if (value >= 128 || length == 13) {
            if (value >= 128) console += '\a';
            char text[64];
            std::snprintf(text, sizeof text, "!!%c%3d:%zu %02X !!",
                          colour == Colour::Black ? 'S' : 'W', length, run, value);
            console += text;
            // Turning white here paints a failed black run white, and the run after it is black.
            colour = Colour::White;
            if (run == 0) run = width;
            break;
          }
          if (!Have(1)) {
            ended = true;
            break;
          }
          value = (value << 1) | static_cast<unsigned>(Bit());
          ++bit;
        }
      }
      // Data that ends inside a run drops that run, make-up codes included; the rest of the row
      // stays 0.
      if (ended) break;
      if (colour == Colour::White)
        for (std::size_t i = pos; i < std::min<std::size_t>(pos + run, width); ++i)
          row[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
      pos += run;
      colour = colour == Colour::White ? Colour::Black : Colour::White;
    }
    // The next row starts on a whole byte: a row of 13 bits moves on by 16 and takes 2 from the
    // byte count.
    bit = (bit + 7) / 8 * 8;
    byte_count -= static_cast<std::int64_t>((bit - start) / 8);
    // Running out of data uses up the strip even if the byte count says more is left.
    if (ended) byte_count = std::min<std::int64_t>(byte_count, 0);
    if (byte_count <= 0) no_data = true;  // the only strip is used up
    return row;
  }
};

TEST(CcittRows, RandomDataDecodesAsTheBitByBitSearch) {
  std::mt19937 random(4711);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const auto width = static_cast<std::uint16_t>(1 + random() % 300);
    const int height = 1 + static_cast<int>(random() % 12);
    std::string bits;
    // Codes two rows more than are read, so that rows which use extra data still find some.
    for (int r = 0; r < height + 2; ++r) {
      Colour colour = Colour::White;
      for (int left = width; left > 0;) {
        // One time in 40 noise of up to 19 bits, one in 40 an EOL, otherwise a proper run; choices
        // 2 to 4 allow long runs that need make-up codes. Noise and EOL leave the pixel count
        // alone but still switch the colour.
        const int choice = static_cast<int>(random() % 40);
        if (choice == 0) {
          for (int k = static_cast<int>(random() % 20); k > 0; --k)
            bits += (random() % 4) ? '0' : '1';
        } else if (choice == 1) {
          bits += "000000000001";
        } else {
          const int run =
              std::min<int>(left, static_cast<int>(random() % (choice < 5 ? 3000 : 40)));
          bits += RunBits(colour, run);
          left -= run;
        }
        colour = colour == Colour::White ? Colour::Black : Colour::White;
      }
      // About one row in four is left without padding, so the next row's codes may start inside a
      // byte, where neither decoder looks for them.
      if (random() % 4)
        while (bits.size() % 8) bits += '0';
    }
    const Bytes data = BitString(bits);
    std::string console;
    const auto rows = Decode(width, height, data, &console);

    const Bytes file = Build(Bilevel(width, static_cast<std::uint16_t>(height), 2, {data}));
    // Skips the 8-byte TIFF header, so that bit 0 of the reference is the first bit of the strip.
    // The reference only refers to these bytes, which must outlive it.
    const Bytes tail(file.begin() + 8, file.end());
    Reference ref{width, tail, static_cast<std::int64_t>(data.size()), 0, false, {}};
    for (int r = 0; r < height; ++r)
      ASSERT_EQ(rows[static_cast<std::size_t>(r)], ref.Row()) << "row " << r;
    EXPECT_EQ(console, ref.console);
  }
}

}  // namespace

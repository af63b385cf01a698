// The inflater beside zlib: every way zlib writes a stream reads back whole, in any room; cut
// and damaged streams get zlib's verdict and bytes; and streams made by hand for the faults
// zlib's writer never makes.
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tiff_builder.h"
#include "zeigbild/tiff/codecs.h"

namespace {

using zbtest::Bytes;

Bytes Compressed(const Bytes& data, int level, int strategy) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy), Z_OK);
  Bytes out(deflateBound(&z, static_cast<uLong>(data.size())));
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

struct Verdict {
  Bytes bytes;
  bool damaged = false;
};

Verdict InflatedWith(zb::InflaterPieces pieces, const Bytes& stream, std::size_t room) {
  Bytes out(room + zb::kCodecSpareBytes);
  zb::Inflater inflater(pieces);
  const zb::Decoded d = inflater.Decode(stream, std::span(out.data(), room));
  out.resize(d.bytes);
  return {out, d.damaged};
}

// Our verdict, the same whichever pieces copy the matches, and the same when the stream is
// decoded a stretch at a time with only the last 32 KiB kept before each.
Verdict Ours(const Bytes& stream, std::size_t room) {
  const Verdict widest = InflatedWith(zb::InflaterPieces::Widest, stream, room);
  const Verdict plain = InflatedWith(zb::InflaterPieces::Plain, stream, room);
  EXPECT_EQ(plain.damaged, widest.damaged);
  EXPECT_EQ(plain.bytes, widest.bytes);
  for (const std::size_t stretch : {97u, 40000u}) {
    zb::Inflater inflater;
    const auto [bytes, damaged] = zbtest::Stretched(inflater, stream, room, stretch);
    EXPECT_EQ(damaged, widest.damaged) << "in stretches of " << stretch;
    EXPECT_EQ(bytes, widest.bytes) << "in stretches of " << stretch;
  }
  return widest;
}

Verdict Zlib(const Bytes& stream, std::size_t room) {
  Bytes out(room + 1);
  z_stream z{};
  EXPECT_EQ(inflateInit(&z), Z_OK);
  static Bytef none = 0;
  z.next_in = stream.empty() ? &none : const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(room);
  const int status = inflate(&z, Z_FINISH);
  out.resize(static_cast<std::size_t>(z.next_out - out.data()));
  inflateEnd(&z);
  return {out, status == Z_DATA_ERROR || status == Z_NEED_DICT};
}

// Pages and patterns that take every path of the copy: runs of one byte, short periods, rows
// repeated from far back, literals, and more than one block.
std::vector<std::pair<std::string, Bytes>> Inputs() {
  std::mt19937 random(7);
  std::vector<std::pair<std::string, Bytes>> in;
  in.emplace_back("empty", Bytes{});
  in.emplace_back("white page", Bytes(64000, 0));
  Bytes noise(20000);
  for (auto& b : noise) b = static_cast<std::uint8_t>(random());
  in.emplace_back("noise", noise);
  for (const std::size_t period : {2u, 3u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 32u, 33u, 1000u}) {
    Bytes b(9000);
    for (std::size_t i = 0; i < b.size(); ++i)
      b[i] = static_cast<std::uint8_t>(i % period * 37 + 1);
    in.emplace_back("period " + std::to_string(period), b);
  }
  Bytes rows(300000, 0);  // rows of 1000 bytes, strokes that go on for a few rows
  for (std::size_t r = 0; r < 300; ++r)
    for (int k = 0; k < 12; ++k)
      if (random() % 3 == 0) rows[r * 1000 + random() % 1000] = static_cast<std::uint8_t>(random());
  for (std::size_t i = 1000; i < rows.size(); ++i)
    if (random() % 4 != 0) rows[i] |= rows[i - 1000];
  in.emplace_back("rows", rows);
  return in;
}

constexpr std::array<int, 5> kStrategies = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE,
                                            Z_FIXED};

TEST(Inflate, EveryStreamZlibWritesReadsBackWholeInAnyRoom) {
  for (const auto& [name, data] : Inputs())
    for (const int level : {0, 1, 6, 9})
      for (const int strategy : kStrategies) {
        SCOPED_TRACE(name + " level " + std::to_string(level) + " strategy " +
                     std::to_string(strategy));
        const Bytes stream = Compressed(data, level, strategy);
        const Verdict whole = Ours(stream, data.size());
        EXPECT_FALSE(whole.damaged);
        EXPECT_EQ(whole.bytes, data);
        const Verdict roomy = Ours(stream, data.size() + 1000);  // the stream ends first
        EXPECT_FALSE(roomy.damaged);
        EXPECT_EQ(roomy.bytes, data);
        const std::size_t cut = data.size() * 2 / 3;  // the room ends first
        const Verdict shorter = Ours(stream, cut);
        EXPECT_FALSE(shorter.damaged);
        EXPECT_EQ(shorter.bytes, Bytes(data.begin(), data.begin() + static_cast<long>(cut)));
      }
}

TEST(Inflate, CutAndDamagedStreamsGetZlibsVerdictAndBytes) {
  std::mt19937 random(11);
  for (const auto& [name, data] : Inputs()) {
    if (data.size() > 20000) continue;
    for (const int strategy : kStrategies) {
      const Bytes stream = Compressed(data, 6, strategy);
      const std::size_t step = stream.size() / 97 + 1;
      for (std::size_t n = 0; n < stream.size(); n += step) {  // cut short
        SCOPED_TRACE(name + " cut to " + std::to_string(n));
        const Bytes cut(stream.begin(), stream.begin() + static_cast<long>(n));
        const Verdict ours = Ours(cut, data.size()), zlib = Zlib(cut, data.size());
        EXPECT_EQ(ours.damaged, zlib.damaged);
        EXPECT_EQ(ours.bytes, zlib.bytes);
      }
      for (int k = 0; k < 60; ++k) {  // a bit flipped
        Bytes flipped = stream;
        const std::size_t bit = random() % (stream.size() * 8);
        flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        SCOPED_TRACE(name + " bit " + std::to_string(bit) + " flipped");
        const Verdict ours = Ours(flipped, data.size()), zlib = Zlib(flipped, data.size());
        EXPECT_EQ(ours.damaged, zlib.damaged);
        if (!zlib.damaged) {
          EXPECT_EQ(ours.bytes, zlib.bytes);
        }
        const std::size_t common = std::min(ours.bytes.size(), zlib.bytes.size());
        EXPECT_TRUE(std::equal(ours.bytes.begin(), ours.bytes.begin() + static_cast<long>(common),
                               zlib.bytes.begin()));
      }
    }
  }
}

// Bits as Deflate packs them: values from the lowest bit, Huffman codes from the highest.
class Packer {
 public:
  Packer& Value(std::uint32_t v, int bits) {
    for (int i = 0; i < bits; ++i) Bit((v >> i) & 1);
    return *this;
  }
  Packer& Code(std::uint32_t code, int bits) {
    for (int i = bits - 1; i >= 0; --i) Bit((code >> i) & 1);
    return *this;
  }
  Bytes Done() {
    Bytes out = {0x78, 0x01};
    out.insert(out.end(), bytes_.begin(), bytes_.end());
    return out;
  }

 private:
  void Bit(std::uint32_t b) {
    if (used_ % 8 == 0) bytes_.push_back(0);
    bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | b << (used_ % 8));
    ++used_;
  }
  Bytes bytes_;
  int used_ = 0;
};

// Fixed codes: literal 0x41 ('A') is 0x30 + 0x41 in 8 bits, the end of the block 0 in 7, length
// 3 (symbol 257) 1 in 7, distances 1 and 2 (symbols 0 and 1) 0 and 1 in 5.
Packer FixedBlock() { return std::move(Packer().Value(1, 1).Value(1, 2)); }

TEST(Inflate, HandMadeFaultsAreDamaged) {
  const Bytes good = Compressed({'A', 'B', 'C'}, 6, Z_DEFAULT_STRATEGY);
  Bytes bad_adler = good;
  bad_adler.back() ^= 1;
  Bytes bad_stored = Compressed({'A', 'B', 'C'}, 0, Z_DEFAULT_STRATEGY);
  bad_stored[5] ^= 1;  // NLEN
  struct Case {
    const char* name;
    Bytes stream;
    std::size_t bytes;  // written before the fault
  };
  const Case cases[] = {
      {"header check", {0x78, 0x9D, 0x03, 0x00}, 0},
      {"method 7", {0x77, 0x09, 0x03, 0x00}, 0},
      {"window of 2^16", {0x88, 0x1C, 0x03, 0x00}, 0},
      {"preset dictionary", {0x78, 0xBB, 0, 0, 0, 1, 0x03, 0x00}, 0},
      {"block type 3", Packer().Value(1, 1).Value(3, 2).Value(0, 13).Done(), 0},
      {"stored length check", bad_stored, 0},
      {"Adler-32 of the bytes", bad_adler, 3},
      {"a match before any byte",
       FixedBlock().Code(1, 7).Code(0, 5).Code(0, 7).Value(0, 16).Done(), 0},
      {"a match from before the start",
       FixedBlock().Code(0x71, 8).Code(1, 7).Code(1, 5).Code(0, 7).Value(0, 16).Done(), 1},
      {"distance symbol 30",
       FixedBlock().Code(0x71, 8).Code(1, 7).Code(30, 5).Code(0, 7).Value(0, 16).Done(), 1},
      {"length symbol 286",
       FixedBlock().Code(0x71, 8).Code(0xC6, 8).Code(0, 7).Value(0, 16).Done(), 1},
      // Dynamic: 257 lengths, 1 distance, 4 precode lengths of 1 bit for 16, 17, 18 and 0: over-
      // subscribed.
      {"over-subscribed code",
       Packer().Value(1, 1).Value(2, 2).Value(0, 5).Value(0, 5).Value(0, 4).Value(1, 3)
           .Value(1, 3).Value(1, 3).Value(1, 3).Value(0, 32).Done(), 0},
      // Precode of lengths 1 (for 16) and 2 (for 17): incomplete.
      {"incomplete code",
       Packer().Value(1, 1).Value(2, 2).Value(0, 5).Value(0, 5).Value(0, 4).Value(1, 3)
           .Value(2, 3).Value(0, 3).Value(0, 3).Value(0, 32).Done(), 0},
      // Precode 16 and 17 of one bit each; the first length says "repeat the last".
      {"a repeat with nothing before",
       Packer().Value(1, 1).Value(2, 2).Value(0, 5).Value(0, 5).Value(0, 4).Value(1, 3)
           .Value(1, 3).Value(0, 3).Value(0, 3).Code(0, 1).Value(0, 2).Value(0, 32).Done(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Verdict ours = Ours(c.stream, 64), zlib = Zlib(c.stream, 64);
    EXPECT_TRUE(ours.damaged);
    EXPECT_TRUE(zlib.damaged);  // the streams are what their names say
    EXPECT_EQ(ours.bytes.size(), c.bytes);
    EXPECT_EQ(ours.bytes, zlib.bytes);
  }
}

}  // namespace

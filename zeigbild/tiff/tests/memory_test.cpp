// What the reader holds while it reads a page far larger than the screen, in every compression:
// the allocations of this program are counted (operator new below), and their peak while the
// page is read must stay a small part of the page's size.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <random>

#include "tiff_builder.h"
#include "zeigbild/tiff/tiff.h"

namespace {

// Live bytes and their peak; each block carries its size in front of it.
std::size_t g_live = 0;
std::size_t g_peak = 0;
constexpr std::size_t kHead = alignof(std::max_align_t);

void* Take(std::size_t n) {
  auto* p = static_cast<unsigned char*>(std::malloc(n + kHead));
  if (p == nullptr) throw std::bad_alloc();
  std::memcpy(p, &n, sizeof n);
  g_live += n;
  g_peak = std::max(g_peak, g_live);
  return p + kHead;
}

void Give(void* q) {
  if (q == nullptr) return;
  auto* p = static_cast<unsigned char*>(q) - kHead;
  std::size_t n = 0;
  std::memcpy(&n, p, sizeof n);
  g_live -= n;
  std::free(p);
}

}  // namespace

void* operator new(std::size_t n) { return Take(n); }
void* operator new[](std::size_t n) { return Take(n); }
void operator delete(void* p) noexcept { Give(p); }
void operator delete[](void* p) noexcept { Give(p); }
void operator delete(void* p, std::size_t) noexcept { Give(p); }
void operator delete[](void* p, std::size_t) noexcept { Give(p); }

using namespace zbtest;

namespace {

constexpr std::uint16_t kWidth = 65535;
constexpr std::size_t kRowBytes = (kWidth + 7) / 8;
// A row, a window of the file and a strip's compressed data are what the reader may hold.
constexpr std::size_t kMostHeld = 3 << 20;

Bytes Repeated(const Bytes& unit, std::size_t times, const Bytes& head = {}) {
  Bytes out = head;
  out.reserve(head.size() + unit.size() * times);
  for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
  return out;
}

// One row of Modified Huffman data: runs of 1 and 2 pixels (black first after an empty white
// run), then white to the end.
std::vector<int> Runs() {
  std::vector<int> runs{0};
  int used = 0;
  for (int i = 0; i < 2999; ++i) {
    runs.push_back(1 + i % 2);
    used += runs.back();
  }
  runs.push_back(kWidth - used);
  return runs;
}

// The row those runs paint, as stored bits (photometric 0: white 0, black 1).
Bytes RunsRow() {
  Bytes row(kRowBytes, 0);
  std::size_t x = 0;
  bool black = false;
  for (const int r : Runs()) {
    if (black)
      for (int i = 0; i < r; ++i, ++x) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    else
      x += static_cast<std::size_t>(r);
    black = !black;
  }
  return row;
}

// Group 3 rows, each an EOL that ends on a byte boundary, then the row's codes.
Bytes Group3(std::size_t rows) {
  std::string codes;
  bool black = false;
  for (const int r : Runs()) {
    codes += RunBits(black ? zb::ccitt::Colour::Black : zb::ccitt::Colour::White, r);
    black = !black;
  }
  while ((codes.size() + 12) % 8 != 0) codes += '0';  // fill bits
  const Bytes unit = BitString(codes + "000000000001");
  return Repeated(unit, rows, BitString("0000000000000001"));
}

// LZW of `n` equal bytes: every code after the first is the string before and one byte more,
// a clear code before the table is full.
Bytes LzwOfZeros(std::size_t n) {
  Bytes out;
  std::uint64_t acc = 0;
  int bits = 0;
  const auto put = [&](std::uint32_t code, int width) {
    acc = acc << width | code;
    bits += width;
    while (bits >= 8) {
      out.push_back(static_cast<std::uint8_t>(acc >> (bits - 8)));
      bits -= 8;
    }
  };
  std::uint32_t next = 258;
  int width = 9;
  std::size_t length = 0;  // of the last string; 0 after a clear
  put(256, width);
  while (n > 0) {
    const std::size_t want = std::min(n, length + 1);
    put(want == 1 ? 0 : static_cast<std::uint32_t>(256 + want), width);
    n -= want;
    if (length > 0) {
      ++next;
      if (next == (1u << width) - 1 && width < 12) ++width;
    }
    length = want;
    if (next == 4094) {
      put(256, width);
      next = 258;
      width = 9;
      length = 0;
    }
  }
  put(257, width);
  if (bits > 0) put(0, 8 - bits);
  return out;
}

// An uncompressed page whose strip is a hole of the file: no disk, no memory.
std::string SparseUncompressed(std::uint16_t height) {
  const std::size_t strip = kRowBytes * height;
  TiffFile f = Bilevel(kWidth, height, zb::kTiffNoCompression, {{}});
  // The strip is placed after the directory, at 4096, with the page's byte count.
  for (Field& field : f.fields) {
    if (field.tag == 273) field = Long(273, 4096);
    if (field.tag == 279) field = Long(279, static_cast<std::uint32_t>(strip));
  }
  const std::string path = WriteTemp("sparse", Build(f));
  EXPECT_EQ(truncate(path.c_str(), static_cast<off_t>(4096 + strip)), 0);
  return path;
}

struct Case {
  const char* name;
  std::uint16_t compression;
  std::uint16_t height;
  Bytes row;  // every row of the page
  std::function<std::string()> file;
};

TEST(TiffMemory, APageFarLargerThanTheScreenIsReadInLittleMemory) {
  const Bytes white(kRowBytes, 0);
  Bytes noise(kRowBytes);
  std::mt19937 random(5);
  for (auto& b : noise) b = static_cast<std::uint8_t>(random());
  noise.back() = 0;  // the bit after the last pixel
  // PackBits: literal runs of 128 bytes.
  Bytes packed;
  for (std::size_t i = 0; i + 128 <= kRowBytes; i += 128) {
    packed.push_back(127);
    packed.insert(packed.end(), noise.begin() + static_cast<long>(i),
                  noise.begin() + static_cast<long>(i + 128));
  }
  const Bytes huffman = BitString(RowBits(Runs()));

  const auto file = [](const char* name, std::uint16_t compression, std::uint16_t height,
                       Bytes strip, std::uint32_t t4 = 0) {
    TiffFile f = Bilevel(kWidth, height, compression, {std::move(strip)});
    if (t4) f.fields.push_back(Long(292, t4));
    return WriteTemp(name, Build(f));
  };
  const Case cases[] = {
      {"uncompressed", zb::kTiffNoCompression, 4096, white, [] { return SparseUncompressed(4096); }},
      {"packbits", zb::kTiffPackBits, 1024, noise,
       [&] { return file("packbits", zb::kTiffPackBits, 1024, Repeated(packed, 1024)); }},
      {"modified huffman", zb::kTiffCcittHuffman, 8192, RunsRow(),
       [&] { return file("mh", zb::kTiffCcittHuffman, 8192, Repeated(huffman, 8192)); }},
      {"group 3", zb::kTiffGroup3, 2048, RunsRow(),
       [&] { return file("g3", zb::kTiffGroup3, 2048, Group3(2048), zb::kTiffT4FillBits); }},
      // Every row is the row above it: one bit each.
      {"group 4", zb::kTiffGroup4, 65535, white,
       [&] { return file("g4", zb::kTiffGroup4, 65535, Bytes(65535 / 8 + 1, 0xFF)); }},
      {"lzw", zb::kTiffLzw, 65535, white,
       [&] { return file("lzw", zb::kTiffLzw, 65535, LzwOfZeros(kRowBytes * 65535)); }},
      {"deflate", zb::kTiffDeflate, 65535, white,
       [&] { return file("deflate", zb::kTiffDeflate, 65535, DeflatedRows(65535, kRowBytes, [](std::size_t, Bytes&) {})); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.file();
    zb::TiffReader reader;
    ConsoleCapture console(reader);
    const std::size_t before = g_live;
    g_peak = g_live;
    ASSERT_TRUE(reader.Open(path));
    ASSERT_EQ(reader.Description().height, c.height);
    reader.StartImage();
    std::size_t wrong = 0;
    for (unsigned r = 0; r < c.height; ++r) {
      const auto row = reader.ReadRow();
      ASSERT_EQ(row.size(), kRowBytes);
      if (std::memcmp(row.data(), c.row.data(), kRowBytes) != 0) ++wrong;
    }
    reader.Close();
    EXPECT_EQ(wrong, 0u) << "rows that differ";
    EXPECT_EQ(console.text, "");
    EXPECT_LT(g_peak - before, kMostHeld) << "of a page of " << kRowBytes * c.height << " bytes";
  }
}

}  // namespace

// Every compression against an independent encoder: libtiff's tiffcp turns uncompressed images
// into each compression, fill order and strip size, and the reader must deliver the same rows
// from every copy as from the original (the bits after a CCITT row's last pixel are 0).
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tiff_builder.h"
#include "zeigbild/tiff/tiff.h"

extern char** environ;

using namespace zbtest;

namespace {

namespace fs = std::filesystem;

struct Picture {
  std::string name;
  Bytes file;  // uncompressed
};

// Runs tiffcp with the arguments (no shell); true when it succeeded.
bool Tiffcp(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::vector<std::string> all{"tiffcp"};
  all.insert(all.end(), args.begin(), args.end());
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "tiffcp", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool HaveTiffcp() {
  static const bool have = [] {
    const Bytes one = Build(Bilevel(8, 1, 1, {{0x5A}}));
    const std::string in = WriteTemp("probe_in.tif", one);
    return Tiffcp({in, in + ".out"});
  }();
  return have;
}

// Text-like strokes, long runs (past 2560 pixels, the longest make-up code), a checkerboard
// and noise, on a width that is not a multiple of 8.
Bytes DrawnRows(int width, int height) {
  const int row_bytes = (width + 7) / 8;
  Bytes bits(static_cast<std::size_t>(row_bytes * height), 0);
  auto set = [&](int x, int y) {
    if (x >= 0 && y >= 0 && x < width && y < height)
      bits[static_cast<std::size_t>(y * row_bytes + x / 8)] |=
          static_cast<std::uint8_t>(0x80 >> (x % 8));
  };
  std::mt19937 random(7);
  for (int y = 0; y < height; ++y) {
    if (y % 16 < 2) continue;  // white rows
    if (y % 16 == 2)
      for (int x = 5; x < width - 3; ++x) set(x, y);  // a long black run
    for (int x = 0; x < width; ++x) {
      if (y % 16 > 3 && y % 16 < 12 && (x / 9) % 3 == 0 && random() % 4) set(x, y);
      if (x > width - 200 && ((x / 2 + y / 2) % 2)) set(x, y);
      if (x < 40 && random() % 2) set(x, y);
    }
  }
  return bits;
}

std::vector<Picture> Pictures() {
  std::vector<Picture> pictures;
  for (std::uint8_t photometric : {0, 1}) {
    const std::string ph = std::to_string(photometric);
    TiffFile drawn = Bilevel(2701, 40, 1, {DrawnRows(2701, 40)});
    drawn.fields[4] = Short(262, photometric);
    pictures.push_back({"drawn_ph" + ph, Build(drawn)});
    TiffFile small = Bilevel(13, 5, 1, {DrawnRows(13, 5)}, true);
    small.fields[4] = Short(262, photometric);
    pictures.push_back({"small_mm_ph" + ph, Build(small)});
  }
  for (const char* fixture : {"hw_none_pad_ii_100x60.tif", "im_none_mm_7x3.tif"}) {
    std::ifstream in(fs::path(ZEIGBILD_TEST_DATA) / fixture, std::ios::binary);
    pictures.push_back({fixture, Bytes(std::istreambuf_iterator<char>(in), {})});
  }
  return pictures;
}

std::vector<Bytes> Rows(const std::string& path, bool ccitt, std::string& console) {
  zb::TiffReader reader;
  ConsoleCapture capture(reader);
  EXPECT_TRUE(reader.Open(path)) << path;
  std::vector<Bytes> rows;
  reader.StartImage();
  const unsigned width = reader.Description().width;
  for (unsigned r = 0; r < reader.Description().height; ++r) {
    const auto row = reader.ReadRow();
    rows.emplace_back(row.begin(), row.end());
    if (ccitt && width % 8)
      rows.back().back() &= static_cast<std::uint8_t>(0xFF << (8 - width % 8));
  }
  reader.Close();
  console = capture.text;
  return rows;
}

TEST(TiffReference, EveryCompressionGivesTheRowsOfTheOriginal) {
  if (!HaveTiffcp()) GTEST_SKIP() << "tiffcp (libtiff-tools) is not installed";
  struct Variant {
    std::vector<std::string> options;
    std::uint16_t compression;
  };
  const Variant variants[] = {
      {{"-c", "g3"}, zb::kTiffGroup3},         {{"-c", "g3:2d"}, zb::kTiffGroup3},
      {{"-c", "g3:2d:fill"}, zb::kTiffGroup3}, {{"-c", "g3:1d:fill", "-r", "7"}, zb::kTiffGroup3},
      {{"-c", "g4"}, zb::kTiffGroup4},         {{"-c", "g4", "-r", "3"}, zb::kTiffGroup4},
      {{"-c", "lzw"}, zb::kTiffLzw},           {{"-c", "lzw", "-r", "5"}, zb::kTiffLzw},
      {{"-c", "zip"}, zb::kTiffDeflate},       {{"-c", "zip:s0", "-r", "4"}, zb::kTiffDeflate},
      {{"-c", "packbits"}, zb::kTiffPackBits},
  };
  for (const Picture& p : Pictures()) {
    const std::string original = WriteTemp(p.name, p.file);
    std::string console;
    for (const Variant& v : variants) {
      for (const bool lsb : {false, true}) {
        std::string label = p.name;
        for (const std::string& o : v.options) label += " " + o;
        if (lsb) label += " -f lsb2msb";
        SCOPED_TRACE(label);
        const bool ccitt = v.compression == zb::kTiffGroup3 || v.compression == zb::kTiffGroup4;
        const std::vector<Bytes> expected = Rows(original, ccitt, console);
        std::vector<std::string> args = v.options;
        if (lsb) args.insert(args.end(), {"-f", "lsb2msb"});
        const std::string copy = original + ".copy.tif";
        const std::string back = original + ".back.tif";
        args.insert(args.end(), {original, copy});
        ASSERT_TRUE(Tiffcp(args));
        ASSERT_TRUE(Tiffcp({"-c", "none", "-f", "msb2lsb", copy, back}));
        zb::TiffReader reader;
        ASSERT_TRUE(reader.Open(copy));
        EXPECT_EQ(reader.Description().compression, v.compression);
        EXPECT_EQ(reader.Description().fill_order, lsb ? 2 : 1);
        EXPECT_EQ(Rows(copy, ccitt, console), expected);
        EXPECT_EQ(console, "");
        EXPECT_EQ(Rows(back, ccitt, console), expected) << "libtiff's copy back differs";
      }
    }
  }
}

}  // namespace

// Decoding speed of the TIFF reader beside libtiff (row by row as the reader works, and whole
// strips, libtiff's fastest way), on large generated pages: a 2480 x 7016 one as CCITT Modified
// Huffman and PackBits, an 8000 x 8000 one as Group 3 (2-D), Group 4, LZW and Deflate. libtiff
// writes the files and is the yardstick; before timing, every row the reader delivers is
// compared with libtiff's decode of the same file. Every case also reports its best run
// ("_min"): run with --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "zeigbild/tiff/tiff.h"

namespace {

constexpr int kWidth = 2480;   // A4 at 300 dpi
constexpr int kHeight = 7016;  // two pages
constexpr int kLargeSide = 8000;
constexpr int kRowsPerStrip = 64;

struct Page {
  int width = kWidth, height = kHeight;
  std::vector<std::uint8_t> bits;  // 1 = black, rows of (width + 7) / 8 bytes
  int RowBytes() const { return (width + 7) / 8; }
  void Set(int x, int y) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    bits[static_cast<std::size_t>(y) * RowBytes() + x / 8] |=
        static_cast<std::uint8_t>(0x80 >> (x % 8));
  }
  void Box(int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) Set(x, y);
  }
};

// Lines of text-like words from x0 to x1 and y0 to y1, with gaps between paragraphs.
void DrawTextLines(Page& p, std::mt19937& random, int x0, int x1, int y0, int y1) {
  for (int y = y0; y < y1; y += 56) {
    if (random() % 9 == 0) continue;  // paragraph gap
    for (int x = x0; x < x1;) {
      const int word = 3 + static_cast<int>(random() % 9);
      for (int c = 0; c < word && x < x1; ++c, x += 26) {
        for (int s = 0; s < 3; ++s) {  // strokes of a glyph
          if (random() % 2)
            p.Box(x + static_cast<int>(random() % 16), y, 4, 32);
          else
            p.Box(x, y + static_cast<int>(random() % 30), 20, 4);
        }
      }
      x += 30;
    }
  }
}

// `count` rings five pixels thick, their centres at x0 + [0, x_range), y0 + [0, y_range) and
// radii of 80 + [0, r_range).
void DrawCircles(Page& p, std::mt19937& random, int count, int x0, int x_range, int y0,
                 int y_range, int r_range) {
  for (int k = 0; k < count; ++k) {
    const int cx = x0 + static_cast<int>(random() % x_range),
              cy = y0 + static_cast<int>(random() % y_range);
    const int r = 80 + static_cast<int>(random() % r_range);
    for (int a = 0; a < 8 * r; ++a)
      for (int t = 0; t < 5; ++t) {
        const double phi = a * 3.14159265358979 / (4.0 * r);
        p.Set(cx + static_cast<int>((r + t) * std::cos(phi)),
              cy + static_cast<int>((r + t) * std::sin(phi)));
      }
  }
}

// Random noise in the box from (x0, y0) to (x1, y1).
void DrawNoise(Page& p, std::mt19937& random, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (random() % 2) p.Set(x, y);
}

// A page of text-like lines, frames, circles and a block of noise.
Page MakePage() {
  Page p;
  p.bits.assign(static_cast<std::size_t>(p.RowBytes()) * p.height, 0);
  std::mt19937 random(1989);
  for (int page = 0; page < 2; ++page) {
    const int top = page * 3508;
    p.Box(150, top + 150, 2180, 6);
    p.Box(150, top + 3350, 2180, 6);
    DrawTextLines(p, random, 200, 2280, top + 250, top + 3250);
    DrawCircles(p, random, 6, 300, 1900, top + 400, 2700, 300);
    DrawNoise(p, random, 1700, top + 2900, 2200, top + 3200);
  }
  return p;
}

// The 8000 x 8000 page: lines of text-like words, frames, circles and a block of noise.
Page MakeLargePage() {
  Page p;
  p.width = p.height = kLargeSide;
  p.bits.assign(static_cast<std::size_t>(p.RowBytes()) * p.height, 0);
  std::mt19937 random(2026);
  p.Box(200, 200, 7600, 8);
  p.Box(200, 7792, 7600, 8);
  p.Box(200, 200, 8, 7600);
  p.Box(7792, 200, 8, 7600);
  DrawTextLines(p, random, 400, 7600, 400, 7600);
  DrawCircles(p, random, 20, 600, 6800, 600, 6800, 500);
  DrawNoise(p, random, 5000, 6000, 5600, 6400);
  return p;
}

// Rows of runs of every length from 0 to 2700 in both colours, for the code tables.
Page MakeRunsPage() {
  Page p;
  p.width = 6000;
  p.height = 400;
  p.bits.assign(static_cast<std::size_t>(p.RowBytes()) * p.height, 0);
  int length = 0;
  for (int y = 0; y < p.height; ++y) {
    bool black = false;
    for (int x = 0; x < p.width;) {
      const int run = length;
      length = (length + 7) % 2701;
      if (black) p.Box(x, y, std::min(run, p.width - x), 1);
      x += run;
      black = !black;
    }
  }
  return p;
}

void Write(const Page& p, const std::string& path, int compression, std::uint32_t t4_options = 0) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) throw std::runtime_error("cannot write " + path);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, p.width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, p.height);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, kRowsPerStrip);
  if (compression == COMPRESSION_CCITTFAX3) TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, t4_options);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(p.RowBytes()));
  for (int y = 0; y < p.height; ++y) {
    std::memcpy(row.data(), p.bits.data() + static_cast<std::size_t>(y) * p.RowBytes(), row.size());
    if (TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), 0) < 0)
      throw std::runtime_error("libtiff failed to write " + path);
  }
  TIFFClose(t);
}

std::uint64_t DecodeWithReader(const std::string& path) {
  zb::TiffReader reader;
  if (!reader.Open(path)) throw std::runtime_error("reader cannot open " + path);
  reader.StartImage();
  std::uint64_t sum = 0;
  const int height = reader.Description().height;
  for (int y = 0; y < height; ++y) {
    const auto row = reader.ReadRow();
    sum += row[0] + row[row.size() / 2];
  }
  reader.Close();
  return sum;
}

std::uint64_t DecodeWithLibtiff(const std::string& path) {
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (!t) throw std::runtime_error("libtiff cannot open " + path);
  std::uint32_t height = 0;
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(t)));
  std::uint64_t sum = 0;
  for (std::uint32_t y = 0; y < height; ++y) {
    TIFFReadScanline(t, row.data(), y, 0);
    sum += row[0] + row[row.size() / 2];
  }
  TIFFClose(t);
  return sum;
}

std::uint64_t DecodeWithLibtiffStrips(const std::string& path) {
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (!t) throw std::runtime_error("libtiff cannot open " + path);
  std::vector<std::uint8_t> strip(static_cast<std::size_t>(TIFFStripSize(t)));
  std::uint64_t sum = 0;
  for (std::uint32_t s = 0; s < TIFFNumberOfStrips(t); ++s) {
    const tmsize_t n =
        TIFFReadEncodedStrip(t, s, strip.data(), static_cast<tmsize_t>(strip.size()));
    if (n > 0) sum += strip[0] + strip[static_cast<std::size_t>(n) / 2];
  }
  TIFFClose(t);
  return sum;
}

// Every row as the reader delivers it against libtiff's (photometric 0: both deliver the stored
// bits).
void CrossCheck(const std::string& path, const Page& p) {
  zb::TiffReader reader;
  if (!reader.Open(path)) throw std::runtime_error("reader cannot open " + path);
  TIFF* t = TIFFOpen(path.c_str(), "r");
  std::vector<std::uint8_t> theirs(static_cast<std::size_t>(TIFFScanlineSize(t)));
  reader.StartImage();
  const int tail = p.width % 8;
  for (int y = 0; y < p.height; ++y) {
    const auto ours = reader.ReadRow();
    TIFFReadScanline(t, theirs.data(), static_cast<std::uint32_t>(y), 0);
    for (std::size_t i = 0; i < ours.size(); ++i) {
      auto mask =
          static_cast<std::uint8_t>(i + 1 == ours.size() && tail ? 0xFF << (8 - tail) : 0xFF);
      const std::uint8_t expected = theirs[i];
      if (((ours[i] ^ expected) & mask) != 0) {
        std::fprintf(stderr, "%s: row %d byte %zu differs from libtiff\n", path.c_str(), y, i);
        std::exit(1);
      }
    }
  }
  TIFFClose(t);
  reader.Close();
}

struct Files {
  std::string ccitt, packbits, runs, g3, g4, lzw, deflate;
};

const Files& BenchFiles() {
  static const Files files = [] {
    TIFFSetWarningHandler(nullptr);
    const auto dir = std::filesystem::temp_directory_path() / "zeigbild_tiff_bench";
    std::filesystem::create_directories(dir);
    auto path = [&](const char* name) { return (dir / name).string(); };
    Files f{path("page_ccitt.tif"),   path("page_packbits.tif"), path("runs_ccitt.tif"),
            path("large_g3.tif"),     path("large_g4.tif"),      path("large_lzw.tif"),
            path("large_deflate.tif")};
    const Page page = MakePage();
    const Page runs = MakeRunsPage();
    const Page large = MakeLargePage();
    Write(page, f.ccitt, COMPRESSION_CCITTRLE);
    Write(page, f.packbits, COMPRESSION_PACKBITS);
    Write(runs, f.runs, COMPRESSION_CCITTRLE);
    Write(large, f.g3, COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING);
    Write(large, f.g4, COMPRESSION_CCITTFAX4);
    Write(large, f.lzw, COMPRESSION_LZW);
    Write(large, f.deflate, COMPRESSION_ADOBE_DEFLATE);
    CrossCheck(f.ccitt, page);
    CrossCheck(f.packbits, page);
    CrossCheck(f.runs, runs);
    for (const std::string* large_file : {&f.g3, &f.g4, &f.lzw, &f.deflate})
      CrossCheck(*large_file, large);
    std::fprintf(stderr, "files in %s; rows match libtiff\n", dir.c_str());
    for (const std::string* file : {&f.ccitt, &f.packbits, &f.g3, &f.g4, &f.lzw, &f.deflate})
      std::fprintf(stderr, "  %s: %ju bytes\n", file->c_str(), std::filesystem::file_size(*file));
    return f;
  }();
  return files;
}

template <std::uint64_t (*Decode)(const std::string&)>
void Run(benchmark::State& state, const std::string& path, int width = kWidth,
         int height = kHeight) {
  for (auto _ : state) benchmark::DoNotOptimize(Decode(path));
  state.SetItemsProcessed(state.iterations() * height);                      // rows
  state.SetBytesProcessed(state.iterations() * height * ((width + 7) / 8));  // decoded bytes
}

template <std::uint64_t (*Decode)(const std::string&)>
void RunLarge(benchmark::State& state, const std::string& path) {
  Run<Decode>(state, path, kLargeSide, kLargeSide);
}

void BM_Reader_Ccitt(benchmark::State& s) { Run<DecodeWithReader>(s, BenchFiles().ccitt); }
void BM_Libtiff_Ccitt(benchmark::State& s) { Run<DecodeWithLibtiff>(s, BenchFiles().ccitt); }
void BM_LibtiffStrips_Ccitt(benchmark::State& s) {
  Run<DecodeWithLibtiffStrips>(s, BenchFiles().ccitt);
}
void BM_Reader_PackBits(benchmark::State& s) { Run<DecodeWithReader>(s, BenchFiles().packbits); }
void BM_Libtiff_PackBits(benchmark::State& s) { Run<DecodeWithLibtiff>(s, BenchFiles().packbits); }
void BM_LibtiffStrips_PackBits(benchmark::State& s) {
  Run<DecodeWithLibtiffStrips>(s, BenchFiles().packbits);
}

#define ZB_LARGE_CASES(Name, file)                                                                 \
  void BM_Reader_##Name(benchmark::State& s) { RunLarge<DecodeWithReader>(s, BenchFiles().file); } \
  void BM_Libtiff_##Name(benchmark::State& s) {                                                    \
    RunLarge<DecodeWithLibtiff>(s, BenchFiles().file);                                             \
  }                                                                                                \
  void BM_LibtiffStrips_##Name(benchmark::State& s) {                                              \
    RunLarge<DecodeWithLibtiffStrips>(s, BenchFiles().file);                                       \
  }
ZB_LARGE_CASES(G3, g3)
ZB_LARGE_CASES(G4, g4)
ZB_LARGE_CASES(Lzw, lzw)
ZB_LARGE_CASES(Deflate, deflate)

double Best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

#define ZB_BENCHMARK(fn) \
  BENCHMARK(fn)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Best)
ZB_BENCHMARK(BM_Reader_Ccitt);
ZB_BENCHMARK(BM_Libtiff_Ccitt);
ZB_BENCHMARK(BM_LibtiffStrips_Ccitt);
ZB_BENCHMARK(BM_Reader_PackBits);
ZB_BENCHMARK(BM_Libtiff_PackBits);
ZB_BENCHMARK(BM_LibtiffStrips_PackBits);
ZB_BENCHMARK(BM_Reader_G3);
ZB_BENCHMARK(BM_Libtiff_G3);
ZB_BENCHMARK(BM_LibtiffStrips_G3);
ZB_BENCHMARK(BM_Reader_G4);
ZB_BENCHMARK(BM_Libtiff_G4);
ZB_BENCHMARK(BM_LibtiffStrips_G4);
ZB_BENCHMARK(BM_Reader_Lzw);
ZB_BENCHMARK(BM_Libtiff_Lzw);
ZB_BENCHMARK(BM_LibtiffStrips_Lzw);
ZB_BENCHMARK(BM_Reader_Deflate);
ZB_BENCHMARK(BM_Libtiff_Deflate);
ZB_BENCHMARK(BM_LibtiffStrips_Deflate);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  BenchFiles();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

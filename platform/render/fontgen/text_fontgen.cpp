// Builds the 8 x 16 code page 437 text-mode font from the console fonts of Debian's
// console-setup-linux package.
//
// Usage: text_fontgen FONT_DIR OUTPUT.cpp
//
// Every VGA-style 8 x 16 font of FONT_DIR (*-VGA16.psf.gz) is read with its Unicode table. The
// font that covers the most code page 437 glyphs is the main font; a glyph it lacks is taken from
// our own drawings below, or else from the next best font. The result is written as C++ source.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437/cp437.h"

namespace {

constexpr int kHeight = 16;
using Glyph = std::array<uint8_t, kHeight>;

struct Font {
  std::string name;
  std::vector<Glyph> glyphs;
  std::map<char32_t, size_t> by_unicode;  // first glyph that lists the code point
  int coverage = 0;                       // code page 437 glyphs present
};

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::vector<uint8_t> ReadGzip(const std::filesystem::path& path) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) throw Failure("cannot open " + path.string());
  std::vector<uint8_t> data;
  std::array<uint8_t, 65536> chunk{};
  for (;;) {
    const int n = gzread(f, chunk.data(), static_cast<unsigned>(chunk.size()));
    if (n < 0) {
      gzclose(f);
      throw Failure("cannot decompress " + path.string());
    }
    if (n == 0) break;
    data.insert(data.end(), chunk.begin(), chunk.begin() + n);
  }
  gzclose(f);
  return data;
}

uint32_t Le32(const std::vector<uint8_t>& d, size_t at) {
  return uint32_t{d[at]} | uint32_t{d[at + 1]} << 8 | uint32_t{d[at + 2]} << 16 |
         uint32_t{d[at + 3]} << 24;
}

// Reads a PSF1 or PSF2 font; nullopt when it is not an 8 x 16 font with a Unicode table.
std::optional<Font> ReadPsf(const std::filesystem::path& path) {
  const std::vector<uint8_t> d = ReadGzip(path);
  Font font;
  font.name = path.filename().string();
  size_t count = 0, glyph_bytes = 0, offset = 0;
  bool psf2 = false;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    const uint8_t mode = d[2];
    if (!(mode & 0x02) || d[3] != kHeight) return std::nullopt;
    count = (mode & 0x01) ? 512 : 256;
    glyph_bytes = kHeight;
    offset = 4;
  } else if (d.size() >= 32 && Le32(d, 0) == 0x864AB572) {
    const uint32_t header = Le32(d, 8), flags = Le32(d, 12);
    count = Le32(d, 16);
    glyph_bytes = Le32(d, 20);
    if (!(flags & 1) || Le32(d, 24) != kHeight || Le32(d, 28) != 8 || glyph_bytes != kHeight)
      return std::nullopt;
    offset = header;
    psf2 = true;
  } else {
    throw Failure(path.string() + " is not a PSF font");
  }
  if (count > 4096 || offset + count * glyph_bytes > d.size())
    throw Failure(path.string() + " is truncated");
  for (size_t g = 0; g < count; ++g) {
    Glyph glyph{};
    std::copy_n(d.begin() + static_cast<std::ptrdiff_t>(offset + g * glyph_bytes), kHeight,
                glyph.begin());
    font.glyphs.push_back(glyph);
  }
  // The Unicode table: for each glyph its code points, then sequences, then a terminator.
  size_t at = offset + count * glyph_bytes;
  size_t g = 0;
  bool in_sequence = false;
  while (g < count && at < d.size()) {
    if (psf2) {
      const uint8_t b = d[at];
      if (b == 0xFF) {
        ++g, ++at, in_sequence = false;
        continue;
      }
      if (b == 0xFE) {
        ++at, in_sequence = true;
        continue;
      }
      const std::string_view rest(reinterpret_cast<const char*>(d.data() + at), d.size() - at);
      size_t pos = 0;
      const auto c = pc::NextUtf8(rest, pos);
      at += pos;
      if (c && !in_sequence) font.by_unicode.emplace(*c, g);
    } else {
      if (at + 1 >= d.size()) break;
      const char32_t u = char32_t{d[at]} | char32_t{d[at + 1]} << 8;
      at += 2;
      if (u == 0xFFFF) {
        ++g, in_sequence = false;
      } else if (u == 0xFFFE) {
        in_sequence = true;
      } else if (!in_sequence) {
        font.by_unicode.emplace(u, g);
      }
    }
  }
  return font;
}

// Our own drawings, one string of 8 x 16 pixels each ('#' set), for glyphs a font may lack.
struct Drawing {
  char32_t unicode;
  std::string_view rows;
};

constexpr Drawing kDrawings[] = {
    {0x25BA,       // black right-pointing pointer
                   // clang-format off
     "........" "........" "#......." "##......" "###....." "####...." "#####..." "#######."
     "#####..." "####...." "###....." "##......" "#......." "........" "........" "........"},
    {0x25C4,  // black left-pointing pointer
     "........" "........" "......#." ".....##." "....###." "...####." "..#####." "#######."
     "..#####." "...####." "....###." ".....##." "......#." "........" "........" "........"},
    {0x2591,  // light shade
     "...#...#" ".#...#.." "...#...#" ".#...#.." "...#...#" ".#...#.." "...#...#" ".#...#.."
     "...#...#" ".#...#.." "...#...#" ".#...#.." "...#...#" ".#...#.." "...#...#" ".#...#.."},
    {0x2592,  // medium shade
     ".#.#.#.#" "#.#.#.#." ".#.#.#.#" "#.#.#.#." ".#.#.#.#" "#.#.#.#." ".#.#.#.#" "#.#.#.#."
     ".#.#.#.#" "#.#.#.#." ".#.#.#.#" "#.#.#.#." ".#.#.#.#" "#.#.#.#." ".#.#.#.#" "#.#.#.#."},
    {0x2593,  // dark shade
     "##.###.#" ".###.###" "##.###.#" ".###.###" "##.###.#" ".###.###" "##.###.#" ".###.###"
     "##.###.#" ".###.###" "##.###.#" ".###.###" "##.###.#" ".###.###" "##.###.#" ".###.###"},
    {0x2588,  // full block
     "########" "########" "########" "########" "########" "########" "########" "########"
     "########" "########" "########" "########" "########" "########" "########" "########"},
    {0x2584,  // lower half block
     "........" "........" "........" "........" "........" "........" "........" "........"
     "########" "########" "########" "########" "########" "########" "########" "########"},
    {0x2580,  // upper half block
     "########" "########" "########" "########" "########" "########" "########" "########"
     "........" "........" "........" "........" "........" "........" "........" "........"},
    {0x258C,  // left half block
     "####...." "####...." "####...." "####...." "####...." "####...." "####...." "####...."
     "####...." "####...." "####...." "####...." "####...." "####...." "####...." "####...."},
    {0x2590,  // right half block
     "....####" "....####" "....####" "....####" "....####" "....####" "....####" "....####"
     "....####" "....####" "....####" "....####" "....####" "....####" "....####" "....####"},
    {0x25A0,  // black square
     "........" "........" "........" "........" ".#####.." ".#####.." ".#####.." ".#####.."
     ".#####.." ".#####.." ".#####.." "........" "........" "........" "........" "........"},
                   // clang-format on
    {0x0020, ""},  // blank (also byte 0)
    {0x00A0, ""},  // no-break space
};

std::optional<Glyph> Drawn(char32_t u) {
  for (const Drawing& d : kDrawings) {
    if (d.unicode != u) continue;
    Glyph g{};
    for (size_t i = 0; i < d.rows.size(); ++i)
      if (d.rows[i] == '#') g[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    return g;
  }
  return std::nullopt;
}

// The VGA-style 8 x 16 fonts of the folder (Terminus left out), the one that covers most of
// code page 437 first.
std::vector<Font> LoadFonts(const std::filesystem::path& dir) {
  std::vector<Font> fonts;
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      const std::string_view suffix = "-VGA16.psf.gz";
      if (name.size() > suffix.size() && name.ends_with(suffix) &&
          name.find("Terminus") == std::string::npos)
        paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    for (const auto& p : paths) {
      try {
        if (auto f = ReadPsf(p)) fonts.push_back(std::move(*f));
      } catch (const Failure& e) {
        std::fprintf(stderr, "text_fontgen: skipping a font: %s\n", e.what());
      }
    }
  }
  for (Font& f : fonts)
    for (int b = 0; b < 256; ++b)
      if (f.by_unicode.count(pc::Cp437Glyph(static_cast<uint8_t>(b)))) ++f.coverage;
  std::stable_sort(fonts.begin(), fonts.end(),
                   [](const Font& a, const Font& b) { return a.coverage > b.coverage; });

  return fonts;
}

// The 256 glyphs of code page 437 and where those came from that the main font lacks.
struct Table {
  std::array<Glyph, 256> glyphs{};
  std::string source;  // the main font
  std::string drawn, borrowed, missing;
};

Table BuildTable(const std::vector<Font>& fonts) {
  Table t;
  t.source = fonts[0].name;
  char hex[16];
  for (int b = 0; b < 256; ++b) {
    const char32_t u = pc::Cp437Glyph(static_cast<uint8_t>(b));
    std::snprintf(hex, sizeof hex, " %02X", b);
    if (auto it = fonts[0].by_unicode.find(u); it != fonts[0].by_unicode.end()) {
      t.glyphs[static_cast<size_t>(b)] = fonts[0].glyphs[it->second];
    } else if (auto g = Drawn(u)) {
      t.glyphs[static_cast<size_t>(b)] = *g;
      if (b != 0) t.drawn += hex;
    } else {
      bool found = false;
      for (size_t i = 1; i < fonts.size() && !found; ++i) {
        if (auto it2 = fonts[i].by_unicode.find(u); it2 != fonts[i].by_unicode.end()) {
          t.glyphs[static_cast<size_t>(b)] = fonts[i].glyphs[it2->second];
          t.borrowed += std::string(hex) + " (" + fonts[i].name + ")";
          found = true;
        }
      }
      if (!found) t.missing += hex;
    }
  }
  return t;
}

// The table as a C++ source file; false after a message when it cannot be written.
bool WriteTable(const Table& t, const std::filesystem::path& out_path) {
  char hex[16];
  std::ofstream out(out_path, std::ios::binary);
  out << "// Generated by text_fontgen from Debian's console-setup-linux fonts. Do not edit.\n"
      << "// Main font: " << t.source << "\n"
      << "// Drawn by us:" << (t.drawn.empty() ? " none" : t.drawn) << "\n"
      << "// From other fonts:" << (t.borrowed.empty() ? " none" : t.borrowed) << "\n"
      << "//\n"
      << "// The glyphs come from u_vga16 (see LICENSE.fonts):\n"
      << "// Copyright (C) 2000, 2001 by Dmitry Bolkhovityanov.  All Rights Reserved.\n"
      << "// Permission is hereby granted, free of charge, to any person obtaining a copy of this\n"
      << "// software and associated documentation files (the \"Software\"), to deal in the "
         "Software\n"
      << "// without restriction, including without limitation the rights to use, copy, modify,\n"
      << "// merge, publish, distribute, sublicense, and/or sell copies of the Software, and to\n"
      << "// permit persons to whom the Software is furnished to do so, subject to the following\n"
      << "// conditions: The above copyright notice and this permission notice shall be included "
         "in\n"
      << "// all copies or substantial portions of the Software.\n"
      << "// THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR "
         "IMPLIED,\n"
      << "// INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A\n"
      << "// PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE XFREE86 PROJECT BE "
         "LIABLE\n"
      << "// FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR\n"
      << "// OTHERWISE, ARISING FROM, OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR "
         "OTHER\n"
      << "// DEALINGS IN THE SOFTWARE.\n"
      << "// Except as contained in this notice, the name of Dmitry Bolkhovityanov shall not be "
         "used\n"
      << "// in advertising or otherwise to promote the sale, use or other dealings in this "
         "Software\n"
      << "// without prior written authorization from the Dmitry Bolkhovityanov.\n"
      << "#include \"platform/render/text_font.h\"\n\nnamespace pc {\n\n"
      << "const std::array<std::array<uint8_t, 16>, 256> kTextFont = {{\n";
  for (int b = 0; b < 256; ++b) {
    out << "    {{";
    for (int r = 0; r < kHeight; ++r) {
      std::snprintf(hex, sizeof hex, "0x%02X",
                    t.glyphs[static_cast<size_t>(b)][static_cast<size_t>(r)]);
      out << hex << (r + 1 < kHeight ? "," : "");
    }
    std::snprintf(hex, sizeof hex, "%02X", b);
    out << "}},  // " << hex << "\n";
  }
  out << "}};\n\nconst char* const kTextFontSource = \"" << t.source
      << "\";\n\n}  // namespace pc\n";
  out.close();
  if (!out) {
    std::fprintf(stderr, "text_fontgen: cannot write %s\n", out_path.c_str());
    return false;
  }
  return true;
}

int Run(const std::filesystem::path& dir, const std::filesystem::path& out_path) {
  const std::vector<Font> fonts = LoadFonts(dir);
  if (fonts.empty()) {
    std::fprintf(stderr,
                 "text_fontgen: no VGA-style 8x16 console font (*-VGA16.psf.gz) in %s.\n"
                 "The text-mode font is made from Debian's package console-setup-linux: "
                 "apt-get install console-setup-linux\n",
                 dir.c_str());
    return 1;
  }
  const Table t = BuildTable(fonts);
  if (!t.missing.empty()) {
    std::fprintf(stderr, "text_fontgen: no glyph for code page 437 bytes%s\n", t.missing.c_str());
    return 1;
  }

  return WriteTable(t, out_path) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: text_fontgen FONT_DIR OUTPUT.cpp\n");
    return 2;
  }
  try {
    return Run(argv[1], argv[2]);
  } catch (const Failure& e) {
    std::fprintf(stderr, "text_fontgen: %s\n", e.what());
    return 1;
  }
}

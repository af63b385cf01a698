// Builds the three stroked fonts of the graphics library from Hershey font files and writes
// them as C++ byte arrays in the image layout of font_format.h.
//
//   bgi_fontgen HERSHEY_DIR OUTPUT.cpp
//
// The glyphs for ASCII come from the Hershey files; ä ö ü Ä Ö Ü are composed from their base
// letters and the dot of the font's "i", ß and the full block (code page 437 byte 219) are
// drawn here.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bgi/font_format.h"

namespace {

namespace ff = bgi::font_format;

struct Point {
  int x = 0, y = 0;
};

struct Stroke {
  bool filled = false;  // a filled polygon instead of a line
  std::vector<Point> points;
};

struct Glyph {
  int left = 0, right = 0;
  std::vector<Stroke> strokes;
};

using Font = std::map<int, Glyph>;  // code page 437 code -> glyph

enum class Weight { Single, Double, Triple };

struct FontSpec {
  const char* symbol;  // C++ name of the array
  const char* file;    // Hershey file, without .jhf
  uint8_t number;
  const char name[5];
  Weight weight;
  uint8_t sx_num, sx_den, sy_num, sy_den;
};

// Natural sizes (pixels per font unit at size 4) chosen so that the programs' longest texts
// fit their screen places: at size 5 the small font fits 81 characters in one 640-pixel
// line, and two lines 15 pixels apart do not touch.
constexpr FontSpec kFonts[] = {
    {"kTriplexFont", "rowmant", 1, "TRIP", Weight::Triple, 4, 5, 4, 5},
    {"kSmallFont", "rowmans", 2, "LITT", Weight::Single, 44, 125, 44, 125},
    {"kSansFont", "rowmand", 3, "SANS", Weight::Double, 17, 20, 17, 20},
};

// Hershey metrics of the Roman faces: capitals from -12 to the baseline 9, descenders to 16.
constexpr int kTop = -12;
constexpr int kBaseline = 9;
constexpr int kBottom = 16;

[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "bgi_fontgen: " << message << "\n";
  std::exit(1);
}

// A .jhf file: per glyph a 5-character number, a 3-character vertex count, then the vertices
// as character pairs (value - 'R'); the first pair is the left and right extent, " R" lifts the
// pen. Long glyphs may continue on the next line.
std::vector<Glyph> ReadJhf(const std::string& path) {
  std::ifstream in(path);
  if (!in)
    Fail("cannot read " + path +
         ": the stroked fonts are built from the Debian package hershey-fonts-data "
         "(apt-get install hershey-fonts-data)");
  std::string data;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    data += line;
    data += '\n';
  }
  std::vector<Glyph> glyphs;
  size_t pos = 0;
  auto next_char = [&]() -> char {
    while (pos < data.size() && data[pos] == '\n') ++pos;
    if (pos >= data.size()) Fail(path + ": glyph data ends early");
    return data[pos++];
  };
  while (true) {
    while (pos < data.size() && data[pos] == '\n') ++pos;
    if (data.find_first_not_of(" \n", pos) == std::string::npos) break;
    const std::string head = data.substr(pos, 8);
    if (head.size() < 8) Fail(path + ": short glyph header");
    pos += 8;
    int count = 0;
    try {
      count = std::stoi(head.substr(5, 3));
    } catch (const std::exception&) {
      Fail(path + ": bad vertex count \"" + head.substr(5, 3) + "\"");
    }
    if (count < 1) Fail(path + ": glyph without extents");
    Glyph g;
    g.left = next_char() - 'R';
    g.right = next_char() - 'R';
    Stroke stroke;
    for (int i = 1; i < count; ++i) {
      const char a = next_char();
      const char b = next_char();
      if (a == ' ' && b == 'R') {
        if (!stroke.points.empty()) g.strokes.push_back(stroke);
        stroke.points.clear();
      } else {
        stroke.points.push_back({a - 'R', b - 'R'});
      }
    }
    if (!stroke.points.empty()) g.strokes.push_back(stroke);
    glyphs.push_back(g);
  }
  if (glyphs.size() < 95) Fail(path + ": fewer than the 95 printable ASCII glyphs");
  return glyphs;
}

void InkBox(const Glyph& g, int& minx, int& maxx, int& miny, int& maxy) {
  minx = miny = 1000;
  maxx = maxy = -1000;
  for (const Stroke& s : g.strokes)
    for (const Point& p : s.points) {
      minx = std::min(minx, p.x);
      maxx = std::max(maxx, p.x);
      miny = std::min(miny, p.y);
      maxy = std::max(maxy, p.y);
    }
}

// The dot of the font's "i": the strokes above the x-height.
std::vector<Stroke> DotOf(const Glyph& i_glyph, Point& centre) {
  std::vector<Stroke> dot;
  for (const Stroke& s : i_glyph.strokes) {
    const bool above =
        std::all_of(s.points.begin(), s.points.end(), [](const Point& p) { return p.y <= -8; });
    if (above) dot.push_back(s);
  }
  if (dot.empty()) Fail("the font's \"i\" has no dot to compose umlauts from");
  Glyph tmp;
  tmp.strokes = dot;
  int minx, maxx, miny, maxy;
  InkBox(tmp, minx, maxx, miny, maxy);
  centre = {(minx + maxx) / 2, (miny + maxy) / 2};
  return dot;
}

Glyph WithUmlaut(const Glyph& base, const std::vector<Stroke>& dot, Point dot_centre, bool capital,
                 Weight weight) {
  Glyph g = base;
  int minx, maxx, miny, maxy;
  InkBox(base, minx, maxx, miny, maxy);
  const int cx = (minx + maxx) / 2;
  const int cy = capital ? -15 : -9;
  const int d = (capital ? 4 : 3) + (weight == Weight::Single ? 0 : 1);
  // Each dot is the "i" dot's strokes around a filled polygon of its points, so that it
  // stays solid at every size.
  for (int side : {-1, 1})
    for (Stroke s : dot) {
      for (Point& p : s.points) {
        p.x += cx + side * d - dot_centre.x;
        p.y += cy - dot_centre.y;
      }
      g.strokes.push_back(s);
      if (s.points.size() >= 3) g.strokes.push_back({true, s.points});
    }
  return g;
}

// The sharp s: a stem rising into a small upper bowl, then a larger lower bowl that ends on
// the baseline; heavier faces repeat the path beside itself.
Glyph SharpS(Weight weight) {
  const std::vector<Point> upper = {{-5, 9},  {-5, -6}, {-4, -9}, {-3, -11}, {-1, -12}, {1, -12},
                                    {3, -11}, {4, -9},  {4, -7},  {3, -5},   {1, -4},   {-1, -4}};
  const std::vector<Point> lower = {{1, -4}, {4, -3}, {6, -1}, {7, 1}, {7, 4},
                                    {6, 7},  {4, 8},  {2, 9},  {0, 9}, {-2, 8}};
  Glyph g;
  std::vector<int> offsets = {0};
  if (weight != Weight::Single) offsets.push_back(1);
  for (int dx : offsets)
    for (const auto* path : {&upper, &lower}) {
      Stroke s;
      for (Point p : *path) s.points.push_back({p.x + dx, p.y});
      g.strokes.push_back(s);
    }
  if (weight == Weight::Triple) g.strokes.push_back({false, {{-8, 9}, {-3, 9}}});
  g.left = -9;
  g.right = 11;
  return g;
}

// The full block: a filled rectangle over the whole line, from above the capitals to below
// the descenders, as wide as a digit.
Glyph FullBlock() {
  Glyph g;
  g.left = -10;
  g.right = 10;
  g.strokes.push_back({true, {{-10, -16}, {10, -16}, {10, 16}, {-10, 16}}});
  return g;
}

Font Build(const FontSpec& face, const std::string& dir) {
  const std::vector<Glyph> hershey = ReadJhf(dir + "/" + face.file + ".jhf");
  Font font;
  for (int c = 32; c <= 126; ++c) font[c] = hershey[static_cast<size_t>(c - 32)];
  Point dot_centre;
  const std::vector<Stroke> dot = DotOf(font['i'], dot_centre);
  const std::pair<int, char> umlauts[] = {{0x84, 'a'}, {0x94, 'o'}, {0x81, 'u'},
                                          {0x8E, 'A'}, {0x99, 'O'}, {0x9A, 'U'}};
  for (const auto& [code, base] : umlauts)
    font[code] = WithUmlaut(font[base], dot, dot_centre, base < 'a', face.weight);
  font[0xE1] = SharpS(face.weight);
  font[0xDB] = FullBlock();
  // Every stroke stays inside its advance, so a text's pixels lie within its width.
  for (auto& [code, g] : font) {
    if (g.strokes.empty()) continue;
    int minx, maxx, miny, maxy;
    InkBox(g, minx, maxx, miny, maxy);
    if (code != 0xDB) {
      g.left = std::min(g.left, minx - 1);
      g.right = std::max(g.right, maxx + 1);
    }
  }
  return font;
}

void Put16(std::vector<uint8_t>& out, int v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

std::vector<uint8_t> Image(const FontSpec& face, const Font& font) {
  std::vector<uint8_t> out(ff::kMagic, ff::kMagic + 4);
  out.push_back(face.number);
  out.insert(out.end(), face.name, face.name + 4);
  for (int v : {kTop, kBaseline, kBottom}) out.push_back(static_cast<uint8_t>(v));
  for (uint8_t v : {face.sx_num, face.sx_den, face.sy_num, face.sy_den}) out.push_back(v);
  Put16(out, static_cast<int>(font.size()));
  std::vector<uint8_t> ops;
  int op_index = 0;
  for (const auto& [code, g] : font) {
    const int first = op_index;
    for (const Stroke& s : g.strokes)
      for (size_t i = 0; i < s.points.size(); ++i) {
        const uint8_t op = s.filled ? (i == 0 ? ff::kPolygon : ff::kPolygonPoint)
                                    : (i == 0 ? ff::kMoveTo : ff::kLineTo);
        ops.push_back(op);
        ops.push_back(static_cast<uint8_t>(s.points[i].x));
        ops.push_back(static_cast<uint8_t>(s.points[i].y));
        ++op_index;
      }
    out.push_back(static_cast<uint8_t>(code));
    out.push_back(static_cast<uint8_t>(g.left));
    out.push_back(static_cast<uint8_t>(g.right));
    Put16(out, first);
    Put16(out, op_index - first);
  }
  if (op_index > 0xFFFF) Fail(std::string(face.name) + ": too many strokes");
  out.insert(out.end(), ops.begin(), ops.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: bgi_fontgen HERSHEY_DIR OUTPUT.cpp\n";
    return 2;
  }
  std::ostringstream src;
  src << "// Generated by bgi_fontgen from the Hershey fonts (hershey-fonts-data); do not edit.\n"
         "//\n"
         "// The font data carries these acknowledgements (see LICENSE.fonts):\n"
         // clang-format off
         "// - The Hershey Fonts were originally created by Dr. A. V. Hershey while working at the\n"
         // clang-format on
         "//   U. S. National Bureau of Standards.\n"
         "// - The format of the Font data in this distribution was originally created by\n"
         "//   James Hurt, Cognition, Inc., 900 Technology Park Drive, Billerica, MA 01821\n"
         "//   (mit-eddie!ci-dandelion!hurt)\n"
         "#include \"platform/bgi/generated_fonts.h\"\n\n"
         "namespace bgi::generated {\n";
  for (const FontSpec& face : kFonts) {
    const std::vector<uint8_t> image = Image(face, Build(face, argv[1]));
    src << "\nextern const uint8_t " << face.symbol << "[] = {";
    for (size_t i = 0; i < image.size(); ++i)
      src << (i % 20 == 0 ? "\n   " : "") << " " << static_cast<int>(image[i]) << ",";
    src << "\n};\nextern const size_t " << face.symbol << "Size = sizeof(" << face.symbol << ");\n";
  }
  src << "\n}  // namespace bgi::generated\n";
  const std::string out_path = argv[2];
  const std::string tmp = out_path + ".tmp";
  {
    std::ofstream out(tmp);
    out << src.str();
    if (!out) Fail("cannot write " + tmp);
  }
  if (std::rename(tmp.c_str(), out_path.c_str()) != 0) Fail("cannot write " + out_path);
  return 0;
}

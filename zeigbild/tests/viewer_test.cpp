// zeigbild and zeigbild-sofort end to end, through the headless front end.
#include "zeigbild/viewer.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../tiff/tests/shared_cases.h"
#include "../tiff/tests/tiff_builder.h"
#include "platform/png/png_writer.h"
#include "testsupport/testsupport.h"

using namespace zbtest;

namespace {

namespace fs = std::filesystem;

const std::string kUsage = "\nZEIGBILD Input-File.TIF zeigt Input-File auf dem Bildschirm\n";
const std::string kNeedsAdapter = "  Dies Programm benötigt eine EGA- VGA- oder MCGA- Karte\n";
const std::string kNotBilevel = "Es können keine Graustufen- und Farbbilder verarbeitet werden\n";

using testsupport::ReadAll;

// The shot as PBM bits; every pixel must be black or white.
Screen FromShot(const fs::path& png) {
  pc::RgbImage image;
  Screen s;
  EXPECT_TRUE(pc::ReadPng(png.string(), image)) << png;
  s.width = image.width;
  s.height = image.height;
  s.bits.assign(static_cast<std::size_t>(s.width / 8 * s.height), 0);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const std::uint32_t rgb = image.pixels[static_cast<std::size_t>(y * s.width + x)] & 0xFFFFFF;
      EXPECT_TRUE(rgb == 0 || rgb == 0xFFFFFF) << x << "," << y;
      if (rgb == 0)
        s.bits[static_cast<std::size_t>(y * (s.width / 8) + x / 8)] |=
            static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  return s;
}

class Viewer : public testing::Test {
 protected:
  struct Result {
    int code = -1;
    std::string out, err;
    bool graphics = false;  // the final screen is a graphics screen (no text dump)
  };

  // Runs a program headless in dir_ with the final shot "final"; with `memory_kB`, in that much
  // address space (ulimit -v).
  Result Run(const char* program, const std::string& args, const std::string& script = "",
             long memory_kB = 0) {
    fs::remove(dir_ / "final.png");
    fs::remove(dir_ / "final.txt");
    const std::string limit = memory_kB > 0 ? "ulimit -v " + std::to_string(memory_kB) + " && " : "";
    std::string cmd = "cd '" + dir_.string() + "' && " + limit + "'" + program +
                      "' --headless --final-shot final";
    if (!script.empty()) {
      std::ofstream(dir_ / "script.txt") << script;
      cmd += " --script script.txt";
    }
    cmd += " " + args + " >out.txt 2>err.txt";
    const int status = std::system(cmd.c_str());
    Result r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadAll(dir_ / "out.txt");
    r.err = ReadAll(dir_ / "err.txt");
    r.graphics = fs::exists(dir_ / "final.png") && !fs::exists(dir_ / "final.txt");
    return r;
  }

  Screen Shot() const { return FromShot(dir_ / "final.png"); }

  std::string Put(const std::string& name, const Bytes& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return name;
  }

  const testsupport::TestFolder folder_{"zeigbild_test"};
  const fs::path& dir_ = folder_.Path();
};

// The address space is limited to the 300 MB a small machine might give; the sanitizers need
// far more of it for themselves.
#if defined(__SANITIZE_ADDRESS__)
#define ZBTEST_ADDRESS_SPACE_OF_ITS_OWN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZBTEST_ADDRESS_SPACE_OF_ITS_OWN 1
#endif
#endif
#ifdef ZBTEST_ADDRESS_SPACE_OF_ITS_OWN
#define ZBTEST_NEEDS_ADDRESS_SPACE() GTEST_SKIP() << "the sanitizers need the address space"
#else
#define ZBTEST_NEEDS_ADDRESS_SPACE() static_cast<void>(0)
#endif
constexpr long kSmallMachineKb = 300000;

// The largest page there is, 65535 x 65535 pixels in one Deflate strip (536 MB of rows from a
// file of half a megabyte), shows in the address space of a small machine: its screen's part
// is a frame and a diagonal.
TEST_F(Viewer, TheLargestPageShowsInTheMemoryOfASmallMachine) {
  ZBTEST_NEEDS_ADDRESS_SPACE();
  constexpr std::size_t kRowBytes = 65535 / 8 + 1;
  const auto draw = [](std::size_t r, Bytes& row) {  // 1 = black (photometric 0)
    if (r >= 480) return;
    if (r == 0 || r == 479) std::fill_n(row.begin(), 80, 0xFF);
    row[0] |= 0x80;
    row[79] |= 0x01;
    row[r / 8] |= static_cast<std::uint8_t>(0x80 >> (r % 8));
  };
  TiffFile f = Bilevel(65535, 65535, 8, {DeflatedRows(65535, kRowBytes, draw)});
  const Result r = Run(ZEIGBILD_SOFORT_PROGRAM, Put("largest.tif", Build(f)), "", kSmallMachineKb);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const Screen shot = Shot();
  ASSERT_EQ(shot.height, 480);
  std::size_t wrong = 0;
  for (int y = 0; y < 480; ++y) {
    Bytes row(kRowBytes, 0);
    draw(static_cast<std::size_t>(y), row);
    for (int x = 0; x < 640; ++x)
      if (shot.Black(x, y) != ((row[static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1)) ++wrong;
  }
  EXPECT_EQ(wrong, 0u) << "pixels that differ";
}

// A strip that claims a gigabyte of compressed data (the file is a hole behind its directory)
// cannot be had there: one line and the exit code of a file that cannot be read.
TEST_F(Viewer, MemoryThatCannotBeHadIsOneLineAndCodeOne) {
  ZBTEST_NEEDS_ADDRESS_SPACE();
  constexpr std::uint32_t kStrip = 1u << 30;
  TiffFile f = Bilevel(640, 480, 8, {{}});
  for (Field& field : f.fields) {
    if (field.tag == 273) field = Long(273, 4096);
    if (field.tag == 279) field = Long(279, kStrip);
  }
  const std::string name = Put("gigabyte.tif", Build(f));
  fs::resize_file(dir_ / name, 4096 + std::uintmax_t{kStrip});
  const Result r = Run(ZEIGBILD_SOFORT_PROGRAM, name, "", kSmallMachineKb);
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_EQ(r.out, "Zu wenig Speicher für dieses Bild\n");
  EXPECT_FALSE(r.graphics);
}

TEST_F(Viewer, EverySharedCaseGivesItsTextExitCodeAndScreen) {
  ZBTEST_NEEDS_SHARED_CASES();
  const auto cases = ReadCases();
  ASSERT_GE(cases.size(), 15u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " " + c.adapter);
    const Result r = Run(ZEIGBILD_SOFORT_PROGRAM,
                         "--adapter " + c.adapter + " '" + (TestData() / c.file).string() + "'");
    EXPECT_EQ(r.code, c.exit_code) << r.err;
    EXPECT_EQ(r.out, c.stdout_text);
    EXPECT_EQ(r.graphics, c.kind == "show") << "a refusal comes before any graphics mode";
    if (c.kind != "show") continue;
    const Screen expected = ReadPbm(TestData() / c.screen);
    const Screen shot = Shot();
    ASSERT_EQ(shot.width, expected.width);
    ASSERT_EQ(shot.height, expected.height);
    EXPECT_TRUE(shot.bits == expected.bits);
  }
}

// Files of other encoders and hand-written ones (tests/data, see its README): each NAME.tif
// with NAME.pbm, the part of the VGA screen the image covers (1 = black); the rest of the
// screen stays black, and the EGA screen shows the first 350 rows of it.
TEST_F(Viewer, OwnFixturesShowTheirReferenceScreens) {
  const fs::path data = fs::absolute("tests/data");
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(data))
    if (e.path().extension() == ".tif") files.push_back(e.path());
  ASSERT_GE(files.size(), 7u);
  for (const fs::path& file : files) {
    const Screen part = ReadPbm(fs::path(file).replace_extension(".pbm"));
    ASSERT_GT(part.width, 0) << file;
    for (const char* adapter : {"vga", "ega"}) {
      SCOPED_TRACE(file.filename().string() + " " + adapter);
      const Result r = Run(ZEIGBILD_SOFORT_PROGRAM,
                           std::string("--adapter ") + adapter + " '" + file.string() + "'");
      EXPECT_EQ(r.code, 0) << r.err;
      EXPECT_EQ(r.out, "");
      const Screen shot = Shot();
      ASSERT_EQ(shot.width, 640);
      ASSERT_EQ(shot.height, std::string(adapter) == "ega" ? 350 : 480);
      int wrong = 0;
      for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
          const bool black = x < part.width && y < part.height ? part.Black(x, y) : true;
          wrong += shot.Black(x, y) != black;
        }
      EXPECT_EQ(wrong, 0);
    }
  }
}

TEST_F(Viewer, AdapterFirstThenUsage) {
  struct AdapterCase {
    const char* adapter;
    const char* args;
    std::string out;
  };
  const AdapterCase cases[] = {
      // clang-format off
      {"vga", "", kUsage},           {"ega", "", kUsage},
      {"mcga", "", kUsage},          {"cga", "", kNeedsAdapter},
      {"herc", "", kNeedsAdapter},   {"mda", "", kNeedsAdapter},
      {"att", "", kNeedsAdapter},    {"cga", "BILD", kNeedsAdapter},
      // clang-format on
  };
  for (const AdapterCase& c : cases) {
    SCOPED_TRACE(c.adapter);
    for (const char* program : {ZEIGBILD_PROGRAM, ZEIGBILD_SOFORT_PROGRAM}) {
      const Result r = Run(program, std::string("--adapter ") + c.adapter + " " + c.args);
      EXPECT_EQ(r.code, 0);
      EXPECT_EQ(r.out, c.out);
      EXPECT_FALSE(r.graphics);
    }
  }
}

TEST_F(Viewer, NameWithoutADotGetsTif) {
  const Bytes image = Build(Bilevel(8, 1, 1, {{0x00}}));
  Put("BILD.TIF", image);
  Put("BILD.DAT", image);
  fs::create_directories(dir_ / "sub.d");
  Put("sub.d/BILD", image);
  struct NameCase {
    const char* arg;
    int code;
    const char* out;
  };
  const NameCase cases[] = {
      // clang-format off
      {"BILD", 0, ""},          {"BILD.DAT", 0, ""}, {"sub.d/BILD", 0, ""},
      {"bild", 1, "File nicht gefunden\n"},  // bild.TIF
      {"sub.d/BILD.TIF", 1, "File nicht gefunden\n"},
      {"BILD.TIF extra args", 0, ""},
      // clang-format on
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.arg);
    const Result r = Run(ZEIGBILD_SOFORT_PROGRAM, c.arg);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.graphics, c.code == 0);
  }
  EXPECT_EQ(zb::ImageFileName("BILD"), "BILD.TIF");
  EXPECT_EQ(zb::ImageFileName("C:\\A.B\\BILD"), "C:\\A.B\\BILD");
}

TEST_F(Viewer, TooManyStripsAreRefusedBeforeTheScreenChanges) {
  Put("s201.tif", Build(Bilevel(8, 201, 1, std::vector<Bytes>(201, Bytes{0xFF}))));
  Put("s200.tif", Build(Bilevel(8, 200, 1, std::vector<Bytes>(200, Bytes{0xFF}))));
  Result r = Run(ZEIGBILD_PROGRAM, "s201.tif");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "Zu viele Strips\n");
  EXPECT_FALSE(r.graphics);
  r = Run(ZEIGBILD_SOFORT_PROGRAM, "s200.tif");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");
  const Screen s = Shot();
  EXPECT_TRUE(s.Black(0, 199));  // stored 1: black
  EXPECT_TRUE(s.Black(8, 0));    // beside the image
  EXPECT_TRUE(s.Black(0, 200));  // below it
}

// Grey and colour images, compressions the reader cannot decode (JPEG) and LZW or Deflate data
// with a predictor are refused with one line and code 2 before the screen changes.
TEST_F(Viewer, ImagesItCannotShowAreRefusedWithCodeTwo) {
  TiffFile grey = Bilevel(8, 1, 1, {{0}});
  grey.fields[2] = Short(258, 8);
  TiffFile rgb = Bilevel(8, 1, 1, {{0, 0, 0}});
  rgb.fields[2] = Table(258, kShort, {8, 8, 8});
  rgb.fields[4] = Short(262, 2);
  rgb.fields.push_back(Short(277, 3));
  TiffFile lzw_predictor = Bilevel(8, 1, zb::kTiffLzw, {{0x80, 0x00, 0x20, 0x20}});
  lzw_predictor.fields.push_back(Short(317, 2));
  TiffFile deflate_predictor =
      Bilevel(8, 1, zb::kTiffDeflate, {{0x78, 0x9C, 0x63, 0, 0, 0, 1, 0, 1}});
  deflate_predictor.fields.push_back(Short(317, 2));
  struct Refusal {
    TiffFile file;
    std::string out;
  };
  const Refusal cases[] = {
      {grey, kNotBilevel},
      {rgb, kNotBilevel},
      {Bilevel(8, 1, 6, {{0}}), "Kompressionsart 6 wird nicht unterstützt\n"},
      {Bilevel(8, 1, 7, {{0}}), "Kompressionsart 7 wird nicht unterstützt\n"},
      {lzw_predictor, "Prädiktor 2 wird nicht unterstützt\n"},
      {deflate_predictor, "Prädiktor 2 wird nicht unterstützt\n"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.out);
    Put("bild.tif", Build(c.file));
    for (const char* program : {ZEIGBILD_PROGRAM, ZEIGBILD_SOFORT_PROGRAM}) {
      const Result r = Run(program, "bild.tif");
      EXPECT_EQ(r.code, 2);
      EXPECT_EQ(r.out, c.out);
      EXPECT_FALSE(r.graphics);
    }
  }
  // The ones it reads are shown: one row of 8 pixels in each compression.
  const std::pair<std::uint16_t, Bytes> shown[] = {
      {zb::kTiffNoCompression, {0x35, 0}},
      {zb::kTiffCcittHuffman, {0x35, 0}},
      {zb::kTiffGroup3, {0x00, 0x19, 0x80}},  // EOL, white 8
      {zb::kTiffGroup4, {0x80}},              // V0
      {zb::kTiffLzw, {0x80, 0x00, 0x20, 0x20}},
      {zb::kTiffDeflate, {0x78, 0x9C, 0x63, 0, 0, 0, 1, 0, 1}},
      {zb::kTiffDeflateOld, {0x78, 0x9C, 0x63, 0, 0, 0, 1, 0, 1}},
      {zb::kTiffPackBits, {0, 0xFF}},
  };
  for (const auto& [compression, strip] : shown) {
    SCOPED_TRACE(compression);
    Put("bild.tif", Build(Bilevel(8, 1, compression, {strip})));
    const Result r = Run(ZEIGBILD_SOFORT_PROGRAM, "bild.tif");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(r.graphics);
  }
}

TEST_F(Viewer, FirstProgramWaitsForAKeyOtherThanEnter) {
  Put("bild.tif", Build(Bilevel(8, 1, 1, {{0x0F}})));
  // Enter alone: the picture stays until the script is over.
  Result r = Run(ZEIGBILD_PROGRAM, "bild.tif", "key Enter\nkey Enter\n");
  EXPECT_EQ(r.code, 99);
  EXPECT_TRUE(r.graphics);
  EXPECT_FALSE(Shot().Black(0, 0));
  EXPECT_TRUE(Shot().Black(4, 0));
  for (const char* key : {"Esc", "Space", "F1"}) {
    SCOPED_TRACE(key);
    r = Run(ZEIGBILD_PROGRAM, "bild.tif", std::string("key Enter\nkey ") + key + "\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_FALSE(r.graphics) << "back in text mode";
  }
  r = Run(ZEIGBILD_PROGRAM, "bild.tif", "type x\n");
  EXPECT_EQ(r.code, 0);
  // The second program does not wait.
  r = Run(ZEIGBILD_SOFORT_PROGRAM, "bild.tif");
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.graphics);
}

TEST_F(Viewer, EgaShows350RowsVga480) {
  Put("tall.tif", Build(Bilevel(8, 500, 1, {Bytes(500, 0x00)})));  // 500 white rows
  for (const char* adapter : {"ega", "vga"}) {
    SCOPED_TRACE(adapter);
    const Result r =
        Run(ZEIGBILD_SOFORT_PROGRAM, std::string("--adapter ") + adapter + " tall.tif");
    EXPECT_EQ(r.code, 0);
    const Screen s = Shot();
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, std::string(adapter) == "ega" ? 350 : 480);
    EXPECT_FALSE(s.Black(7, s.height - 1));
  }
}

TEST_F(Viewer, TheThirteenthByteOfAHundredPixelRow) {
  // 100 pixels: 13 bytes a row; the last four bits of byte 13 are drawn as stored, inverted.
  Bytes rows(26, 0x00);
  rows[12] = 0x0F;  // pixels 96-99 stored 0, 100-103 stored 1
  rows[25] = 0xF0;  // pixels 96-99 stored 1, 100-103 stored 0
  Put("w100.tif", Build(Bilevel(100, 2, 1, {rows})));
  ASSERT_EQ(Run(ZEIGBILD_SOFORT_PROGRAM, "w100.tif").code, 0);
  const Screen s = Shot();
  for (int x = 96; x < 100; ++x) {
    EXPECT_FALSE(s.Black(x, 0)) << x;
    EXPECT_TRUE(s.Black(x, 1)) << x;
  }
  for (int x = 100; x < 104; ++x) {
    EXPECT_TRUE(s.Black(x, 0)) << x;
    EXPECT_FALSE(s.Black(x, 1)) << x;
  }
  EXPECT_TRUE(s.Black(104, 1));  // beyond the row: the screen as it was
}

TEST_F(Viewer, LargerImagesAreClippedAtTheScreenEdges) {
  // 704 x 600: stored 0 (white) in the first 640 columns of the first 480 rows, 1 elsewhere;
  // nothing of the black part may appear.
  const int width = 704, height = 600, row_bytes = width / 8;
  Bytes data(static_cast<std::size_t>(row_bytes * height), 0xFF);
  for (int y = 0; y < 480; ++y)
    for (int i = 0; i < 80; ++i) data[static_cast<std::size_t>(y * row_bytes + i)] = 0x00;
  Put("big.tif", Build(Bilevel(width, height, 1, {data})));
  ASSERT_EQ(Run(ZEIGBILD_SOFORT_PROGRAM, "big.tif").code, 0);
  const Screen s = Shot();
  EXPECT_TRUE(std::all_of(s.bits.begin(), s.bits.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(Viewer, CcittDiagnosticsGoToTheTerminal) {
  // A row of 16 pixels: no code in the first 13 bits; the whole row becomes a white run.
  Put("bad.tif", Build(WithoutPhotometric(Bilevel(16, 1, 2, {BitString("0000000000000 000")}))));
  const Result r = Run(ZEIGBILD_SOFORT_PROGRAM, "bad.tif");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "!!W 13:0 00 !!");
  const Screen s = Shot();
  EXPECT_TRUE(s.Black(0, 0));  // white run: shown black
  EXPECT_TRUE(s.Black(15, 0));
}

TEST_F(Viewer, HelpNamesTheFileArgument) {
  const Result r = Run(ZEIGBILD_PROGRAM, "--help");
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("Usage: zeigbild [OPTIONS] FILE"), std::string::npos) << r.out;
}

}  // namespace

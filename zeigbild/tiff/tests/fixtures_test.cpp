// The shared TIFF files made by other encoders: each image decoded and drawn by the viewer's
// rules must give the expected screen; the broken files must give their message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "shared_cases.h"
#include "tiff_builder.h"
#include "zeigbild/tiff/tiff.h"

namespace {

namespace fs = std::filesystem;
using zbtest::Case;
using zbtest::ReadCases;
using zbtest::ReadPbm;
using zbtest::Screen;
using zbtest::TestData;

// The viewer's drawing: the screen starts black, each row is inverted and copied to its screen
// row as whole bytes, clipped at the screen's edges.
Screen Draw(zb::TiffReader& reader, int screen_rows) {
  Screen s;
  s.width = 640;
  s.height = screen_rows;
  std::vector<std::uint8_t> lit(static_cast<std::size_t>(80 * screen_rows), 0);  // 1 = white
  reader.StartImage();
  for (int r = 0; r < reader.Description().height; ++r) {
    const auto row = reader.ReadRow();
    if (r >= screen_rows) continue;
    for (std::size_t i = 0; i < row.size() && i < 80; ++i)
      lit[static_cast<std::size_t>(r) * 80 + i] = static_cast<std::uint8_t>(~row[i]);
  }
  s.bits.resize(lit.size());
  for (std::size_t i = 0; i < lit.size(); ++i) s.bits[i] = static_cast<std::uint8_t>(~lit[i]);
  return s;
}

std::string Utf8(const std::string& cp437) {
  std::string out;
  for (unsigned char c : cp437) {
    if (c == 0xE1)
      out += "\xC3\x9F";  // ß
    else if (c == 0x94)
      out += "\xC3\xB6";  // ö
    else
      out += static_cast<char>(c);
  }
  return out;
}

TEST(TiffFixtures, EveryCaseReadsAsExpected) {
  ZBTEST_NEEDS_SHARED_CASES();
  const auto cases = ReadCases();
  ASSERT_GE(cases.size(), 15u) << "no cases.tsv under " << TestData();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " " + c.adapter);
    zb::TiffReader reader;
    zbtest::ConsoleCapture console(reader);
    const bool opened = reader.Open((TestData() / c.file).string());
    if (c.kind == "error") {
      EXPECT_FALSE(opened);
      reader.ReportError();
      EXPECT_EQ(Utf8(console.text), c.stdout_text);
      continue;
    }
    ASSERT_TRUE(opened) << reader.Error();
    if (c.kind == "refuse") {
      EXPECT_GT(reader.Description().image_class, zb::kTiffBilevel);
      continue;
    }
    EXPECT_LE(reader.Description().image_class, zb::kTiffBilevel);
    EXPECT_LE(reader.Description().strip_count, zb::kTiffMaxStrips);
    const Screen expected = ReadPbm(TestData() / c.screen);
    const Screen drawn = Draw(reader, c.adapter == "ega" ? 350 : 480);
    ASSERT_EQ(drawn.height, expected.height);
    std::size_t wrong = 0, first = drawn.bits.size();
    for (std::size_t i = 0; i < drawn.bits.size(); ++i) {
      if (drawn.bits[i] != expected.bits[i]) {
        ++wrong;
        first = std::min(first, i);
      }
    }
    EXPECT_EQ(wrong, 0u) << "first differing byte: row " << first / 80 << ", byte " << first % 80;
    EXPECT_EQ(console.text, "");
    reader.Close();
  }
}

}  // namespace

/*
 * Checks the reader against files built byte by byte: first how opening fails, then what the
 * directory yields as a description, then the rows of uncompressed, Huffman and PackBits strips. A
 * typical test builds a file, opens it with the fixture's reader and compares Description or the
 * rows that ReadRows collects after StartImage. Many tests open several files in turn with the
 * same reader, so they also show that nothing of the previous file remains. The last test feeds in
 * randomly damaged files and checks only that each row has the right size.
 */
#include "zeigbild/tiff/tiff.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "tiff_builder.h"

using namespace zbtest;

namespace {

// One reader per test. TearDown closes it whether or not a file was opened, which Close permits.
class Tiff : public testing::Test {
 protected:
  void TearDown() override { reader_.Close(); }
  zb::TiffReader reader_;
};

// Starts the image anew on each call, so it can be called twice for one file. `n` may exceed the
// image height; the rows are copied because the reader goes on to the next one.
std::vector<Bytes> ReadRows(zb::TiffReader& reader, int n) {
  std::vector<Bytes> rows;
  reader.StartImage();
  for (int i = 0; i < n; ++i) {
    const auto row = reader.ReadRow();
    rows.emplace_back(row.begin(), row.end());
  }
  return rows;
}

// Makes the 8 header bytes. The order mark is written as given and `motorola` alone decides how
// the numbers are stored, so a test can combine any two letters with either order.
Bytes Header(const char* order, std::uint16_t version, std::uint32_t ifd, bool motorola) {
  Bytes b{static_cast<std::uint8_t>(order[0]), static_cast<std::uint8_t>(order[1])};
  auto put = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      // For two bytes in Motorola order the shifts are 8 and 0, in Intel order 0 and 8.
      const int shift = motorola ? 8 * (bytes - 1 - i) : 8 * i;
      b.push_back(static_cast<std::uint8_t>(v >> shift));
    }
  };
  put(version, 2);
  put(ifd, 4);
  return b;
}

// ---- opening: every error code with its message ----

struct OpenCase {
  // The code is what Error returns; the message is the complete console text, with the line end
  // that ReportError adds.
  const char* name;
  Bytes bytes;
  int code;
  std::string message;
};

// Appends the entry count low byte first, so it suits Intel headers only, and then entries made of
// zeros. `entry_bytes` is separate from the count so that the directory can be cut short.
Bytes WithEntryCount(Bytes b, std::uint16_t count, std::size_t entry_bytes) {
  b.push_back(static_cast<std::uint8_t>(count));
  b.push_back(static_cast<std::uint8_t>(count >> 8));
  b.resize(b.size() + entry_bytes, 0);
  return b;
}

TEST_F(Tiff, OpeningFailuresGiveTheirCodeAndMessage) {
  Bytes twelve = Header("II", 42, 12, false);
  twelve.resize(12, 0);
  // The directory offset equals the file size of 12, the smallest offset that lies outside the
  // file.
  Bytes at_end = Header("II", 42, 12, false);
  at_end.resize(12, 0);
  // With 13 bytes the offset 12 is inside the file, but only one of the two bytes of the entry
  // count is there, so this is a read error and not a wrong pointer.
  Bytes last_byte = Header("II", 42, 12, false);
  last_byte.resize(13, 0);
  Bytes far = Header("MM", 42, 0xDEADBEEF, true);
  far.resize(12, 0);
  // The first two bytes are reported as a number read low byte first: 42 4D appears as 4D42.
  Bytes bmp{0x42, 0x4D, 0x5E, 0, 0, 0, 0, 0, 0, 0, 0x3E, 0};
  Bytes v43ii = Header("II", 43, 8, false);
  v43ii.resize(16, 0);
  Bytes v43mm = Header("MM", 43, 8, true);
  v43mm.resize(16, 0);
  Bytes swapped = Header("MM", 42, 8, false);  // 2A 00 read in Motorola order
  swapped.resize(16, 0);

  // Eight bytes alone are already a read error, so the cases meant to fail later are longer.
  // "entries_cut" declares 3 entries, 36 bytes, but holds 30. The cases with 101 and 150 entries
  // hold all their bytes, so nothing but the limit of 100 can refuse them.
  const OpenCase cases[] = {
      // clang-format off
      {"empty", {}, zb::kTiffErrorRead, "File Lesefehler\n"},
      {"eight_bytes", {0x49, 0x49, 0x2A, 0, 8, 0, 0, 0}, zb::kTiffErrorRead, "File Lesefehler\n"},
      {"bmp", bmp, zb::kTiffErrorByteOrder, "Byteorder falsch : 4D42\n"},
      {"lower_ii", {'i', 'i', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0}, zb::kTiffErrorByteOrder, "Byteorder falsch : 6969\n"},
      {"mixed", {'I', 'M', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0}, zb::kTiffErrorByteOrder, "Byteorder falsch : 4D49\n"},
      {"v43_ii", v43ii, zb::kTiffErrorVersion, "TIFF- Version falsch : 002B\n"},
      {"v43_mm", v43mm, zb::kTiffErrorVersion, "TIFF- Version falsch : 002B\n"},
      {"swapped_version", swapped, zb::kTiffErrorVersion, "TIFF- Version falsch : 2A00\n"},
      {"ifd_at_size", at_end, zb::kTiffErrorFirstDirectory, "1. IFD- Pointer falsch : 0000000C\n"},
      {"ifd_far", far, zb::kTiffErrorFirstDirectory, "1. IFD- Pointer falsch : DEADBEEF\n"},
      {"ifd_count_cut", last_byte, zb::kTiffErrorRead, "File Lesefehler\n"},
      {"entries_cut", WithEntryCount(Header("II", 42, 8, false), 3, 30), zb::kTiffErrorRead, "File Lesefehler\n"},
      {"entries_150", WithEntryCount(Header("II", 42, 8, false), 150, 150 * 12), zb::kTiffErrorDirectorySize,
       "IFD- ist zu gro\xE1 : 150  100 ist m\x94glich\n"},
      {"entries_101", WithEntryCount(Header("II", 42, 8, false), 101, 101 * 12), zb::kTiffErrorDirectorySize,
       "IFD- ist zu gro\xE1 : 101  100 ist m\x94glich\n"},
      // clang-format on
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture in each round starts with empty text, so messages do not add up from case to
    // case.
    ConsoleCapture console(reader_);
    EXPECT_FALSE(reader_.Open(WriteTemp(c.name, c.bytes)));
    EXPECT_EQ(reader_.Error(), c.code);
    reader_.ReportError();
    EXPECT_EQ(console.text, c.message);
  }
}

TEST_F(Tiff, MissingFileOrFolderCannotBeOpened) {
  // A folder is tried too because on some systems opening one for reading succeeds and only the
  // reading fails; the reader must report it like a missing file.
  for (const std::string& name : {testing::TempDir() + "zb_no_such.tif", testing::TempDir()}) {
    ConsoleCapture console(reader_);
    EXPECT_FALSE(reader_.Open(name));
    EXPECT_EQ(reader_.Error(), zb::kTiffErrorOpen);
    reader_.ReportError();
    EXPECT_EQ(console.text, "File nicht gefunden\n");
  }
}

TEST_F(Tiff, MessagesForNoErrorAndUnknownCodes) {
  EXPECT_EQ(zb::TiffErrorMessage(zb::kTiffErrorNone, 0), "");
  // Codes on both sides of the known range get the general text, whatever the second argument is.
  EXPECT_EQ(zb::TiffErrorMessage(8, 0), "unbekannter Fehler");
  EXPECT_EQ(zb::TiffErrorMessage(-1, 0), "unbekannter Fehler");
  // How the detail is printed depends on the code: four hex digits for the byte order, eight for
  // the directory pointer, decimal for the number of entries.
  EXPECT_EQ(zb::TiffErrorMessage(zb::kTiffErrorByteOrder, 0xABCD), "Byteorder falsch : ABCD");
  EXPECT_EQ(zb::TiffErrorMessage(zb::kTiffErrorFirstDirectory, 0x1F),
            "1. IFD- Pointer falsch : 0000001F");
  EXPECT_EQ(zb::TiffErrorMessage(zb::kTiffErrorDirectorySize, 65535),
            "IFD- ist zu gro\xE1 : 65535  100 ist m\x94glich");

  // After a successful opening nothing is reported.
  ASSERT_TRUE(reader_.Open(WriteTemp("ok", Build(Bilevel(8, 1, 1, {{0}})))));
  // The capture is attached after opening, so it sees only what ReportError writes.
  ConsoleCapture console(reader_);
  reader_.ReportError();
  EXPECT_EQ(console.text, "");
}

TEST_F(Tiff, HundredEntriesAreAccepted) {
  // Bilevel supplies 8 entries and 92 entries of a tag the reader does not use fill the directory
  // to exactly the limit; one more is refused in the opening test.
  TiffFile f = Bilevel(8, 1, 1, {{0x5A}});
  while (f.fields.size() < 100) f.fields.push_back(Short(305, 1));
  ASSERT_TRUE(reader_.Open(WriteTemp("hundred", Build(f))));
  EXPECT_EQ(ReadRows(reader_, 1)[0], Bytes{0x5A});
}

TEST_F(Tiff, EntriesWithCountsThatBreakTheirRule) {
  struct Case {
    const char* name;
    std::vector<Field> extra;
    bool ok;
  };
  // The two accepted cases have odd counts and point outside the file, which shows that neither
  // the count nor the offset of these tags stops a file from opening.
  const Case cases[] = {
      {"width_count2", {Field{256, kShort, 2, {8, 8}}}, false},
      {"height_count0", {Field{257, kShort, 0, {}, true, 0}}, false},
      {"class_count2", {Field{253, kByte, 2, {1, 1}}}, false},
      {"compression_count3", {Field{259, kShort, 3, {1, 1, 1}}}, false},
      {"xres_count2", {Field{282, kRational, 2, {1, 1}}}, false},
      {"unit_count0", {Raw(296, kShort, 0, 0)}, false},
      {"tag301_count2", {Field{301, kShort, 2, {1, 1}}}, false},
      {"unknown_tag_count9", {Raw(305, kAscii, 9, 0xFFFFFFF0)}, true},
      {"group3options_count5", {Raw(292, kLong, 5, 0xFFFFFFF0)}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TiffFile f = Bilevel(8, 1, 1, {{0}});
    // The extra entry goes in front of the regular ones, so the correct entry for the same tag
    // still follows. The file must fail all the same: a later entry does not make up for a wrong
    // count.
    f.fields.insert(f.fields.begin(), c.extra.begin(), c.extra.end());
    ConsoleCapture console(reader_);
    EXPECT_EQ(reader_.Open(WriteTemp(c.name, Build(f))), c.ok);
    reader_.ReportError();
    EXPECT_EQ(console.text, c.ok ? "" : "nicht interpretierbarer Eintrag in IFD\n");
  }
}

TEST_F(Tiff, StripByteCountsMustMatchTheStripCount) {
  TiffFile f = Bilevel(8, 4, 1, {{1}, {2}, {3}, {4}});
  // The last entry is tag 279. Given values, it is left alone by Build, so three counts stand
  // against four strips.
  f.fields.back() = Table(279, kLong, {1, 1, 1});
  ASSERT_FALSE(reader_.Open(WriteTemp("counts_3_of_4", Build(f))));
  EXPECT_EQ(reader_.Error(), zb::kTiffErrorEntry);

  // Above 200 the count is not compared.
  TiffFile g = Bilevel(8, 1, 1, {{1}});
  // The count of 250 matches neither the single strip nor any data, and the offset lies outside
  // the file, yet opening must succeed.
  g.fields.back() = Raw(279, kLong, 250, 0xFFFFFF00);
  EXPECT_TRUE(reader_.Open(WriteTemp("counts_250", Build(g))));
}

// ---- the description ----

// The values of an image whose directory leaves them out, also after a file that set them all.
TEST_F(Tiff, DefaultsStayWhenNoEntrySetsThem) {
  // Each entry here has a value other than its default, so anything the next opening failed to
  // reset would show up in the expectations below.
  TiffFile set;
  set.strips = {{1}, {2}};
  set.fields = {Short(256, 8), Short(257, 2), Short(258, 4),         Short(259, 32773),
                Short(262, 1), Short(266, 2), Short(277, 3),         Short(284, 2),
                Short(296, 3), Short(301, 2), Table(273, kLong, {}), Table(279, kLong, {})};
  ASSERT_TRUE(reader_.Open(WriteTemp("all-set", Build(set))));
  ASSERT_EQ(reader_.Description().strip_count, 2);
  reader_.Close();

  TiffFile f;
  // The width is the only entry. One strip is expected even without a strip table, and the class
  // is worked out from the default photometric value and bit depth.
  f.fields = {Short(256, 16)};
  ASSERT_TRUE(reader_.Open(WriteTemp("defaults", Build(f))));
  const zb::TiffImage& im = reader_.Description();
  EXPECT_EQ(im.width, 16);
  EXPECT_EQ(im.height, 0);
  EXPECT_EQ(im.bits_per_sample_count, 1u);
  EXPECT_EQ(im.bits_per_sample[0], 1u);
  EXPECT_EQ(im.compression, 1);
  EXPECT_EQ(im.fill_order, 1);
  EXPECT_EQ(im.samples_per_pixel, 1);
  EXPECT_EQ(im.planar_configuration, 1);
  EXPECT_EQ(im.resolution_unit, 2);
  EXPECT_EQ(im.tag301, 1);
  EXPECT_EQ(im.strip_count, 1);
  EXPECT_EQ(im.image_class, zb::kTiffBilevel);  // photometric 0, 1 bit
}

TEST_F(Tiff, EveryTagOfTheTableIsRead) {
  for (bool motorola : {false, true}) {
    SCOPED_TRACE(motorola ? "MM" : "II");
    TiffFile f;
    f.motorola = motorola;
    f.strips = {{1}, {2}, {3}};
    // Uses a different value for nearly every tag, so that a value stored under the wrong member
    // is noticed. Values inside the field and values behind an offset both occur, and the loop
    // runs them in both byte orders.
    f.fields = {Short(253, 3),
                Long(254, 1),
                Short(255, 2),
                Long(256, 70000),  // 16 bits kept: 70000 - 65536
                Short(257, 3),
                Table(258, kShort, {4, 5, 6}),
                Short(259, 32773),
                Short(262, 3),
                Short(266, 2),
                Field{273, kLong, 0, {}},
                Short(277, 1),
                Long(278, 0xFFFFFFFF),
                Field{279, kShort, 0, {}},
                Field{282, kRational, 1, {300}},
                Field{283, kRational, 1, {150}},
                Short(284, 2),
                Short(290, 3),
                Table(291, kShort, {10, 20, 30}),
                Raw(292, kLong, 1, 7),
                Short(296, 3),
                Short(301, 5),
                Table(305, kAscii, {'a', 'b', 'c', 'd', 'e'}),
                Table(320, kShort, {0xFFFF, 0x0400, 0x8000, 0x0C00, 0x1000, 0x0000})};
    // Build sets this type on the entry; three SHORTs take 6 bytes, so the counts are stored
    // outside the directory.
    f.byte_count_type = kShort;
    ASSERT_TRUE(reader_.Open(WriteTemp(motorola ? "all_mm" : "all_ii", Build(f))));
    const zb::TiffImage& im = reader_.Description();
    EXPECT_EQ(im.motorola, motorola);
    EXPECT_EQ(im.image_class, 3);
    EXPECT_EQ(im.new_subfile_type, 1);
    EXPECT_EQ(im.subfile_type, 2);
    EXPECT_EQ(im.width, 70000 - 65536);
    EXPECT_EQ(im.height, 3);
    EXPECT_EQ(im.bits_per_sample_count, 3u);
    EXPECT_EQ(im.bits_per_sample, (std::array<std::uint32_t, 3>{4, 5, 6}));
    EXPECT_EQ(im.compression, 32773);
    EXPECT_EQ(im.photometric, 3);
    EXPECT_EQ(im.fill_order, 2);
    EXPECT_EQ(im.samples_per_pixel, 1);
    // Cut to 16 bits like the width: 0xFFFFFFFF becomes 0xFFFF.
    EXPECT_EQ(im.rows_per_strip, 0xFFFF);
    EXPECT_EQ(im.x_resolution, (std::array<std::uint32_t, 2>{300, 1}));
    EXPECT_EQ(im.y_resolution, (std::array<std::uint32_t, 2>{150, 1}));
    EXPECT_EQ(im.planar_configuration, 2);
    EXPECT_EQ(im.gray_response_unit, 3);
    EXPECT_EQ(im.gray_response_count, 3u);
    EXPECT_EQ(im.gray_response_curve[0], 10);
    EXPECT_EQ(im.gray_response_curve[2], 30);
    // The entry had three values, so the place after them must still be 0.
    EXPECT_EQ(im.gray_response_curve[3], 0);
    EXPECT_EQ(im.resolution_unit, 3);
    EXPECT_EQ(im.tag301, 5);
    // Six values: two colours of red, green, blue each; a SHORT's high byte >> 2.
    EXPECT_EQ(im.colour_map[0].red, 63);
    // From the second value, 0x0400: high byte 4, shifted right by 2, gives 1. The values come as
    // all reds, then all greens, then all blues.
    EXPECT_EQ(im.colour_map[1].red, 1);
    EXPECT_EQ(im.colour_map[0].green, 32);
    EXPECT_EQ(im.colour_map[1].green, 3);
    EXPECT_EQ(im.colour_map[0].blue, 4);
    EXPECT_EQ(im.colour_map[1].blue, 0);
    EXPECT_EQ(im.strip_count, 3);
    for (int i = 0; i < 3; ++i) {
      // The strips come straight after the 8-byte header, one byte each.
      EXPECT_EQ(im.strips[i].offset, 8u + i);
      EXPECT_EQ(im.strips[i].byte_count, 1u);
    }
  }
}

TEST_F(Tiff, ByteColourMapAndHalvedShortCounts) {
  TiffFile f = Bilevel(8, 1, 1, {{0}});
  // Bytes are shifted right by 2 directly: 0xFF gives 63, 0x08 gives 2 and 0x04 gives 1. With six
  // values each colour component has two.
  f.fields.push_back(Table(320, kByte, {0xFF, 0x08, 0x80, 0x0C, 0x04, 0x00}));
  ASSERT_TRUE(reader_.Open(WriteTemp("cmap_byte", Build(f))));
  EXPECT_EQ(reader_.Description().colour_map[0].red, 63);
  EXPECT_EQ(reader_.Description().colour_map[1].red, 2);
  EXPECT_EQ(reader_.Description().colour_map[0].blue, 1);

  // A SHORT colour map declared with 96 values is read as 48: three runs of 16.
  std::vector<std::uint32_t> values(96, 0);
  // Shifting by 10 makes each value read back as its own index, since i << 10 has the high byte 4
  // * i. A result therefore tells which table place it came from.
  for (int i = 0; i < 48; ++i) values[i] = static_cast<std::uint32_t>(i << 10);
  TiffFile g = Bilevel(8, 1, 1, {{0}});
  g.fields.push_back(Table(320, kShort, values));
  ASSERT_TRUE(reader_.Open(WriteTemp("cmap_96", Build(g))));
  const zb::TiffImage& im = reader_.Description();
  EXPECT_EQ(im.colour_map[15].red, 15);
  // Index 16 starts the greens only if the count was halved; with 96 values taken as three runs of
  // 32, this would be 32.
  EXPECT_EQ(im.colour_map[0].green, 16);
  EXPECT_EQ(im.colour_map[15].blue, 47);
  EXPECT_EQ(im.colour_map[16].red, 0);
}

TEST_F(Tiff, ImageClasses) {
  struct Case {
    std::uint16_t photometric, bits, samples;
    std::uint8_t image_class;
  };
  // The class follows from photometric value, bits and samples together. Combinations that fit no
  // class give 0, such as RGB with 4 samples or a palette image with 3.
  const Case cases[] = {{0, 1, 1, 1}, {1, 1, 1, 1}, {0, 8, 1, 2}, {1, 4, 1, 2}, {2, 8, 3, 4},
                        {2, 8, 4, 0}, {3, 8, 1, 3}, {3, 8, 3, 0}, {4, 1, 1, 0}, {5, 8, 4, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.photometric << "/" << c.bits << "/" << c.samples);
    TiffFile f;
    f.fields = {Short(256, 8), Short(258, c.bits), Short(262, c.photometric),
                Short(277, c.samples)};
    ASSERT_TRUE(reader_.Open(WriteTemp("class", Build(f))));
    EXPECT_EQ(reader_.Description().image_class, c.image_class);
  }
  // Tag 253 decides when it gives a class.
  TiffFile f;
  // From photometric 0 and the default of 1 bit the class would be 1, so the 2 can only come from
  // the tag.
  f.fields = {Short(253, 2), Short(256, 8), Short(262, 0)};
  ASSERT_TRUE(reader_.Open(WriteTemp("class253", Build(f))));
  EXPECT_EQ(reader_.Description().image_class, 2);
}

TEST_F(Tiff, ByteOrderTwinsReadAlike) {
  const std::vector<Bytes> strips = {{0x12, 0x34}, {0x56, 0x78}, {0x9A, 0xBC}};
  TiffFile ii = Bilevel(16, 3, 1, strips, false);
  TiffFile mm = Bilevel(16, 3, 1, strips, true);
  // Strip byte counts as a SHORT table, as libtiff writes them.
  ii.byte_count_type = mm.byte_count_type = kShort;
  ii.strip_table_type = mm.strip_table_type = kShort;
  ASSERT_TRUE(reader_.Open(WriteTemp("twin_ii", Build(ii))));
  // A copy and not a reference, because opening the second file changes the reader's description.
  const zb::TiffImage a = reader_.Description();
  const auto rows_a = ReadRows(reader_, 3);
  ASSERT_TRUE(reader_.Open(WriteTemp("twin_mm", Build(mm))));
  const zb::TiffImage b = reader_.Description();
  const auto rows_b = ReadRows(reader_, 3);
  EXPECT_FALSE(a.motorola);
  EXPECT_TRUE(b.motorola);
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.strip_count, 3);
  EXPECT_EQ(b.strip_count, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(a.strips[i].offset, b.strips[i].offset);
    EXPECT_EQ(b.strips[i].byte_count, 2u);
  }
  // Byte order applies to the numbers of the file's structure; the pixel bytes must come out
  // unswapped from both files.
  EXPECT_EQ(rows_a, strips);
  EXPECT_EQ(rows_b, strips);
}

TEST_F(Tiff, ValuesInsideTheFieldInBothByteOrders) {
  for (bool motorola : {false, true}) {
    SCOPED_TRACE(motorola ? "MM" : "II");
    // Two strips: offsets and counts are pairs of SHORTs inside the field.
    TiffFile f = Bilevel(8, 2, 1, {{0xA1}, {0xB2}}, motorola);
    // Two SHORTs fill the field exactly. In Motorola order a reader that took the field as one
    // 32-bit number would mix up the two values.
    f.strip_table_type = f.byte_count_type = kShort;
    f.fields.push_back(Table(258, kShort, {1, 1}));
    // A single BYTE is the first byte of the field in both orders, not its lowest part as a
    // number.
    f.fields.push_back(Field{254, kByte, 1, {1}});
    ASSERT_TRUE(reader_.Open(WriteTemp("infield", Build(f))));
    const zb::TiffImage& im = reader_.Description();
    EXPECT_EQ(im.strip_count, 2);
    EXPECT_EQ(im.strips[0].offset, 8u);
    EXPECT_EQ(im.strips[1].offset, 9u);
    EXPECT_EQ(im.strips[1].byte_count, 1u);
    EXPECT_EQ(im.bits_per_sample_count, 2u);
    EXPECT_EQ(im.bits_per_sample[1], 1u);
    EXPECT_EQ(im.new_subfile_type, 1);
    EXPECT_EQ(ReadRows(reader_, 2), (std::vector<Bytes>{{0xA1}, {0xB2}}));
  }
}

TEST_F(Tiff, MoreThan200StripsKeepTheirCount) {
  // One strip more than the 200 up to which byte counts are compared. The count must stay 201, and
  // the 200th strip must still have its right place.
  std::vector<Bytes> strips(201, Bytes{0xEE});
  ASSERT_TRUE(reader_.Open(WriteTemp("strips201", Build(Bilevel(8, 201, 1, strips)))));
  const zb::TiffImage& im = reader_.Description();
  EXPECT_EQ(im.strip_count, 201);
  EXPECT_EQ(im.strips[199].offset, 8u + 199);
  EXPECT_EQ(im.strips[199].byte_count, 1u);
}

TEST_F(Tiff, OffsetsThatPointNowhereAreIgnored) {
  TiffFile f = Bilevel(8, 2, 1, {{1}, {2}});
  // These tables and the rational lie outside the file. The members keep the values they had, and
  // the file still opens.
  f.fields.push_back(Raw(258, kShort, 3, 0xFFFFFFF0));
  f.fields.push_back(Raw(282, kRational, 1, 0x7FFFFFF0));
  f.fields.push_back(Raw(291, kShort, 0xFFFFFFFF, 0xFFFFFFFF));
  f.fields.push_back(Raw(320, kShort, 0xFFFFFFFF, 0xFFFFFFFF));
  ASSERT_TRUE(reader_.Open(WriteTemp("nowhere", Build(f))));
  const zb::TiffImage& im = reader_.Description();
  EXPECT_EQ(im.bits_per_sample[0], 1u);
  EXPECT_EQ(im.x_resolution[0], 0u);
  // The declared count is kept although no value could be read, so it says nothing about how many
  // curve values are there.
  EXPECT_EQ(im.gray_response_count, 0xFFFFFFFFu);

  // Strip offsets far beyond the file: the image opens, its rows are empty.
  TiffFile g = Bilevel(8, 2, 1, {});
  // Built without strips, so both tables must be given by hand. Two LONGs take 8 bytes and are
  // stored in the file; only the places they name lie outside it.
  g.fields[5] = Table(273, kLong, {0xFFFFFF00, 0x7FFFFFFF});
  g.fields[7] = Table(279, kLong, {1, 1});
  ASSERT_TRUE(reader_.Open(WriteTemp("strips_nowhere", Build(g))));
  EXPECT_EQ(reader_.Description().strip_count, 2);
  // Asks for one row more than the image has; that row is blank as well and still has its full
  // size.
  EXPECT_EQ(ReadRows(reader_, 3), (std::vector<Bytes>(3, Bytes{0})));
}

// ---- rows ----

TEST_F(Tiff, UncompressedRowsAcrossStrips) {
  // 12 pixels: 2 bytes per row; strips of 2, 2 and 1 rows.
  const std::vector<Bytes> strips = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10}};
  ASSERT_TRUE(reader_.Open(WriteTemp("none3", Build(Bilevel(12, 5, 1, strips)))));
  // Known as soon as the file is open, before StartImage: 12 pixels round up to 2 bytes.
  EXPECT_EQ(reader_.RowBytes(), 2u);
  EXPECT_EQ(ReadRows(reader_, 5), (std::vector<Bytes>{{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}}));
}

TEST_F(Tiff, WithoutByteCountsTheStripsAreReadOnFromTheFirst) {
  TiffFile f = Bilevel(8, 3, 1, {{1, 2}, {3}});
  // The strips lie one behind the other in the file, so reading on from the end of the first one
  // reaches the data of the second.
  f.fields.pop_back();  // no 279
  ASSERT_TRUE(reader_.Open(WriteTemp("no_counts", Build(f))));
  EXPECT_EQ(ReadRows(reader_, 3), (std::vector<Bytes>{{1}, {2}, {3}}));
}

TEST_F(Tiff, RowsBeyondTheDataAreEmpty) {
  for (std::uint16_t compression : {1, 2, 32773}) {
    SCOPED_TRACE(compression);
    // One strip of one 8-pixel row; the image claims 4 rows.
    Bytes data = compression == 1   ? Bytes{0xF0}
                 : compression == 2 ? BitString("1000 0011")  // white 3, black 5
                                    : Bytes{0, 0xF0};
    ConsoleCapture console(reader_);
    ASSERT_TRUE(reader_.Open(WriteTemp("short_data", Build(Bilevel(8, 4, compression, {data})))));
    const auto rows = ReadRows(reader_, 4);
    // White 3 and black 5 are the pixels 00011111 when photometric 0 makes black a 1 bit.
    EXPECT_EQ(rows[0], compression == 2 ? Bytes{0x1F} : Bytes{0xF0});  // photometric 0
    // Missing rows are 0 bytes in each compression, not a repeat of the last good row, and nothing
    // is written to the console.
    for (int i = 1; i < 4; ++i) EXPECT_EQ(rows[i], Bytes{0}) << i;
    EXPECT_EQ(console.text, "");
  }
}

TEST_F(Tiff, ATruncatedStripEndsWhereTheFileEnds) {
  // Two strips; the second one's declared bytes run past the end of the file.
  TiffFile f = Bilevel(16, 4, 1, {{1, 2, 3, 4}, {5}});
  f.fields.back() = Table(279, kLong, {4, 100});
  Bytes file = Build(f);
  ASSERT_TRUE(reader_.Open(WriteTemp("truncated", file)));
  // The second strip starts with byte 5 and runs on into the directory bytes.
  const auto rows = ReadRows(reader_, 4);
  EXPECT_EQ(rows[0], (Bytes{1, 2}));
  EXPECT_EQ(rows[1], (Bytes{3, 4}));
  // Just the first byte of the row is compared, because the one after it depends on how Build lays
  // out the rest of the file.
  EXPECT_EQ(rows[2][0], 5);
}

TEST_F(Tiff, WidthOrHeightZero) {
  for (std::uint16_t compression : {1, 2, 32773}) {
    // There is data although no pixel needs it. A width of 0 must give empty rows in each of the
    // compressions and not read a byte into them.
    ASSERT_TRUE(reader_.Open(WriteTemp("w0", Build(Bilevel(0, 3, compression, {{0xFF, 0xFF}})))));
    EXPECT_EQ(reader_.RowBytes(), 0u);
    EXPECT_EQ(ReadRows(reader_, 3), (std::vector<Bytes>(3)));
  }
  // Neither rows nor strips exist; StartImage must still be allowed.
  ASSERT_TRUE(reader_.Open(WriteTemp("h0", Build(Bilevel(8, 0, 1, {})))));
  reader_.StartImage();
  EXPECT_EQ(reader_.Description().height, 0);
}

TEST_F(Tiff, PackBitsExamples) {
  struct Case {
    const char* name;
    std::uint16_t width;
    Bytes data;
    std::vector<Bytes> rows;
  };
  // A control byte c up to 127 copies the next c + 1 bytes, one from 129 repeats the next byte 257
  // - c times, and 128 does nothing. So 0xFE gives 3 copies, 0xFF gives 2 and 0xFC gives 5; in
  // "repeat_over" those five fill two rows and the first half of the third.
  const Case cases[] = {
      {"repeat", 24, {0xFE, 0xAA}, {{0xAA, 0xAA, 0xAA}}},
      {"literal", 24, {0x02, 0x01, 0x02, 0x03}, {{0x01, 0x02, 0x03}}},
      {"noop", 24, {0x80, 0x80, 0x00, 0x11, 0xFF, 0x22}, {{0x11, 0x22, 0x22}}},
      {"two_rows", 16, {0x00, 0x01, 0x00, 0x02, 0xFF, 0x03}, {{0x01, 0x02}, {0x03, 0x03}}},
      // Runs that go past the end of a row go on in the next row.
      {"literal_over", 16, {0x02, 1, 2, 3, 0x00, 4}, {{1, 2}, {3, 4}}},
      {"repeat_over", 16, {0xFC, 7, 0x00, 8}, {{7, 7}, {7, 7}, {7, 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto height = static_cast<std::uint16_t>(c.rows.size());
    TiffFile f = Bilevel(c.width, height, 32773, {c.data});
    f.fields.pop_back();  // read on through the file
    ASSERT_TRUE(reader_.Open(WriteTemp(c.name, Build(f))));
    EXPECT_EQ(ReadRows(reader_, height), c.rows);
  }
}

// A repeat whose two bytes end its strip still fills the rows its run covers before the next
// strip begins, as a decoder of whole strips gives them.
TEST_F(Tiff, PackBitsRepeatEndingAStripFillsItsRows) {
  struct Case {
    const char* name;
    std::vector<Bytes> strips;
    std::vector<Bytes> rows;  // 16 pixels
  };
  // 0xFB stands for 6 copies, three rows of 2 bytes, all from the last two bytes of the strip. The
  // reader has then used up the strip's data while rows are still owed, and must not move to the
  // next strip yet.
  const Case cases[] = {
      // clang-format off
      {"then_next_strip", {{0xFB, 0x0F}, {0x03, 1, 2, 3, 4}},
       {{0x0F, 0x0F}, {0x0F, 0x0F}, {0x0F, 0x0F}, {1, 2}, {3, 4}}},
      {"last_strip", {{0x01, 9, 8, 0xFB, 0xF0}}, {{9, 8}, {0xF0, 0xF0}, {0xF0, 0xF0}, {0xF0, 0xF0}}},
      // The run ends inside a row: the strip ends after that row.
      {"inside_row", {{0xFC, 0x55, 0x00, 0x66}, {0xFF, 0x77}},
       {{0x55, 0x55}, {0x55, 0x55}, {0x55, 0x66}, {0x77, 0x77}}},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto height = static_cast<std::uint16_t>(c.rows.size());
    for (bool motorola : {false, true}) {
      // In "inside_row" the rows per strip entry works out as (4 + 1) / 2 = 2, yet three rows are
      // expected from the first strip: the strip's data decides when the next one begins.
      ASSERT_TRUE(
          reader_.Open(WriteTemp(c.name, Build(Bilevel(16, height, 32773, c.strips, motorola)))));
      EXPECT_EQ(ReadRows(reader_, height), c.rows);
    }
  }
}

// Literal and repeat runs of every length, no-ops between them, across rows of several widths;
// the data ends the file, read from memory and from the file. The rows are the runs' bytes in
// order, then 0 where the data has ended.
TEST_F(Tiff, PackBitsRunsOfEveryLengthAcrossRows) {
  Bytes stream, decoded;
  for (int k = 1; k <= 128; ++k) {
    // A literal of k bytes has the control byte k - 1, so k = 128 gives 127, the largest.
    stream.push_back(static_cast<std::uint8_t>(k - 1));
    for (int i = 0; i < k; ++i) {
      // Wraps at 256. Starting from 7 * k makes neighbouring literals differ, so a byte copied
      // from the wrong place is noticed.
      const auto b = static_cast<std::uint8_t>(7 * k + i);
      stream.push_back(b);
      decoded.push_back(b);
    }
    // A repeat of 1 has no code, since 257 - 1 does not fit into a byte. For k = 128 the control
    // byte is 129, next to the no-op 128.
    if (k >= 2) {
      stream.insert(stream.end(),
                    {static_cast<std::uint8_t>(257 - k), static_cast<std::uint8_t>(k)});
      decoded.insert(decoded.end(), static_cast<std::size_t>(k), static_cast<std::uint8_t>(k));
    }
    if (k % 5 == 0) stream.push_back(0x80);
  }
  // A short literal ends the data: its bytes are the last of the file.
  stream.insert(stream.end(), {0x02, 0xA1, 0xA2, 0xA3});
  decoded.insert(decoded.end(), {0xA1, 0xA2, 0xA3});
  // Widths just below, at and above 16 and 128 put the row ends at many different points within
  // the runs. With 300 bytes the data ends inside the last row, whose rest must be 0.
  for (const std::size_t row_bytes : {1, 15, 16, 17, 37, 128, 129, 300}) {
    SCOPED_TRACE(row_bytes);
    const std::size_t height = (decoded.size() + row_bytes - 1) / row_bytes;
    TiffFile f = Bilevel(static_cast<std::uint16_t>(8 * row_bytes),
                         static_cast<std::uint16_t>(height), 32773, {});
    f.fields.pop_back();  // no byte counts: read on to the end of the file
    // The first Build only measures the file. Both versions of entry 273 take 12 bytes and store
    // nothing outside the directory, so the size stays the same and the stream can be appended
    // exactly where the entry points.
    const std::size_t offset = Build(f).size();
    f.fields[5] = Raw(273, kLong, 1, static_cast<std::uint32_t>(offset));
    Bytes file = Build(f);
    ASSERT_EQ(file.size(), offset);
    file.insert(file.end(), stream.begin(), stream.end());
    // Appending may have left spare capacity behind the data; the copy is made to size, so that a
    // sanitizer can notice a read past the last byte.
    const Bytes exact(file.begin(), file.end());  // nothing readable behind the data
    std::vector<Bytes> expected(height, Bytes(row_bytes, 0));
    for (std::size_t i = 0; i < decoded.size(); ++i)
      expected[i / row_bytes][i % row_bytes] = decoded[i];
    // Reading from memory and reading from a file must agree, in particular at the very end of the
    // data.
    for (const bool from_memory : {true, false}) {
      SCOPED_TRACE(from_memory ? "memory" : "file");
      ASSERT_TRUE(from_memory ? reader_.OpenBytes(exact) : reader_.Open(WriteTemp("runs", exact)));
      EXPECT_EQ(ReadRows(reader_, static_cast<int>(height)), expected);
      reader_.Close();
    }
  }
}

// The strips are stored last first, so each change of strip must go to its offset.
TEST_F(Tiff, EachStripIsReadFromItsOffset) {
  struct Case {
    std::uint16_t compression;
    Bytes first, second;  // two rows each, 16 pixels
  };
  // The rows of the first and second strip differ throughout, so strips taken in stored order
  // instead of table order cannot pass.
  const Case cases[] = {
      // clang-format off
      {1, {1, 2, 3, 4}, {5, 6, 7, 8}},
      {32773, {0xFF, 0x11, 0x01, 0x22, 0x33}, {0x01, 0x44, 0x55, 0xFF, 0x66}},
      {7, {0xFF, 0x11, 0x80, 0x01, 0x22, 0x33}, {0x01, 0x44, 0x55, 0xFF, 0x66}},  // read as PackBits
      // clang-format on
      // Rows start at byte boundaries. white 16 | white 8 black 8 ; white 0 black 16 | white 4
      // black 12.
      {2, BitString("101010 00  10011 000101 00000"),
       BitString("00110101 0000010111 000000  1011 0000111 00000")},
  };
  const std::vector<Bytes> expected[] = {
      {{1, 2}, {3, 4}, {5, 6}, {7, 8}},
      {{0x11, 0x11}, {0x22, 0x33}, {0x44, 0x55}, {0x66, 0x66}},
      {{0x11, 0x11}, {0x22, 0x33}, {0x44, 0x55}, {0x66, 0x66}},
      {{0xFF, 0xFF}, {0xFF, 0x00}, {0x00, 0x00}, {0xF0, 0x00}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.compression);
    TiffFile f = Bilevel(16, 4, c.compression, {c.second, c.first});
    // The second strip is written first, directly after the header at 8, so the first strip starts
    // behind it: at 12 for the uncompressed case.
    const auto second = static_cast<std::uint32_t>(8 + c.second.size());
    f.fields[5] = Table(273, kLong, {second, 8});
    // The counts are in image order, unlike the strips in the file, so Build's own table would
    // have them the wrong way round.
    f.fields[7] = Table(
        279, kLong,
        {static_cast<std::uint32_t>(c.first.size()), static_cast<std::uint32_t>(c.second.size())});
    if (c.compression == 2) f = WithoutPhotometric(f);  // white runs as 1 bits
    ConsoleCapture console(reader_);
    ASSERT_TRUE(reader_.Open(WriteTemp("reversed", Build(f))));
    EXPECT_EQ(ReadRows(reader_, 4), expected[i]);
    EXPECT_EQ(console.text, "");
  }
}

TEST_F(Tiff, StripsMayShareTheirData) {
  // Both strips point at the same two rows; the second one goes back inside the read-ahead.
  for (std::uint16_t compression : {1, 32773}) {
    const Bytes data = compression == 1 ? Bytes{0x11, 0x22} : Bytes{0x00, 0x11, 0x00, 0x22};
    TiffFile f = Bilevel(8, 4, compression, {data});
    // Only one strip is stored, but two entries name it. Rows per strip says 4, so it is the
    // used-up byte count that must send the reader back to offset 8 after two rows.
    f.fields[5] = Table(273, kLong, {8, 8});
    f.fields[7] =
        Table(279, kLong,
              {static_cast<std::uint32_t>(data.size()), static_cast<std::uint32_t>(data.size())});
    ASSERT_TRUE(reader_.Open(WriteTemp("shared", Build(f))));
    EXPECT_EQ(ReadRows(reader_, 4), (std::vector<Bytes>{{0x11}, {0x22}, {0x11}, {0x22}}));
    // Starting again reads the same.
    EXPECT_EQ(ReadRows(reader_, 4), (std::vector<Bytes>{{0x11}, {0x22}, {0x11}, {0x22}}));
  }
}

TEST_F(Tiff, CallsOutOfOrderAreProgramErrors) {
  // Without an open file both calls throw, whereas Close may be called at any time and more than
  // once.
  EXPECT_THROW(reader_.StartImage(), std::logic_error);
  EXPECT_THROW(reader_.ReadRow(), std::logic_error);
  reader_.Close();
  reader_.Close();
}

// Files cut short and with bytes changed at random open or fail cleanly, and their rows stay
// inside the row buffer (the sanitizers watch).
TEST_F(Tiff, DamagedFilesNeverCrash) {
  std::vector<Bytes> originals;
  // Six times white 3 and black 4 make 42 pixels for a row of 40, so the runs pass the row's end
  // even before a byte is changed. The PackBits data below also has runs longer than a row.
  originals.push_back(Build(
      Bilevel(40, 6, 2, {BitString("1000 011 1000 011 1000 011 1000 011 1000 011 1000 011")})));
  originals.push_back(Build(Bilevel(20, 4, 32773, {{0xFD, 1, 0x02, 1, 2, 3}, {0x81, 9}})));
  originals.push_back(Build(Bilevel(12, 3, 1, {{1, 2, 3, 4, 5, 6}}, true)));
  // The fixed seed lets a failing round be repeated.
  std::mt19937 random(20240601);
  ConsoleCapture console(reader_);
  for (int round = 0; round < 600; ++round) {
    Bytes b = originals[round % originals.size()];
    const int changes = 1 + static_cast<int>(random() % 6);
    // The same byte may be hit twice, and a change may write the value already there, so a round
    // can leave the file intact.
    for (int k = 0; k < changes; ++k) b[random() % b.size()] = static_cast<std::uint8_t>(random());
    // Every fifth file is cut to a random length, which may be 0.
    if (round % 5 == 0) b.resize(random() % b.size());
    if (!reader_.Open(WriteTemp("damaged", b))) continue;
    reader_.StartImage();
    // A damaged height can be as large as 65535; the limit keeps the 600 rounds short.
    const unsigned rows = std::min<unsigned>(reader_.Description().height, 300);
    // Whatever the damage, each row must have the size the reader itself states for the image. The
    // contents are not compared, since no right result is defined for them.
    for (unsigned r = 0; r < rows; ++r) ASSERT_EQ(reader_.ReadRow().size(), reader_.RowBytes());
  }
}

}  // namespace

/*
 * Turns a list of directory entries and strips into the bytes of a TIFF file in either byte order,
 * and makes the compressed data to put into it. Bilevel prepares a description that a test may
 * alter, Build lays it out, and WriteTemp puts the result on disk for the reader to open. The
 * Huffman helpers build on each other, from code lookup through runs to rows, as strings of 0 and
 * 1 that BitString packs. Build copies what it is given without checking it, so that broken files
 * can be made as well.
 */
#include "tiff_builder.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace zbtest {
namespace {

// Bytes per value. Types not listed count as 4 bytes, which is right for kLong.
std::size_t TypeSize(std::uint16_t type) {
  switch (type) {
    // clang-format off
    case kByte: case kAscii: return 1;
    case kShort: return 2;
    case kRational: return 8;
    default: return 4;
      // clang-format on
  }
}

// Appends numbers to `out` in the chosen byte order. U8 keeps only the low 8 bits, so the wider
// calls can pass shifted values unmasked: 42 as U16 becomes 00 2A in Motorola order and 2A 00 in
// Intel order.
struct Writer {
  bool motorola;
  Bytes out;
  void U8(std::uint32_t v) { out.push_back(static_cast<std::uint8_t>(v)); }
  void U16(std::uint32_t v) {
    if (motorola) {
      U8(v >> 8);
      U8(v);
    } else {
      U8(v);
      U8(v >> 8);
    }
  }
  void U32(std::uint32_t v) {
    if (motorola) {
      U16(v >> 16);
      U16(v & 0xFFFF);
    } else {
      U16(v & 0xFFFF);
      U16(v >> 16);
    }
  }
  void Value(std::uint16_t type, std::uint32_t v) {
    switch (TypeSize(type)) {
      // clang-format off
      case 1: U8(v); break;
      case 2: U16(v); break;
      // A rational is given by its numerator alone; the denominator is 1, so 300 is stored as
      // 300/1.
      case 8: U32(v); U32(1); break;
      default: U32(v); break;
        // clang-format on
    }
  }
  // Overwrites four bytes already written, in the file's byte order; `at` + 4 must not pass the
  // end of `out`.
  void Put32(std::size_t at, std::uint32_t v) {
    Writer w{motorola, {}};
    w.U32(v);
    std::copy(w.out.begin(), w.out.end(), out.begin() + static_cast<long>(at));
  }
};

}  // namespace

Field Short(std::uint16_t tag, std::uint32_t value) { return Field{tag, kShort, 1, {value}}; }
Field Long(std::uint16_t tag, std::uint32_t value) { return Field{tag, kLong, 1, {value}}; }
Field Table(std::uint16_t tag, std::uint16_t type, std::vector<std::uint32_t> values) {
  // Taken before the vector is moved from. An empty table gets count 0, which Build replaces for
  // tags 273 and 279.
  const auto count = static_cast<std::uint32_t>(values.size());
  return Field{tag, type, count, std::move(values)};
}
Field Raw(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t field) {
  return Field{tag, type, count, {}, true, field};
}

// Works front to back: each offset is the size of the output at the moment its data is appended,
// so only the directory's own offset has to be patched in later.
Bytes Build(const TiffFile& file) {
  Writer w{file.motorola, {}};
  w.U8(file.motorola ? 'M' : 'I');
  w.U8(file.motorola ? 'M' : 'I');
  w.U16(42);
  w.U32(0);  // directory offset, set below

  std::vector<std::uint32_t> offsets, counts;
  for (const Bytes& s : file.strips) {
    // The header takes 8 bytes, so strips of 4 and 2 bytes get the offsets 8 and 12. Strips follow
    // each other without padding.
    offsets.push_back(static_cast<std::uint32_t>(w.out.size()));
    counts.push_back(static_cast<std::uint32_t>(s.size()));
    w.out.insert(w.out.end(), s.begin(), s.end());
  }

  std::vector<Field> fields = file.fields;
  for (Field& f : fields) {
    // Entries with values of their own keep their declared count, even one that does not match,
    // which lets a test write a wrong strip table.
    if (f.raw_field || !f.values.empty()) continue;
    if (f.tag == 273) {
      f.type = file.strip_table_type;
      f.values = offsets;
    }
    if (f.tag == 279) {
      f.type = file.byte_count_type;
      f.values = counts;
    }
    f.count = static_cast<std::uint32_t>(f.values.size());
  }

  // Out-of-line values.
  std::vector<std::uint32_t> value_offset(fields.size(), 0);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Field& f = fields[i];
    // The 4-byte limit goes by the size of all values: two SHORTs stay in the entry, three need 6
    // bytes and go here. The directory loop below must use the same condition, or an entry would
    // point to offset 0.
    if (f.raw_field || f.values.size() * TypeSize(f.type) <= 4) continue;
    // TIFF wants value offsets to be even, and the strips may have ended on an odd one.
    if (w.out.size() % 2) w.U8(0);
    value_offset[i] = static_cast<std::uint32_t>(w.out.size());
    for (std::uint32_t v : f.values) w.Value(f.type, v);
  }

  if (w.out.size() % 2) w.U8(0);
  // The directory starts here, so the placeholder at byte 4 of the header can now be filled.
  w.Put32(4, static_cast<std::uint32_t>(w.out.size()));
  w.U16(static_cast<std::uint32_t>(fields.size()));
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Field& f = fields[i];
    w.U16(f.tag);
    w.U16(f.type);
    w.U32(f.count);
    if (f.raw_field) {
      w.U32(f.field);
    } else if (f.values.size() * TypeSize(f.type) <= 4) {
      // Short values sit at the start of the field and the rest is filled with 0: a SHORT 1
      // becomes 01 00 00 00 or, in Motorola order, 00 01 00 00.
      const std::size_t start = w.out.size();
      for (std::uint32_t v : f.values) w.Value(f.type, v);
      while (w.out.size() < start + 4) w.U8(0);
    } else {
      w.U32(value_offset[i]);
    }
  }
  w.U32(0);  // no next directory
  return w.out;
}

TiffFile Bilevel(std::uint16_t width, std::uint16_t height, std::uint16_t compression,
                 std::vector<Bytes> strips, bool motorola) {
  TiffFile f;
  f.motorola = motorola;
  // Counted before the strips are moved away, and at least 1 so that the division below also works
  // without strips.
  const std::size_t n = std::max<std::size_t>(strips.size(), 1);
  f.strips = std::move(strips);
  // Tests replace entries by position: index 4 is tag 262, 5 is 273, 7 is 279, the last. Rows per
  // strip is rounded up, so 5 rows in 3 strips give 2.
  f.fields = {Short(256, width),
              Short(257, height),
              Short(258, 1),
              Short(259, compression),
              Short(262, 0),
              Field{273, kLong, 0, {}},
              Short(278, static_cast<std::uint32_t>((height + n - 1) / n)),
              Field{279, kLong, 0, {}}};
  return f;
}

TiffFile WithoutPhotometric(TiffFile file) {
  std::erase_if(file.fields, [](const Field& f) { return f.tag == 262; });
  return file;
}

std::string WriteTemp(const std::string& name, const Bytes& bytes) {
  // One name per process (test cases may run side by side); removed when the process ends.
  struct Written {
    std::vector<std::string> paths;
    ~Written() {
      for (const std::string& p : paths) std::remove(p.c_str());
    }
  };
  // Its destructor removes the files at normal process end. A name used twice is listed once and
  // its file overwritten.
  static Written written;
  const std::string path = testing::TempDir() + "zb_tiff_" + std::to_string(getpid()) + "_" + name;
  if (std::find(written.paths.begin(), written.paths.end(), path) == written.paths.end())
    written.paths.push_back(path);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return path;
}

ConsoleCapture::ConsoleCapture(zb::TiffReader& reader) : reader_(reader) {
  // The callbacks hold `this`, so the capture must stay where it is and must be detached before it
  // goes; the destructor does that, since the reader may live on.
  reader.SetConsole({[this](std::string_view t) { text.append(t); },
                     [this] { text.push_back('\n'); }, [this] { text.push_back('\a'); }});
}

ConsoleCapture::~ConsoleCapture() { reader_.SetConsole({}); }

std::vector<zb::ccitt::Code> CodesOf(zb::ccitt::Colour colour) {
  std::vector<zb::ccitt::Code> all;
  for (auto list : colour == zb::ccitt::Colour::White
                       ? std::vector{zb::ccitt::WhiteTerminating(), zb::ccitt::WhiteMakeUp()}
                       : std::vector{zb::ccitt::BlackTerminating(), zb::ccitt::BlackMakeUp()})
    all.insert(all.end(), list.begin(), list.end());
  // The extended make-up codes are common to both colours.
  const auto ext = zb::ccitt::ExtendedMakeUp();
  all.insert(all.end(), ext.begin(), ext.end());
  return all;
}

std::string CodeFor(zb::ccitt::Colour colour, int run) {
  for (const zb::ccitt::Code& c : CodesOf(colour))
    if (c.run == run) return c.bits;
  // Fails the running test but returns normally, so the caller goes on with too few bits.
  ADD_FAILURE() << "no code for " << run;
  return {};
}

// The bits of one run: make-up codes (2560 as often as needed), then the terminating code.
std::string RunBits(zb::ccitt::Colour colour, int run) {
  std::string bits;
  // Up to 2623 one make-up code and one terminating code are enough. A run of 2693 takes 2560
  // here, then 128 and 5 below; a run of 64 still ends with the code for 0.
  for (; run > 2560 + 63; run -= 2560) bits += CodeFor(colour, 2560);
  if (run >= 64) bits += CodeFor(colour, run / 64 * 64);
  return bits + CodeFor(colour, run % 64);
}

// Bits of one row of runs, white first, padded to a byte boundary.
std::string RowBits(const std::vector<int>& runs) {
  std::string bits;
  zb::ccitt::Colour colour = zb::ccitt::Colour::White;
  // Colours alternate strictly, so a row that starts black needs a first run of 0.
  for (int r : runs) {
    bits += RunBits(colour, r);
    colour = colour == zb::ccitt::Colour::White ? zb::ccitt::Colour::Black : zb::ccitt::Colour::White;
  }
  while (bits.size() % 8) bits += '0';
  return bits;
}

Bytes DeflatedRows(std::size_t rows, std::size_t row_bytes,
                   const std::function<void(std::size_t, Bytes&)>& draw) {
  z_stream z{};
  // Z_RLE looks only for repeats of the preceding byte, which keeps large, mostly empty images
  // quick to compress.
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15, 8, Z_RLE), Z_OK);
  Bytes out, row(row_bytes), chunk(1 << 16);
  for (std::size_t r = 0; r < rows; ++r) {
    std::fill(row.begin(), row.end(), 0);
    draw(r, row);
    z.next_in = row.data();
    z.avail_in = static_cast<uInt>(row.size());
    // Only the last row ends the stream; before that zlib may hold data back, so a row need not
    // produce output.
    const int flush = r + 1 == rows ? Z_FINISH : Z_NO_FLUSH;
    // A full chunk means more output may be waiting, so deflate is called again until it leaves
    // room.
    do {
      z.next_out = chunk.data();
      z.avail_out = static_cast<uInt>(chunk.size());
      deflate(&z, flush);
      out.insert(out.end(), chunk.data(), z.next_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return out;
}

Bytes BitString(const std::string& bits) {
  Bytes out;
  int n = 0;
  for (char c : bits) {
    // Blanks and other characters only group the codes for the eye and do not count as bits: "1000
    // 0011" gives the one byte 0x83.
    if (c != '0' && c != '1') continue;
    if (n % 8 == 0) out.push_back(0);
    if (c == '1') out.back() |= static_cast<std::uint8_t>(0x80 >> (n % 8));
    ++n;
  }
  return out;
}

}  // namespace zbtest

// Hand-made TIFF files for the reader's tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "zeigbild/tiff/ccitt.h"
#include "zeigbild/tiff/codecs.h"
#include "zeigbild/tiff/tiff.h"

namespace zbtest {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint16_t kByte = 1;
inline constexpr std::uint16_t kAscii = 2;
inline constexpr std::uint16_t kShort = 3;
inline constexpr std::uint16_t kLong = 4;
inline constexpr std::uint16_t kRational = 5;

// One directory entry. Values that fit into the 4-byte field are stored there, the others
// after the image data with the field pointing to them. With `field` set, the field holds that
// 32-bit number and no values are written (for counts and offsets that point nowhere).
struct Field {
  std::uint16_t tag = 0;
  std::uint16_t type = kShort;
  std::uint32_t count = 1;
  std::vector<std::uint32_t> values;
  bool raw_field = false;
  std::uint32_t field = 0;
};

Field Short(std::uint16_t tag, std::uint32_t value);
Field Long(std::uint16_t tag, std::uint32_t value);
Field Table(std::uint16_t tag, std::uint16_t type, std::vector<std::uint32_t> values);
Field Raw(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t field);

// A file: header, strip data, out-of-line values, then the directory (entries in the given
// order). Tags 273 and 279 given without values are filled in from the strips.
struct TiffFile {
  bool motorola = false;
  std::vector<Bytes> strips;
  std::vector<Field> fields;
  std::uint16_t strip_table_type = kLong;
  std::uint16_t byte_count_type = kLong;
};

Bytes Build(const TiffFile& file);

// A bilevel image with the usual entries (width, height, 1 bit, compression, photometric,
// strip offsets, rows per strip, strip byte counts).
TiffFile Bilevel(std::uint16_t width, std::uint16_t height, std::uint16_t compression,
                 std::vector<Bytes> strips, bool motorola = false);

// The file without its PhotometricInterpretation entry (tag 262).
TiffFile WithoutPhotometric(TiffFile file);

// Writes the bytes to a fresh file in the test's temporary folder; returns its path.
std::string WriteTemp(const std::string& name, const Bytes& bytes);

// Captures the reader's console: text as written, "\n" for a line end, "\a" for the bell.
struct ConsoleCapture {
  std::string text;
  explicit ConsoleCapture(zb::TiffReader& reader);
  ~ConsoleCapture();
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

 private:
  zb::TiffReader& reader_;
};

// Modified Huffman: every code of a colour (terminating, make-up, extended make-up), the code
// of a run length, the bits of one run (make-up codes, 2560 as often as needed, then the
// terminating code), and of one row of runs, white first, padded to a byte boundary.
std::vector<zb::ccitt::Code> CodesOf(zb::ccitt::Colour colour);
std::string CodeFor(zb::ccitt::Colour colour, int run);
std::string RunBits(zb::ccitt::Colour colour, int run);
std::string RowBits(const std::vector<int>& runs);

// A zlib stream of `rows` rows of `row_bytes` bytes, each 0 but for what `draw` puts into it
// (the row's number, its bytes), compressed a row at a time.
Bytes DeflatedRows(std::size_t rows, std::size_t row_bytes,
                   const std::function<void(std::size_t, Bytes&)>& draw);

// A stream of an LZW or Deflate decoder, up to `room` bytes, decoded a stretch at a time into a
// buffer that keeps only the last kCodecHistoryBytes before each stretch, as the reader does:
// the bytes and whether the data was found damaged.
template <typename Codec>
std::pair<Bytes, bool> Stretched(Codec& codec, const Bytes& stream, std::size_t room,
                                 std::size_t stretch) {
  codec.Start(stream);
  const std::size_t size = zb::kCodecHistoryBytes + stretch;
  Bytes buf(size + zb::kCodecSpareBytes);
  Bytes out;
  std::size_t written = 0;
  for (bool first = true;; first = false) {
    if (written == size) {
      std::copy(buf.begin() + static_cast<long>(stretch), buf.begin() + static_cast<long>(size),
                buf.begin());
      written = zb::kCodecHistoryBytes;
    }
    const std::size_t k = std::min(size - written, room - out.size());
    if (k == 0 && !first) return {out, false};
    const zb::Inflated r = codec.Continue(buf.data(), buf.data() + written, buf.data() + written + k);
    out.insert(out.end(), buf.begin() + static_cast<long>(written),
               buf.begin() + static_cast<long>(written + r.bytes));
    written += r.bytes;
    if (r.ended) return {out, r.damaged};
  }
}

// Bits "1110 0000 00" -> bytes, most significant first, padded with 0.
Bytes BitString(const std::string& bits);

}  // namespace zbtest

#include "zeigbild/tiff/tiff.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "zeigbild/tiff/ccitt.h"
#include "zeigbild/tiff/codecs.h"
#include "zeigbild/tiff/fax.h"

namespace zb {
namespace {

// Whole runs of PackBits are stored in words and may write up to this many bytes past the end
// of the row into spare bytes behind it.
constexpr std::size_t kSpareBytes = 128 + 16;

constexpr std::uint16_t kVersion = 42;

constexpr std::array<std::uint8_t, 256> MakeReversedBits() {
  std::array<std::uint8_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned r = 0;
    for (unsigned b = 0; b < 8; ++b) r |= ((i >> b) & 1u) << (7 - b);
    t[i] = static_cast<std::uint8_t>(r);
  }
  return t;
}
constexpr std::array<std::uint8_t, 256> kReversedBits = MakeReversedBits();
constexpr std::size_t kHeaderBytes = 12;
constexpr std::size_t kEntryBytes = 12;

// Entry types whose values the reader reads.
constexpr std::uint16_t kTypeByte = 1;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

struct Entry {
  std::uint16_t tag = 0;
  std::uint16_t type = 0;
  std::uint32_t count = 0;
  std::array<std::uint8_t, 4> field{};  // value or offset, as stored in the file
};

// Strips of the compressions that decode a strip as a whole (Group 3 and 4, LZW, Deflate):
// each holds RowsPerStrip rows (all rows when the tag is missing).
struct StripRows {
  std::uint32_t rowsStarted = 0;  // rows of the strips begun so far
  std::uint32_t rowsLeft = 0;     // rows of the current strip still to deliver
  std::uint32_t row = 0;          // the next row's number in the image
  fax::Decoder fax;
  // LZW and Deflate: the strip's rows, decoded at its start.
  std::vector<std::uint8_t> decoded;
  std::size_t decodedRows = 0;  // rows the buffer holds
  std::size_t validBytes = 0;
  std::size_t nextRow = 0;                                // in the strip
  std::size_t damagedRow = static_cast<std::size_t>(-1);  // in the strip
  Inflater inflater;
};

struct TiffState {
  TiffImage image;
  int error = kTiffErrorNone;
  std::uint32_t errorDetail = 0;
  TiffConsole console;

  std::vector<std::uint8_t> fileBytes;  // the file TiffOpen loaded
  std::span<const std::uint8_t> bytes;  // the open file
  bool open = false;
  std::vector<std::uint8_t> reversed;  // the bytes with each byte's bits reversed (fill order 2)
  std::span<const std::uint8_t> data;  // where the strips are read: bytes or reversed
  std::size_t pos = 0;                 // reading position in data
  bool dataEnd = false;                // nothing more to read at the reading position

  bool reading = false;
  bool complement = false;  // rows deliver the complement of the stored bits
  std::vector<std::uint8_t> row;
  std::size_t currentStrip = 0;  // 1-based
  std::int64_t bytesLeft = 0;

  // Modified Huffman bit reader: the next bits of the data, most significant first.
  std::uint64_t bits = 0;
  int bitCount = 0;

  // PackBits run that goes on past the end of a row.
  std::size_t literalLeft = 0;
  std::size_t repeatLeft = 0;
  std::uint8_t repeatByte = 0;

  std::unique_ptr<StripRows> strips;
};

TiffState tiff;

// ---- console ----

void Write(std::string_view text) {
  if (tiff.console.write) tiff.console.write(text);
}
void LineEnd() {
  if (tiff.console.lineEnd) tiff.console.lineEnd();
}
void Bell() {
  if (tiff.console.bell) tiff.console.bell();
}

// ---- numbers in the file's byte order ----

std::uint16_t U16(const std::uint8_t* p) {
  return tiff.image.motorola ? static_cast<std::uint16_t>((p[0] << 8) | p[1])
                             : static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t U32(const std::uint8_t* p) {
  const std::uint32_t b0 = p[0], b1 = p[1], b2 = p[2], b3 = p[3];
  return tiff.image.motorola ? (b0 << 24) | (b1 << 16) | (b2 << 8) | b3
                             : b0 | (b1 << 8) | (b2 << 16) | (b3 << 24);
}

// ---- the bytes of the file ----

std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) {
  if (offset >= tiff.bytes.size()) return 0;
  const std::size_t k = std::min<std::size_t>(n, tiff.bytes.size() - offset);
  std::memcpy(dst, tiff.bytes.data() + offset, k);
  return k;
}

// ---- the directory ----

std::size_t TypeSize(std::uint16_t type) {
  switch (type) {
    // clang-format off
    case 1: case 2: case 6: case 7: return 1;   // BYTE ASCII SBYTE UNDEFINED
    case 3: case 8: return 2;                   // SHORT SSHORT
    case 5: case 10: case 12: return 8;         // RATIONAL SRATIONAL DOUBLE
    default: return 4;                          // LONG SLONG FLOAT and unknown types
      // clang-format on
  }
}

// The single value in the entry's field: a value of 1 or 2 bytes stands at the field's start
// in either byte order, anything else is the field as a 32-bit number.
std::uint32_t FieldValue(const Entry& e) {
  switch (TypeSize(e.type)) {
    // clang-format off
    case 1: return e.field[0];
    case 2: return U16(e.field.data());
    default: return U32(e.field.data());
      // clang-format on
  }
}

std::uint32_t FieldOffset(const Entry& e) { return U32(e.field.data()); }

// Reads the first n values of the entry's type (BYTE, SHORT, LONG; other types give none)
// from the field when count values fit into it, else from the file at the field's offset.
// Values that cannot be read are not delivered.
template <typename Sink>
void ReadValues(const Entry& e, std::uint64_t count, std::size_t n, Sink&& sink) {
  if (e.type != kTypeByte && e.type != kTypeShort && e.type != kTypeLong) return;
  const std::size_t size = TypeSize(e.type);
  n = static_cast<std::size_t>(std::min<std::uint64_t>(n, count));
  std::array<std::uint8_t, 3 * 256 * 4> buffer{};
  const std::uint8_t* data = e.field.data();
  std::size_t available = n;
  if (count * size > e.field.size()) {
    n = std::min(n, buffer.size() / size);
    available = ReadAt(FieldOffset(e), buffer.data(), n * size) / size;
    data = buffer.data();
  }
  for (std::size_t i = 0; i < available; ++i) {
    const std::uint8_t* p = data + i * size;
    sink(i, size == 1 ? std::uint32_t{*p} : size == 2 ? std::uint32_t{U16(p)} : U32(p));
  }
}

std::uint8_t Low8(std::uint32_t v) { return static_cast<std::uint8_t>(v & 0xFFu); }
std::uint16_t Low16(std::uint32_t v) { return static_cast<std::uint16_t>(v & 0xFFFFu); }

// Tag 320: three runs of values (red, green, blue), each reduced to 6 bits.
void ReadColourMap(const Entry& e) {
  TiffImage& im = tiff.image;
  std::uint64_t count = e.count;
  if (e.type == kTypeShort && (count == 1536 || count == 96)) count /= 2;
  const std::size_t run = static_cast<std::size_t>(std::min<std::uint64_t>(256, count / 3));
  ReadValues(e, count, 3 * run, [&](std::size_t i, std::uint32_t v) {
    const auto six =
        static_cast<std::uint8_t>(e.type == kTypeByte ? (v & 0xFFu) >> 2 : (v & 0xFFFFu) >> 10);
    TiffColour& c = im.colourMap[i % run];
    (i < run ? c.red : i < 2 * run ? c.green : c.blue) = six;
  });
}

// Handles one entry; false when its count breaks the tag's rule.
bool HandleEntry(const Entry& e) {
  TiffImage& im = tiff.image;
  const bool single = e.count == 1;
  switch (e.tag) {
    // clang-format off
    case 253: if (!single) return false; im.imageClass = Low8(FieldValue(e)); return true;
    case 254: if (!single) return false; im.newSubfileType = Low8(FieldValue(e)); return true;
    case 255: if (!single) return false; im.subfileType = Low8(FieldValue(e)); return true;
    case 256: if (!single) return false; im.width = Low16(FieldValue(e)); return true;
    case 257: if (!single) return false; im.height = Low16(FieldValue(e)); return true;
    case 258:
      im.bitsPerSampleCount = e.count;
      if (single) {
        im.bitsPerSample[0] = FieldValue(e);
      } else {
        ReadValues(e, e.count, im.bitsPerSample.size(),
                   [&](std::size_t i, std::uint32_t v) { im.bitsPerSample[i] = v; });
      }
      return true;
    case 259: if (!single) return false; im.compression = Low16(FieldValue(e)); return true;
    case 262:
      if (!single) return false;
      im.photometric = Low8(FieldValue(e));
      im.photometricGiven = true;
      return true;
    case 266: if (!single) return false; im.fillOrder = Low8(FieldValue(e)); return true;
    case 273:
      im.stripCount = Low16(e.count);
      if (single) {
        im.strips[0].offset = FieldValue(e);
      } else {
        ReadValues(e, e.count, std::min<std::size_t>(im.stripCount, kTiffMaxStrips),
                   [&](std::size_t i, std::uint32_t v) { im.strips[i].offset = v; });
      }
      return true;
    case 277: if (!single) return false; im.samplesPerPixel = Low8(FieldValue(e)); return true;
    case 278: if (!single) return false; im.rowsPerStrip = Low16(FieldValue(e)); return true;
    case 279:
      if (e.count <= kTiffMaxStrips && e.count != im.stripCount) return false;
      if (single) {
        im.strips[0].byteCount = FieldValue(e);
      } else {
        ReadValues(e, e.count, std::min<std::size_t>(im.stripCount, kTiffMaxStrips),
                   [&](std::size_t i, std::uint32_t v) { im.strips[i].byteCount = v; });
      }
      return true;
    case 282:
    case 283: {
      if (!single) return false;
      std::array<std::uint8_t, 8> pair{};
      if (ReadAt(FieldOffset(e), pair.data(), pair.size()) == pair.size()) {
        auto& target = e.tag == 282 ? im.xResolution : im.yResolution;
        target = {U32(pair.data()), U32(pair.data() + 4)};
      }
      return true;
    }
    case 284: if (!single) return false; im.planarConfiguration = Low8(FieldValue(e)); return true;
    case 290: if (!single) return false; im.grayResponseUnit = Low16(FieldValue(e)); return true;
    case 291: {
      const std::uint32_t count = single ? 256 : e.count;
      im.grayResponseCount = count;
      ReadValues(e, count, im.grayResponseCurve.size(),
                 [&](std::size_t i, std::uint32_t v) { im.grayResponseCurve[i] = Low16(v); });
      return true;
    }
    case 292: if (single) im.t4Options = FieldValue(e); return true;
    case 293: if (single) im.t6Options = FieldValue(e); return true;
    case 296: if (!single) return false; im.resolutionUnit = Low8(FieldValue(e)); return true;
    case 301: if (!single) return false; im.tag301 = Low8(FieldValue(e)); return true;
    case 317: if (single) im.predictor = Low16(FieldValue(e)); return true;
    case 320: ReadColourMap(e); return true;
    default: return true;
      // clang-format on
  }
}

void DeriveClass() {
  TiffImage& im = tiff.image;
  if (im.imageClass != kTiffUnclassified) return;
  switch (im.photometric) {
    // clang-format off
    case 0:
    case 1: im.imageClass = im.bitsPerSample[0] == 1 ? kTiffBilevel : kTiffGreyScale; break;
    case 2: im.imageClass = im.samplesPerPixel == 3 ? kTiffRgb : kTiffUnclassified; break;
    case 3: im.imageClass = im.samplesPerPixel == 1 ? kTiffPalette : kTiffUnclassified; break;
    default: im.imageClass = kTiffUnclassified; break;
      // clang-format on
  }
}

bool Fail(int code, std::uint32_t detail = 0) {
  tiff.error = code;
  tiff.errorDetail = detail;
  tiff.bytes = {};
  tiff.fileBytes = {};
  tiff.open = false;
  return false;
}

// Loads the whole file (at most 4 GiB: offsets are 32-bit); false when it cannot be opened or
// its memory cannot be had. A read that fails keeps the bytes read before.
bool LoadFile(const std::string& fileName) {
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName.c_str(), "rb"));
  if (!file) return false;
  struct stat st {};
  if (fstat(fileno(file.get()), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(
      static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0)), 0xFFFFFFFFu));
  try {
    tiff.fileBytes.resize(size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  tiff.fileBytes.resize(std::fread(tiff.fileBytes.data(), 1, size, file.get()));
  return true;
}

// ---- uncompressed, Modified Huffman and PackBits: the strip's data read on as a stream ----

void StopData() {
  tiff.pos = tiff.data.size();
  tiff.dataEnd = true;
  tiff.bits = 0;
  tiff.bitCount = 0;
  tiff.literalLeft = tiff.repeatLeft = 0;
}

// Goes to the strip's offset; the data goes on to the end of the file.
void BeginStrip(std::size_t strip) {
  StopData();
  tiff.currentStrip = strip;
  const TiffStrip& s = tiff.image.strips[strip - 1];
  tiff.bytesLeft = s.byteCount;
  if (s.offset < tiff.data.size()) {
    tiff.pos = s.offset;
    tiff.dataEnd = false;
  }
}

bool NextByte(std::uint8_t& b) {
  if (tiff.pos >= tiff.data.size()) return false;
  b = tiff.data[tiff.pos++];
  return true;
}

// Copies up to n bytes of data; returns how many there were.
std::size_t TakeBytes(std::uint8_t* dst, std::size_t n) {
  const std::size_t k = std::min(n, tiff.data.size() - std::min(tiff.pos, tiff.data.size()));
  if (k > 0) std::memcpy(dst, tiff.data.data() + tiff.pos, k);
  tiff.pos += k;
  return k;
}

// Returns the bytes of the row that were read: less when the data ended inside the row.
std::size_t ReadUncompressedRow(std::span<std::uint8_t> row) {
  const std::size_t got = TakeBytes(row.data(), row.size());
  std::memset(row.data() + got, 0, row.size() - got);
  tiff.bytesLeft -= static_cast<std::int64_t>(row.size());
  return got;
}

// Whole runs that lie in the data and fit into the row; returns the bytes taken.
std::int64_t PackBitsWholeRuns(std::span<std::uint8_t> row, std::size_t& filled) {
  const std::uint8_t* in = tiff.data.data();
  std::uint8_t* out = row.data();
  std::size_t p = std::min(tiff.pos, tiff.data.size());
  const std::size_t end = tiff.data.size();
  const std::size_t start = p;
  while (end - p >= 2 && filled < row.size()) {
    const std::uint8_t n = in[p];
    const std::size_t room = row.size() - filled;
    if (n < 128) {
      const std::size_t k = std::size_t{n} + 1;
      if (k > room || end - p < k + 16) break;  // copied in blocks of 16 bytes
      for (std::size_t i = 0; i < k; i += 16) std::memcpy(out + filled + i, in + p + 1 + i, 16);
      p += k + 1;
      filled += k;
    } else if (n > 128) {
      const std::size_t k = 257u - n;
      if (k > room) break;
      const std::uint64_t word = 0x0101010101010101u * in[p + 1];
      for (std::size_t i = 0; i < k; i += 8) std::memcpy(out + filled + i, &word, 8);
      p += 2;
      filled += k;
    } else {
      ++p;
    }
  }
  tiff.pos = p;
  return static_cast<std::int64_t>(p - start);
}

// One step of a run across the end of the data or of the row; false when the data ended.
bool PackBitsStep(std::span<std::uint8_t> row, std::size_t& filled, std::int64_t& taken) {
  if (tiff.literalLeft > 0) {
    const std::size_t want = std::min(tiff.literalLeft, row.size() - filled);
    const std::size_t got = TakeBytes(row.data() + filled, want);
    filled += got;
    taken += static_cast<std::int64_t>(got);
    tiff.literalLeft -= got;
    return got == want;
  }
  if (tiff.repeatLeft > 0) {
    const std::size_t k = std::min(tiff.repeatLeft, row.size() - filled);
    std::memset(row.data() + filled, tiff.repeatByte, k);
    filled += k;
    tiff.repeatLeft -= k;
    return true;
  }
  std::uint8_t n = 0;
  if (!NextByte(n)) return false;
  ++taken;
  if (n < 128) {
    tiff.literalLeft = std::size_t{n} + 1;
  } else if (n > 128) {
    if (!NextByte(tiff.repeatByte)) return false;
    ++taken;
    tiff.repeatLeft = 257u - n;
  }
  return true;
}

// Returns the bytes of the row that were filled.
std::size_t ReadPackBitsRow(std::span<std::uint8_t> row) {
  std::size_t filled = 0;
  std::int64_t taken = 0;
  while (filled < row.size()) {
    if (tiff.literalLeft == 0 && tiff.repeatLeft == 0) taken += PackBitsWholeRuns(row, filled);
    if (filled == row.size() || !PackBitsStep(row, filled, taken)) break;
  }
  if (filled < row.size()) std::memset(row.data() + filled, 0, row.size() - filled);
  tiff.bytesLeft -= taken;
  return filled;
}

// The Modified Huffman data as bits, most significant first: `count` bits at the top of
// `bits`, 0 below.
struct HuffmanBits {
  std::uint64_t bits;
  int count;

  void Refill() {
    if (tiff.pos <= tiff.data.size() && tiff.data.size() - tiff.pos >= 8) {
      const std::uint8_t* p = tiff.data.data() + tiff.pos;
      std::uint64_t word = 0;
      for (int i = 0; i < 8; ++i) word = (word << 8) | p[i];
      const int bytes = (64 - count) / 8;
      bits |= (word >> count) & (~std::uint64_t{0} << (64 - count - 8 * bytes));
      count += 8 * bytes;
      tiff.pos += static_cast<std::size_t>(bytes);
      return;
    }
    while (count <= 56) {
      std::uint8_t b = 0;
      if (!NextByte(b)) return;
      bits |= std::uint64_t{b} << (56 - count);
      count += 8;
    }
  }
};

void WriteDiagnostic(ccitt::Colour colour, const ccitt::Step& step, std::uint64_t run) {
  char text[64];
  std::snprintf(text, sizeof text, "!!%c%3u:%llu %02X !!",
                colour == ccitt::Colour::Black ? 'S' : 'W', unsigned{step.bits},
                static_cast<unsigned long long>(run), unsigned{step.value});
  Write(text);
}

// One run of the colour; false when the data ended inside it.
bool HuffmanRun(HuffmanBits& in, ccitt::Colour& colour, std::uint64_t& run,
                std::uint64_t& rowBits) {
  static const auto& whiteSteps = ccitt::StepTable(ccitt::Colour::White);
  static const auto& blackSteps = ccitt::StepTable(ccitt::Colour::Black);
  const auto& table = colour == ccitt::Colour::White ? whiteSteps : blackSteps;
  run = 0;
  for (;;) {
    if (in.count < ccitt::kMaxCodeBits) in.Refill();
    const ccitt::Step step = table[in.bits >> (64 - ccitt::kMaxCodeBits)];
    if (step.bits > in.count) return false;
    in.bits <<= step.bits;
    in.count -= step.bits;
    rowBits += step.bits;
    if (step.outcome == ccitt::Outcome::MakeUp) {
      run += step.value;
      continue;
    }
    if (step.outcome == ccitt::Outcome::Terminating) run += step.value;
    if (step.outcome == ccitt::Outcome::InvalidBell) Bell();
    if (step.outcome == ccitt::Outcome::Invalid || step.outcome == ccitt::Outcome::InvalidBell) {
      WriteDiagnostic(colour, step, run);
      colour = ccitt::Colour::White;
      if (run == 0) run = tiff.image.width;
    }
    return true;
  }
}

// Returns false when the data ended inside the row. Black runs become 1 bits, or white runs
// when the rows deliver the complement.
bool ReadHuffmanRow(std::span<std::uint8_t> row) {
  std::memset(row.data(), 0, row.size());
  const std::uint64_t width = tiff.image.width;
  const ccitt::Colour ones = tiff.complement ? ccitt::Colour::White : ccitt::Colour::Black;
  HuffmanBits in{tiff.bits, tiff.bitCount};
  std::uint64_t pos = 0;
  std::uint64_t rowBits = 0;
  bool ok = true;
  ccitt::Colour colour = ccitt::Colour::White;
  while (pos < width) {
    std::uint64_t run = 0;
    if (!HuffmanRun(in, colour, run, rowBits)) {
      ok = false;
      break;
    }
    if (colour == ones) fax::SetOnes(row.data(), pos, std::min(pos + run, width));
    pos += run;
    colour = colour == ccitt::Colour::White ? ccitt::Colour::Black : ccitt::Colour::White;
  }
  // The next row starts at a byte boundary.
  const int partial = in.count & 7;
  tiff.bits = in.bits << partial;
  tiff.bitCount = in.count - partial;
  tiff.bytesLeft -= static_cast<std::int64_t>((rowBits + 7) / 8);
  return ok;
}

void ComplementBytes(std::span<std::uint8_t> bytes) {
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(~b);
}

std::span<std::uint8_t> ReadStreamRow() {
  const std::span<std::uint8_t> row(tiff.row.data(), TiffRowBytes());
  if (tiff.dataEnd && tiff.repeatLeft == 0) {  // past the data: empty rows
    std::memset(row.data(), 0, row.size());
    return row;
  }
  bool complete = true;
  // A row of width 0 takes nothing from the data.
  if (!row.empty()) {
    std::size_t valid = row.size();
    if (tiff.image.compression == kTiffCcittHuffman) {
      complete = ReadHuffmanRow(row);
    } else {
      valid = tiff.image.compression == kTiffNoCompression ? ReadUncompressedRow(row)
                                                           : ReadPackBitsRow(row);
      complete = valid == row.size();
      if (tiff.complement) ComplementBytes(row.first(valid));
    }
  }
  // A row that ran into the end of the file uses up its strip; without byte counts nothing
  // follows.
  if (!complete) tiff.bytesLeft = std::min<std::int64_t>(tiff.bytesLeft, 0);
  if (!complete && tiff.image.strips[0].byteCount == 0) StopData();
  // A PackBits repeat whose two bytes end the strip may still owe rows of its run: the strip
  // is used up when that run has been delivered too.
  if (tiff.image.strips[0].byteCount > 0 && tiff.bytesLeft <= 0 && tiff.currentStrip > 0 &&
      tiff.repeatLeft == 0) {
    const std::size_t strips = std::min<std::size_t>(tiff.image.stripCount, kTiffMaxStrips);
    if (tiff.currentStrip < strips) {
      BeginStrip(tiff.currentStrip + 1);
    } else {
      StopData();  // past the last strip: no more data
    }
  }
  return row;
}

// ---- Group 3 and 4, LZW, Deflate: strip by strip ----

bool DecodesStripWise(std::uint16_t compression) {
  switch (compression) {
    // clang-format off
    case kTiffGroup3: case kTiffGroup4: case kTiffLzw: case kTiffDeflate: case kTiffDeflateOld:
      return true;
    default: return false;
      // clang-format on
  }
}

// The data of strip i (0-based): from its offset for its byte count, or to the end of the file
// without one.
std::span<const std::uint8_t> StripData(std::size_t i) {
  const TiffStrip& s = tiff.image.strips[i];
  if (s.offset >= tiff.data.size()) return {};
  const std::size_t left = tiff.data.size() - s.offset;
  return tiff.data.subspan(s.offset,
                           s.byteCount == 0 ? left : std::min<std::size_t>(left, s.byteCount));
}

constexpr const char* kDamaged = "Daten fehlerhaft";
constexpr const char* kUncompressed = "unkomprimierter Modus wird nicht unterst\x81tzt";

// "!!G4 Zeile 17: Daten fehlerhaft !!" and a line end.
void Note(std::uint32_t row, const char* reason) {
  const char* kind = "Deflate";
  switch (tiff.image.compression) {
    // clang-format off
    case kTiffGroup3: kind = "G3"; break;
    case kTiffGroup4: kind = "G4"; break;
    case kTiffLzw: kind = "LZW"; break;
    default: break;
      // clang-format on
  }
  char text[96];
  std::snprintf(text, sizeof text, "!!%s Zeile %u: %s !!", kind, unsigned{row} + 1, reason);
  Write(text);
  LineEnd();
}

void DecodeWholeStrip(StripRows& s, std::span<const std::uint8_t> in) {
  const std::size_t rowBytes = TiffRowBytes();
  const bool lzw = tiff.image.compression == kTiffLzw;
  const std::size_t bound = lzw ? LzwBound(in.size()) : InflateBound(in.size());
  s.decodedRows = std::min<std::size_t>(s.rowsLeft, bound / rowBytes + 1);
  const std::size_t size = s.decodedRows * rowBytes;
  if (s.decoded.size() < size + kCodecSpareBytes) s.decoded.resize(size + kCodecSpareBytes);
  const std::span<std::uint8_t> out(s.decoded.data(), size);
  const Decoded d = lzw ? LzwDecode(in, out) : s.inflater.Decode(in, out);
  s.validBytes = d.bytes;
  std::memset(out.data() + d.bytes, 0, size - d.bytes);
  s.damagedRow = d.damaged ? d.bytes / rowBytes : static_cast<std::size_t>(-1);
}

// Begins the next strip; false when there is none.
bool BeginStripRows(StripRows& s) {
  const std::size_t strips = std::min<std::size_t>(tiff.image.stripCount, kTiffMaxStrips);
  const std::uint32_t height = tiff.image.height;
  if (tiff.currentStrip >= strips || s.rowsStarted >= height) return false;
  const std::size_t i = tiff.currentStrip++;
  const std::uint32_t perStrip = tiff.image.rowsPerStrip == 0 ? height : tiff.image.rowsPerStrip;
  s.rowsLeft = std::min(perStrip, height - s.rowsStarted);
  s.rowsStarted += s.rowsLeft;
  s.nextRow = 0;
  const std::span<const std::uint8_t> in = StripData(i);
  switch (tiff.image.compression) {
    case kTiffGroup3:
      s.fax.Start(
          in,
          tiff.image.t4Options & kTiffT4TwoD ? fax::Coding::Group3TwoD : fax::Coding::Group3OneD,
          tiff.image.width);
      break;
    case kTiffGroup4:
      s.fax.Start(in, fax::Coding::Group4, tiff.image.width);
      break;
    default:
      DecodeWholeStrip(s, in);
      break;
  }
  return true;
}

void ReadFaxRow(StripRows& s, std::span<std::uint8_t> row) {
  const fax::Row r = s.fax.Next();
  if (r == fax::Row::End) {
    std::memset(row.data(), 0, row.size());
    return;
  }
  s.fax.Paint(!tiff.complement, row.data());
  if (r == fax::Row::Damaged) Note(s.row, kDamaged);
  if (r == fax::Row::Uncompressed) Note(s.row, kUncompressed);
}

std::span<std::uint8_t> ReadBufferedRow(StripRows& s, std::span<std::uint8_t> row) {
  const std::size_t rowBytes = row.size();
  const std::size_t i = s.nextRow++;
  if (i == s.damagedRow) Note(s.row, kDamaged);
  if (i >= s.decodedRows) {
    std::memset(row.data(), 0, rowBytes);
    return row;
  }
  const std::span<std::uint8_t> decoded(s.decoded.data() + i * rowBytes, rowBytes);
  if (tiff.complement && s.validBytes > i * rowBytes)
    ComplementBytes(decoded.first(std::min(rowBytes, s.validBytes - i * rowBytes)));
  return decoded;
}

std::span<std::uint8_t> ReadStripRow() {
  StripRows& s = *tiff.strips;
  const std::span<std::uint8_t> row(tiff.row.data(), TiffRowBytes());
  std::span<std::uint8_t> result = row;
  if (row.empty()) {
    // A row of width 0 takes nothing from the data.
  } else if (s.rowsLeft == 0 && !BeginStripRows(s)) {
    std::memset(row.data(), 0, row.size());
  } else {
    --s.rowsLeft;
    if (tiff.image.compression == kTiffGroup3 || tiff.image.compression == kTiffGroup4)
      ReadFaxRow(s, row);
    else
      result = ReadBufferedRow(s, row);
  }
  ++s.row;
  return result;
}

bool ReadDirectory(std::uint32_t ifd) {
  tiff.error = kTiffErrorRead;
  std::array<std::uint8_t, 2> countBytes{};
  if (ReadAt(ifd, countBytes.data(), countBytes.size()) != countBytes.size())
    return Fail(kTiffErrorRead);
  const std::uint16_t entryCount = U16(countBytes.data());
  if (entryCount > kTiffMaxEntries) return Fail(kTiffErrorDirectorySize, entryCount);

  std::array<std::uint8_t, kTiffMaxEntries * kEntryBytes> raw{};
  const std::size_t rawBytes = std::size_t{entryCount} * kEntryBytes;
  if (ReadAt(std::uint64_t{ifd} + 2, raw.data(), rawBytes) != rawBytes) return Fail(kTiffErrorRead);
  // The pointer to the next directory follows; only the first image is read.

  std::array<Entry, kTiffMaxEntries> entries{};
  for (std::size_t i = 0; i < entryCount; ++i) {
    const std::uint8_t* p = raw.data() + i * kEntryBytes;
    entries[i].tag = U16(p);
    entries[i].type = U16(p + 2);
    entries[i].count = U32(p + 4);
    std::memcpy(entries[i].field.data(), p + 8, 4);
  }

  tiff.error = kTiffErrorEntry;
  for (std::size_t i = 0; i < entryCount; ++i) {
    if (!HandleEntry(entries[i])) return Fail(kTiffErrorEntry);
  }
  return true;
}

bool DeliversComplement(const TiffImage& im) {
  if (im.photometricGiven && im.photometric == kTiffWhiteIsZero) return false;
  if (im.photometricGiven && im.photometric == kTiffBlackIsZero) return true;
  return im.compression == kTiffCcittHuffman || im.compression == kTiffGroup3 ||
         im.compression == kTiffGroup4;
}

}  // namespace

void TiffInit() {
  TiffConsole console = std::move(tiff.console);
  tiff = TiffState{};
  tiff.console = std::move(console);
}

void TiffSetConsole(TiffConsole console) { tiff.console = std::move(console); }

int TiffError() { return tiff.error; }
const TiffImage& TiffDescription() { return tiff.image; }

bool TiffCompressionKnown(std::uint16_t compression) {
  return compression == kTiffNoCompression || compression == kTiffCcittHuffman ||
         compression == kTiffPackBits || DecodesStripWise(compression);
}

bool TiffUsesPredictor() {
  const std::uint16_t c = tiff.image.compression;
  return c == kTiffLzw || c == kTiffDeflate || c == kTiffDeflateOld;
}

bool TiffOpen(const std::string& fileName) {
  TiffClose();
  tiff.image = TiffImage{};
  tiff.errorDetail = 0;
  tiff.error = kTiffErrorOpen;
  if (!LoadFile(fileName)) return Fail(kTiffErrorOpen);
  std::vector<std::uint8_t> loaded = std::move(tiff.fileBytes);
  const bool ok = TiffOpenBytes(loaded);
  tiff.fileBytes = std::move(loaded);  // the span the reader keeps points into it
  if (!ok) tiff.fileBytes = {};
  return ok;
}

bool TiffOpenBytes(std::span<const std::uint8_t> bytes) {
  TiffClose();
  tiff.image = TiffImage{};
  tiff.errorDetail = 0;
  tiff.bytes = bytes;
  tiff.open = true;

  tiff.error = kTiffErrorRead;
  std::array<std::uint8_t, kHeaderBytes> header{};
  if (ReadAt(0, header.data(), header.size()) != header.size()) return Fail(kTiffErrorRead);

  if (header[0] == 'M' && header[1] == 'M') {
    tiff.image.motorola = true;
  } else if (!(header[0] == 'I' && header[1] == 'I')) {
    return Fail(kTiffErrorByteOrder, static_cast<std::uint32_t>(header[0] | (header[1] << 8)));
  }

  tiff.error = kTiffErrorVersion;
  const std::uint16_t version = U16(header.data() + 2);
  if (version != kVersion) return Fail(kTiffErrorVersion, version);

  tiff.error = kTiffErrorFirstDirectory;
  const std::uint32_t ifd = U32(header.data() + 4);
  if (ifd >= tiff.bytes.size()) return Fail(kTiffErrorFirstDirectory, ifd);

  if (!ReadDirectory(ifd)) return false;
  DeriveClass();

  tiff.error = kTiffErrorNone;
  return true;
}

std::string TiffErrorMessage(int code, std::uint32_t detail) {
  char text[80];
  switch (code) {
    // clang-format off
    case kTiffErrorNone: return {};
    case kTiffErrorOpen: return "File nicht gefunden";
    case kTiffErrorRead: return "File Lesefehler";
    case kTiffErrorByteOrder:
      std::snprintf(text, sizeof text, "Byteorder falsch : %04X", detail & 0xFFFFu);
      return text;
    case kTiffErrorVersion:
      std::snprintf(text, sizeof text, "TIFF- Version falsch : %04X", detail & 0xFFFFu);
      return text;
    case kTiffErrorFirstDirectory:
      std::snprintf(text, sizeof text, "1. IFD- Pointer falsch : %08X", unsigned{detail});
      return text;
    case kTiffErrorDirectorySize:
      // "IFD- ist zu groß : <n>  100 ist möglich" in code page 437
      std::snprintf(text, sizeof text, "IFD- ist zu gro\xE1 : %u%5u ist m\x94glich", unsigned{detail},
                    static_cast<unsigned>(kTiffMaxEntries));
      return text;
    case kTiffErrorEntry: return "nicht interpretierbarer Eintrag in IFD";
    default: return "unbekannter Fehler";
      // clang-format on
  }
}

void TiffReportError() {
  if (tiff.error == kTiffErrorNone) return;
  Write(TiffErrorMessage(tiff.error, tiff.errorDetail));
  LineEnd();
}

void TiffStartImage() {
  if (!tiff.open) throw std::logic_error("TiffStartImage: no open TIFF file");
  tiff.row.assign(TiffRowBytes() + kSpareBytes, 0);
  tiff.reading = true;
  tiff.complement = DeliversComplement(tiff.image);
  tiff.data = tiff.bytes;
  tiff.reversed.clear();
  if (tiff.image.fillOrder == 2) {
    tiff.reversed.assign(tiff.bytes.begin(), tiff.bytes.end());
    for (std::uint8_t& b : tiff.reversed) b = kReversedBits[b];
    tiff.data = tiff.reversed;
  }
  tiff.currentStrip = 0;
  tiff.bytesLeft = 0;
  StopData();
  if (DecodesStripWise(tiff.image.compression)) {
    tiff.strips = std::make_unique<StripRows>();
    return;
  }
  tiff.strips.reset();
  if (tiff.image.stripCount > 0) BeginStrip(1);
}

std::size_t TiffRowBytes() { return (std::size_t{tiff.image.width} + 7) / 8; }

std::span<std::uint8_t> TiffReadRow() {
  if (!tiff.reading || !tiff.open) throw std::logic_error("TiffReadRow: TiffStartImage first");
  return tiff.strips ? ReadStripRow() : ReadStreamRow();
}

void TiffClose() {
  tiff.open = false;
  tiff.bytes = {};
  tiff.data = {};
  tiff.fileBytes = {};
  tiff.reversed = {};
  tiff.pos = 0;
  tiff.reading = false;
  tiff.strips.reset();
  tiff.row.clear();
  tiff.row.shrink_to_fit();
}

}  // namespace zb

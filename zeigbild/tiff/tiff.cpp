#include "zeigbild/tiff/tiff.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "zeigbild/tiff/ccitt.h"

namespace zb {
namespace {

// Whole runs of PackBits are stored in words and may write up to this many bytes past the end
// of the row into spare bytes behind it; literal runs may read as far past the read-ahead data.
constexpr std::size_t kSpareBytes = 128 + 16;

constexpr std::uint16_t kVersion = 42;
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

struct TiffState {
  TiffImage image;
  int error = kTiffErrorNone;
  std::uint32_t errorDetail = 0;
  TiffConsole console;

  std::unique_ptr<std::FILE, FileCloser> file;
  std::uint32_t fileSize = 0;
  std::unique_ptr<std::uint8_t[]> readAhead;
  std::size_t aheadPos = 0;
  std::size_t aheadEnd = 0;
  std::uint64_t aheadBase = 0;  // file offset of the read-ahead's first byte
  std::uint64_t filePos = 0;    // file offset of the next read
  bool dataEnd = false;         // nothing more to read at the reading position

  bool reading = false;
  std::vector<std::uint8_t> row;
  std::size_t currentStrip = 0;  // 1-based
  std::int64_t bytesLeft = 0;

  // CCITT bit reader: the next bits of the data, most significant first.
  std::uint64_t bits = 0;
  int bitCount = 0;

  // PackBits run that goes on past the end of a row.
  std::size_t literalLeft = 0;
  std::size_t repeatLeft = 0;
  std::uint8_t repeatByte = 0;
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

// ---- file access ----

std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) {
  if (!tiff.file || offset > std::numeric_limits<long>::max()) return 0;
  if (std::fseek(tiff.file.get(), static_cast<long>(offset), SEEK_SET) != 0) return 0;
  return std::fread(dst, 1, n, tiff.file.get());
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
    case 262: if (!single) return false; im.photometric = Low8(FieldValue(e)); return true;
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
    case 292: return true;
    case 296: if (!single) return false; im.resolutionUnit = Low8(FieldValue(e)); return true;
    case 301: if (!single) return false; im.tag301 = Low8(FieldValue(e)); return true;
    case 320: {
      std::uint64_t count = e.count;
      if (e.type == kTypeShort && (count == 1536 || count == 96)) count /= 2;
      const std::size_t run = static_cast<std::size_t>(std::min<std::uint64_t>(256, count / 3));
      ReadValues(e, count, 3 * run, [&](std::size_t i, std::uint32_t v) {
        const auto six = static_cast<std::uint8_t>(e.type == kTypeByte ? (v & 0xFFu) >> 2
                                                                      : (v & 0xFFFFu) >> 10);
        TiffColour& c = im.colourMap[i % run];
        (i < run ? c.red : i < 2 * run ? c.green : c.blue) = six;
      });
      return true;
    }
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
  tiff.file.reset();
  tiff.readAhead.reset();
  return false;
}

bool OpenFile(const std::string& fileName) {
  tiff.file.reset(std::fopen(fileName.c_str(), "rb"));
  if (!tiff.file) return false;
  struct stat st {};
  if (fstat(fileno(tiff.file.get()), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  tiff.fileSize = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), 0xFFFFFFFFu));
  tiff.readAhead.reset(new (std::nothrow) std::uint8_t[kTiffReadAheadBytes + kSpareBytes]());
  return tiff.readAhead != nullptr;
}

// ---- the data of the strips ----

void StopData() {
  tiff.aheadPos = tiff.aheadEnd = 0;
  tiff.dataEnd = true;
  tiff.bits = 0;
  tiff.bitCount = 0;
  tiff.literalLeft = tiff.repeatLeft = 0;
}

// Goes to the strip's offset with the read-ahead emptied. A strip that starts inside the bytes
// the read-ahead holds is taken from there, without reading them again.
void BeginStrip(std::size_t strip) {
  const std::uint64_t base = tiff.aheadBase;
  const std::size_t held = tiff.aheadEnd;
  StopData();
  tiff.currentStrip = strip;
  const TiffStrip& s = tiff.image.strips[strip - 1];
  tiff.bytesLeft = s.byteCount;
  if (s.offset >= base && s.offset < base + held) {
    tiff.aheadPos = static_cast<std::size_t>(s.offset - base);
    tiff.aheadEnd = held;
    tiff.dataEnd = false;
    return;
  }
  tiff.aheadBase = tiff.filePos = s.offset;
  tiff.dataEnd = std::fseek(tiff.file.get(), static_cast<long>(s.offset), SEEK_SET) != 0;
}

bool FillAhead() {
  if (tiff.dataEnd) return false;
  tiff.aheadPos = 0;
  tiff.aheadBase = tiff.filePos;
  tiff.aheadEnd = std::fread(tiff.readAhead.get(), 1, kTiffReadAheadBytes, tiff.file.get());
  tiff.filePos += tiff.aheadEnd;
  if (tiff.aheadEnd == 0) tiff.dataEnd = true;
  return tiff.aheadEnd != 0;
}

bool NextByte(std::uint8_t& b) {
  if (tiff.aheadPos == tiff.aheadEnd && !FillAhead()) return false;
  b = tiff.readAhead[tiff.aheadPos++];
  return true;
}

// Copies up to n bytes of data; returns how many there were.
std::size_t TakeBytes(std::uint8_t* dst, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    if (tiff.aheadPos == tiff.aheadEnd && !FillAhead()) break;
    const std::size_t k = std::min(n - done, tiff.aheadEnd - tiff.aheadPos);
    std::memcpy(dst + done, tiff.readAhead.get() + tiff.aheadPos, k);
    tiff.aheadPos += k;
    done += k;
  }
  return done;
}

// Returns false when the data ended inside the row.
bool ReadUncompressedRow(std::span<std::uint8_t> row) {
  const std::size_t got = TakeBytes(row.data(), row.size());
  std::memset(row.data() + got, 0, row.size() - got);
  tiff.bytesLeft -= static_cast<std::int64_t>(row.size());
  return got == row.size();
}

bool ReadPackBitsRow(std::span<std::uint8_t> row) {
  std::size_t filled = 0;
  std::int64_t taken = 0;
  bool ok = true;
  while (filled < row.size()) {
    // Whole runs that lie in the read-ahead and fit into the row.
    const std::uint8_t* ahead = tiff.readAhead.get();
    std::uint8_t* out = row.data();
    std::size_t p = tiff.aheadPos;
    const std::size_t end = tiff.aheadEnd;
    while (tiff.literalLeft == 0 && tiff.repeatLeft == 0 && end - p >= 2 && filled < row.size()) {
      const std::uint8_t n = ahead[p];
      const std::size_t room = row.size() - filled;
      if (n < 128) {
        const std::size_t k = std::size_t{n} + 1;
        if (k > room || end - p < k + 1) break;
        for (std::size_t i = 0; i < k; i += 16)
          std::memcpy(out + filled + i, ahead + p + 1 + i, 16);
        p += k + 1;
        taken += static_cast<std::int64_t>(k + 1);
        filled += k;
      } else if (n > 128) {
        const std::size_t k = 257u - n;
        if (k > room) break;
        const std::uint64_t word = 0x0101010101010101u * ahead[p + 1];
        for (std::size_t i = 0; i < k; i += 8) std::memcpy(out + filled + i, &word, 8);
        p += 2;
        taken += 2;
        filled += k;
      } else {
        ++p;
        ++taken;
      }
    }
    tiff.aheadPos = p;
    if (filled == row.size()) break;
    // One step at a time: runs across the end of the read-ahead or of the row.
    if (tiff.literalLeft > 0) {
      const std::size_t want = std::min(tiff.literalLeft, row.size() - filled);
      const std::size_t got = TakeBytes(row.data() + filled, want);
      filled += got;
      taken += static_cast<std::int64_t>(got);
      tiff.literalLeft -= got;
      if (got < want) {
        ok = false;
        break;
      }
    } else if (tiff.repeatLeft > 0) {
      const std::size_t k = std::min(tiff.repeatLeft, row.size() - filled);
      std::memset(row.data() + filled, tiff.repeatByte, k);
      filled += k;
      tiff.repeatLeft -= k;
    } else {
      std::uint8_t n = 0;
      if (!NextByte(n)) {
        ok = false;
        break;
      }
      ++taken;
      if (n < 128) {
        tiff.literalLeft = std::size_t{n} + 1;
      } else if (n > 128) {
        if (!NextByte(tiff.repeatByte)) {
          ok = false;
          break;
        }
        ++taken;
        tiff.repeatLeft = 257u - n;
      }
    }
  }
  if (filled < row.size()) std::memset(row.data() + filled, 0, row.size() - filled);
  tiff.bytesLeft -= taken;
  return ok;
}

// The CCITT data as bits, most significant first: `count` bits at the top of `bits`, 0 below.
struct BitReader {
  std::uint64_t bits;
  int count;

  void Refill() {
    if (tiff.aheadEnd - tiff.aheadPos >= 8) {
      const std::uint8_t* p = tiff.readAhead.get() + tiff.aheadPos;
      std::uint64_t word = 0;
      for (int i = 0; i < 8; ++i) word = (word << 8) | p[i];
      const int bytes = (64 - count) / 8;
      bits |= (word >> count) & (~std::uint64_t{0} << (64 - count - 8 * bytes));
      count += 8 * bytes;
      tiff.aheadPos += static_cast<std::size_t>(bytes);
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

// Sets the bits of pixels [from, to) to 1.
void SetWhite(std::uint8_t* row, std::size_t from, std::size_t to) {
  if (from >= to) return;
  const std::size_t first = from >> 3, last = (to - 1) >> 3;
  const auto head = static_cast<std::uint8_t>(0xFFu >> (from & 7));
  const auto tail = static_cast<std::uint8_t>(0xFFu << (7 - ((to - 1) & 7)));
  if (first == last) {
    row[first] |= head & tail;
  } else {
    row[first] |= head;
    std::memset(row + first + 1, 0xFF, last - first - 1);
    row[last] |= tail;
  }
}

void WriteDiagnostic(ccitt::Colour colour, const ccitt::Step& step, std::uint64_t run) {
  char text[64];
  std::snprintf(text, sizeof text, "!!%c%3u:%llu %02X !!",
                colour == ccitt::Colour::Black ? 'S' : 'W', unsigned{step.bits},
                static_cast<unsigned long long>(run), unsigned{step.value});
  Write(text);
}

bool ReadCcittRow(std::span<std::uint8_t> row) {
  static const auto& whiteSteps = ccitt::StepTable(ccitt::Colour::White);
  static const auto& blackSteps = ccitt::StepTable(ccitt::Colour::Black);
  std::memset(row.data(), 0, row.size());
  const std::uint64_t width = tiff.image.width;
  BitReader in{tiff.bits, tiff.bitCount};
  std::uint64_t pos = 0;
  std::uint64_t rowBits = 0;
  bool ok = true;
  ccitt::Colour colour = ccitt::Colour::White;
  while (pos < width) {
    const auto& table = colour == ccitt::Colour::White ? whiteSteps : blackSteps;
    std::uint64_t run = 0;
    for (;;) {
      if (in.count < ccitt::kMaxCodeBits) in.Refill();
      const ccitt::Step step = table[in.bits >> (64 - ccitt::kMaxCodeBits)];
      if (step.bits > in.count) {
        ok = false;
        break;
      }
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
        if (run == 0) run = width;
      }
      break;
    }
    if (!ok) break;
    if (colour == ccitt::Colour::White) SetWhite(row.data(), pos, std::min(pos + run, width));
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

}  // namespace

void TiffInit() {
  TiffConsole console = std::move(tiff.console);
  tiff = TiffState{};
  tiff.console = std::move(console);
}

void TiffSetConsole(TiffConsole console) { tiff.console = std::move(console); }

int TiffError() { return tiff.error; }
const TiffImage& TiffDescription() { return tiff.image; }

bool TiffOpen(const std::string& fileName) {
  TiffClose();
  tiff.image = TiffImage{};
  tiff.errorDetail = 0;
  tiff.error = kTiffErrorOpen;
  if (!OpenFile(fileName)) return Fail(kTiffErrorOpen);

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
  if (ifd >= tiff.fileSize) return Fail(kTiffErrorFirstDirectory, ifd);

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
  if (!tiff.file || !tiff.readAhead) throw std::logic_error("TiffStartImage: no open TIFF file");
  tiff.row.assign(TiffRowBytes() + kSpareBytes, 0);
  tiff.reading = true;
  tiff.aheadPos = tiff.aheadEnd = 0;
  if (tiff.image.stripCount == 0) {
    tiff.currentStrip = 0;
    tiff.bytesLeft = 0;
    StopData();
    return;
  }
  BeginStrip(1);
}

std::size_t TiffRowBytes() { return (std::size_t{tiff.image.width} + 7) / 8; }

std::span<std::uint8_t> TiffReadRow() {
  if (!tiff.reading || !tiff.file) throw std::logic_error("TiffReadRow: TiffStartImage first");
  const std::span<std::uint8_t> row(tiff.row.data(), TiffRowBytes());
  bool complete = true;
  // A row of width 0 takes nothing from the data.
  if (!row.empty()) {
    switch (tiff.image.compression) {
      // clang-format off
      case kTiffNoCompression: complete = ReadUncompressedRow(row); break;
      case kTiffCcittHuffman: complete = ReadCcittRow(row); break;
      default: complete = ReadPackBitsRow(row); break;
        // clang-format on
    }
  }
  // A row that ran into the end of the file uses up its strip.
  if (!complete) tiff.bytesLeft = std::min<std::int64_t>(tiff.bytesLeft, 0);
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

void TiffClose() {
  tiff.file.reset();
  tiff.readAhead.reset();
  tiff.aheadPos = tiff.aheadEnd = 0;
  tiff.aheadBase = tiff.filePos = 0;
  tiff.reading = false;
  tiff.row.clear();
  tiff.row.shrink_to_fit();
}

}  // namespace zb

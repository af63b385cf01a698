#include "zeigbild/tiff/tiff.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "zeigbild/tiff/ccitt.h"
#include "zeigbild/tiff/codecs.h"
#include "zeigbild/tiff/fax.h"

namespace zb {
namespace {

// Whole runs of PackBits are stored in 16-byte pieces and may write up to this many bytes past
// the end of the row into spare bytes behind it.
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

// What is read of the file at a time: the window, wider only for a row whose data is longer.
constexpr std::size_t kWindowBytes = 256 * 1024;
// The stretch LZW and Deflate decode into at a time, behind the history they keep.
constexpr std::size_t kStretchBytes = 192 * 1024;

struct Entry {
  std::uint16_t tag = 0;
  std::uint16_t type = 0;
  std::uint32_t count = 0;
  std::array<std::uint8_t, 4> field{};  // value or offset, as stored in the file
};

std::uint8_t Low8(std::uint32_t v) { return static_cast<std::uint8_t>(v & 0xFFu); }
std::uint16_t Low16(std::uint32_t v) { return static_cast<std::uint16_t>(v & 0xFFFFu); }

void ReverseBits(std::uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) p[i] = kReversedBits[p[i]];
}

void ComplementBytes(std::uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(~p[i]);
}

// The open file: bytes in memory, or a file read where it is needed (at most 4 GiB: offsets
// are 32-bit).
class Source {
 public:
  Source() = default;
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  ~Source() { Close(); }

  bool OpenFile(const std::string& file_name) {
    Close();
    fd_ = ::open(file_name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return false;
    struct stat st {};
    if (fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
      Close();
      return false;
    }
    size_ = std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0)),
                                    0xFFFFFFFFu);
    return true;
  }
  void OpenMemory(std::span<const std::uint8_t> bytes) {
    Close();
    memory_ = bytes;
    size_ = bytes.size();
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    memory_ = {};
    size_ = 0;
  }
  bool InMemory() const { return fd_ < 0; }
  std::uint64_t Size() const { return size_; }
  std::span<const std::uint8_t> Memory() const { return memory_; }

  // Up to n bytes from offset; how many there were.
  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) const {
    if (offset >= size_) return 0;
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset));
    if (fd_ < 0) {
      std::memcpy(dst, memory_.data() + offset, n);
      return n;
    }
    std::size_t got = 0;
    while (got < n) {
      const ssize_t r = ::pread(fd_, dst + got, n - got, static_cast<off_t>(offset + got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += static_cast<std::size_t>(r);
    }
    return got;
  }

 private:
  int fd_ = -1;
  std::span<const std::uint8_t> memory_;
  std::uint64_t size_ = 0;
};

// Bytes that are not cleared when they are had: they are written before they are read.
class Buffer {
 public:
  std::uint8_t* data() { return bytes_.get(); }
  std::size_t size() const { return size_; }
  // At least n bytes, the first `keep` kept.
  void Grow(std::size_t n, std::size_t keep) {
    std::unique_ptr<std::uint8_t[]> bigger(new std::uint8_t[n]);
    if (keep > 0) std::memcpy(bigger.get(), bytes_.get(), keep);
    bytes_ = std::move(bigger);
    size_ = n;
  }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_ = 0;
};

// Data of the file from a position up to a limit (the end of the file or of a strip), read a
// window at a time (the bytes in memory themselves when they need no change).
class Window {
 public:
  void Reset(const Source* source, bool reverse) {
    source_ = source;
    reverse_ = reverse;
    readable_ = source->Size();
    if (source->InMemory() && !reverse) {  // all of it read already
      data_ = source->Memory().data();
      end_ = static_cast<std::size_t>(readable_);
      next_ = readable_;
    } else {
      data_ = buf_.data();
      end_ = 0;
      next_ = 0;
    }
    at_ = 0;
    Seek(readable_);
  }
  // Reads go on past the limit (the next strip's data, often), but the spans end at it.
  void Seek(std::uint64_t offset, std::uint64_t limit = ~std::uint64_t{0}) {
    limit_ = std::min(limit, readable_);
    const std::uint64_t pos = std::min(offset, limit_);
    const std::uint64_t first = next_ - end_;  // of data_[0]
    if (pos >= first && pos <= next_) {
      at_ = static_cast<std::size_t>(pos - first);
    } else {
      at_ = end_ = 0;
      next_ = pos;
    }
    stop_ = Visible();
  }
  // At least `want` bytes from the position on, or all that are left: the span may be longer.
  std::span<const std::uint8_t> Ahead(std::size_t want) {
    if (stop_ - at_ < want && next_ < limit_) Read(want);
    return {data_ + at_, stop_ - at_};
  }
  // Whether data is left behind the span Ahead gave.
  bool MoreBehind() const { return next_ < limit_; }
  void Take(std::size_t n) { at_ += n; }
  void Release() {
    buf_ = Buffer{};
    data_ = nullptr;
    at_ = end_ = stop_ = 0;
    next_ = 0;
  }

 private:
  void Read(std::size_t want) {
    if (at_ > 0) std::memmove(buf_.data(), buf_.data() + at_, end_ - at_);
    end_ -= at_;
    at_ = 0;
    if (buf_.size() < std::max(want, kWindowBytes)) buf_.Grow(std::max(want, kWindowBytes), end_);
    data_ = buf_.data();
    const std::size_t got = source_->ReadAt(next_, buf_.data() + end_, buf_.size() - end_);
    if (reverse_) ReverseBits(buf_.data() + end_, got);
    end_ += got;
    next_ += got;
    if (got == 0) readable_ = limit_ = next_;  // a read failed: the data ends here
    stop_ = Visible();
  }
  // The end of the bytes at data_ before the limit.
  std::size_t Visible() const {
    const std::uint64_t first = next_ - end_;
    return limit_ <= first ? 0
                           : static_cast<std::size_t>(std::min<std::uint64_t>(end_, limit_ - first));
  }

  const Source* source_ = nullptr;
  bool reverse_ = false;
  const std::uint8_t* data_ = nullptr;  // the bytes in memory, or buf_
  std::uint64_t next_ = 0;              // file offset of data_[end_]
  std::uint64_t limit_ = 0;             // where the data ends
  std::uint64_t readable_ = 0;
  Buffer buf_;
  std::size_t at_ = 0, end_ = 0;  // the bytes read and not taken
  std::size_t stop_ = 0;          // the end of those before the limit
};

// LZW or Deflate rows of one strip: decoded into a buffer a stretch at a time, the last
// kCodecHistoryBytes kept before each stretch for the codes that look back.
class StripStream {
 public:
  void Start(bool lzw, std::span<const std::uint8_t> in, std::size_t row_bytes, std::size_t rows) {
    lzw_ = lzw;
    if (lzw)
      lzw_decoder_.Start(in);
    else
      inflater_.Start(in);
    row_bytes_ = row_bytes;
    left_ = row_bytes * rows;
    const std::size_t size = kCodecHistoryBytes + std::max(kStretchBytes, 2 * row_bytes);
    if (buf_.size() < size + kCodecSpareBytes) buf_.Grow(size + kCodecSpareBytes, 0);
    size_ = size;
    read_ = written_ = 0;
    ended_ = damaged_ = noted_ = false;
  }
  // The next row's bytes as far as the stream gave them (fewer at its end); damaged_here when
  // the stream breaks inside them.
  std::span<const std::uint8_t> Next(bool& damaged_here) {
    while (written_ - read_ < row_bytes_ && !ended_ && left_ > 0) Decode();
    const std::size_t valid = std::min(row_bytes_, written_ - read_);
    damaged_here = damaged_ && !noted_ && valid < row_bytes_;
    if (damaged_here) noted_ = true;
    const std::span<const std::uint8_t> row(buf_.data() + read_, valid);
    read_ += valid;
    return row;
  }

 private:
  void Decode() {
    if (size_ - written_ < std::max(row_bytes_, kStretchBytes / 2)) {
      const std::size_t keep = std::min(read_, written_ - std::min(written_, kCodecHistoryBytes));
      std::memmove(buf_.data(), buf_.data() + keep, written_ - keep);
      read_ -= keep;
      written_ -= keep;
    }
    std::uint8_t* const at = buf_.data() + written_;
    std::uint8_t* const end = at + std::min(size_ - written_, left_);
    // A strip whose rows all fit is decoded in one stretch.
    const bool final = at == buf_.data() && end - at == static_cast<std::ptrdiff_t>(left_);
    const Inflated r = lzw_ ? lzw_decoder_.Continue(buf_.data(), at, end, final)
                            : inflater_.Continue(buf_.data(), at, end);
    written_ += r.bytes;
    left_ -= r.bytes;
    if (r.ended) {
      ended_ = true;
      damaged_ = r.damaged;
    }
  }

  bool lzw_ = false;
  LzwDecoder lzw_decoder_;
  Inflater inflater_;
  Buffer buf_;
  std::size_t size_ = 0;     // of buf_ without its spare bytes
  std::size_t row_bytes_ = 0;
  std::size_t left_ = 0;     // bytes of the strip's rows still to decode
  std::size_t read_ = 0;     // the next row's start in buf_
  std::size_t written_ = 0;  // the end of the decoded bytes in buf_
  bool ended_ = false, damaged_ = false, noted_ = false;
};

constexpr const char* kDamaged = "Daten fehlerhaft";
constexpr const char* kUncompressed = "unkomprimierter Modus wird nicht unterst\x81tzt";

// How the rows of a compression are decoded. The first three read the data from a strip's
// offset on as a stream and go to the next strip by the byte counts; the others decode each
// strip on its own, RowsPerStrip rows of it.
enum class Decoder : std::uint8_t { Uncompressed, PackBits, ModifiedHuffman, Fax, Lzw, Deflate };

struct Codec {
  std::uint16_t compression;
  Decoder decoder;
  bool ccitt;        // without the Photometric tag white runs are delivered as 1 bits
  const char* kind;  // in the notes on damaged data
};

constexpr Codec kCodecs[] = {
    {kTiffNoCompression, Decoder::Uncompressed, false, ""},
    {kTiffCcittHuffman, Decoder::ModifiedHuffman, true, ""},
    {kTiffGroup3, Decoder::Fax, true, "G3"},
    {kTiffGroup4, Decoder::Fax, true, "G4"},
    {kTiffLzw, Decoder::Lzw, false, "LZW"},
    {kTiffDeflate, Decoder::Deflate, false, "Deflate"},
    {kTiffDeflateOld, Decoder::Deflate, false, "Deflate"},
    {kTiffPackBits, Decoder::PackBits, false, ""},
};
// Every other compression is read as PackBits; the viewer refuses those.
constexpr Codec kOtherCodec = {0, Decoder::PackBits, false, ""};

const Codec* KnownCodec(std::uint16_t compression) {
  for (const Codec& c : kCodecs)
    if (c.compression == compression) return &c;
  return nullptr;
}

const Codec& CodecOf(std::uint16_t compression) {
  const Codec* c = KnownCodec(compression);
  return c ? *c : kOtherCodec;
}

bool DecodesStripWise(const Codec& c) {
  return c.decoder == Decoder::Fax || c.decoder == Decoder::Lzw || c.decoder == Decoder::Deflate;
}

bool DeliversComplement(const TiffImage& im, const Codec& codec) {
  if (im.photometric_given && im.photometric == kTiffWhiteIsZero) return false;
  if (im.photometric_given && im.photometric == kTiffBlackIsZero) return true;
  return codec.ccitt;
}

}  // namespace

struct TiffReader::State {
  TiffImage image;
  int error = kTiffErrorNone;
  std::uint32_t error_detail = 0;
  TiffConsole console;

  Source source;
  bool open = false;
  bool reading = false;
  const Codec* codec = &kOtherCodec;  // of the image being read
  Decoder decoder = Decoder::PackBits;  // its decoder
  bool strip_wise = false;
  bool complement = false;  // rows deliver the complement of the stored bits
  std::vector<std::uint8_t> row;
  std::size_t current_strip = 0;  // 1-based for the stream paths, the strips begun for the others

  // ---- uncompressed, Modified Huffman and PackBits: the strip's data read on as a stream ----
  Window window;
  bool data_end = false;  // nothing more to read at the reading position
  std::int64_t bytes_left = 0;
  // PackBits run that goes on past the end of a row.
  std::size_t literal_left = 0;
  std::size_t repeat_left = 0;
  std::uint8_t repeat_byte = 0;
  // Modified Huffman: the span its decoder reads, the notes of the row under way.
  struct HuffmanNote {
    bool bell;
    std::string text;
  };
  std::vector<HuffmanNote> huffman_notes;

  // ---- Group 3 and 4, LZW, Deflate: strip by strip, each RowsPerStrip rows (all rows when the
  // tag is missing) ----
  std::uint32_t rows_started = 0;  // rows of the strips begun so far
  std::uint32_t rows_left = 0;     // rows of the current strip still to deliver
  std::uint32_t row_number = 0;    // the next row's number in the image
  fax::Decoder fax;
  // The span of the window the fax decoder reads, and how it stands before a row.
  std::size_t fax_span_bytes = 0;
  bool fax_started = false;
  fax::Decoder::Saved fax_saved;
  std::unique_ptr<StripStream> stream;

  // ---- console ----

  void Write(std::string_view text) const {
    if (console.write) console.write(text);
  }
  void LineEnd() const {
    if (console.line_end) console.line_end();
  }
  void Bell() const {
    if (console.bell) console.bell();
  }

  // ---- numbers in the file's byte order ----

  std::uint16_t U16(const std::uint8_t* p) const {
    return image.motorola ? static_cast<std::uint16_t>((p[0] << 8) | p[1])
                          : static_cast<std::uint16_t>(p[0] | (p[1] << 8));
  }

  std::uint32_t U32(const std::uint8_t* p) const {
    const std::uint32_t b0 = p[0], b1 = p[1], b2 = p[2], b3 = p[3];
    return image.motorola ? (b0 << 24) | (b1 << 16) | (b2 << 8) | b3
                          : b0 | (b1 << 8) | (b2 << 16) | (b3 << 24);
  }

  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) const {
    return source.ReadAt(offset, dst, n);
  }

  // ---- the directory ----

  static std::size_t TypeSize(std::uint16_t type) {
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
  std::uint32_t FieldValue(const Entry& e) const {
    switch (TypeSize(e.type)) {
      // clang-format off
      case 1: return e.field[0];
      case 2: return U16(e.field.data());
      default: return U32(e.field.data());
        // clang-format on
    }
  }

  std::uint32_t FieldOffset(const Entry& e) const { return U32(e.field.data()); }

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


  // Tag 320: three runs of values (red, green, blue), each reduced to 6 bits.
  void ReadColourMap(const Entry& e) {
    TiffImage& im = image;
    std::uint64_t count = e.count;
    if (e.type == kTypeShort && (count == 1536 || count == 96)) count /= 2;
    const std::size_t run = static_cast<std::size_t>(std::min<std::uint64_t>(256, count / 3));
    ReadValues(e, count, 3 * run, [&](std::size_t i, std::uint32_t v) {
      const auto six =
          static_cast<std::uint8_t>(e.type == kTypeByte ? (v & 0xFFu) >> 2 : (v & 0xFFFFu) >> 10);
      TiffColour& c = im.colour_map[i % run];
      (i < run ? c.red : i < 2 * run ? c.green : c.blue) = six;
    });
  }

  // Handles one entry; false when its count breaks the tag's rule.
  bool HandleEntry(const Entry& e) {
    TiffImage& im = image;
    const bool single = e.count == 1;
    switch (e.tag) {
      // clang-format off
      case 253: if (!single) return false; im.image_class = Low8(FieldValue(e)); return true;
      case 254: if (!single) return false; im.new_subfile_type = Low8(FieldValue(e)); return true;
      case 255: if (!single) return false; im.subfile_type = Low8(FieldValue(e)); return true;
      case 256: if (!single) return false; im.width = Low16(FieldValue(e)); return true;
      case 257: if (!single) return false; im.height = Low16(FieldValue(e)); return true;
      case 258:
        im.bits_per_sample_count = e.count;
        if (single) {
          im.bits_per_sample[0] = FieldValue(e);
        } else {
          ReadValues(e, e.count, im.bits_per_sample.size(),
                     [&](std::size_t i, std::uint32_t v) { im.bits_per_sample[i] = v; });
        }
        return true;
      case 259: if (!single) return false; im.compression = Low16(FieldValue(e)); return true;
      case 262:
        if (!single) return false;
        im.photometric = Low8(FieldValue(e));
        im.photometric_given = true;
        return true;
      case 266: if (!single) return false; im.fill_order = Low8(FieldValue(e)); return true;
      case 273:
        im.strip_count = Low16(e.count);
        if (single) {
          im.strips[0].offset = FieldValue(e);
        } else {
          ReadValues(e, e.count, std::min<std::size_t>(im.strip_count, kTiffMaxStrips),
                     [&](std::size_t i, std::uint32_t v) { im.strips[i].offset = v; });
        }
        return true;
      case 277: if (!single) return false; im.samples_per_pixel = Low8(FieldValue(e)); return true;
      case 278: if (!single) return false; im.rows_per_strip = Low16(FieldValue(e)); return true;
      case 279:
        if (e.count <= kTiffMaxStrips && e.count != im.strip_count) return false;
        if (single) {
          im.strips[0].byte_count = FieldValue(e);
        } else {
          ReadValues(e, e.count, std::min<std::size_t>(im.strip_count, kTiffMaxStrips),
                     [&](std::size_t i, std::uint32_t v) { im.strips[i].byte_count = v; });
        }
        return true;
      case 282:
      case 283: {
        if (!single) return false;
        std::array<std::uint8_t, 8> pair{};
        if (ReadAt(FieldOffset(e), pair.data(), pair.size()) == pair.size()) {
          auto& target = e.tag == 282 ? im.x_resolution : im.y_resolution;
          target = {U32(pair.data()), U32(pair.data() + 4)};
        }
        return true;
      }
      case 284: if (!single) return false; im.planar_configuration = Low8(FieldValue(e)); return true;
      case 290: if (!single) return false; im.gray_response_unit = Low16(FieldValue(e)); return true;
      case 291: {
        const std::uint32_t count = single ? 256 : e.count;
        im.gray_response_count = count;
        ReadValues(e, count, im.gray_response_curve.size(),
                   [&](std::size_t i, std::uint32_t v) { im.gray_response_curve[i] = Low16(v); });
        return true;
      }
      case 292: if (single) im.t4_options = FieldValue(e); return true;
      case 293: if (single) im.t6_options = FieldValue(e); return true;
      case 296: if (!single) return false; im.resolution_unit = Low8(FieldValue(e)); return true;
      case 301: if (!single) return false; im.tag301 = Low8(FieldValue(e)); return true;
      case 317: if (single) im.predictor = Low16(FieldValue(e)); return true;
      case 320: ReadColourMap(e); return true;
      default: return true;
        // clang-format on
    }
  }

  void DeriveClass() {
    TiffImage& im = image;
    if (im.image_class != kTiffUnclassified) return;
    switch (im.photometric) {
      // clang-format off
      case 0:
      case 1: im.image_class = im.bits_per_sample[0] == 1 ? kTiffBilevel : kTiffGreyScale; break;
      case 2: im.image_class = im.samples_per_pixel == 3 ? kTiffRgb : kTiffUnclassified; break;
      case 3: im.image_class = im.samples_per_pixel == 1 ? kTiffPalette : kTiffUnclassified; break;
      default: im.image_class = kTiffUnclassified; break;
        // clang-format on
    }
  }

  bool Fail(int code, std::uint32_t detail = 0) {
    error = code;
    error_detail = detail;
    source.Close();
    open = false;
    return false;
  }

  bool ReadDirectory(std::uint32_t ifd) {
    error = kTiffErrorRead;
    std::array<std::uint8_t, 2> count_bytes{};
    if (ReadAt(ifd, count_bytes.data(), count_bytes.size()) != count_bytes.size())
      return Fail(kTiffErrorRead);
    const std::uint16_t entry_count = U16(count_bytes.data());
    if (entry_count > kTiffMaxEntries) return Fail(kTiffErrorDirectorySize, entry_count);

    std::array<std::uint8_t, kTiffMaxEntries * kEntryBytes> raw{};
    const std::size_t raw_bytes = std::size_t{entry_count} * kEntryBytes;
    if (ReadAt(std::uint64_t{ifd} + 2, raw.data(), raw_bytes) != raw_bytes)
      return Fail(kTiffErrorRead);
    // The pointer to the next directory follows; only the first image is read.

    std::array<Entry, kTiffMaxEntries> entries{};
    for (std::size_t i = 0; i < entry_count; ++i) {
      const std::uint8_t* p = raw.data() + i * kEntryBytes;
      entries[i].tag = U16(p);
      entries[i].type = U16(p + 2);
      entries[i].count = U32(p + 4);
      std::memcpy(entries[i].field.data(), p + 8, 4);
    }

    error = kTiffErrorEntry;
    for (std::size_t i = 0; i < entry_count; ++i) {
      if (!HandleEntry(entries[i])) return Fail(kTiffErrorEntry);
    }
    return true;
  }

  // The header and the first directory of the open source.
  bool ReadHeader() {
    open = true;
    error = kTiffErrorRead;
    std::array<std::uint8_t, kHeaderBytes> header{};
    if (ReadAt(0, header.data(), header.size()) != header.size()) return Fail(kTiffErrorRead);

    if (header[0] == 'M' && header[1] == 'M') {
      image.motorola = true;
    } else if (!(header[0] == 'I' && header[1] == 'I')) {
      return Fail(kTiffErrorByteOrder, static_cast<std::uint32_t>(header[0] | (header[1] << 8)));
    }

    error = kTiffErrorVersion;
    const std::uint16_t version = U16(header.data() + 2);
    if (version != kVersion) return Fail(kTiffErrorVersion, version);

    error = kTiffErrorFirstDirectory;
    const std::uint32_t ifd = U32(header.data() + 4);
    if (ifd >= source.Size()) return Fail(kTiffErrorFirstDirectory, ifd);

    if (!ReadDirectory(ifd)) return false;
    DeriveClass();

    error = kTiffErrorNone;
    return true;
  }

  std::size_t RowBytes() const { return (std::size_t{image.width} + 7) / 8; }

  // ---- the stream paths ----

  void StopData() {
    window.Seek(source.Size());
    fax_started = false;
    data_end = true;
    literal_left = repeat_left = 0;
  }

  // Goes to the strip's offset; the data goes on to the end of the file.
  void BeginStrip(std::size_t strip) {
    current_strip = strip;
    const TiffStrip& s = image.strips[strip - 1];
    bytes_left = s.byte_count;
    literal_left = repeat_left = 0;
    fax_started = false;
    data_end = s.offset >= source.Size();
    window.Seek(s.offset);
  }

  bool NextByte(std::uint8_t& b) {
    const std::span<const std::uint8_t> data = window.Ahead(1);
    if (data.empty()) return false;
    b = data[0];
    window.Take(1);
    return true;
  }

  // Copies up to n bytes of data; returns how many there were.
  std::size_t TakeBytes(std::uint8_t* dst, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
      const std::span<const std::uint8_t> data = window.Ahead(n - got);
      const std::size_t k = std::min(n - got, data.size());
      if (k == 0) break;
      std::memcpy(dst + got, data.data(), k);
      window.Take(k);
      got += k;
    }
    return got;
  }

  // Returns the bytes of the row that were read: less when the data ended inside the row.
  std::size_t ReadUncompressedRow(std::span<std::uint8_t> row) {
    const std::size_t got = TakeBytes(row.data(), row.size());
    std::memset(row.data() + got, 0, row.size() - got);
    bytes_left -= static_cast<std::int64_t>(row.size());
    return got;
  }

  // Whole runs that lie in the data and fit into the row; returns the bytes taken. Out of line:
  // the loop is laid out on its own, not among ReadRow's paths.
  [[gnu::noinline]] std::int64_t PackBitsWholeRuns(std::span<std::uint8_t> row,
                                                   std::size_t& filled) {
    const std::span<const std::uint8_t> data = window.Ahead(2 * row.size() + 256);
    const std::uint8_t* const in = data.data();
    const std::uint8_t* const in_end = in + data.size();
    const std::uint8_t* ip = in;
    std::uint8_t* op = row.data() + filled;
    std::uint8_t* const out_end = row.data() + row.size();
    while (in_end - ip >= 2 && op < out_end) {
      const std::uint8_t n = *ip;
      if (n < 128) {
        const std::ptrdiff_t k = std::ptrdiff_t{n} + 1;
        if (k > out_end - op || in_end - ip < k + 16) break;  // copied in blocks of 16 bytes
        for (std::ptrdiff_t i = 0; i < k; i += 16) std::memcpy(op + i, ip + 1 + i, 16);
        ip += k + 1;
        op += k;
      } else if (n > 128) {
        const std::ptrdiff_t k = 257 - std::ptrdiff_t{n};
        if (k > out_end - op) break;
        const std::uint64_t word = 0x0101010101010101u * ip[1];
        const std::uint64_t piece[2] = {word, word};
        for (std::ptrdiff_t i = 0; i < k; i += 16) std::memcpy(op + i, piece, 16);
        ip += 2;
        op += k;
      } else {
        ++ip;
      }
    }
    filled = static_cast<std::size_t>(op - row.data());
    const auto taken = static_cast<std::size_t>(ip - in);
    window.Take(taken);
    return static_cast<std::int64_t>(taken);
  }

  // One step of a run across the end of the data or of the row; false when the data ended.
  bool PackBitsStep(std::span<std::uint8_t> row, std::size_t& filled, std::int64_t& taken) {
    if (literal_left > 0) {
      const std::size_t want = std::min(literal_left, row.size() - filled);
      const std::size_t got = TakeBytes(row.data() + filled, want);
      filled += got;
      taken += static_cast<std::int64_t>(got);
      literal_left -= got;
      return got == want;
    }
    if (repeat_left > 0) {
      const std::size_t k = std::min(repeat_left, row.size() - filled);
      std::memset(row.data() + filled, repeat_byte, k);
      filled += k;
      repeat_left -= k;
      return true;
    }
    std::uint8_t n = 0;
    if (!NextByte(n)) return false;
    ++taken;
    if (n < 128) {
      literal_left = std::size_t{n} + 1;
    } else if (n > 128) {
      if (!NextByte(repeat_byte)) return false;
      ++taken;
      repeat_left = 257u - n;
    }
    return true;
  }

  // Returns the bytes of the row that were filled.
  std::size_t ReadPackBitsRow(std::span<std::uint8_t> row) {
    std::size_t filled = 0;
    std::int64_t taken = 0;
    while (filled < row.size()) {
      if (literal_left == 0 && repeat_left == 0) taken += PackBitsWholeRuns(row, filled);
      if (filled == row.size() || !PackBitsStep(row, filled, taken)) break;
    }
    if (filled < row.size()) std::memset(row.data() + filled, 0, row.size() - filled);
    bytes_left -= taken;
    return filled;
  }

  static void NoteInvalidCode(void* context, ccitt::Colour colour, const ccitt::Step& step,
                              std::uint64_t run) {
    char text[64];
    std::snprintf(text, sizeof text, "!!%c%3u:%llu %02X !!",
                  colour == ccitt::Colour::Black ? 'S' : 'W', unsigned{step.bits},
                  static_cast<unsigned long long>(run), unsigned{step.value});
    static_cast<State*>(context)->huffman_notes.push_back(
        {step.outcome == ccitt::Outcome::InvalidBell, text});
  }

  // The fax decoder on the window's data from `bits` on (counted from the span it reads now).
  void RebaseFax(std::size_t want, std::size_t bits) {
    window.Take(bits / 8);
    const std::span<const std::uint8_t> data = window.Ahead(want);
    fax.Rebase(data, bits % 8);
    fax_span_bytes = data.size();
  }

  // The next fax row. The decoder reads a span of the window; a row that comes near the span's
  // end while the data goes on is decoded again from a wider one, so that rows read as from
  // the whole data. `bits` is what the row took.
  fax::Row NextFaxRow(std::size_t& bits) {
    constexpr std::size_t kMarginBits = 64;
    std::size_t want = kWindowBytes / 4;
    if (window.MoreBehind() && fax.BitsTaken() + 8 * want > 8 * fax_span_bytes)
      RebaseFax(want, fax.BitsTaken());
    for (;;) {
      huffman_notes.clear();
      const bool more = window.MoreBehind();
      const std::size_t before = fax.BitsTaken();
      if (more) fax.Save(fax_saved);
      const fax::Row r = fax.Next();
      bits = fax.BitsTaken() - before;
      if (!more || fax.BitsTaken() + kMarginBits <= 8 * fax_span_bytes) return r;
      fax.Restore(fax_saved);
      want = 2 * fax_span_bytes;
      RebaseFax(want, before);
    }
  }

  // Returns false when the data ended inside the row.
  bool ReadHuffmanRow(std::span<std::uint8_t> row_span) {
    if (!fax_started) {
      const std::span<const std::uint8_t> data = window.Ahead(kWindowBytes / 4);
      fax.Start(data, fax::Coding::ModifiedHuffman, image.width);
      fax_span_bytes = data.size();
      fax_started = true;
    }
    std::size_t bits = 0;
    const fax::Row r = NextFaxRow(bits);
    fax.Paint(!complement, row_span.data());
    for (const HuffmanNote& note : huffman_notes) {
      if (note.bell) Bell();
      Write(note.text);
    }
    // The rows start at byte boundaries.
    bytes_left -= static_cast<std::int64_t>(bits / 8);
    return r == fax::Row::Decoded;
  }

  [[gnu::always_inline]] std::span<const std::uint8_t> ReadStreamRow() {
    const std::span<std::uint8_t> row_span(row.data(), RowBytes());
    if (data_end && repeat_left == 0) {  // past the data: empty rows
      std::memset(row_span.data(), 0, row_span.size());
      return row_span;
    }
    bool complete = true;
    // A row of width 0 takes nothing from the data.
    if (!row_span.empty()) {
      std::size_t valid = row_span.size();
      if (decoder == Decoder::ModifiedHuffman) {
        complete = ReadHuffmanRow(row_span);
      } else {
        valid = decoder == Decoder::Uncompressed ? ReadUncompressedRow(row_span)
                                                 : ReadPackBitsRow(row_span);
        complete = valid == row_span.size();
        if (complement) ComplementBytes(row_span.data(), valid);
      }
    }
    // A row that ran into the end of the file uses up its strip; without byte counts nothing
    // follows.
    if (!complete) bytes_left = std::min<std::int64_t>(bytes_left, 0);
    if (!complete && image.strips[0].byte_count == 0) StopData();
    // A PackBits repeat whose two bytes end the strip may still owe rows of its run: the strip
    // is used up when that run has been delivered too.
    if (image.strips[0].byte_count > 0 && bytes_left <= 0 && current_strip > 0 &&
        repeat_left == 0) {
      const std::size_t strips = std::min<std::size_t>(image.strip_count, kTiffMaxStrips);
      if (current_strip < strips) {
        BeginStrip(current_strip + 1);
      } else {
        StopData();  // past the last strip: no more data
      }
    }
    return row_span;
  }

  // ---- the strip-wise paths ----

  // The data of strip i (0-based): from its offset for its byte count, or to the end of the
  // file without one; read through the window, which holds it until the next strip.
  std::span<const std::uint8_t> StripData(std::size_t i) {
    const TiffStrip& s = image.strips[i];
    window.Seek(s.offset,
                s.byte_count == 0 ? source.Size() : std::uint64_t{s.offset} + s.byte_count);
    const std::uint64_t left = source.Size() - std::min<std::uint64_t>(s.offset, source.Size());
    const auto n = static_cast<std::size_t>(
        s.byte_count == 0 ? left : std::min<std::uint64_t>(left, s.byte_count));
    const std::span<const std::uint8_t> data = window.Ahead(n);
    return data.first(std::min(n, data.size()));
  }

  // "!!G4 Zeile 17: Daten fehlerhaft !!" and a line end.
  void Note(std::uint32_t row_index, const char* reason) const {
    char text[96];
    std::snprintf(text, sizeof text, "!!%s Zeile %u: %s !!", codec->kind, unsigned{row_index} + 1,
                  reason);
    Write(text);
    LineEnd();
  }

  // Begins the next strip; false when there is none.
  bool BeginStripRows() {
    const std::size_t strips = std::min<std::size_t>(image.strip_count, kTiffMaxStrips);
    const std::uint32_t height = image.height;
    if (current_strip >= strips || rows_started >= height) return false;
    const std::size_t i = current_strip++;
    const std::uint32_t per_strip = image.rows_per_strip == 0 ? height : image.rows_per_strip;
    rows_left = std::min(per_strip, height - rows_started);
    rows_started += rows_left;
    if (decoder == Decoder::Fax) {
      const TiffStrip& s = image.strips[i];
      window.Seek(s.offset,
                  s.byte_count == 0 ? source.Size() : std::uint64_t{s.offset} + s.byte_count);
      const std::span<const std::uint8_t> data = window.Ahead(kWindowBytes / 4);
      const fax::Coding coding = image.compression == kTiffGroup4 ? fax::Coding::Group4
                                 : image.t4_options & kTiffT4TwoD ? fax::Coding::Group3TwoD
                                                                  : fax::Coding::Group3OneD;
      fax.Start(data, coding, image.width);
      fax_span_bytes = data.size();
    } else {
      stream->Start(decoder == Decoder::Lzw, StripData(i), RowBytes(), rows_left);
    }
    return true;
  }

  void ReadFaxRow(std::span<std::uint8_t> row_span) {
    std::size_t bits = 0;
    const fax::Row r = NextFaxRow(bits);
    if (r == fax::Row::End) {
      std::memset(row_span.data(), 0, row_span.size());
      return;
    }
    fax.Paint(!complement, row_span.data());
    if (r == fax::Row::Damaged) Note(row_number, kDamaged);
    if (r == fax::Row::Uncompressed) Note(row_number, kUncompressed);
  }

  std::span<const std::uint8_t> ReadDecodedRow(std::span<std::uint8_t> row_span) {
    const std::size_t row_bytes = row_span.size();
    bool damaged = false;
    const std::span<const std::uint8_t> decoded = stream->Next(damaged);
    if (damaged) Note(row_number, kDamaged);
    if (decoded.size() == row_bytes && !complement) return decoded;
    std::memcpy(row_span.data(), decoded.data(), decoded.size());
    if (complement) ComplementBytes(row_span.data(), decoded.size());
    std::memset(row_span.data() + decoded.size(), 0, row_bytes - decoded.size());
    return row_span;
  }

  std::span<const std::uint8_t> ReadStripRow() {
    const std::span<std::uint8_t> row_span(row.data(), RowBytes());
    std::span<const std::uint8_t> result = row_span;
    if (row_span.empty()) {
      // A row of width 0 takes nothing from the data.
    } else if (rows_left == 0 && !BeginStripRows()) {
      std::memset(row_span.data(), 0, row_span.size());
    } else {
      --rows_left;
      if (decoder == Decoder::Fax)
        ReadFaxRow(row_span);
      else
        result = ReadDecodedRow(row_span);
    }
    ++row_number;
    return result;
  }

  void Close() {
    open = false;
    reading = false;
    source.Close();
    window.Release();
    stream.reset();
    row = {};
    huffman_notes = {};
  }
};

TiffReader::TiffReader(TiffConsole console) : s_(std::make_unique<State>()) {
  s_->console = std::move(console);
}
TiffReader::~TiffReader() = default;

void TiffReader::SetConsole(TiffConsole console) { s_->console = std::move(console); }

int TiffReader::Error() const { return s_->error; }
const TiffImage& TiffReader::Description() const { return s_->image; }

bool TiffCompressionKnown(std::uint16_t compression) {
  return KnownCodec(compression) != nullptr;
}

bool TiffUsesPredictor(std::uint16_t compression) {
  const Decoder d = CodecOf(compression).decoder;
  return d == Decoder::Lzw || d == Decoder::Deflate;
}

bool TiffReader::Open(const std::string& file_name) {
  Close();
  s_->image = TiffImage{};
  s_->error_detail = 0;
  s_->error = kTiffErrorOpen;
  if (!s_->source.OpenFile(file_name)) return s_->Fail(kTiffErrorOpen);
  return s_->ReadHeader();
}

bool TiffReader::OpenBytes(std::span<const std::uint8_t> bytes) {
  Close();
  s_->image = TiffImage{};
  s_->error_detail = 0;
  s_->source.OpenMemory(bytes);
  return s_->ReadHeader();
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

void TiffReader::ReportError() {
  if (s_->error == kTiffErrorNone) return;
  s_->Write(TiffErrorMessage(s_->error, s_->error_detail));
  s_->LineEnd();
}

void TiffReader::StartImage() {
  State& t = *s_;
  if (!t.open) throw std::logic_error("TiffReader::StartImage: no open TIFF file");
  t.row.assign(t.RowBytes() + kSpareBytes, 0);
  t.reading = true;
  t.codec = &CodecOf(t.image.compression);
  t.decoder = t.codec->decoder;
  t.strip_wise = DecodesStripWise(*t.codec);
  t.complement = DeliversComplement(t.image, *t.codec);
  t.window.Reset(&t.source, t.image.fill_order == 2);
  t.current_strip = 0;
  t.bytes_left = 0;
  t.rows_started = t.rows_left = t.row_number = 0;
  t.StopData();
  t.fax.OnInvalidCode(&State::NoteInvalidCode, &t);
  if (t.strip_wise) {
    if (t.decoder != Decoder::Fax && !t.stream) t.stream = std::make_unique<StripStream>();
    return;
  }
  if (t.image.strip_count > 0) t.BeginStrip(1);
}

std::size_t TiffReader::RowBytes() const { return s_->RowBytes(); }

std::span<const std::uint8_t> TiffReader::ReadRow() {
  State& t = *s_;
  if (!t.reading || !t.open) throw std::logic_error("TiffReader::ReadRow: StartImage first");
  return t.strip_wise ? t.ReadStripRow() : t.ReadStreamRow();
}

void TiffReader::Close() { s_->Close(); }

}  // namespace zb

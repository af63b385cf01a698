// Strip decoders: LZW (codes of 9 to 12 bits, most significant bit first) and Deflate (zlib
// streams). Each fills `out` from its start and stops at the end of its stream, at the end of
// the data or when `out` is full; or decodes into one buffer stretch by stretch (Start, then
// Continue), so that a strip's rows need not be held all at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace zb {

// Bytes behind the end of `out` that the decoders may overwrite.
inline constexpr std::size_t kCodecSpareBytes = 16;

struct Decoded {
  std::size_t bytes = 0;  // bytes of `out` written
  bool damaged = false;   // the data holds something that is not a code
};

struct Inflated {
  std::size_t bytes = 0;  // bytes written from `at`
  bool damaged = false;   // the data holds something that is not a code
  bool ended = false;     // nothing more comes: the stream, the data or the decoding ended
};

// Continue's contract, for both: the stream goes on at `at` and may be written up to `end`
// (and kCodecSpareBytes behind it); [begin, at) holds what the stream gave before, all of it
// or at least its last kCodecHistoryBytes. A stretch that is not the stream's first may begin
// anywhere in the buffer.
inline constexpr std::size_t kCodecHistoryBytes = 32768;

class LzwDecoder {
 public:
  LzwDecoder();
  ~LzwDecoder();
  LzwDecoder(const LzwDecoder&) = delete;
  LzwDecoder& operator=(const LzwDecoder&) = delete;
  // The data must stay in place until the stream ends or Start is called again.
  void Start(std::span<const std::uint8_t> in);
  // `final`: no later stretch follows (and every string lies in the buffer).
  Inflated Continue(std::uint8_t* begin, std::uint8_t* at, std::uint8_t* end, bool final = false);

 private:
  struct Table;
  std::unique_ptr<Table> t_;
};

Decoded LzwDecode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);
// The most bytes `in_bytes` of LZW data can give.
std::size_t LzwBound(std::size_t in_bytes);

// How the inflater copies matches: in the widest pieces the processor has, or in the plain
// 16-byte ones of every processor (for the tests of that path on a processor with wider ones).
enum class InflaterPieces { Widest, Plain };

class Inflater {
 public:
  explicit Inflater(InflaterPieces pieces = InflaterPieces::Widest);
  ~Inflater();
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  Decoded Decode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);
  // The data must stay in place until the stream ends or Start is called again.
  void Start(std::span<const std::uint8_t> in);
  Inflated Continue(std::uint8_t* begin, std::uint8_t* at, std::uint8_t* end);

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
};
// The most bytes `in_bytes` of Deflate data can give.
std::size_t InflateBound(std::size_t in_bytes);

}  // namespace zb

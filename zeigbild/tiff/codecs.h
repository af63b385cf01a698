// Whole-strip decoders: LZW (codes of 9 to 12 bits, most significant bit first) and Deflate
// (zlib streams). Each fills `out` from its start and stops at the end of its stream, at the
// end of the data or when `out` is full.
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

Decoded LzwDecode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);
// The most bytes `inBytes` of LZW data can give.
std::size_t LzwBound(std::size_t inBytes);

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

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
};
// The most bytes `inBytes` of Deflate data can give.
std::size_t InflateBound(std::size_t inBytes);

}  // namespace zb

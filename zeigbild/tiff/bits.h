// Reading a byte span as a stream of bits, most significant bit of each byte first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zb {

// Holds the next bits at the top of a 64-bit word. Past the end of the data it reads 0 bits
// and counts them, so that a decoder can tell how far the real data went.
class BitReader {
 public:
  BitReader() = default;
  explicit BitReader(std::span<const std::uint8_t> data)
      : p_(data.data()), end_(data.data() + data.size()) {}

  // At least 32 bits (real or past the end) are in the word afterwards.
  [[gnu::always_inline]] void Fill() {
    if (count_ < 32) Refill();
  }
  std::uint32_t Peek(int n) const { return static_cast<std::uint32_t>(buf_ >> (64 - n)); }
  std::uint64_t Word() const { return buf_; }
  void Skip(int n) {  // n at most 32
    buf_ <<= n;
    count_ -= n;
  }
  // True when no real bit is left.
  bool AtEnd() const { return count_ <= fake_; }
  // True when bits past the end of the data have been taken.
  bool PastEnd() const { return count_ < fake_; }
  // Real bits left in the word.
  int Available() const { return count_ - fake_; }
  // Bits taken since the start of the data at `begin`, real or past the end.
  std::size_t BitsTaken(const std::uint8_t* begin) const {
    return static_cast<std::size_t>(p_ - begin) * 8 + static_cast<std::size_t>(fake_) -
           static_cast<std::size_t>(count_);
  }
  // Drops the bits up to the next byte boundary.
  void AlignToByte() { Skip(count_ & 7); }

 private:
  [[gnu::always_inline]] void Refill() {
    if (end_ - p_ >= 8) {
      std::uint64_t word = 0;
      for (int i = 0; i < 8; ++i) word = (word << 8) | p_[i];
      buf_ |= word >> count_;
      p_ += (63 - count_) >> 3;
      count_ |= 56;
      return;
    }
    while (count_ <= 56) {
      if (p_ < end_) {
        buf_ |= std::uint64_t{*p_++} << (56 - count_);
      } else {
        fake_ += 8;
      }
      count_ += 8;
    }
  }

  const std::uint8_t* p_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  std::uint64_t buf_ = 0;
  int count_ = 0;  // bits in buf_, from the top
  int fake_ = 0;   // of those, the 0 bits from past the end (the lowest ones)
};

}  // namespace zb

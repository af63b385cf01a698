#include "zeigbild/tiff/codecs.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "zeigbild/tiff/bits.h"

namespace zb {
namespace {

constexpr std::uint32_t kClear = 256;
constexpr std::uint32_t kEnd = 257;
constexpr std::uint32_t kFirstFree = 258;
constexpr std::uint32_t kTableSize = 4096;
constexpr int kMinWidth = 9;
constexpr int kMaxWidth = 12;

}  // namespace

std::size_t LzwBound(std::size_t inBytes) { return (inBytes * 8 / kMinWidth + 1) * kTableSize; }

// Every string of the table was written to `out` before: an entry is where and how long.
Decoded LzwDecode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  std::array<std::uint32_t, kTableSize> where{}, length{};
  BitReader bits(in);
  std::uint8_t* const o = out.data();
  const std::size_t n = out.size();
  std::size_t w = 0;
  std::uint32_t next = kFirstFree;
  int width = kMinWidth;
  std::uint32_t prevAt = 0, prevLength = 0;  // the last string; length 0: none since a clear
  while (w < n) {
    bits.Fill();
    if (bits.Available() < width) break;
    const std::uint32_t code = bits.Peek(width);
    bits.Skip(width);
    if (code == kClear) {
      next = kFirstFree;
      width = kMinWidth;
      prevLength = 0;
      continue;
    }
    if (code == kEnd) break;
    const auto at = static_cast<std::uint32_t>(w);
    std::uint32_t len = 1;
    if (code < kClear) {
      o[w] = static_cast<std::uint8_t>(code);
    } else if (code < next) {
      const std::uint32_t from = where[code];
      len = length[code];
      if (len <= kCodecSpareBytes && from + kCodecSpareBytes <= w)
        std::memcpy(o + w, o + from, kCodecSpareBytes);
      else
        std::memcpy(o + w, o + from, std::min<std::size_t>(len, n - w));
    } else if (code == next && prevLength > 0) {
      // The last string and its own first byte.
      len = prevLength + 1;
      std::memcpy(o + w, o + prevAt, std::min<std::size_t>(prevLength, n - w));
      if (w + prevLength < n) o[w + prevLength] = o[prevAt];
    } else {
      return {w, true};
    }
    if (prevLength > 0 && next < kTableSize) {
      where[next] = prevAt;
      length[next] = prevLength + 1;
      ++next;
      if (next == (1u << width) - 1 && width < kMaxWidth) ++width;
    }
    prevAt = at;
    prevLength = len;
    w = std::min<std::size_t>(w + len, n);
  }
  return {w, false};
}

}  // namespace zb

#include "zeigbild/tiff/codecs.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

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

// Every string of the table was written to the output before: an entry is where (counted from
// the stream's start) and how long, and also its last byte and the entry it extends, for a
// string that lies before the buffer's history.
struct LzwDecoder::Table {
  std::array<std::uint32_t, kTableSize> where{}, length{};
  std::array<std::uint16_t, kTableSize> prefix{};
  std::array<std::uint8_t, kTableSize> first{}, last{};
  BitReader bits;
  std::uint32_t next = kFirstFree;
  int width = kMinWidth;
  std::uint32_t prevAt = 0, prevLength = 0;  // the last string; length 0: none since a clear
  std::uint32_t prevCode = 0;
  std::uint32_t w = 0;               // bytes the stream has given
  std::uint32_t pendingCode = 0;     // a string cut by the end of the room
  std::uint32_t pendingLength = 0;   // its bytes still to write
  bool ended = true;
  bool damaged = false;

  // Bytes [off, off + n) of the string of `code`, walked back from its end.
  void Walk(std::uint32_t code, std::uint32_t off, std::uint32_t n, std::uint8_t* dst) const {
    std::uint32_t c = code;
    while (length[c] > off + n) c = prefix[c];
    for (std::uint32_t i = off + n; i > off; --i) {
      dst[i - 1 - off] = last[c];
      c = prefix[c];
    }
  }
};

LzwDecoder::LzwDecoder() : t_(std::make_unique<Table>()) {
  for (std::uint32_t c = 0; c < kClear; ++c) {
    t_->length[c] = 1;
    t_->first[c] = t_->last[c] = static_cast<std::uint8_t>(c);
  }
}
LzwDecoder::~LzwDecoder() = default;

void LzwDecoder::Start(std::span<const std::uint8_t> in) {
  Table& t = *t_;
  t.bits = BitReader(in);
  t.next = kFirstFree;
  t.width = kMinWidth;
  t.prevAt = t.prevLength = t.prevCode = 0;
  t.w = 0;
  t.pendingLength = 0;
  t.ended = false;
  t.damaged = false;
}

Inflated LzwDecoder::Continue(std::uint8_t* begin, std::uint8_t* at, std::uint8_t* end) {
  Table& t = *t_;
  if (t.ended) return {0, t.damaged, true};
  // o[p] is the byte the stream gave at p, for p from base on.
  const std::uint32_t start = t.w;
  const std::uint32_t base = start - static_cast<std::uint32_t>(at - begin);
  std::uint8_t* const o = begin - base;
  const std::uint32_t n = start + static_cast<std::uint32_t>(end - at);
  std::uint32_t w = t.w;
  const auto finish = [&](bool ended) {
    t.w = w;
    t.ended = ended;
    return Inflated{w - start, t.damaged, ended};
  };
  if (t.pendingLength > 0) {
    const std::uint32_t code = t.pendingCode;
    const std::uint32_t off = t.length[code] - t.pendingLength;
    const std::uint32_t k = std::min(t.pendingLength, n - w);
    if (t.where[code] >= base) {
      for (std::uint32_t i = 0; i < k; ++i) o[w + i] = o[t.where[code] + off + i];
    } else {
      t.Walk(code, off, k, o + w);
    }
    w += k;
    t.pendingLength -= k;
    if (t.pendingLength > 0) return finish(false);
  }
  BitReader& bits = t.bits;
  while (w < n) {
    bits.Fill();
    if (bits.Available() < t.width) return finish(true);
    const std::uint32_t code = bits.Peek(t.width);
    bits.Skip(t.width);
    if (code == kClear) {
      t.next = kFirstFree;
      t.width = kMinWidth;
      t.prevLength = 0;
      continue;
    }
    if (code == kEnd) return finish(true);
    const std::uint32_t at = w;
    std::uint32_t len = 1;
    std::uint32_t stringCode = code;
    std::uint8_t head = 0;  // the string's first byte
    if (code < kClear) {
      o[w] = static_cast<std::uint8_t>(code);
      head = o[w];
    } else if (code < t.next) {
      const std::uint32_t from = t.where[code];
      len = t.length[code];
      head = t.first[code];
      const std::uint32_t k = std::min(len, n - w);
      if (from < base)
        t.Walk(code, 0, k, o + w);
      else if (len <= kCodecSpareBytes && from + kCodecSpareBytes <= w)
        std::memcpy(o + w, o + from, kCodecSpareBytes);
      else
        std::memcpy(o + w, o + from, k);
    } else if (code == t.next && t.prevLength > 0) {
      // The last string and its own first byte.
      len = t.prevLength + 1;
      head = t.first[t.prevCode];
      const std::uint32_t k = std::min(t.prevLength, n - w);
      if (t.prevAt < base)
        t.Walk(t.prevCode, 0, k, o + w);
      else
        std::memcpy(o + w, o + t.prevAt, k);
      if (w + t.prevLength < n) o[w + t.prevLength] = head;
    } else {
      t.damaged = true;
      return finish(true);
    }
    if (t.prevLength > 0 && t.next < kTableSize) {
      t.where[t.next] = t.prevAt;
      t.length[t.next] = t.prevLength + 1;
      t.prefix[t.next] = static_cast<std::uint16_t>(t.prevCode);
      t.first[t.next] = t.first[t.prevCode];
      t.last[t.next] = head;
      if (code == t.next) stringCode = t.next;
      ++t.next;
      if (t.next == (1u << t.width) - 1 && t.width < kMaxWidth) ++t.width;
    }
    t.prevAt = at;
    t.prevLength = len;
    t.prevCode = stringCode;
    if (len > n - w) {
      t.pendingCode = stringCode;
      t.pendingLength = len - (n - w);
      w = n;
      return finish(false);
    }
    w += len;
  }
  return finish(false);
}

Decoded LzwDecode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  LzwDecoder lzw;
  lzw.Start(in);
  const Inflated r = lzw.Continue(out.data(), out.data(), out.data() + out.size());
  return {r.bytes, r.damaged};
}

}  // namespace zb

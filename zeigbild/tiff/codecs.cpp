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

std::size_t LzwBound(std::size_t in_bytes) { return (in_bytes * 8 / kMinWidth + 1) * kTableSize; }

// Every string of the table was written to the output before: an entry is where (counted from
// the stream's start) and how long, and also its last byte and the entry it extends, for a
// string that lies before the buffer's history.
struct LzwDecoder::Table {
  struct String {
    std::uint32_t where, length;
  };
  std::array<String, kTableSize> strings{};
  std::array<std::uint16_t, kTableSize> prefix{};
  std::array<std::uint8_t, kTableSize> last{};
  BitReader bits;
  std::uint32_t next = kFirstFree;
  int width = kMinWidth;
  std::uint32_t prev_at = 0, prev_length = 0;  // the last string; length 0: none since a clear
  std::uint32_t prev_code = 0;
  std::uint32_t w = 0;               // bytes the stream has given
  std::uint32_t pending_code = 0;    // a string cut by the end of the room
  std::uint32_t pending_length = 0;  // its bytes still to write
  bool ended = true;
  bool damaged = false;

  template <bool Resumable>
  Inflated Run(std::uint8_t* begin, std::uint8_t* at, std::uint8_t* end);

  // Bytes [off, off + n) of the string of `code`, walked back from its end.
  void Walk(std::uint32_t code, std::uint32_t off, std::uint32_t n, std::uint8_t* dst) const {
    std::uint32_t c = code;
    while (strings[c].length > off + n) c = prefix[c];
    for (std::uint32_t i = off + n; i > off; --i) {
      dst[i - 1 - off] = last[c];
      c = prefix[c];
    }
  }
};

LzwDecoder::LzwDecoder() : t_(std::make_unique<Table>()) {
  for (std::uint32_t c = 0; c < kClear; ++c) {
    t_->strings[c].length = 1;
    t_->last[c] = static_cast<std::uint8_t>(c);
  }
}
LzwDecoder::~LzwDecoder() = default;

void LzwDecoder::Start(std::span<const std::uint8_t> in) {
  Table& t = *t_;
  t.bits = BitReader(in);
  t.next = kFirstFree;
  t.width = kMinWidth;
  t.prev_at = t.prev_length = t.prev_code = 0;
  t.w = 0;
  t.pending_length = 0;
  t.ended = false;
  t.damaged = false;
}

Inflated LzwDecoder::Continue(std::uint8_t* begin, std::uint8_t* at, std::uint8_t* end,
                              bool final) {
  return final ? t_->Run<false>(begin, at, end) : t_->Run<true>(begin, at, end);
}

// Without `Resumable` no later stretch follows and every string lies in the buffer: what only
// a later stretch would need is not kept.
template <bool Resumable>
Inflated LzwDecoder::Table::Run(std::uint8_t* begin, std::uint8_t* at, std::uint8_t* end) {
  Table& t = *this;
  if (t.ended) return {0, t.damaged, true};
  // o[p] is the byte the stream gave at p, for p from base on.
  const std::uint32_t start = t.w;
  const std::uint32_t base = start - static_cast<std::uint32_t>(at - begin);
  std::uint8_t* const o = begin - base;
  const std::uint32_t n = start + static_cast<std::uint32_t>(end - at);
  std::uint32_t w = t.w;
  if (t.pending_length > 0) {
    const std::uint32_t code = t.pending_code;
    const std::uint32_t off = t.strings[code].length - t.pending_length;
    const std::uint32_t k = std::min(t.pending_length, n - w);
    if (t.strings[code].where >= base) {
      for (std::uint32_t i = 0; i < k; ++i) o[w + i] = o[t.strings[code].where + off + i];
    } else {
      t.Walk(code, off, k, o + w);
    }
    w += k;
    t.pending_length -= k;
    if (t.pending_length > 0) {
      t.w = w;
      return {w - start, false, false};
    }
  }
  // The state in locals: the stores to the output could change any of the table's members.
  // A stream decoded in one stretch keeps its strings on the stack, where they are found
  // fastest; each is written before it is read.
  std::array<String, Resumable ? 1 : kTableSize> local;
  String* const strings = Resumable ? t.strings.data() : local.data();
  std::uint16_t* const prefix = t.prefix.data();
  std::uint8_t* const last = t.last.data();
  BitReader bits = t.bits;
  std::uint32_t next = t.next;
  int width = t.width;
  std::uint32_t prev_at = t.prev_at, prev_length = t.prev_length, prev_code = t.prev_code;
  bool ended = false;
  while (w < n) {
    bits.Fill();
    if (bits.Available() < width) {
      ended = true;
      break;
    }
    const std::uint32_t code = bits.Peek(width);
    bits.Skip(width);
    if (code == kClear) {
      next = kFirstFree;
      width = kMinWidth;
      prev_length = 0;
      continue;
    }
    if (code == kEnd) {
      ended = true;
      break;
    }
    const std::uint32_t string_at = w;
    std::uint32_t len = 1;
    std::uint32_t string_code = code;
    if (code < kClear) {
      o[w] = static_cast<std::uint8_t>(code);
    } else if (code < next) {
      const std::uint32_t from = strings[code].where;
      len = strings[code].length;
      const std::uint32_t k = std::min(len, n - w);
      if (Resumable && from < base)  // before the buffer's history
        t.Walk(code, 0, k, o + w);
      else if (len <= kCodecSpareBytes && from + kCodecSpareBytes <= w)
        std::memcpy(o + w, o + from, kCodecSpareBytes);
      else
        std::memcpy(o + w, o + from, k);
    } else if (code == next && prev_length > 0) {
      // The last string and its own first byte.
      len = prev_length + 1;
      const std::uint32_t k = std::min(prev_length, n - w);
      if (Resumable && prev_at < base)
        t.Walk(prev_code, 0, k, o + w);
      else
        std::memcpy(o + w, o + prev_at, k);
      if (w + prev_length < n) o[w + prev_length] = o[w];
    } else {
      t.damaged = true;
      ended = true;
      break;
    }
    if (prev_length > 0 && next < kTableSize) {
      strings[next] = {prev_at, prev_length + 1};
      if constexpr (Resumable) {
        prefix[next] = static_cast<std::uint16_t>(prev_code);
        last[next] = o[string_at];  // the string's first byte
        if (code == next) string_code = next;
      }
      ++next;
      if (next == (1u << width) - 1 && width < kMaxWidth) ++width;
    }
    prev_at = string_at;
    prev_length = len;
    if constexpr (Resumable) {
      prev_code = string_code;
      if (len > n - w) {
        t.pending_code = string_code;
        t.pending_length = len - (n - w);
        w = n;
        break;
      }
    }
    w = std::min(w + len, n);
  }
  t.bits = bits;
  t.next = next;
  t.width = width;
  t.prev_at = prev_at;
  t.prev_length = prev_length;
  t.prev_code = prev_code;
  t.w = w;
  t.ended = ended;
  return {w - start, t.damaged, ended};
}

Decoded LzwDecode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  LzwDecoder lzw;
  lzw.Start(in);
  const Inflated r = lzw.Continue(out.data(), out.data(), out.data() + out.size(), true);
  return {r.bytes, r.damaged};
}

}  // namespace zb

// Deflate (RFC 1951) in its zlib wrapper (RFC 1950), decoded whole into a buffer or in
// stretches of one that keeps the last 32 KiB before each.
//
// Codes are looked up in tables indexed by the next bits of a 64-bit bit buffer (least
// significant bit first): one entry gives a literal, a length or distance base with its extra
// bits, the end of the block, or a subtable for codes longer than the table's index. While at
// least 16 bytes of input and a longest match of output room are left, the loop refills the
// buffer without looking and copies matches in 16-byte pieces (32-byte ones where the processor
// has AVX2) that may run past the match's end; near either end every step is checked.
#include <algorithm>
#include <array>
#include <cstring>

#include "zeigbild/tiff/codecs.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define ZB_X86 1
#endif

namespace zb {
namespace {

// ---- table entries ----
// bits 0-7: bits the entry takes (code and extra bits); 8-11: code length (where the extra bits
// begin); 12-15: kind; 16-31: the literal, the base of a length or distance, or where a
// subtable begins. A subtable is indexed by the bits after the table's index; the entry that
// points to it holds its index width in bits 8-11.
constexpr std::uint32_t kLiteral = 0x8000;
constexpr std::uint32_t kSubtable = 0x4000;
constexpr std::uint32_t kEndOfBlock = 0x2000;
constexpr std::uint32_t kInvalid = 0x1000;

constexpr std::uint32_t Entry(std::uint32_t value, std::uint32_t kind, unsigned code_bits,
                              unsigned extra_bits) {
  return value << 16 | kind | code_bits << 8 | (code_bits + extra_bits);
}

constexpr int kLitlenBits = 11;
constexpr int kDistBits = 8;
constexpr int kPrecodeBits = 7;
constexpr unsigned kMaxCodeBits = 15;
constexpr unsigned kLitlenSymbols = 288;
constexpr unsigned kDistSymbols = 32;
constexpr unsigned kPrecodeSymbols = 19;
constexpr std::size_t kMaxMatch = 258;

// Every prefix of the index gets at most one subtable of at most 2^(15 - bits) entries.
constexpr std::size_t kLitlenEntries =
    (std::size_t{1} << kLitlenBits) + kLitlenSymbols * (std::size_t{1} << (kMaxCodeBits - kLitlenBits));
constexpr std::size_t kDistEntries =
    (std::size_t{1} << kDistBits) + kDistSymbols * (std::size_t{1} << (kMaxCodeBits - kDistBits));

constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10,
                                                       11, 13, 15, 17, 19, 23, 27, 31,
                                                       35, 43, 51, 59, 67, 83, 99, 115,
                                                       131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1,
                                                       1, 1, 2, 2, 2, 2, 3, 3, 3, 3,
                                                       4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistExtra = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,
                                                     4, 4, 5, 5, 6, 6, 7,  7,  8,  8,
                                                     9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::array<std::uint8_t, kPrecodeSymbols> kPrecodeOrder = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

enum class Table { Litlen, Dist, Precode };

constexpr std::uint32_t SymbolEntry(Table t, unsigned symbol, unsigned code_bits) {
  switch (t) {
    case Table::Precode:
      return Entry(symbol, kLiteral, code_bits, 0);
    case Table::Dist:
      if (symbol >= kDistBase.size()) return Entry(0, kInvalid, code_bits, 0);
      return Entry(kDistBase[symbol], 0, code_bits, kDistExtra[symbol]);
    case Table::Litlen:
      break;
  }
  if (symbol < 256) return Entry(symbol, kLiteral, code_bits, 0);
  if (symbol == 256) return Entry(0, kEndOfBlock, code_bits, 0);
  const unsigned i = symbol - 257;
  if (i >= kLengthBase.size()) return Entry(0, kInvalid, code_bits, 0);
  return Entry(kLengthBase[i], 0, code_bits, kLengthExtra[i]);
}

// Each symbol's entry for a code of no bits: a code of n bits adds n * kPerCodeBit.
constexpr std::uint32_t kPerCodeBit = 0x101;
template <Table T, unsigned Symbols>
constexpr std::array<std::uint32_t, Symbols> SymbolEntries() {
  std::array<std::uint32_t, Symbols> e{};
  for (unsigned s = 0; s < Symbols; ++s) e[s] = SymbolEntry(T, s, 0);
  return e;
}
constexpr auto kLitlenSymbolEntries = SymbolEntries<Table::Litlen, kLitlenSymbols>();
constexpr auto kDistSymbolEntries = SymbolEntries<Table::Dist, kDistSymbols>();
constexpr auto kPrecodeSymbolEntries = SymbolEntries<Table::Precode, kPrecodeSymbols>();

const std::uint32_t* EntriesFor(Table t) {
  switch (t) {
    case Table::Litlen: return kLitlenSymbolEntries.data();
    case Table::Dist: return kDistSymbolEntries.data();
    case Table::Precode: break;
  }
  return kPrecodeSymbolEntries.data();
}

constexpr std::array<std::uint8_t, 256> kReversedBytes = [] {
  std::array<std::uint8_t, 256> r{};
  for (unsigned b = 0; b < 256; ++b)
    for (unsigned i = 0; i < 8; ++i)
      if (b & (1u << i)) r[b] = static_cast<std::uint8_t>(r[b] | 0x80u >> i);
  return r;
}();

// The lowest `bits` bits of code (at most 16) in reverse order.
unsigned Reverse(unsigned code, unsigned bits) {
  return (unsigned{kReversedBytes[code & 0xFF]} << 8 | kReversedBytes[(code >> 8) & 0xFF]) >>
         (16 - bits);
}

// The symbols of a code, counted and sorted by code length (each length's in their order).
struct CodeLengths {
  std::array<unsigned, kMaxCodeBits + 1> count{};  // of each length; count[0] stays 0
  std::array<std::uint16_t, kLitlenSymbols> sorted;
  unsigned total = 0;  // symbols with a code
};

// Four quarters of the symbols each have counts of their own, so that runs of one length do not
// wait on one counter; a quarter's symbols of a length come after those of the quarters before.
void SortByLength(const std::uint8_t* lengths, unsigned symbols, CodeLengths& c) {
  constexpr unsigned kLanes = 4;
  const unsigned quarter = (symbols + kLanes - 1) / kLanes;
  std::array<std::array<unsigned, kMaxCodeBits + 1>, kLanes> counts{};
  for (unsigned i = 0; i < quarter; ++i)
    for (unsigned k = 0; k < kLanes; ++k)
      if (k * quarter + i < symbols) ++counts[k][lengths[k * quarter + i]];
  std::array<std::array<unsigned, kMaxCodeBits + 1>, kLanes> at{};
  for (unsigned len = 1; len <= kMaxCodeBits; ++len)
    for (unsigned k = 0; k < kLanes; ++k) {
      at[k][len] = c.total;
      c.total += counts[k][len];
      c.count[len] += counts[k][len];
    }
  // The symbols without a code go after the others, where nothing looks for them.
  for (unsigned k = 0, past = c.total; k < kLanes; past += counts[k][0], ++k) at[k][0] = past;
  for (unsigned i = 0; i < quarter; ++i)
    for (unsigned k = 0; k < kLanes; ++k) {
      const unsigned s = k * quarter + i;
      if (s < symbols) c.sorted[at[k][lengths[s]]++] = static_cast<std::uint16_t>(s);
    }
}

// The canonical code of `lengths` as a table of 2^index_bits entries and its subtables. False for
// a set of lengths that is no prefix code: over-subscribed, or incomplete but for a single code
// of one bit (as zlib has it); a set of no codes fills the table with invalid entries.
bool BuildTable(Table t, const std::uint8_t* lengths, unsigned symbols, int index_bits,
                std::uint32_t* table, std::size_t capacity) {
  CodeLengths c;
  SortByLength(lengths, symbols, c);
  const auto& count = c.count;
  const auto& sorted = c.sorted;
  const unsigned total = c.total;
  unsigned max_bits = 0;
  int left = 1;
  for (unsigned len = 1; len <= kMaxCodeBits; ++len) {
    left = (left << 1) - static_cast<int>(count[len]);
    if (left < 0) return false;
    if (count[len]) max_bits = len;
  }
  const std::size_t root = std::size_t{1} << index_bits;
  if (left > 0) {  // incomplete: the entries no code reaches are invalid
    if (max_bits != 0 && (t == Table::Precode || max_bits != 1)) return false;
    std::fill(table, table + root, Entry(0, kInvalid, static_cast<unsigned>(index_bits), 0));
    if (max_bits == 0) return true;
  }

  std::array<unsigned, kMaxCodeBits + 1> rest = count;  // codes of each length not placed yet
  unsigned code = 0, len = 1;
  std::size_t next = root;  // where the next subtable goes
  std::size_t sub = 0;
  unsigned sub_bits = 0;
  std::size_t prefix = root;  // the prefix of the current subtable; root: none yet
  // Codes up to the index width go into the first 2^len entries, which are doubled as len
  // grows: each entry then stands wherever the code's bits begin an index.
  const auto bits = static_cast<unsigned>(index_bits);
  const std::uint32_t* const entries = EntriesFor(t);
  std::size_t filled = 2;
  const auto double_table = [&] {
    std::memcpy(table + filled, table, filled * sizeof *table);
    filled *= 2;
  };
  for (unsigned i = 0; i < total; ++i) {
    const unsigned s = sorted[i];
    while (lengths[s] != len) {
      code <<= 1;
      ++len;
      if (len <= bits) double_table();
    }
    const unsigned reversed = Reverse(code, len);
    if (len <= bits) {
      table[reversed] = entries[s] + len * kPerCodeBit;
    } else {
      while (filled < root) double_table();
      const std::size_t p = reversed & (root - 1);
      if (p != prefix) {
        // As wide as the longest code on this prefix needs: the codes left of each length.
        sub_bits = len - bits;
        int room = 1 << sub_bits;
        while (sub_bits + bits < max_bits) {
          room -= static_cast<int>(rest[sub_bits + bits]);
          if (room <= 0) break;
          ++sub_bits;
          room <<= 1;
        }
        if (next + (std::size_t{1} << sub_bits) > capacity) return false;
        sub = next;
        next += std::size_t{1} << sub_bits;
        std::fill(table + sub, table + next, Entry(0, kInvalid, bits + sub_bits, 0));
        table[p] = Entry(static_cast<std::uint32_t>(sub), kSubtable, sub_bits, 0);
        prefix = p;
      }
      const std::uint32_t e = entries[s] + len * kPerCodeBit;
      for (std::size_t k = reversed >> bits; k < (std::size_t{1} << sub_bits);
           k += std::size_t{1} << (len - bits))
        table[sub + k] = e;
    }
    --rest[len];
    ++code;
  }
  while (filled < root) double_table();
  return true;
}

// ---- Adler-32 ----

constexpr std::uint32_t kAdlerBase = 65521;
constexpr std::size_t kAdlerRun = 5552;  // bytes before the sums must be reduced

std::uint32_t Adler32Plain(std::uint32_t adler, const std::uint8_t* p, std::size_t n) {
  std::uint32_t a = adler & 0xFFFF, b = adler >> 16;
  while (n > 0) {
    std::size_t run = std::min(n, kAdlerRun);
    n -= run;
    for (; run >= 8; run -= 8, p += 8) {
      for (int i = 0; i < 8; ++i) b += a += p[i];
    }
    for (; run > 0; --run) b += a += *p++;
    a %= kAdlerBase;
    b %= kAdlerBase;
  }
  return b << 16 | a;
}

#ifdef ZB_X86
[[gnu::target("avx2")]] std::uint64_t LaneSum(__m256i v) {
  alignas(32) std::array<std::uint32_t, 8> lanes{};
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes.data()), v);
  std::uint64_t s = 0;
  for (const std::uint32_t x : lanes) s += x;
  return s;
}

// Pairs of 32-byte blocks: the second block's byte sums count once more for the first's. A
// block's weighted sum is each byte times 32 down to 1, summed into eight lanes.
#define ZB_ADLER32_BLOCKS(WEIGHTED_SUM)                                                         \
  std::uint64_t a = adler & 0xFFFF, b = adler >> 16;                                           \
  const __m256i weights =                                                                      \
      _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, \
                       14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);                         \
  const __m256i ones = _mm256_set1_epi16(1);                                                   \
  const __m256i zero = _mm256_setzero_si256();                                                 \
  static_cast<void>(ones);                                                                     \
  while (n >= 64) {                                                                            \
    const std::size_t pairs = std::min(n / 64, kAdlerRun / 64);                               \
    n -= pairs * 64;                                                                           \
    __m256i sums = zero, weighted1 = zero, weighted2 = zero, before = zero, firsts = zero;     \
    for (std::size_t k = 0; k < pairs; ++k, p += 64) {                                         \
      const __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));              \
      const __m256i d2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));         \
      before = _mm256_add_epi32(before, sums);                                                 \
      const __m256i s1 = _mm256_sad_epu8(d1, zero);                                            \
      firsts = _mm256_add_epi32(firsts, s1);                                                   \
      sums = _mm256_add_epi32(sums, _mm256_add_epi32(s1, _mm256_sad_epu8(d2, zero)));          \
      weighted1 = WEIGHTED_SUM(weighted1, d1);                                                 \
      weighted2 = WEIGHTED_SUM(weighted2, d2);                                                 \
    }                                                                                          \
    b += a * 64 * pairs + 64 * LaneSum(before) + 32 * LaneSum(firsts) + LaneSum(weighted1) +  \
         LaneSum(weighted2);                                                                   \
    a += LaneSum(sums);                                                                        \
    a %= kAdlerBase;                                                                           \
    b %= kAdlerBase;                                                                           \
  }                                                                                            \
  return Adler32Plain(static_cast<std::uint32_t>(b << 16 | a), p, n)

[[gnu::target("avx2")]] std::uint32_t Adler32Avx2(std::uint32_t adler, const std::uint8_t* p,
                                                  std::size_t n) {
#define ZB_WEIGHTED(acc, d) _mm256_add_epi32(acc, _mm256_madd_epi16(_mm256_maddubs_epi16(d, weights), ones))
  ZB_ADLER32_BLOCKS(ZB_WEIGHTED);
#undef ZB_WEIGHTED
}

// The same with the byte dot product of the newer processors.
[[gnu::target("avx2,avxvnni")]] std::uint32_t Adler32AvxVnni(std::uint32_t adler,
                                                             const std::uint8_t* p,
                                                             std::size_t n) {
#define ZB_WEIGHTED(acc, d) _mm256_dpbusd_avx_epi32(acc, d, weights)
  ZB_ADLER32_BLOCKS(ZB_WEIGHTED);
#undef ZB_WEIGHTED
}
#undef ZB_ADLER32_BLOCKS
#endif

std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* p, std::size_t n) {
#ifdef ZB_X86
  static const bool avx2 = __builtin_cpu_supports("avx2");
  static const bool vnni = avx2 && [] {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid_count(7, 1, &eax, &ebx, &ecx, &edx) && (eax & (1u << 4));  // AVX-VNNI
  }();
  if (vnni) return Adler32AvxVnni(adler, p, n);
  if (avx2) return Adler32Avx2(adler, p, n);
#endif
  return Adler32Plain(adler, p, n);
}

// ---- the bit buffer ----

inline std::uint64_t Load64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  return v;
}

// A piece as one vector load and store (one register where the processor has them that wide).
template <std::size_t Piece>
using Vector [[gnu::vector_size(Piece)]] = std::uint8_t;

template <std::size_t Piece>
[[gnu::always_inline]] inline void StorePiece(std::uint8_t* to, const Vector<Piece>& v) {
  std::memcpy(to, &v, Piece);
}

template <std::size_t Piece>
[[gnu::always_inline]] inline void CopyPiece(std::uint8_t* to, const std::uint8_t* from) {
  Vector<Piece> v;
  std::memcpy(&v, from, Piece);
  StorePiece<Piece>(to, v);
}

struct Bits {
  const std::uint8_t* p;
  const std::uint8_t* end;
  std::uint64_t buf = 0;
  unsigned count = 0;  // bits in buf
  unsigned fake = 0;   // of those, 0 bits from past the end (the highest ones)

  // At least 56 bits in buf: 8 bytes of input must be left. Looks only at the count's low six
  // bits (see Skip).
  [[gnu::always_inline]] void FillFast() {
    buf |= Load64(p) << (count & 63);
    p += 7 - ((count >> 3) & 7);
    count |= 56;
  }
  void Fill() {
    if (end - p >= 8 && fake == 0) {
      FillFast();
      return;
    }
    while (count <= 56) {
      if (p < end)
        buf |= std::uint64_t{*p++} << count;
      else
        fake += 8;
      count += 8;
    }
  }
  std::uint32_t Peek(unsigned n) const {
    return static_cast<std::uint32_t>(buf & ((std::uint64_t{1} << n) - 1));
  }
  // n may be a whole table entry, whose low byte is the bits it takes: then the count's low
  // byte is right and its higher bits are not (the fast loop clears them when it ends).
  [[gnu::always_inline]] void Skip(unsigned n) {
    buf >>= (n & 63);
    count -= n;
  }
  bool PastEnd() const { return count < fake; }
  // Drops the bits up to the next byte boundary and gives back the whole bytes of buf unread.
  void AlignToBytes() {
    Skip(count & 7);
    p -= (count - fake) >> 3;
    buf = 0;
    count = fake = 0;
  }
};

struct Tables {
  std::array<std::uint32_t, kLitlenEntries> litlen{};
  std::array<std::uint32_t, kDistEntries> dist{};
  std::array<std::uint32_t, std::size_t{1} << kPrecodeBits> precode{};
};

// The entry of `table` (index width index_bits) for the next bits, through its subtable; its
// bits are not taken yet.
[[gnu::always_inline]] inline std::uint32_t Lookup(const std::uint32_t* table, int index_bits,
                                                   const Bits& in) {
  std::uint32_t e = table[in.Peek(static_cast<unsigned>(index_bits))];
  if (e & kSubtable) {
    const auto index = static_cast<std::uint32_t>(in.buf >> index_bits) &
                       ((std::uint32_t{1} << ((e >> 8) & 0xF)) - 1);
    e = table[(e >> 16) + index];
  }
  return e;
}

// The entry's value with its extra bits; takes its bits.
[[gnu::always_inline]] inline std::uint32_t TakeValue(std::uint32_t e, Bits& in) {
  const std::uint32_t v = (e >> 16) + (in.Peek(e & 0xFF) >> ((e >> 8) & 0xF));
  in.Skip(e & 0xFF);
  return v;
}

enum class Step { Go, Full, Damaged, Truncated, EndOfBlock };

struct Out {
  std::uint8_t* begin;
  std::uint8_t* at;
  std::uint8_t* end;
  // What did not fit when the room ran out: the rest of a match (distance > 0) or a literal.
  std::uint32_t pending_length = 0;
  std::uint32_t pending_distance = 0;
  std::uint8_t pending_literal = 0;
};

// The code lengths of a dynamic block, into the tables.
Step ReadDynamicHeader(Bits& in, Tables& t) {
  in.Fill();
  const unsigned litlens = in.Peek(5) + 257;
  const unsigned dists = (in.Peek(10) >> 5) + 1;
  const unsigned precodes = (in.Peek(14) >> 10) + 4;
  in.Skip(14);
  if (in.PastEnd()) return Step::Truncated;
  if (litlens > 286 || dists > 30) return Step::Damaged;
  std::array<std::uint8_t, kPrecodeSymbols> precode_lengths{};
  for (unsigned i = 0; i < precodes; ++i) {
    in.Fill();
    precode_lengths[kPrecodeOrder[i]] = static_cast<std::uint8_t>(in.Peek(3));
    in.Skip(3);
  }
  if (in.PastEnd()) return Step::Truncated;
  const unsigned total = litlens + dists;
  if (std::all_of(precode_lengths.begin(), precode_lengths.end(), [](auto n) { return n == 0; })) {
    // No code for the lengths: zlib reads a bit for each as a length of 0 and finds no end of
    // block; so the data is damaged where it holds those bits, else cut short.
    const std::size_t bits_left = in.count - in.fake + 8 * static_cast<std::size_t>(in.end - in.p);
    return bits_left >= total ? Step::Damaged : Step::Truncated;
  }
  if (!BuildTable(Table::Precode, precode_lengths.data(), kPrecodeSymbols, kPrecodeBits,
                  t.precode.data(), t.precode.size()))
    return Step::Damaged;
  std::array<std::uint8_t, kLitlenSymbols + kDistSymbols> lengths{};
  for (unsigned i = 0; i < total;) {
    in.Fill();
    const std::uint32_t e = t.precode[in.Peek(kPrecodeBits)];
    in.Skip(e & 0xFF);
    if (in.PastEnd()) return Step::Truncated;
    if (e & kInvalid) return Step::Damaged;
    const unsigned symbol = e >> 16;
    if (symbol < 16) {
      lengths[i++] = static_cast<std::uint8_t>(symbol);
    } else {
      unsigned repeat = 0;
      std::uint8_t value = 0;
      if (symbol == 16) {  // the last length again (its bits are read before it is missed)
        repeat = 3 + in.Peek(2);
        in.Skip(2);
        if (in.PastEnd()) return Step::Truncated;
        if (i == 0) return Step::Damaged;
        value = lengths[i - 1];
      } else if (symbol == 17) {
        repeat = 3 + in.Peek(3);
        in.Skip(3);
      } else {
        repeat = 11 + in.Peek(7);
        in.Skip(7);
      }
      if (in.PastEnd()) return Step::Truncated;
      if (i + repeat > total) return Step::Damaged;
      std::fill_n(lengths.begin() + i, repeat, value);
      i += repeat;
    }
    if (in.PastEnd()) return Step::Truncated;
  }
  if (lengths[256] == 0) return Step::Damaged;  // no end of block
  if (!BuildTable(Table::Litlen, lengths.data(), litlens, kLitlenBits, t.litlen.data(),
                  t.litlen.size()) ||
      !BuildTable(Table::Dist, lengths.data() + litlens, dists, kDistBits, t.dist.data(),
                  t.dist.size()))
    return Step::Damaged;
  return Step::Go;
}

void BuildFixedTables(Tables& t) {
  std::array<std::uint8_t, kLitlenSymbols> lengths{};
  std::fill(lengths.begin(), lengths.begin() + 144, 8);
  std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
  std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
  std::fill(lengths.begin() + 280, lengths.end(), 8);
  BuildTable(Table::Litlen, lengths.data(), kLitlenSymbols, kLitlenBits, t.litlen.data(),
             t.litlen.size());
  std::array<std::uint8_t, kDistSymbols> dist{};
  dist.fill(5);
  BuildTable(Table::Dist, dist.data(), kDistSymbols, kDistBits, t.dist.data(), t.dist.size());
}

// The most bytes a match's copy with pieces of `Piece` bytes stores, from the match's start.
template <std::size_t Piece>
constexpr std::size_t kMatchRoom = kMaxMatch + 2 * Piece;

// A match of `length` bytes from `distance` back, in pieces of up to `Piece` bytes that may run
// past its end (up to kMatchRoom bytes from its start). How many pieces are stored depends on
// the length as little as it can: the processor cannot foresee lengths, and a wrong guess costs
// more than a few pieces more.
template <std::size_t Piece>
[[gnu::always_inline]] inline void CopyMatch(std::uint8_t* to, std::size_t distance,
                                             std::size_t length) {
  const std::uint8_t* from = to - distance;
  std::uint8_t* const end = to + length;
  if (distance >= Piece) {
    // Most matches are short: four pieces without a look at the length, then four more.
    for (std::size_t k = 0; k < 4; ++k) CopyPiece<Piece>(to + k * Piece, from + k * Piece);
    if (length > 4 * Piece) {
      for (std::size_t k = 4; k < 8; ++k) CopyPiece<Piece>(to + k * Piece, from + k * Piece);
      to += 8 * Piece;
      from += 8 * Piece;
      while (to < end) {
        CopyPiece<Piece>(to, from);
        to += Piece;
        from += Piece;
      }
    }
  } else if (distance >= 16) {
    do {
      CopyPiece<16>(to, from);
      to += 16;
      from += 16;
    } while (to < end);
  } else if (distance == 1) {
    // A run of one byte: as many pieces as the longest match needs, whatever the length.
    const Vector<Piece> piece = Vector<Piece>{} + *from;
    for (std::size_t k = 0; k < (kMaxMatch + Piece - 1) / Piece; ++k)
      StorePiece<Piece>(to + k * Piece, piece);
  } else {
    // The first bytes up to a whole number of periods of at least 8, then 8-byte pieces from
    // that far back: the pattern repeats at that distance too.
    const std::size_t period = distance >= 8 ? distance : (8 + distance - 1) / distance * distance;
    const std::size_t head = std::min(period - distance, length);
    for (std::size_t k = 0; k < head; ++k) to[k] = from[k];
    to += head;
    from = to - period;
    while (to < end) {
      CopyPiece<8>(to, from);
      to += 8;
      from += 8;
    }
  }
}

// One symbol near the end of the data or of the room: its code checked against the data's end,
// its bytes against the room. Step::Go when the block goes on.
template <std::size_t Piece>
[[gnu::always_inline]] inline Step CarefulSymbol(Bits& in, std::uint8_t*& o,
                                                 std::uint8_t* const begin,
                                                 std::uint8_t* const end, const Tables& t,
                                                 Out& out) {
  in.Fill();
  const std::uint32_t e = Lookup(t.litlen.data(), kLitlenBits, in);
  if (e & (kLiteral | kEndOfBlock | kInvalid)) {
    in.Skip(e & 0xFF);
    if (in.PastEnd()) return Step::Truncated;
    if (e & kEndOfBlock) return Step::EndOfBlock;
    if (e & kInvalid) return Step::Damaged;
    if (o == end) {
      out.pending_length = 1;
      out.pending_distance = 0;
      out.pending_literal = static_cast<std::uint8_t>(e >> 16);
      return Step::Full;
    }
    *o++ = static_cast<std::uint8_t>(e >> 16);
    return Step::Go;
  }
  const std::uint32_t length = TakeValue(e, in);
  in.Fill();
  const std::uint32_t d = Lookup(t.dist.data(), kDistBits, in);
  const std::uint32_t distance = TakeValue(d, in);
  if (in.PastEnd()) return Step::Truncated;
  if (d & kInvalid) return Step::Damaged;
  if (o == end) {  // how far back it goes is looked at when there is room
    out.pending_length = length;
    out.pending_distance = distance;
    return Step::Full;
  }
  if (distance > static_cast<std::size_t>(o - begin)) return Step::Damaged;
  if (end - o >= static_cast<std::ptrdiff_t>(kMatchRoom<Piece>)) {
    CopyMatch<Piece>(o, distance, length);
    o += length;
    return Step::Go;
  }
  const std::size_t n = std::min<std::size_t>(length, static_cast<std::size_t>(end - o));
  const std::uint8_t* from = o - distance;
  for (std::size_t k = 0; k < n; ++k) o[k] = from[k];
  o += n;
  if (n == length) return Step::Go;
  out.pending_length = static_cast<std::uint32_t>(length - n);
  out.pending_distance = distance;
  return Step::Full;
}

// The symbols of one Huffman block up to its end, the end of the room or of the data.
template <std::size_t Piece>
[[gnu::always_inline]] inline Step DecodeBlockWith(Bits& bits, Out& out, const Tables& t) {
  constexpr auto kRoom = static_cast<std::ptrdiff_t>(kMatchRoom<Piece>);
  const std::uint32_t* const litlen = t.litlen.data();
  const std::uint32_t* const dist = t.dist.data();
  // Kept apart from the output, so that the stores to it leave the bit buffer in registers.
  Bits in = bits;
  std::uint8_t* o = out.at;
  std::uint8_t* const begin = out.begin;
  std::uint8_t* const end = out.end;
  // The fast loop's limits. Bits past the data's end come only once it is reached, so that the
  // loop has none of them.
  const std::uint8_t* const fast_in = in.end - std::min<std::ptrdiff_t>(in.end - in.p, 16);
  std::uint8_t* const fast_out = end - std::min<std::ptrdiff_t>(end - o, kRoom);
  const auto stop = [&](Step step) {
    bits = in;
    out.at = o;
    return step;
  };
  for (;;) {
    // Fast: 16 bytes of data and a longest match (and a piece) of room are left, so that
    // nothing but the codes themselves needs checking.
    // The next code's entry is looked up ahead, before the copy of a match. In here only the
    // count's low byte is the count: whole entries are taken from it.
    if (in.p < fast_in) in.FillFast();
    std::uint32_t e = Lookup(litlen, kLitlenBits, in);
    while (in.p < fast_in && o < fast_out) {
      if (e & kLiteral) {
        in.Skip(e);
        *o++ = static_cast<std::uint8_t>(e >> 16);
        e = Lookup(litlen, kLitlenBits, in);  // 41 bits are left: room for another code
        if (e & kLiteral) {
          in.Skip(e);
          *o++ = static_cast<std::uint8_t>(e >> 16);
          in.FillFast();
          e = Lookup(litlen, kLitlenBits, in);
          continue;
        }
        in.FillFast();
      }
      if (e & (kEndOfBlock | kInvalid)) {
        in.Skip(e);
        in.count &= 0xFF;
        return stop((e & kEndOfBlock) ? Step::EndOfBlock : Step::Damaged);
      }
      const std::uint32_t length = TakeValue(e, in);  // at most 20 bits
      const std::uint32_t d = Lookup(dist, kDistBits, in);
      if (d & kInvalid) {
        in.count &= 0xFF;
        return stop(Step::Damaged);
      }
      const std::uint32_t distance = TakeValue(d, in);  // at most 28 bits
      if (distance > static_cast<std::size_t>(o - begin)) {
        in.count &= 0xFF;
        return stop(Step::Damaged);
      }
      in.FillFast();
      e = Lookup(litlen, kLitlenBits, in);
      CopyMatch<Piece>(o, distance, length);
      o += length;
    }
    in.count &= 0xFF;
    const Step step = CarefulSymbol<Piece>(in, o, begin, end, t, out);
    if (step != Step::Go) return stop(step);
  }
}

Step DecodeBlockPlain(Bits& bits, Out& out, const Tables& t) {
  return DecodeBlockWith<16>(bits, out, t);
}

#ifdef ZB_X86
// The same with 32-byte pieces and the newer shift instructions, where the processor has them.
[[gnu::target("avx2,bmi,bmi2")]] Step DecodeBlockAvx2(Bits& bits, Out& out, const Tables& t) {
  return DecodeBlockWith<32>(bits, out, t);
}
#endif

Step DecodeBlock(Bits& bits, Out& out, const Tables& t, InflaterPieces pieces) {
#ifdef ZB_X86
  static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
  if (avx2 && pieces == InflaterPieces::Widest) return DecodeBlockAvx2(bits, out, t);
#endif
  static_cast<void>(pieces);
  return DecodeBlockPlain(bits, out, t);
}

// The bytes of a stored block, `left` of them still to copy; Step::Full leaves the rest in it.
Step StoredBytes(Bits& in, Out& out, std::uint32_t& left) {
  const std::size_t room = static_cast<std::size_t>(out.end - out.at);
  const std::size_t have = static_cast<std::size_t>(in.end - in.p);
  const std::size_t n = std::min<std::size_t>({left, room, have});
  std::memcpy(out.at, in.p, n);
  out.at += n;
  in.p += n;
  left -= static_cast<std::uint32_t>(n);
  if (left > 0) return n == room ? Step::Full : Step::Truncated;
  return Step::EndOfBlock;
}

Step StoredBlock(Bits& in, Out& out, std::uint32_t& left) {
  in.AlignToBytes();
  if (in.end - in.p < 4) return Step::Truncated;
  const unsigned len = in.p[0] | in.p[1] << 8;
  const unsigned nlen = in.p[2] | in.p[3] << 8;
  in.p += 4;
  if ((len ^ 0xFFFF) != nlen) return Step::Damaged;
  left = len;
  return StoredBytes(in, out, left);
}

// The rest of a match or a literal that did not fit before; Step::Go when all of it is out.
Step PendingBytes(Out& out) {
  if (out.pending_distance > static_cast<std::size_t>(out.at - out.begin)) return Step::Damaged;
  const std::size_t n =
      std::min<std::size_t>(out.pending_length, static_cast<std::size_t>(out.end - out.at));
  if (out.pending_distance == 0) {
    if (n > 0) *out.at = out.pending_literal;
  } else {
    const std::uint8_t* from = out.at - out.pending_distance;
    for (std::size_t k = 0; k < n; ++k) out.at[k] = from[k];
  }
  out.at += n;
  out.pending_length -= static_cast<std::uint32_t>(n);
  return out.pending_length > 0 ? Step::Full : Step::Go;
}

enum class Phase : std::uint8_t { Header, Block, Huffman, Stored, Ended };

}  // namespace

struct Inflater::Stream {
  Tables dynamic;
  Tables fixed;
  bool fixed_built = false;
  InflaterPieces pieces = InflaterPieces::Widest;

  std::span<const std::uint8_t> data;
  Bits in{nullptr, nullptr};
  Phase phase = Phase::Ended;
  bool last = false;
  const Tables* tables = nullptr;  // of the Huffman block under way
  std::uint32_t stored_left = 0;
  Out pending{nullptr, nullptr, nullptr};  // only its pending fields
  std::uint32_t adler = 1;
  bool damaged = false;

  // The zlib header; false when the stream ends there.
  bool Header() {
    phase = Phase::Ended;
    if (data.size() < 2) return false;
    const unsigned cmf = data[0], flg = data[1];
    if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7 || (cmf << 8 | flg) % 31 != 0) {
      damaged = true;
      return false;
    }
    if (flg & 0x20) {  // a preset dictionary (after its number)
      damaged = data.size() >= 6;
      return false;
    }
    in = Bits{data.data() + 2, data.data() + data.size()};
    phase = Phase::Block;
    return true;
  }

  // The blocks up to the room's end, the stream's end or a fault.
  Step Blocks(Out& o) {
    for (;;) {
      Step step = Step::Go;
      if (phase == Phase::Block) {
        if (last) return Step::EndOfBlock;
        in.Fill();
        last = in.Peek(1) != 0;
        const unsigned type = in.Peek(3) >> 1;
        in.Skip(3);
        if (in.PastEnd()) return Step::Truncated;
        if (type == 0) {
          phase = Phase::Stored;
          step = StoredBlock(in, o, stored_left);
        } else if (type == 1) {
          if (!fixed_built) {
            BuildFixedTables(fixed);
            fixed_built = true;
          }
          tables = &fixed;
          phase = Phase::Huffman;
          step = DecodeBlock(in, o, fixed, pieces);
        } else if (type == 2) {
          step = ReadDynamicHeader(in, dynamic);
          if (step != Step::Go) return step;
          tables = &dynamic;
          phase = Phase::Huffman;
          step = DecodeBlock(in, o, dynamic, pieces);
        } else {
          return Step::Damaged;
        }
      } else if (phase == Phase::Stored) {
        step = StoredBytes(in, o, stored_left);
      } else {
        step = DecodeBlock(in, o, *tables, pieces);
      }
      if (step != Step::EndOfBlock) return step;
      phase = Phase::Block;
    }
  }
};

Inflater::Inflater(InflaterPieces pieces) : stream_(std::make_unique<Stream>()) {
  stream_->pieces = pieces;
}
Inflater::~Inflater() = default;

std::size_t InflateBound(std::size_t in_bytes) { return in_bytes * 1032 + 1024; }

void Inflater::Start(std::span<const std::uint8_t> data) {
  Stream& s = *stream_;
  s.data = data;
  s.phase = Phase::Header;
  s.last = false;
  s.stored_left = 0;
  s.pending.pending_length = 0;
  s.adler = 1;
  s.damaged = false;
}

Inflated Inflater::Continue(std::uint8_t* begin, std::uint8_t* at, std::uint8_t* end) {
  Stream& s = *stream_;
  if (s.phase == Phase::Header && !s.Header()) return {0, s.damaged, true};
  if (s.phase == Phase::Ended) return {0, s.damaged, true};
  Out o{begin, at, end};
  o.pending_length = s.pending.pending_length;
  o.pending_distance = s.pending.pending_distance;
  o.pending_literal = s.pending.pending_literal;
  Step step = o.pending_length > 0 ? PendingBytes(o) : Step::Go;
  if (step == Step::Go) step = s.Blocks(o);
  s.pending.pending_length = step == Step::Full ? o.pending_length : 0;
  s.pending.pending_distance = o.pending_distance;
  s.pending.pending_literal = o.pending_literal;
  const auto written = static_cast<std::size_t>(o.at - at);
  s.adler = Adler32(s.adler, at, written);
  if (step == Step::Full) return {written, false, false};
  s.phase = Phase::Ended;
  if (step == Step::Damaged) {
    s.damaged = true;
  } else if (step == Step::EndOfBlock) {
    // The stream's end: its Adler-32 of the bytes, when the data holds it.
    s.in.AlignToBytes();
    if (s.in.end - s.in.p >= 4) {
      const std::uint32_t stored = std::uint32_t{s.in.p[0]} << 24 |
                                   std::uint32_t{s.in.p[1]} << 16 |
                                   std::uint32_t{s.in.p[2]} << 8 | s.in.p[3];
      s.damaged = stored != s.adler;
    }
  }
  return {written, s.damaged, true};
}

Decoded Inflater::Decode(std::span<const std::uint8_t> data, std::span<std::uint8_t> out) {
  Start(data);
  const Inflated r = Continue(out.data(), out.data(), out.data() + out.size());
  return {r.bytes, r.damaged};
}

}  // namespace zb

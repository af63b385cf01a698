#include "zeigbild/tiff/fax.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "zeigbild/tiff/ccitt.h"

namespace zb::fax {
namespace {

enum class Mode : std::uint8_t { Pass, Horizontal, Vertical, Extension, Zeros };

struct ModeCode {
  Mode mode = Mode::Zeros;
  std::uint8_t bits = 0;
  std::int8_t shift = 0;  // vertical: a1 - b1
};

// Two-dimensional mode codes looked up by their next 7 bits.
constexpr std::array<ModeCode, 128> MakeModes() {
  std::array<ModeCode, 128> t{};
  for (unsigned i = 0; i < 128; ++i) {
    ModeCode& m = t[i];
    if (i >= 64)
      m = {Mode::Vertical, 1, 0};  // 1
    else if (i >= 48)
      m = {Mode::Vertical, 3, 1};  // 011
    else if (i >= 32)
      m = {Mode::Vertical, 3, -1};  // 010
    else if (i >= 16)
      m = {Mode::Horizontal, 3, 0};  // 001
    else if (i >= 8)
      m = {Mode::Pass, 4, 0};  // 0001
    else if (i >= 6)
      m = {Mode::Vertical, 6, 2};  // 000011
    else if (i >= 4)
      m = {Mode::Vertical, 6, -2};  // 000010
    else if (i == 3)
      m = {Mode::Vertical, 7, 3};  // 0000011
    else if (i == 2)
      m = {Mode::Vertical, 7, -3};  // 0000010
    else if (i == 1)
      m = {Mode::Extension, 7, 0};  // 0000001
    else
      m = {Mode::Zeros, 0, 0};  // EOL, or no code
  }
  return t;
}
constexpr std::array<ModeCode, 128> kModes = MakeModes();

constexpr std::uint32_t kUncompressedMode = 0x00F;  // 0000001111
constexpr std::uint32_t kMaxRun = 1u << 20;

}  // namespace

void SetOnes(std::uint8_t* row, std::size_t from, std::size_t to) {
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

// Each change flips the colour: a bit at every change, then every bit the parity of the bits
// up to it.
void Decoder::Paint(bool black_is_one, std::uint8_t* row) {
  const std::size_t n = (std::size_t{width_} + 63) / 64;
  const std::uint32_t extent = extent_;
  const std::uint32_t* changes = ref_.data();
  const std::size_t count = ref_count_;
  std::uint64_t* words = words_.data();
  std::fill_n(words, n, 0);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t c = changes[i];
    if (c < extent) words[c >> 6] ^= std::uint64_t{1} << (63 - (c & 63));
  }
  const std::uint64_t invert = black_is_one ? 0 : ~std::uint64_t{0};
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint64_t x = words[i];
    x ^= x >> 1;
    x ^= x >> 2;
    x ^= x >> 4;
    x ^= x >> 8;
    x ^= x >> 16;
    x ^= x >> 32;
    x ^= carry;
    carry = 0 - (x & 1);
    x ^= invert;
    const std::size_t first = i * 64;
    if (first + 64 > extent) x &= first >= extent ? 0 : ~std::uint64_t{0} << (first + 64 - extent);
    const std::uint64_t bytes = __builtin_bswap64(x);  // most significant byte first
    std::memcpy(row + i * 8, &bytes, 8);
  }
}

void Decoder::Start(std::span<const std::uint8_t> data, Coding coding, std::uint32_t width) {
  in_ = BitReader(data);
  data_ = data.data();
  white_steps_ = ccitt::StepTable(ccitt::Colour::White).data();
  black_steps_ = ccitt::StepTable(ccitt::Colour::Black).data();
  coding_ = coding;
  width_ = width;
  // Every code adds at most two changes and a row holds at most width + 1 of them.
  const std::size_t size = std::size_t{width} + 16;
  if (ref_.size() != size) {
    ref_.resize(size);
    cur_.resize(size);
    words_.resize((std::size_t{width} + 63) / 64);
  }
  std::fill_n(ref_.begin(), 8, width);  // the row above the first: white
  ref_count_ = cur_count_ = 0;
  extent_ = 0;
  ended_ = false;
}

void Decoder::Rebase(std::span<const std::uint8_t> data, std::size_t skip_bits) {
  in_ = BitReader(data);
  data_ = data.data();
  for (; skip_bits > 0; skip_bits -= std::min<std::size_t>(skip_bits, 32)) {
    in_.Fill();
    in_.Skip(static_cast<int>(std::min<std::size_t>(skip_bits, 32)));
  }
}

void Decoder::Save(Saved& saved) const {
  saved.ref.assign(ref_.begin(), ref_.begin() + static_cast<std::ptrdiff_t>(
                                                    std::min(ref_count_ + 8, ref_.size())));
  saved.ref_count = ref_count_;
  saved.ended = ended_;
}

void Decoder::Restore(const Saved& saved) {
  std::copy(saved.ref.begin(), saved.ref.end(), ref_.begin());
  ref_count_ = saved.ref_count;
  ended_ = saved.ended;
}

bool Decoder::Push(std::uint32_t change) {
  if (cur_count_ + 8 >= cur_.size()) return false;
  cur_[cur_count_++] = change;
  return true;
}

// One run of the colour: make-up codes, then a terminating code.
inline bool Decoder::Run(BitReader& in, bool black, std::uint32_t& run) const {
  const ccitt::Step* table = black ? black_steps_ : white_steps_;
  run = 0;
  for (;;) {
    in.Fill();
    const ccitt::Step& s = table[in.Peek(ccitt::kMaxCodeBits)];
    if (s.outcome != ccitt::Outcome::Terminating && s.outcome != ccitt::Outcome::MakeUp)
      return false;
    in.Skip(s.bits);
    run += s.value;
    if (in.PastEnd() || run > kMaxRun) return false;
    if (s.outcome == ccitt::Outcome::Terminating) return true;
  }
}

// Changes at one place cancel: a run of no pixels takes its change back.
Row Decoder::HuffmanRow() {
  const std::uint64_t width = width_;
  std::uint32_t* cur = cur_.data();
  std::size_t n = 0;
  const auto change = [&](std::uint64_t at) {
    const auto c = static_cast<std::uint32_t>(std::min(at, width));
    if (n > 0 && cur[n - 1] == c)
      --n;
    else
      cur[n++] = c;
  };
  BitReader in = in_;
  std::uint64_t pos = 0;
  bool black = false;
  Row result = Row::Decoded;
  while (pos < width) {
    const ccitt::Step* table = black ? black_steps_ : white_steps_;
    std::uint64_t run = 0;
    for (;;) {
      in.Fill();
      const ccitt::Step& s = table[in.Peek(ccitt::kMaxCodeBits)];
      if (s.bits > in.Available()) {
        result = Row::Damaged;
        break;
      }
      in.Skip(s.bits);
      if (s.outcome == ccitt::Outcome::MakeUp) {
        run += s.value;
        continue;
      }
      if (s.outcome == ccitt::Outcome::Terminating) run += s.value;
      if (s.outcome == ccitt::Outcome::Invalid || s.outcome == ccitt::Outcome::InvalidBell) {
        if (invalid_)
          invalid_(invalid_context_, black ? ccitt::Colour::Black : ccitt::Colour::White, s, run);
        if (black) change(pos);  // the run is white
        black = false;
        if (run == 0) run = width;
      }
      break;
    }
    if (result != Row::Decoded) break;
    change(pos + run);
    pos += run;
    black = !black;
  }
  in.AlignToByte();  // the next row starts at a byte boundary
  in_ = in;
  cur_count_ = n;
  extent_ = static_cast<std::uint32_t>(std::min(pos, width));
  return result;
}

Row Decoder::OneDRow() {
  std::uint32_t a0 = 0;
  bool black = false;
  while (a0 < width_) {
    std::uint32_t run = 0;
    if (!Run(in_, black, run)) break;
    a0 = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{a0} + run, width_));
    if (!Push(a0)) break;
    black = !black;
  }
  extent_ = std::min(a0, width_);
  return a0 >= width_ ? Row::Decoded : Row::Damaged;
}

Row Decoder::TwoDRow() {
  const auto width = static_cast<std::int64_t>(width_);
  std::int64_t a0 = -1;  // before the first pixel
  unsigned colour = 0;   // 0 white, 1 black: the colour of a0
  std::size_t j = 0;     // b1 = ref[j]: the first change right of a0 to the other colour
  const std::uint32_t* ref = ref_.data();
  const std::size_t ref_count = ref_count_;
  std::uint32_t* cur = cur_.data();
  std::size_t n = 0;
  const std::size_t room = cur_.size() - 8;  // every step adds at most two changes
  BitReader in = in_;
  Row result = Row::Decoded;
  while (a0 < width) {
    in.Fill();  // past the end of the data come 0 bits: no code
    if (n >= room) {
      result = Row::Damaged;
      break;
    }
    const ModeCode& m = kModes[in.Peek(7)];
    if (m.mode == Mode::Vertical) {
      const std::int64_t a1 = std::int64_t{ref[j]} + m.shift;
      if (a1 < a0 || a1 < 0 || a1 > width) {
        result = Row::Damaged;
        break;
      }
      cur[n++] = static_cast<std::uint32_t>(a1);
      in.Skip(m.bits);
      a0 = a1;
      colour ^= 1;
      if (j > 0 && ref[j - 1] > a0)
        --j;
      else
        ++j;
    } else if (m.mode == Mode::Horizontal) {
      in.Skip(m.bits);
      std::uint32_t run1 = 0, run2 = 0;
      if (!Run(in, colour != 0, run1) || !Run(in, colour == 0, run2)) {
        result = Row::Damaged;
        break;
      }
      const std::int64_t a1 = std::min(std::max<std::int64_t>(a0, 0) + run1, width);
      const std::int64_t a2 = std::min<std::int64_t>(a1 + run2, width);
      cur[n++] = static_cast<std::uint32_t>(a1);
      cur[n++] = static_cast<std::uint32_t>(a2);
      a0 = a2;
    } else if (m.mode == Mode::Pass) {
      in.Skip(m.bits);
      a0 = ref[j + 1];
      j += 2;
    } else {
      // Uncompressed mode, another extension, an EOL or no code at all.
      const bool uncompressed = m.mode == Mode::Extension && in.Peek(10) == kUncompressedMode;
      const bool eol = m.mode == Mode::Zeros && in.Peek(12) == ccitt::kEolCode;
      const bool at_start = a0 < 0 && n == 0;
      if (uncompressed)
        result = Row::Uncompressed;
      else if (at_start && (in.AtEnd() || (eol && coding_ == Coding::Group4)))
        result = Row::End;
      else
        result = Row::Damaged;
      break;
    }
    while (j < ref_count && ref[j] <= a0) j += 2;
    while (j > ref_count + 1) j -= 2;
  }
  // Codes that took bits past the end of the data.
  if (result == Row::Decoded && in.PastEnd()) result = Row::Damaged;
  in_ = in;
  cur_count_ = n;
  extent_ = static_cast<std::uint32_t>(std::clamp<std::int64_t>(a0, 0, width));
  if (result == Row::Decoded) extent_ = width_;
  return result;
}

// Skips EOL codes (with any fill bits before them) and, in two-dimensional data, the bits that
// follow them, as long as another EOL comes; returns how many there were.
int Decoder::SkipEols() {
  int eols = 0;
  for (;;) {
    in_.Fill();
    if (in_.AtEnd() || in_.Peek(11) != 0) return eols;
    // Fill bits, then the 1 that ends the EOL.
    while (!in_.AtEnd()) {
      in_.Fill();
      const int zeros = std::min(std::countl_zero(in_.Word()), 32);
      if (zeros < 32) {
        in_.Skip(zeros + 1);
        break;
      }
      in_.Skip(32);
    }
    if (in_.PastEnd()) return eols;
    ++eols;
    in_.Fill();
    if (coding_ == Coding::Group3TwoD && (in_.Peek(12) & 0x7FF) == 0 && !in_.AtEnd())
      in_.Skip(1);  // the bit after an EOL that another EOL follows
  }
}

// After a damaged row: on to the next EOL.
void Decoder::Resync() {
  for (;;) {
    in_.Fill();
    if (in_.AtEnd() || in_.Peek(11) == 0) return;
    in_.Skip(1);
  }
}

void Decoder::EndRow() {
  std::swap(ref_, cur_);
  ref_count_ = cur_count_;
  cur_count_ = 0;
  std::fill(ref_.begin() + static_cast<std::ptrdiff_t>(ref_count_),
            ref_.begin() + static_cast<std::ptrdiff_t>(std::min(ref_count_ + 8, ref_.size())),
            width_);
}

Row Decoder::Next() {
  cur_count_ = 0;
  extent_ = 0;
  if (coding_ == Coding::ModifiedHuffman) {
    const Row r = HuffmanRow();
    EndRow();
    return r;
  }
  if (ended_) {
    ref_count_ = 0;
    return Row::End;
  }
  bool two_d = coding_ == Coding::Group4;
  if (coding_ != Coding::Group4) {
    if (SkipEols() >= 2) ended_ = true;  // two EOLs in a row end the page
    in_.Fill();
    if (ended_ || in_.AtEnd()) {
      ended_ = true;
      ref_count_ = 0;
      return Row::End;
    }
    if (coding_ == Coding::Group3TwoD) {
      two_d = in_.Peek(1) == 0;
      in_.Skip(1);
    }
  }
  const Row r = two_d ? TwoDRow() : OneDRow();
  if (r == Row::End || (r != Row::Decoded && coding_ == Coding::Group4)) ended_ = true;
  if (r != Row::Decoded && r != Row::End && coding_ != Coding::Group4) Resync();
  EndRow();  // the row's changes become the reference of the next one
  return r;
}

}  // namespace zb::fax

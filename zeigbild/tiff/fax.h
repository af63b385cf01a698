// CCITT Modified Huffman, Group 3 (one- and two-dimensional) and Group 4 fax data: the rows of
// one strip decoded into the positions where the colour changes, and those painted as bits.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zeigbild/tiff/bits.h"
#include "zeigbild/tiff/ccitt.h"

namespace zb::fax {

enum class Coding : std::uint8_t {
  // Modified Huffman: each row one-dimensional from a byte boundary, white first, runs until
  // their sum reaches the width; an EOL code ends a run as it is, and a code that is not one is
  // noted and ends the run as a white one (the row, when the run is still empty).
  ModifiedHuffman,
  Group3OneD,  // each row one-dimensional, EOL codes optional
  Group3TwoD,  // each row's EOL is followed by a bit: 1 one-dimensional, 0 two-dimensional
  Group4,      // every row two-dimensional, no EOL codes; an EOL ends the data
};

enum class Row : std::uint8_t {
  Decoded,       // the whole row
  Damaged,       // a code that is not one, or the data ended inside the row
  Uncompressed,  // the data switches to uncompressed mode, which is not read
  End,           // no row left in the data
};

// A Modified Huffman code that is not one: the run's colour, the search's step (its bits and
// code value; outcome InvalidBell when the bell rings) and the run's length so far.
using InvalidCode = void (*)(void* context, ccitt::Colour colour, const ccitt::Step& step,
                             std::uint64_t run);

class Decoder {
 public:
  // Starts a strip: the row above the first is white.
  void Start(std::span<const std::uint8_t> data, Coding coding, std::uint32_t width);
  // Decodes the next row. After a damaged row Group 3 goes on at the next EOL; Group 4 ends.
  // Modified Huffman rows are Decoded, or Damaged when the data ends inside them; every row
  // is tried, also after the data's end.
  Row Next();
  void OnInvalidCode(InvalidCode note, void* context) {
    invalid_ = note;
    invalid_context_ = context;
  }
  // Bits of the data the rows have taken so far (past its end too).
  std::size_t BitsTaken() const { return in_.BitsTaken(data_); }
  // Goes on in other data from its bit `skip_bits` on, with the same reference row.
  void Rebase(std::span<const std::uint8_t> data, std::size_t skip_bits);
  // The reference row and the end of the page, to decode a row again.
  struct Saved {
    std::vector<std::uint32_t> ref;
    std::size_t ref_count = 0;
    bool ended = false;
  };
  void Save(Saved& saved) const;
  void Restore(const Saved& saved);
  // The decoded row's colour changes, white first: each is the first pixel of a run.
  std::span<const std::uint32_t> Changes() const { return {ref_.data(), ref_count_}; }
  // How far the row was decoded: the width, or less for a damaged row.
  std::uint32_t Extent() const { return extent_; }
  // Writes the decoded row's pixels in [0, Extent()) as bits, 1 for black runs (black_is_one) or
  // for white runs, and 0 for the rest of the row's ⌈width / 8⌉ bytes; up to 7 bytes behind them
  // may be overwritten.
  void Paint(bool black_is_one, std::uint8_t* row);

 private:
  Row HuffmanRow();
  Row OneDRow();
  Row TwoDRow();
  [[gnu::always_inline]] inline bool Run(BitReader& in, bool black, std::uint32_t& run) const;
  bool Push(std::uint32_t change);
  int SkipEols();
  void Resync();
  void EndRow();

  BitReader in_;
  const std::uint8_t* data_ = nullptr;  // where in_ began
  const ccitt::Step* white_steps_ = nullptr;  // the code tables by the next 13 bits
  const ccitt::Step* black_steps_ = nullptr;
  Coding coding_ = Coding::Group4;
  std::uint32_t width_ = 0;
  std::vector<std::uint32_t> ref_, cur_;  // ref_ ends with sentinels at the width
  std::vector<std::uint64_t> words_;      // Paint's row, 64 pixels a word
  std::size_t ref_count_ = 0, cur_count_ = 0;
  std::uint32_t extent_ = 0;
  bool ended_ = false;
  InvalidCode invalid_ = nullptr;
  void* invalid_context_ = nullptr;
};

// Sets to 1 the bits of the pixels [from, to).
void SetOnes(std::uint8_t* row, std::size_t from, std::size_t to);

}  // namespace zb::fax

// The one-dimensional run-length code of T.4 (CCITT Modified Huffman) as the TIFF reader
// decodes it: code lists, and a lookup that gives for the next 13 bits of the data what the
// bit-by-bit search finds.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace zb::ccitt {

enum class Colour : std::uint8_t { White = 0, Black = 1 };

struct Code {
  const char* bits;  // the code word, most significant bit first
  std::uint16_t run;
};

// Terminating codes 0..63 and make-up codes 64..1728 of each colour, the extended make-up
// codes 1792..2560 shared by both colours.
std::span<const Code> WhiteTerminating();
std::span<const Code> WhiteMakeUp();
std::span<const Code> BlackTerminating();
std::span<const Code> BlackMakeUp();
std::span<const Code> ExtendedMakeUp();

inline constexpr int kMinCodeBits = 2;
inline constexpr int kMaxCodeBits = 13;
inline constexpr std::uint16_t kEolCode = 1;  // 000000000001
inline constexpr int kEolBits = 12;
inline constexpr std::uint16_t kBellCodeValue = 128;

enum class Outcome : std::uint8_t {
  Terminating,  // run += value, the run ends
  MakeUp,       // run += value, search again in the same colour
  EndOfLine,    // the run ends as it is
  Invalid,      // no code: value is the code value at the end of the search
  InvalidBell,  // no code, the code value reached 128: the bell rings first
};

struct Step {
  std::uint16_t value = 0;
  std::uint8_t bits = 0;  // bits the search consumed
  Outcome outcome = Outcome::Invalid;
};

// What the bit-by-bit search (2 bits first, then one more at a time up to 13, looked up by
// code length and code value; the bell rule at 128) finds when the next 13 bits of the data,
// most significant first, are `next13`. Bits after the ones consumed do not matter.
const std::array<Step, 1u << kMaxCodeBits>& StepTable(Colour colour);

}  // namespace zb::ccitt

// German number words: a whole number given as decimal digits becomes one lower-case word
// (345 gives dreihundertfünfundvierzig), drawn in the small stroked font.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace extras {

constexpr std::size_t kMaxNumberDigits = 18;

// The words of a text of up to 18 decimal digits, in code page 437; leading zeros change
// nothing and an all-zero or empty text gives "null". Anything but digits, or more than 18 of
// them, is a range error (std::out_of_range).
std::string NumberWordsText(std::string_view digits);

// Draws NumberWordsText(digits) at the current position in yellow, small font size 6, and
// leaves the position behind the words. The small font must have been offered to the graphics
// library before (the program does so at its start).
void NumberWords(std::string_view digits);

}  // namespace extras

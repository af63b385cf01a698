/*
 * Spells a decimal digit text as one German word and draws it in graphics mode. The digits are
 * checked, padded to eighteen places and read from the left as six groups of three; a group that
 * is not zero adds its own words and then its scale name. The word tables are indexed straight by
 * digit values, so the lookups rely on that check.
 */
#include "extras/numberwords/numberwords.h"

#include <array>
#include <stdexcept>

#include "platform/bgi/bgi.h"

namespace extras {

namespace {

// Code page 437: \x81 ü, \x94 ö, \xE1 ß.
constexpr std::array<std::string_view, 10> kDigitWords = {
    "", "ein", "zwei", "drei", "vier", "f\x81nf", "sechs", "sieben", "acht", "neun"};
constexpr std::array<std::string_view, 10> kTeens = {
    "zehn",        "elf",      "zw\x94lf", "dreizehn", "vierzehn",
    "f\x81nfzehn", "sechzehn", "siebzehn", "achtzehn", "neunzehn"};
// Indexed by the tens digit; the first two entries stay empty because values below 20 take other
// branches.
constexpr std::array<std::string_view, 10> kTens = {
    "",           "",        "zwanzig", "drei\xE1ig", "vierzig",
    "f\x81nfzig", "sechzig", "siebzig", "achtzig",    "neunzig"};

struct GroupName {
  std::string_view singular, plural;
};
// The six groups of three digits from the left: 10^15, 10^12, 10^9, 10^6, 10^3, units.
constexpr std::array<GroupName, 6> kGroupNames = {{{"billiarde", "billiarden"},
                                                   {"billion", "billionen"},
                                                   {"milliarde", "milliarden"},
                                                   {"million", "millionen"},
                                                   {"tausend", "tausend"},
                                                   {"", ""}}};

constexpr int kWordsColour = 14;
constexpr int16_t kWordsSize = 6;

// The unit goes before the ten: 345 gives h = 3 and r = 45, so dreihundert is followed by fünf,
// und and vierzig. With r = 0 nothing follows the hundreds.
void AppendGroupWords(int g, std::string& out) {
  const int h = g / 100;
  const int r = g % 100;
  if (h > 0) {
    out += kDigitWords[static_cast<size_t>(h)];
    out += "hundert";
  }
  if (r >= 1 && r <= 9) {
    out += kDigitWords[static_cast<size_t>(r)];
  } else if (r >= 10 && r <= 19) {
    out += kTeens[static_cast<size_t>(r - 10)];
  } else if (r >= 20) {
    const int u = r % 10;
    if (u > 0) {
      out += kDigitWords[static_cast<size_t>(u)];
      out += "und";
    }
    out += kTens[static_cast<size_t>(r / 10)];
  }
}

}  // namespace

std::string NumberWordsText(std::string_view digits) {
  if (digits.size() > kMaxNumberDigits) throw std::out_of_range("NumberWords: more than 18 digits");
  for (char c : digits)
    if (c < '0' || c > '9') throw std::out_of_range("NumberWords: not a decimal digit");

  // The length check above keeps this unsigned subtraction from wrapping.
  const std::string padded =
      std::string(kMaxNumberDigits - digits.size(), '0') + std::string(digits);
  std::string out;
  for (size_t group = 0; group < kGroupNames.size(); ++group) {
    const size_t at = group * 3;
    const int g = (padded[at] - '0') * 100 + (padded[at + 1] - '0') * 10 + (padded[at + 2] - '0');
    // Without this skip, 1000001 would pick up a stray tausend between einmillion and ein.
    if (g == 0) continue;
    AppendGroupWords(g, out);
    // The last digit of the group picks the form, so 1, 11, 21 and 101 all take the singular.
    out += g % 10 == 1 ? kGroupNames[group].singular : kGroupNames[group].plural;
  }
  return out.empty() ? std::string("null") : out;
}

void NumberWords(std::string_view digits) {
  // Built before any setting changes, so a refused text leaves colour and style as they were.
  const std::string words = NumberWordsText(digits);
  bgi::SetColor(kWordsColour);
  bgi::SetTextStyle(bgi::SmallFont, bgi::HorizDir, kWordsSize);
  bgi::OutText(words);
}

}  // namespace extras

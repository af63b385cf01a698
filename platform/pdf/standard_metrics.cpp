#include "platform/pdf/standard_metrics.h"

#include <array>
#include <string_view>

namespace pdf {
namespace {

struct GlyphWidth {
  std::string_view name;
  uint16_t width;
};

// Generated: kHelvetica and kHelveticaBold, {glyph name, width} for each glyph of the font.
#include "standard_metrics_data.inc"

// WinAnsiEncoding's glyph names from 0x20 on ("" where it has none).
constexpr std::array<std::string_view, 224> kWinAnsiNames = {
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quotesingle",
    "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash", "zero",
    "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "colon", "semicolon",
    "less", "equal", "greater", "question", "at", "A", "B", "C", "D", "E", "F", "G", "H", "I",
    "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "bracketleft", "backslash", "bracketright", "asciicircum", "underscore", "grave", "a", "b",
    "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u",
    "v", "w", "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde", "",
    // 0x80
    "Euro", "", "quotesinglbase", "florin", "quotedblbase", "ellipsis", "dagger", "daggerdbl",
    "circumflex", "perthousand", "Scaron", "guilsinglleft", "OE", "", "Zcaron", "", "",
    "quoteleft", "quoteright", "quotedblleft", "quotedblright", "bullet", "endash", "emdash",
    "tilde", "trademark", "scaron", "guilsinglright", "oe", "", "zcaron", "Ydieresis",
    // 0xA0
    "space", "exclamdown", "cent", "sterling", "currency", "yen", "brokenbar", "section",
    "dieresis", "copyright", "ordfeminine", "guillemotleft", "logicalnot", "hyphen", "registered",
    "macron", "degree", "plusminus", "twosuperior", "threesuperior", "acute", "mu", "paragraph",
    "periodcentered", "cedilla", "onesuperior", "ordmasculine", "guillemotright", "onequarter",
    "onehalf", "threequarters", "questiondown", "Agrave", "Aacute", "Acircumflex", "Atilde",
    "Adieresis", "Aring", "AE", "Ccedilla", "Egrave", "Eacute", "Ecircumflex", "Edieresis",
    "Igrave", "Iacute", "Icircumflex", "Idieresis", "Eth", "Ntilde", "Ograve", "Oacute",
    "Ocircumflex", "Otilde", "Odieresis", "multiply", "Oslash", "Ugrave", "Uacute", "Ucircumflex",
    "Udieresis", "Yacute", "Thorn", "germandbls", "agrave", "aacute", "acircumflex", "atilde",
    "adieresis", "aring", "ae", "ccedilla", "egrave", "eacute", "ecircumflex", "edieresis",
    "igrave", "iacute", "icircumflex", "idieresis", "eth", "ntilde", "ograve", "oacute",
    "ocircumflex", "otilde", "odieresis", "divide", "oslash", "ugrave", "uacute", "ucircumflex",
    "udieresis", "yacute", "thorn", "ydieresis"};

template <size_t N>
std::array<uint16_t, 256> ByCode(const std::array<GlyphWidth, N>& glyphs) {
  std::array<uint16_t, 256> widths{};
  uint16_t question = 556;
  for (const GlyphWidth& g : glyphs)
    if (g.name == "question") question = g.width;
  widths.fill(question);  // what a character outside the encoding shows
  for (size_t code = 0x20; code < 0x100; ++code)
    for (const GlyphWidth& g : glyphs)
      if (!kWinAnsiNames[code - 0x20].empty() && g.name == kWinAnsiNames[code - 0x20])
        widths[code] = g.width;
  return widths;
}

}  // namespace

uint16_t StandardWidth(bool bold, uint8_t win_ansi) {
  static const std::array<uint16_t, 256> regular = ByCode(kHelvetica);
  static const std::array<uint16_t, 256> heavy = ByCode(kHelveticaBold);
  return (bold ? heavy : regular)[win_ansi];
}

}  // namespace pdf

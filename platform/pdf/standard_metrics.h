// Glyph widths of Helvetica and Helvetica-Bold by WinAnsiEncoding code, in thousandths of the
// font size; taken at build time from the PostScript font descriptions of groff-base.
#pragma once

#include <cstdint>

namespace pdf {

uint16_t StandardWidth(bool bold, uint8_t win_ansi);

}  // namespace pdf

// The 8 x 16 code page 437 text-mode font (generated at build time).
#pragma once

#include <array>
#include <cstdint>

namespace pc {

// Glyph rows from top to bottom; bit 7 is the leftmost pixel.
extern const std::array<std::array<uint8_t, 16>, 256> kTextFont;

// The console font the glyphs were taken from, e.g. "FullGreek-VGA16.psf.gz".
extern const char* const kTextFontSource;

}  // namespace pc

// The layout of a stroked font image, shared by the font generator and the library.
//
//   0  "ZSF1"
//   4  font number (1..10)
//   5  name, 4 characters ("TRIP")
//   9  top (capital height), baseline, bottom (descender): signed font units, y grows down
//  12  natural scale: x numerator, x denominator, y numerator, y denominator (pixels per unit)
//  16  glyph count, 16-bit little-endian
//  18  glyph table: per glyph code (code page 437), left, right (signed; the advance is
//      right - left), first operation (16-bit), operation count (16-bit)
//  ..  operations, 3 bytes each: opcode, x, y (signed, relative to the glyph's origin)
#pragma once

#include <cstddef>
#include <cstdint>

namespace bgi::font_format {

constexpr char kMagic[4] = {'Z', 'S', 'F', '1'};
constexpr size_t kHeaderSize = 18;
constexpr size_t kGlyphEntrySize = 7;
constexpr size_t kOpSize = 3;

enum Op : uint8_t {
  kMoveTo = 1,       // pen up to the point
  kLineTo = 2,       // a stroke to the point
  kPolygon = 3,      // first corner of a filled polygon
  kPolygonPoint = 4  // further corners; the polygon closes at the next kMoveTo/kPolygon or end
};

}  // namespace bgi::font_format

// libFuzzer target: any bytes as a TIFF file, read from memory; the rows of an image that opens
// are read, at most kMaxRows of them (an image may declare 65535 rows of 8 KiB; past its data
// every row takes the same path). The files in seeds/ give it a start in every compression.
#include <algorithm>
#include <cstdint>
#include <span>

#include "zeigbild/tiff/tiff.h"

constexpr unsigned kMaxRows = 4096;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zb::TiffReader reader;
  if (reader.OpenBytes(std::span<const std::uint8_t>(data, size))) {
    reader.StartImage();
    const unsigned rows = std::min<unsigned>(reader.Description().height, kMaxRows);
    for (unsigned r = 0; r < rows; ++r) {
      const auto row = reader.ReadRow();
      if (row.size() != reader.RowBytes()) __builtin_trap();
    }
  } else {
    reader.ReportError();
  }
  reader.Close();
  return 0;
}

// libFuzzer target: any bytes as a TIFF file, read from memory; every row of an image that
// opens is read. The files in seeds/ give it a start in every compression.
#include <cstdint>
#include <cstring>
#include <span>

#include "zeigbild/tiff/tiff.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zb::TiffInit();
  if (zb::TiffOpenBytes(std::span<const std::uint8_t>(data, size))) {
    zb::TiffStartImage();
    for (unsigned r = 0; r < zb::TiffDescription().height; ++r) {
      const auto row = zb::TiffReadRow();
      if (row.size() != zb::TiffRowBytes()) __builtin_trap();
    }
  } else {
    zb::TiffReportError();
  }
  zb::TiffClose();
  return 0;
}

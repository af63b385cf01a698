// libFuzzer target: any bytes as a TIFF file; every row of an image that opens is read.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "zeigbild/tiff/tiff.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/zeigbild_tiff_fuzz_" + std::to_string(getpid()) + ".tif";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  zb::TiffInit();
  if (zb::TiffOpen(path)) {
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

// Writing RGB pictures as PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, row-major
};

// Writes the image; on failure returns false and says why in *error.
bool WritePng(const std::string& path, const RgbImage& image, std::string* error = nullptr);

// Reads an 8-bit RGB or RGBA or grey PNG (for tests); false on failure.
bool ReadPng(const std::string& path, RgbImage& image, std::string* error = nullptr);

}  // namespace pc

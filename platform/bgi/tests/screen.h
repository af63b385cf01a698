// Helpers for pixel tests of the graphics library.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/bgi/bgi.h"
#include "platform/machine/machine.h"

namespace bgi_test {

inline uint8_t Px(int x, int y) {
  const pc::Video& v = pc::GetVideo();
  return v.pixels.at(static_cast<size_t>(y) * static_cast<size_t>(v.width) +
                     static_cast<size_t>(x));
}

struct Box {
  int left = 1 << 30, top = 1 << 30, right = -(1 << 30), bottom = -(1 << 30);
  int count = 0;
  bool Empty() const { return count == 0; }
};

// The bounding box of the pixels that are not 0.
inline Box Ink() {
  const pc::Video& v = pc::GetVideo();
  Box b;
  for (int y = 0; y < v.height; ++y)
    for (int x = 0; x < v.width; ++x)
      if (Px(x, y) != 0) {
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
        ++b.count;
      }
  return b;
}

inline int Count(uint8_t colour) {
  const auto& p = pc::GetVideo().pixels;
  return static_cast<int>(std::count(p.begin(), p.end(), colour));
}

inline void Clear() {
  auto& p = pc::GetVideo().pixels;
  std::fill(p.begin(), p.end(), uint8_t{0});
}

// A fresh machine with the given adapter in graphics mode, every carried driver and font known.
inline void StartScreen(pc::Adapter adapter = pc::Adapter::Vga) {
  pc::MachineConfig config;
  config.adapter = adapter;
  pc::InitMachine(config);
  bgi::ResetLibrary();
  for (auto image : {bgi::AttDriverImage(), bgi::CgaDriverImage(), bgi::EgaVgaDriverImage(),
                     bgi::HercDriverImage()})
    ASSERT_GE(bgi::RegisterBGIdriver(image), 0);
  for (auto image : {bgi::TriplexFontImage(), bgi::SmallFontImage(), bgi::SansFontImage()})
    ASSERT_GT(bgi::RegisterBGIfont(image), 0);
  int driver = bgi::Detect, mode = 0;
  bgi::InitGraph(driver, mode, "");
  ASSERT_EQ(bgi::GraphResult(), bgi::grOk);
}

}  // namespace bgi_test

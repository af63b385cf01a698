#include <gtest/gtest.h>

#include "platform/png/png_writer.h"

namespace {

TEST(Png, WrittenPictureReadsBackExactly) {
  pc::RgbImage image{3, 2, {0x000000, 0xFF5555, 0x55FFFF, 0xAAAAAA, 0x0000AA, 0xFFFFFF}};
  const std::string path = ::testing::TempDir() + "png_test.png";
  std::string error;
  ASSERT_TRUE(pc::WritePng(path, image, &error)) << error;
  pc::RgbImage back;
  ASSERT_TRUE(pc::ReadPng(path, back, &error)) << error;
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.height, 2);
  EXPECT_EQ(back.pixels, image.pixels);
}

TEST(Png, FailuresAreReported) {
  std::string error;
  EXPECT_FALSE(pc::WritePng("/nonexistent-folder/x.png", {1, 1, {0}}, &error));
  EXPECT_NE(error.find("cannot create"), std::string::npos);
  EXPECT_FALSE(pc::WritePng(::testing::TempDir() + "y.png", {2, 2, {0}}, &error));
  pc::RgbImage image;
  EXPECT_FALSE(pc::ReadPng("/nonexistent-folder/x.png", image, &error));
}

}  // namespace

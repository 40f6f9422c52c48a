/*
 * Checks PNG writing and reading, their failures, and the pixel comparison on tiny solid images
 * with a few bytes altered, so that the expected results can be counted by hand.
 */
#include <gtest/gtest.h>

#include "render/image.h"
#include "render/render_error.h"
#include "support/temp_dir.h"

namespace paseo::test {
namespace {

RgbaImage Solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  RgbaImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<std::size_t>(width * height) * 4);
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    image.pixels[i] = r;
    image.pixels[i + 1] = g;
    image.pixels[i + 2] = b;
    image.pixels[i + 3] = a;
  }
  return image;
}

TEST(ImageTest, PngKeepsEveryPixelAndRowOrder) {
  TempDir dir;
  RgbaImage image = Solid(3, 2, 10, 20, 30, 255);
  image.pixels[0] = 200;       // top left red
  // Pixel 5 is row 1, column 2 of an image 3 wide, so this is byte 23, the last of 24; a lost or
  // flipped row would move it.
  image.pixels[5 * 4 + 3] = 7;  // bottom right alpha
  WritePng(dir.File("a.png"), image);
  const RgbaImage back = ReadPng(dir.File("a.png"));
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.height, 2);
  EXPECT_EQ(back.pixels, image.pixels);
}

TEST(ImageTest, UnwritableAndUnreadableFilesAreErrors) {
  TempDir dir;
  EXPECT_THROW(WritePng(dir.File("no/such/folder/a.png"), Solid(1, 1, 0, 0, 0, 0)), ERenderError);
  EXPECT_THROW(WritePng("/dev/full", Solid(64, 64, 1, 2, 3, 4)), ERenderError);  // the disk is full
  EXPECT_THROW(WritePng(dir.File("empty.png"), RgbaImage{}), ERenderError);
  RgbaImage shortPixels = Solid(2, 2, 0, 0, 0, 0);
  // 15 bytes where 2 x 2 pixels need 16.
  shortPixels.pixels.pop_back();
  EXPECT_THROW(WritePng(dir.File("short.png"), shortPixels), ERenderError);
  EXPECT_THROW(ReadPng(dir.File("missing.png")), ERenderError);
  EXPECT_THROW(ReadPng(dir.Write("text.png", "not a picture")), ERenderError);
}

TEST(ImageTest, ComparisonCountsPixelsBeyondTheTolerance) {
  const RgbaImage a = Solid(2, 2, 100, 100, 100, 255);
  RgbaImage b = a;
  b.pixels[1] = 104;  // pixel 0, green +4
  b.pixels[8 + 2] = 90;  // pixel 2, blue -10
  // The limit itself is still accepted: at tolerance 4 the +4 pixel passes and only the -10 one
  // counts, while at 3 both do.
  ImageDifference d = CompareImages(b, a, 4);
  EXPECT_TRUE(d.sameSize);
  EXPECT_EQ(d.maxChannelDelta, 10);
  EXPECT_EQ(d.pixelsOver, 1);
  d = CompareImages(b, a, 3);
  EXPECT_EQ(d.pixelsOver, 2);
  // Both hold two pixels, so only the shape tells them apart, and even tolerance 255 must not hide
  // that.
  EXPECT_FALSE(CompareImages(Solid(2, 1, 0, 0, 0, 0), Solid(1, 2, 0, 0, 0, 0), 255).sameSize);
}

}  // namespace
}  // namespace paseo::test

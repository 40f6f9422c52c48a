#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace paseo {

// RGBA pixels, 8 bits per channel, rows from the top down.
struct RgbaImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4

  const std::uint8_t* PixelAt(std::int32_t x, std::int32_t y) const {
    return pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  }
};

// Writes a PNG file; raises ERenderError when the file cannot be written.
void WritePng(const std::string& fileName, const RgbaImage& image);

// Reads a PNG file as RGBA; raises ERenderError for a missing or undecodable file.
RgbaImage ReadPng(const std::string& fileName);

struct ImageDifference {
  bool sameSize = false;
  int maxChannelDelta = 0;       // the largest difference of one channel anywhere
  std::int64_t pixelsOver = 0;   // pixels with a channel differing by more than the tolerance
};

// Compares channel by channel; a pixel counts as different when any of its channels differs
// by more than the tolerance.
ImageDifference CompareImages(const RgbaImage& actual, const RgbaImage& expected, int tolerance);

// A picture of the differences, for a person to look at: black where the images agree within
// the tolerance, red where they do not, scaled by how much.
RgbaImage DifferenceImage(const RgbaImage& actual, const RgbaImage& expected, int tolerance);

}  // namespace paseo

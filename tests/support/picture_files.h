#pragma once

#include <cstdint>
#include <string>

#include "platform/materials/picture.h"

namespace paseo::test {

// A picture whose every pixel differs from its neighbours, so that a swapped channel, a
// flipped row or a lost padding byte shows. Alpha is 255 unless withAlpha.
TPicture TestPattern(std::int32_t width, std::int32_t height, bool withAlpha = false);

// Picture files made independently of the product's codecs. Bitmaps: 24 bits, or 32 bits
// with alpha in a plain 40-byte header; rows bottom-up unless topDown.
std::string BitmapFile(const TPicture& picture, int bitCount = 24, bool topDown = false);
std::string JpegFile(const TPicture& picture, int quality = 90);
std::string PngFile(const TPicture& picture);
std::string TargaFile(const TPicture& picture);

// The largest difference of any channel between two pictures of the same size (lossy
// formats come back close, not equal); -1 when the sizes differ.
int MaxChannelDifference(const TPicture& a, const TPicture& b);

}  // namespace paseo::test

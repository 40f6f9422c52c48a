#pragma once

#include <cstdint>
#include <string>

#include "platform/materials/picture.h"
#include "writers/picture_file_writer.h"

namespace paseo::test {

// A picture whose every pixel differs from its neighbours, so that a swapped channel, a
// flipped row or a lost padding byte shows. Alpha is 255 unless withAlpha.
TPicture TestPattern(std::int32_t width, std::int32_t height, bool withAlpha = false);

// Picture files made independently of the product's codecs (bitmaps and JPEG files come from
// the shared writers).
using paseo::BitmapFile;
using paseo::JpegFile;
std::string PngFile(const TPicture& picture);
std::string TargaFile(const TPicture& picture);

// The largest difference of any channel between two pictures of the same size (lossy
// formats come back close, not equal); -1 when the sizes differ.
int MaxChannelDifference(const TPicture& a, const TPicture& b);

}  // namespace paseo::test

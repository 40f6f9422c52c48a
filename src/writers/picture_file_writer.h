#pragma once

#include <string>

#include "platform/materials/picture.h"

namespace paseo {

// Picture files made independently of the product's codecs. Bitmaps: 24 bits, or 32 bits
// with alpha in a plain 40-byte header; rows bottom-up unless topDown.
std::string BitmapFile(const TPicture& picture, int bitCount = 24, bool topDown = false);
std::string JpegFile(const TPicture& picture, int quality = 90);

}  // namespace paseo

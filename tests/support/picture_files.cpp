/*
 * Makes patterned pictures, encodes them in memory as PNG or Targa files, and measures how far two
 * pictures differ, so that image reading can be tested without stored files.
 */
#include "support/picture_files.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "stb_image_write.h"

namespace paseo::test {

namespace {

// The encoder may deliver a file in several pieces; each is added by length, since the bytes can
// include zeros.
void Append(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace

TPicture TestPattern(std::int32_t width, std::int32_t height, bool withAlpha) {
  TPicture picture(width, height);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      std::uint8_t* p = picture.PixelAt(x, y);
      // Values wrap at 256: x = 7, y = 0 gives 259, stored as 3. Each channel has its own factors,
      // so swapped channels or axes show up.
      p[0] = static_cast<std::uint8_t>(x * 37 + y * 11);
      p[1] = static_cast<std::uint8_t>(x * 5 + y * 71 + 30);
      p[2] = static_cast<std::uint8_t>(200 - x * 13 - y * 3);
      p[3] = withAlpha ? static_cast<std::uint8_t>(x * 50 + y * 7 + 1) : 255;
    }
  return picture;
}

std::string PngFile(const TPicture& picture) {
  std::string out;
  stbi_write_png_to_func(&Append, &out, picture.Width(), picture.Height(), 4, picture.Pixels().data(),
                         picture.Width() * 4);
  return out;
}

std::string TargaFile(const TPicture& picture) {
  std::string out;
  stbi_write_tga_to_func(&Append, &out, picture.Width(), picture.Height(), 4, picture.Pixels().data());
  return out;
}

int MaxChannelDifference(const TPicture& a, const TPicture& b) {
  // Pictures of different sizes give -1, which no real difference can equal.
  if (a.Width() != b.Width() || a.Height() != b.Height()) return -1;
  int worst = 0;
  for (std::size_t i = 0; i < a.Pixels().size(); ++i)
    worst = std::max(worst, std::abs(int{a.Pixels()[i]} - int{b.Pixels()[i]}));
  return worst;
}

}  // namespace paseo::test

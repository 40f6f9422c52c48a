/*
 * Writes and reads PNG files through stb and measures how far two RGBA pictures differ. Reading
 * always gives four channels, so the comparisons can walk both buffers in steps of four bytes.
 * Failures in either direction leave as ERenderError, while pictures that cannot be compared are
 * reported through the returned value instead.
 */
#include "render/image.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/core/file_open.h"
#include "render/render_error.h"
#include "stb_image.h"
#include "stb_image_write.h"

namespace paseo {

namespace {

// Bounds the product, not each side: 2^28 pixels, or 2^30 bytes of RGBA. Even an image one row
// high therefore keeps its width * 4 stride within an int.
constexpr std::int64_t kMaxImagePixels = std::int64_t{16384} * 16384;

// Pixel access is unchecked, so the buffer must match the sides exactly: 2 by 3 needs 24 bytes.
bool ShapeIsValid(const RgbaImage& image) {
  if (image.width <= 0 || image.height <= 0) return false;
  const auto pixels = static_cast<std::int64_t>(image.width) * image.height;
  return pixels <= kMaxImagePixels && image.pixels.size() == static_cast<std::size_t>(pixels) * 4;
}

struct StbFree {
  void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

}  // namespace

void WritePng(const std::string& fileName, const RgbaImage& image) {
  if (!ShapeIsValid(image)) throw ERenderError("Cannot write an empty or malformed image: \"" + fileName + "\"");
  // Through our file stream rather than stb's own fopen, whose writes and close go unchecked:
  // a full disk must fail the write, not leave a cut-off picture behind.
  try {
    const std::unique_ptr<TFileStream> file = CreateFileForWriting(fileName);
    // No exception through stb's C code (it would leak its buffer): a short write shows in Close.
    const auto write = [](void* context, void* data, int size) {
      static_cast<TFileStream*>(context)->Write(data, static_cast<std::size_t>(size));
    };
    if (stbi_write_png_to_func(write, file.get(), image.width, image.height, 4, image.pixels.data(),
                               image.width * 4) == 0)
      throw ERenderError("Could not write image: \"" + fileName + "\"");
    // Closed inside the try so that a failure here is also turned into ERenderError.
    file->Close();
  } catch (const ERenderError&) {
    throw;
  } catch (const Exception&) {
    throw ERenderError("Could not write image: \"" + fileName + "\"");
  }
}

RgbaImage ReadPng(const std::string& fileName) {
  int width = 0, height = 0, channels = 0;
  // Only the header is read here, so an oversized picture is refused before its pixels are
  // decoded.
  if (stbi_info(fileName.c_str(), &width, &height, &channels) == 0)
    throw ERenderError("Could not read image: \"" + fileName + "\"");
  if (width <= 0 || height <= 0 || static_cast<std::int64_t>(width) * height > kMaxImagePixels)
    throw ERenderError("Image too large: \"" + fileName + "\"");
  // The final 4 makes stb expand grey or RGB files to RGBA; channels receives the file's own
  // count.
  std::unique_ptr<stbi_uc, StbFree> data(stbi_load(fileName.c_str(), &width, &height, &channels, 4));
  if (!data) throw ERenderError("Could not read image: \"" + fileName + "\"");
  RgbaImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(data.get(), data.get() + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  return image;
}

ImageDifference CompareImages(const RgbaImage& actual, const RgbaImage& expected, int tolerance) {
  ImageDifference diff;
  diff.sameSize = actual.width == expected.width && actual.height == expected.height &&
                  actual.pixels.size() == expected.pixels.size();
  // The other fields stay zero here, so a caller must look at sameSize before trusting them.
  if (!diff.sameSize) return diff;
  for (std::size_t i = 0; i < actual.pixels.size(); i += 4) {
    int worst = 0;
    // The bytes are promoted to int before subtracting, so 10 - 250 gives -240 and a delta of 240.
    for (std::size_t c = 0; c < 4; ++c) worst = std::max(worst, std::abs(actual.pixels[i + c] - expected.pixels[i + c]));
    diff.maxChannelDelta = std::max(diff.maxChannelDelta, worst);
    if (worst > tolerance) ++diff.pixelsOver;
  }
  return diff;
}

// Covers only the top-left area both pictures share; an empty or malformed input gives an empty
// image.
RgbaImage DifferenceImage(const RgbaImage& actual, const RgbaImage& expected, int tolerance) {
  RgbaImage out;
  out.width = std::min(actual.width, expected.width);
  out.height = std::min(actual.height, expected.height);
  if (out.width <= 0 || out.height <= 0 || !ShapeIsValid(actual) || !ShapeIsValid(expected)) return RgbaImage{};
  out.pixels.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4, 0);
  for (std::int32_t y = 0; y < out.height; ++y) {
    for (std::int32_t x = 0; x < out.width; ++x) {
      const std::uint8_t* a = actual.PixelAt(x, y);
      const std::uint8_t* e = expected.PixelAt(x, y);
      int worst = 0;
      for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(a[c] - e[c]));
      std::uint8_t* o = out.pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) + static_cast<std::size_t>(x)) * 4;
      // Starts at 64 so that small differences are visible: a delta of 3 gives 76, and 48 or more
      // saturates at 255.
      if (worst > tolerance) o[0] = static_cast<std::uint8_t>(std::min(255, 64 + worst * 4));
      o[3] = 255;
    }
  }
  return out;
}

}  // namespace paseo

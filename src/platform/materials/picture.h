#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/exceptions.h"

namespace paseo {

// The file format a picture was decoded from (pfOther: Targa and the rest stb_image knows);
// pictures made in memory have pfNone.
enum TPictureFormat : std::uint8_t { pfNone, pfBitmap, pfJpeg, pfPng, pfOther };

// Limits checked before any pixel memory is allocated.
inline constexpr std::int32_t kMaxPictureSide = 16384;
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t{8192} * 8192;
// The largest picture file read: the largest picture's pixels uncompressed, and room for a
// header and palette.
inline constexpr std::int64_t kMaxPictureFileBytes = kMaxPicturePixels * 4 + (std::int64_t{1} << 20);

// Raised for picture bytes that are not a valid bitmap file.
class EInvalidGraphic : public Exception {
public:
  using Exception::Exception;
};

// A decoded picture: RGBA, 8 bits per channel, rows from the top row down. An empty picture
// (no pixels) holds no graphic.
class TPicture {
public:
  TPicture() = default;
  // A picture of the given size, every pixel transparent black. Raises EAssertionFailed for
  // sizes outside the limits above.
  TPicture(std::int32_t width, std::int32_t height);

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  bool HasGraphic() const { return !pixels_.empty(); }
  TPictureFormat Format() const { return format_; }
  void SetFormat(TPictureFormat format) { format_ = format; }

  // Width() * Height() * 4 bytes.
  const std::vector<std::uint8_t>& Pixels() const { return pixels_; }
  std::vector<std::uint8_t>& Pixels() { return pixels_; }
  std::uint8_t* PixelAt(std::int32_t x, std::int32_t y);
  const std::uint8_t* PixelAt(std::int32_t x, std::int32_t y) const;

  friend bool operator==(const TPicture& a, const TPicture& b) {
    return a.width_ == b.width_ && a.height_ == b.height_ && a.pixels_ == b.pixels_;
  }

private:
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  TPictureFormat format_ = pfNone;
  std::vector<std::uint8_t> pixels_;
};

// True when a picture of that size is within the limits.
bool PictureSizeAllowed(std::int64_t width, std::int64_t height);

// Decodes a complete Windows bitmap file; raises EInvalidGraphic "Bitmap image is not valid"
// for anything else, including bitmaps whose pixel data is cut short or too large.
TPicture DecodeBitmap(std::string_view bytes);

// A complete Windows bitmap file: 24 bits per pixel when every pixel is opaque, otherwise 32
// bits with an alpha mask. Raises EAssertionFailed for a picture without graphic.
std::string EncodeBitmap(const TPicture& picture);

// Decodes picture bytes by their content: JPEG through libjpeg-turbo, bitmap, PNG and Targa
// through stb_image. Raises ETexture "Could not open file: <name>" (pkDamaged, about name) when
// they do not decode; name only serves the message.
TPicture DecodePicture(std::string_view bytes, const std::string& name);

// Loads a picture file; names resolve like every file name (backslashes, letter case).
// Raises ETexture "Could not open file: <name>" about name for a missing (pkFileNotFound), an
// unopenable (pkCannotOpen) or an undecodable file (pkDamaged).
TPicture LoadPictureFile(const std::string& name);

}  // namespace paseo

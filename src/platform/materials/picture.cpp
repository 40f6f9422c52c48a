#include "platform/materials/picture.h"

#include <turbojpeg.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/core/file_open.h"
#include "stb_image.h"

namespace paseo {

namespace {

constexpr const char* kInvalidBitmap = "Bitmap image is not valid";

std::uint32_t Le16(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at])) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8);
}

std::uint32_t Le32(std::string_view b, std::size_t at) { return Le16(b, at) | (Le16(b, at + 2) << 16); }

void PutLe16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void PutLe32(std::string& out, std::uint32_t v) {
  PutLe16(out, v & 0xFFFF);
  PutLe16(out, v >> 16);
}

struct StbFree {
  void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

// Decodes through stb_image after the size has been checked; answers an empty picture when
// stb_image cannot decode the bytes.
TPicture DecodeWithStb(std::string_view bytes, TPictureFormat format) {
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return {};
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int size = static_cast<int>(bytes.size());
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(data, size, &width, &height, &channels)) return {};
  // stb_image answers a top-down bitmap's height as stored, negative.
  if (!PictureSizeAllowed(width, std::abs(std::int64_t{height}))) return {};
  std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load_from_memory(data, size, &width, &height, &channels, 4));
  if (!pixels || !PictureSizeAllowed(width, height)) return {};
  TPicture picture(width, height);
  std::memcpy(picture.Pixels().data(), pixels.get(), picture.Pixels().size());
  picture.SetFormat(format);
  return picture;
}

struct TurboJpegFree {
  void operator()(void* handle) const { tjDestroy(handle); }
};

TPicture DecodeJpeg(std::string_view bytes) {
  std::unique_ptr<void, TurboJpegFree> handle(tjInitDecompress());
  if (!handle) return {};
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto size = static_cast<unsigned long>(bytes.size());
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  if (tjDecompressHeader3(handle.get(), data, size, &width, &height, &subsampling, &colourspace) != 0) return {};
  if (!PictureSizeAllowed(width, height)) return {};
  TPicture picture(width, height);
  // A warning (a damaged or cut-short stream) still leaves a whole picture, as other viewers
  // show it; only errors reject the file.
  if (tjDecompress2(handle.get(), data, size, picture.Pixels().data(), width, 0, height, TJPF_RGBA, 0) != 0 &&
      tjGetErrorCode(handle.get()) != TJERR_WARNING)
    return {};
  picture.SetFormat(pfJpeg);
  return picture;
}

bool StartsWith(std::string_view bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() && bytes.substr(0, prefix.size()) == prefix;
}

}  // namespace

bool PictureSizeAllowed(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

TPicture::TPicture(std::int32_t width, std::int32_t height) : width_(width), height_(height) {
  PASEO_ASSERT(PictureSizeAllowed(width, height));
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
}

std::uint8_t* TPicture::PixelAt(std::int32_t x, std::int32_t y) {
  PASEO_ASSERT(x >= 0 && x < width_ && y >= 0 && y < height_);
  return pixels_.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4;
}

const std::uint8_t* TPicture::PixelAt(std::int32_t x, std::int32_t y) const {
  return const_cast<TPicture*>(this)->PixelAt(x, y);
}

TPicture DecodeBitmap(std::string_view bytes) {
  // The header is checked here so that the pixel data a bitmap announces must really follow:
  // a few bytes never make stb_image allocate a large picture.
  constexpr std::size_t kFileHeader = 14;
  if (bytes.size() < kFileHeader + 12 || !StartsWith(bytes, "BM")) throw EInvalidGraphic(kInvalidBitmap);
  const std::uint32_t dataOffset = Le32(bytes, 10);
  const std::uint32_t infoSize = Le32(bytes, kFileHeader);
  std::int64_t width = 0, height = 0;
  std::uint32_t bitCount = 0, compression = 0;
  if (infoSize == 12) {
    width = Le16(bytes, 18);
    height = Le16(bytes, 20);
    bitCount = Le16(bytes, 24);
  } else if (infoSize >= 40 && infoSize <= 124 && bytes.size() >= kFileHeader + 40) {
    width = static_cast<std::int32_t>(Le32(bytes, 18));
    height = static_cast<std::int32_t>(Le32(bytes, 22));
    bitCount = Le16(bytes, 28);
    compression = Le32(bytes, 30);
  } else {
    throw EInvalidGraphic(kInvalidBitmap);
  }
  if (height < 0) height = -height;
  const bool knownDepth = bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
                          bitCount == 32;
  const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
  if (!knownDepth || !uncompressed || !PictureSizeAllowed(width, height)) throw EInvalidGraphic(kInvalidBitmap);
  const std::int64_t stride = (width * bitCount + 31) / 32 * 4;
  if (dataOffset < kFileHeader + infoSize || dataOffset > bytes.size() ||
      stride * height > static_cast<std::int64_t>(bytes.size() - dataOffset))
    throw EInvalidGraphic(kInvalidBitmap);
  TPicture picture = DecodeWithStb(bytes, pfBitmap);
  if (!picture.HasGraphic() || picture.Width() != width || picture.Height() != height)
    throw EInvalidGraphic(kInvalidBitmap);
  return picture;
}

std::string EncodeBitmap(const TPicture& picture) {
  PASEO_ASSERT(picture.HasGraphic());
  const auto& px = picture.Pixels();
  bool opaque = true;
  for (std::size_t i = 3; i < px.size(); i += 4)
    if (px[i] != 255) {
      opaque = false;
      break;
    }
  const std::uint32_t width = static_cast<std::uint32_t>(picture.Width());
  const std::uint32_t height = static_cast<std::uint32_t>(picture.Height());
  const std::uint32_t bytesPerPixel = opaque ? 3 : 4;
  const std::uint32_t stride = (width * bytesPerPixel + 3) / 4 * 4;
  // Opaque pictures take the plain 40-byte header every reader knows; pictures with alpha
  // need the 108-byte header, whose masks name the alpha byte.
  const std::uint32_t infoSize = opaque ? 40 : 108;
  const std::uint32_t dataOffset = 14 + infoSize;
  const std::uint32_t imageSize = stride * height;

  std::string out;
  out.reserve(dataOffset + imageSize);
  out += "BM";
  PutLe32(out, dataOffset + imageSize);
  PutLe32(out, 0);
  PutLe32(out, dataOffset);
  PutLe32(out, infoSize);
  PutLe32(out, width);
  PutLe32(out, height);  // positive: rows stored from the bottom up
  PutLe16(out, 1);
  PutLe16(out, bytesPerPixel * 8);
  PutLe32(out, opaque ? 0 : 3);  // BI_RGB or BI_BITFIELDS
  PutLe32(out, imageSize);
  PutLe32(out, 2835);  // 72 dots per inch
  PutLe32(out, 2835);
  PutLe32(out, 0);
  PutLe32(out, 0);
  if (!opaque) {
    PutLe32(out, 0x00FF0000);
    PutLe32(out, 0x0000FF00);
    PutLe32(out, 0x000000FF);
    PutLe32(out, 0xFF000000);
    PutLe32(out, 0x73524742);  // 'sRGB'
    out.append(36 + 12, '\0');  // end points and gamma, unused with sRGB
  }
  for (std::uint32_t row = height; row-- > 0;) {
    const std::uint8_t* p = px.data() + static_cast<std::size_t>(row) * width * 4;
    std::size_t written = 0;
    for (std::uint32_t x = 0; x < width; ++x, p += 4) {
      out += static_cast<char>(p[2]);
      out += static_cast<char>(p[1]);
      out += static_cast<char>(p[0]);
      if (!opaque) out += static_cast<char>(p[3]);
      written += bytesPerPixel;
    }
    out.append(stride - written, '\0');
  }
  return out;
}

TPicture DecodePicture(std::string_view bytes, const std::string& name) {
  TPicture picture;
  if (StartsWith(bytes, "\xFF\xD8\xFF")) {
    picture = DecodeJpeg(bytes);
    // TurboJPEG refuses a few colour spaces (CMYK among them) that stb_image converts.
    if (!picture.HasGraphic()) picture = DecodeWithStb(bytes, pfJpeg);
  } else if (StartsWith(bytes, "BM")) {
    try {
      picture = DecodeBitmap(bytes);
    } catch (const EInvalidGraphic&) {
    }
  } else {
    picture = DecodeWithStb(bytes, StartsWith(bytes, "\x89PNG") ? pfPng : pfOther);
  }
  if (!picture.HasGraphic()) throw ETexture("Could not open file: " + name, pkDamaged, name);
  return picture;
}

TPicture LoadPictureFile(const std::string& name) {
  std::string bytes;
  try {
    std::unique_ptr<TFileStream> file = OpenFileForReading(name);
    // The size first: no picture within the pixel limits needs a file larger than its pixels
    // uncompressed and a header, so a larger one (a sparse file of gigabytes named as a
    // texture) is refused before anything is read.
    const std::int64_t size = file->Size();
    if (size < 0 || size > kMaxPictureFileBytes) throw ETexture("Could not open file: " + name, pkDamaged, name);
    bytes.resize(static_cast<std::size_t>(size));
    file->ReadBuffer(bytes.data(), bytes.size());
  } catch (const EFOpenError& e) {
    throw ETexture("Could not open file: " + name, e.Kind(), name);
  } catch (const EReadError&) {
    throw ETexture("Could not open file: " + name, pkDamaged, name);
  } catch (const EStreamError&) {
    throw ETexture("Could not open file: " + name, pkDamaged, name);
  }
  return DecodePicture(bytes, name);
}

}  // namespace paseo

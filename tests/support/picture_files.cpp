#include "support/picture_files.h"

#include <turbojpeg.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "stb_image_write.h"

namespace paseo::test {

namespace {

void Le16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void Le32(std::string& out, std::uint32_t v) {
  Le16(out, v & 0xFFFF);
  Le16(out, v >> 16);
}

void Append(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace

TPicture TestPattern(std::int32_t width, std::int32_t height, bool withAlpha) {
  TPicture picture(width, height);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      std::uint8_t* p = picture.PixelAt(x, y);
      p[0] = static_cast<std::uint8_t>(x * 37 + y * 11);
      p[1] = static_cast<std::uint8_t>(x * 5 + y * 71 + 30);
      p[2] = static_cast<std::uint8_t>(200 - x * 13 - y * 3);
      p[3] = withAlpha ? static_cast<std::uint8_t>(x * 50 + y * 7 + 1) : 255;
    }
  return picture;
}

std::string BitmapFile(const TPicture& picture, int bitCount, bool topDown) {
  if (bitCount != 24 && bitCount != 32) throw std::invalid_argument("BitmapFile: 24 or 32 bits");
  const auto width = static_cast<std::uint32_t>(picture.Width());
  const auto height = static_cast<std::uint32_t>(picture.Height());
  const std::uint32_t bytesPerPixel = static_cast<std::uint32_t>(bitCount) / 8;
  const std::uint32_t stride = (width * bytesPerPixel + 3) / 4 * 4;
  std::string out = "BM";
  Le32(out, 54 + stride * height);
  Le32(out, 0);
  Le32(out, 54);
  Le32(out, 40);
  Le32(out, width);
  Le32(out, topDown ? static_cast<std::uint32_t>(-static_cast<std::int32_t>(height)) : height);
  Le16(out, 1);
  Le16(out, static_cast<std::uint32_t>(bitCount));
  Le32(out, 0);
  Le32(out, stride * height);
  Le32(out, 0);
  Le32(out, 0);
  Le32(out, 0);
  Le32(out, 0);
  for (std::uint32_t i = 0; i < height; ++i) {
    const std::int32_t y = static_cast<std::int32_t>(topDown ? i : height - 1 - i);
    std::uint32_t written = 0;
    for (std::int32_t x = 0; x < picture.Width(); ++x) {
      const std::uint8_t* p = picture.PixelAt(x, y);
      out += static_cast<char>(p[2]);
      out += static_cast<char>(p[1]);
      out += static_cast<char>(p[0]);
      if (bitCount == 32) out += static_cast<char>(p[3]);
      written += bytesPerPixel;
    }
    out.append(stride - written, '\0');
  }
  return out;
}

std::string JpegFile(const TPicture& picture, int quality) {
  tjhandle handle = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  const int failed = tjCompress2(handle, picture.Pixels().data(), picture.Width(), 0, picture.Height(), TJPF_RGBA,
                                 &jpeg, &size, TJSAMP_444, quality, 0);
  std::string out;
  if (failed == 0) out.assign(reinterpret_cast<const char*>(jpeg), size);
  tjFree(jpeg);
  tjDestroy(handle);
  if (failed != 0) throw std::runtime_error("JpegFile: TurboJPEG failed");
  return out;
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
  if (a.Width() != b.Width() || a.Height() != b.Height()) return -1;
  int worst = 0;
  for (std::size_t i = 0; i < a.Pixels().size(); ++i)
    worst = std::max(worst, std::abs(int{a.Pixels()[i]} - int{b.Pixels()[i]}));
  return worst;
}

}  // namespace paseo::test

/*
 * Builds BMP and JPEG files in memory from a picture and hands each back as a string of bytes;
 * nothing is written to disk. The bitmap is put together field by field, its header passing
 * through the little-endian helpers before the rows are appended. The JPEG comes from a single
 * TurboJPEG call, whose buffer is copied into the string.
 */
#include "writers/picture_file_writer.h"

#include <turbojpeg.h>

#include <cstdint>

#include "platform/core/exceptions.h"

namespace paseo {

namespace {

void Le16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void Le32(std::string& out, std::uint32_t v) {
  Le16(out, v & 0xFFFF);
  Le16(out, v >> 16);
}

}  // namespace

std::string BitmapFile(const TPicture& picture, int bitCount, bool topDown) {
  if (bitCount != 24 && bitCount != 32) throw Exception("BitmapFile: 24 or 32 bits");
  const auto width = static_cast<std::uint32_t>(picture.Width());
  const auto height = static_cast<std::uint32_t>(picture.Height());
  const std::uint32_t bytesPerPixel = static_cast<std::uint32_t>(bitCount) / 8;
  // Bitmap rows end on a 4-byte boundary: 3 pixels of 24 bits take 9 bytes, rounded up to 12, and
  // the row loop adds the 3 missing zeros.
  const std::uint32_t stride = (width * bytesPerPixel + 3) / 4 * 4;
  std::string out = "BM";
  // 54 is the 14-byte file header plus the 40-byte information header; the pixels start there.
  Le32(out, 54 + stride * height);
  Le32(out, 0);
  Le32(out, 54);
  Le32(out, 40);
  Le32(out, width);
  // A negative height marks rows stored top-down: 2 rows are written as 0xFFFFFFFE.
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
      // Bitmaps store blue first, while the picture holds red first.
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
  // Pitch 0 means rows without padding; the null buffer makes TurboJPEG allocate one, which tjFree
  // must release.
  const int failed = tjCompress2(handle, picture.Pixels().data(), picture.Width(), 0, picture.Height(), TJPF_RGBA,
                                 &jpeg, &size, TJSAMP_444, quality, 0);
  std::string out;
  if (failed == 0) out.assign(reinterpret_cast<const char*>(jpeg), size);
  tjFree(jpeg);
  tjDestroy(handle);
  // Thrown only now, once the buffer and the handle have been released.
  if (failed != 0) throw Exception("JpegFile: TurboJPEG failed");
  return out;
}

}  // namespace paseo

/*
 * Times reading a material library back from a memory stream, and decoding one 2048 x 2048 JPEG
 * with DecodePicture and with stb_image. The inputs are made in memory: Pattern paints a picture,
 * which goes into the library's materials or through Jpeg to both decoders. This setup comes
 * before the timed loops, so painting, encoding and writing stay out of the results.
 */
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <stdexcept>

#include "archive/material_library_file.h"
#include "stb_image.h"

namespace paseo {
namespace {

// Smooth gradients with some texture, so that JPEG sizes resemble photographs more than noise.
TPicture Pattern(std::int32_t width, std::int32_t height) {
  TPicture picture(width, height);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      std::uint8_t* p = picture.PixelAt(x, y);
      // The cast wraps modulo 256 on wide pictures: x = 2047, y = 0 gives 511 + 15 = 526, stored
      // as 14.
      p[0] = static_cast<std::uint8_t>(x / 4 + ((x ^ y) & 15));
      p[1] = static_cast<std::uint8_t>(y / 4 + ((x * y) & 7));
      p[2] = static_cast<std::uint8_t>((x + y) / 8);
      p[3] = 255;
    }
  return picture;
}

std::string Jpeg(const TPicture& picture) {
  tjhandle handle = tjInitCompress();
  unsigned char* data = nullptr;
  unsigned long size = 0;
  // Pitch 0 means tightly packed rows. With data null, TurboJPEG allocates the output itself,
  // hence tjFree below.
  const int failed = tjCompress2(handle, picture.Pixels().data(), picture.Width(), 0, picture.Height(), TJPF_RGBA,
                                 &data, &size, TJSAMP_420, 85, 0);
  std::string out;
  if (failed == 0) out.assign(reinterpret_cast<const char*>(data), size);
  tjFree(data);
  tjDestroy(handle);
  // Thrown only after the buffer and the handle are released.
  if (failed != 0) throw std::runtime_error("TurboJPEG could not encode the picture");
  return out;
}

// The scene's materials: 64 textured materials with 512 x 512 pictures (about 48 MiB of
// bitmaps), read the way LoadLibraryFile reads them.
void BM_LoadLibrary64Materials512(benchmark::State& state) {
  TMaterialLibrary source;
  const TPicture picture = Pattern(512, 512);
  for (int i = 0; i < 64; ++i) source.AddTextureMaterial("Material" + std::to_string(i), picture);
  TMemoryStream file;
  WriteLibraryStream(source, file);
  for (auto _ : state) {
    TMaterialLibrary library;
    // Writing, and then each read, leaves the position past the data, so every pass rewinds.
    file.SetPosition(0);
    ReadLibraryStream(library, file);
    benchmark::DoNotOptimize(library.Materials().Count());
  }
  state.SetBytesProcessed(state.iterations() * file.Size());
}
BENCHMARK(BM_LoadLibrary64Materials512)->Unit(benchmark::kMillisecond);

const std::string& Jpeg2048() {
  // Encoded once, on the first call, so both decoders work on identical bytes.
  static const std::string jpeg = Jpeg(Pattern(2048, 2048));
  return jpeg;
}

void BM_DecodeJpeg2048_LibjpegTurbo(benchmark::State& state) {
  const std::string& jpeg = Jpeg2048();
  for (auto _ : state) {
    TPicture picture = DecodePicture(jpeg, "bench.jpg");
    benchmark::DoNotOptimize(picture.Pixels().data());
  }
  state.SetItemsProcessed(state.iterations() * 2048 * 2048);
}
BENCHMARK(BM_DecodeJpeg2048_LibjpegTurbo)->Unit(benchmark::kMillisecond);

void BM_DecodeJpeg2048_StbImage(benchmark::State& state) {
  const std::string& jpeg = Jpeg2048();
  for (auto _ : state) {
    int width = 0, height = 0, channels = 0;
    // The final 4 asks for four channels per pixel; channels receives the file's own count.
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(jpeg.data()),
                                            static_cast<int>(jpeg.size()), &width, &height, &channels, 4);
    if (pixels == nullptr) {
      state.SkipWithError("stb_image could not decode the picture");
      break;
    }
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
  state.SetItemsProcessed(state.iterations() * 2048 * 2048);
}
BENCHMARK(BM_DecodeJpeg2048_StbImage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace paseo

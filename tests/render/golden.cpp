#include "golden.h"

#include <cstdlib>
#include <filesystem>

#include "render/render_error.h"

namespace paseo::test {

namespace {

std::string GoldenPath(const std::string& name) {
  const char* source = std::getenv("PASEO_SOURCE_DIR");
  // Without the variable the path is relative to the working folder, which must then be the source
  // root.
  const std::string root = source != nullptr ? source : ".";
  return root + "/tests/render/golden/" + name + ".png";
}

}  // namespace

::testing::AssertionResult MatchesGolden(const RgbaImage& image, const std::string& name, int tolerance) {
  const std::string path = GoldenPath(name);
  const char* update = std::getenv("PASEO_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    WritePng(path, image);
    return ::testing::AssertionSuccess() << "reference written: " << path;
  }
  if (!std::filesystem::exists(path))
    return ::testing::AssertionFailure() << "no reference " << path << " (run with PASEO_UPDATE_GOLDEN=1)";
  const RgbaImage expected = ReadPng(path);
  const ImageDifference diff = CompareImages(image, expected, tolerance);
  if (diff.sameSize && diff.pixelsOver == 0) return ::testing::AssertionSuccess();
  WritePng(name + ".actual.png", image);
  // Pixels can be paired only when the sizes agree, so a size mismatch leaves just the actual
  // image.
  if (diff.sameSize) WritePng(name + ".diff.png", DifferenceImage(image, expected, tolerance));
  auto failure = ::testing::AssertionFailure() << name << ": ";
  if (!diff.sameSize)
    return failure << "size " << image.width << "x" << image.height << ", reference " << expected.width << "x"
                   << expected.height;
  return failure << diff.pixelsOver << " pixels differ by more than " << tolerance << " (largest "
                 << diff.maxChannelDelta << "); see " << name << ".actual.png and " << name << ".diff.png";
}

::testing::AssertionResult SamePixels(const RgbaImage& actual, const RgbaImage& expected) {
  if (actual.width != expected.width || actual.height != expected.height) return ::testing::AssertionFailure() << "sizes differ";
  for (int y = 0; y < actual.height; ++y)
    for (int x = 0; x < actual.width; ++x)
      for (int c = 0; c < 4; ++c)
        if (actual.PixelAt(x, y)[c] != expected.PixelAt(x, y)[c])
          return ::testing::AssertionFailure() << "pixel " << x << ", " << y << " channel " << c << ": "
                                               << int(actual.PixelAt(x, y)[c]) << " against " << int(expected.PixelAt(x, y)[c]);
  return ::testing::AssertionSuccess();
}

}  // namespace paseo::test

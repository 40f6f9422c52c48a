#pragma once

#include <gtest/gtest.h>

#include <string>

#include "render/image.h"

namespace paseo::test {

// Compares an image with tests/render/golden/<name>.png within a per-channel tolerance that
// llvmpipe's rounding stays inside. With PASEO_UPDATE_GOLDEN=1 in the environment the
// reference is written instead (look at it before committing it). On a mismatch the image and
// a picture of the differences are left in the working folder as <name>.actual.png and
// <name>.diff.png.
::testing::AssertionResult MatchesGolden(const RgbaImage& image, const std::string& name, int tolerance = 8);

// Whether two pictures drawn in the same run are the same pixel for pixel; the first difference
// otherwise.
::testing::AssertionResult SamePixels(const RgbaImage& actual, const RgbaImage& expected);

}  // namespace paseo::test

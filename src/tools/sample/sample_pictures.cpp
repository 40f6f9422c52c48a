#include "tools/sample/sample_pictures.h"

#include <algorithm>
#include <cmath>

#include "maker/paint.h"

namespace paseo {

TPicture BrickPicture() {
  // Eight courses of bricks, each course shifted by half a brick.
  constexpr int kSize = 256, kCourse = 32, kBrick = 64;
  TPicture picture(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const int course = y / kCourse;
      // Odd courses shift by 32 and wrap: x = 240 becomes 272 % 256 = 16, in brick 0, so the brick
      // cut by the right border continues at the left in the same tone.
      const int shifted = (x + (course % 2) * kBrick / 2) % kSize;
      const int brick = shifted / kBrick;
      const int ex = std::min(shifted % kBrick, kBrick - 1 - shifted % kBrick);
      const int ey = std::min(y % kCourse, kCourse - 1 - y % kCourse);
      const float grain = Detail(x / 8.0f, y / 8.0f, 32, 7);
      if (std::min(ex, ey) < 3) {
        const float m = 165 + 30 * grain;  // mortar
        PutPixel(picture, x, y, m, m * 0.97f, m * 0.9f);
        continue;
      }
      const float tone = TileNoise(static_cast<float>(brick), static_cast<float>(course), 8, 5);
      const float r = 150 + 50 * tone + 40 * (grain - 0.5f);
      PutPixel(picture, x, y, r, r * (0.42f + 0.1f * tone), r * 0.3f);
    }
  return picture;
}

TPicture StonePicture() {
  constexpr int kWidth = 128, kHeight = 256;
  TPicture picture(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const float n = Detail(x / 16.0f, y / 16.0f, 8, 21);
      // Veins: where a warped stripe pattern comes close to zero.
      const float warp = 6 * Detail(x / 32.0f, y / 32.0f, 4, 23);
      // The stripes repeat at each whole number and x contributes exactly 4 across the width, so
      // they meet at the border.
      const float vein = std::fabs(std::sin((static_cast<float>(x) / kWidth * 4 + warp) * 3.14159265f));
      float v = 200 + 40 * (n - 0.5f);
      // Fades with distance from the vein's centre: 0 takes off 70, 0.04 takes off 35, 0.08
      // nothing.
      if (vein < 0.08f) v -= 70 * (1 - vein / 0.08f);
      PutPixel(picture, x, y, v * 0.98f, v * 0.96f, v * 0.92f);
    }
  return picture;
}

TPicture CratePicture() {
  // Planks inside a frame, with one diagonal brace.
  constexpr int kSize = 128, kFrame = 14;
  TPicture picture(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const bool frame = x < kFrame || y < kFrame || x >= kSize - kFrame || y >= kSize - kFrame;
      const bool brace = std::abs(x - y) < kFrame / 2 + 1;
      const int plank = y / 25;
      const float grain = TileNoise(x / 2.0f, y / 24.0f + static_cast<float>(plank) * 3, 64, 31);
      float v = 175 + 45 * (grain - 0.5f) + 12 * static_cast<float>(plank % 2);
      // Replaces the plank's value, so frame and brace show no plank shading.
      if (frame || brace) v = 150 + 40 * (TileNoise(x / 20.0f + y / 3.0f, x / 3.0f, 128, 33) - 0.5f);
      if (!frame && !brace && y % 25 < 2) v *= 0.55f;  // the gap between planks
      const bool edge = (x == kFrame || y == kFrame || x == kSize - kFrame - 1 || y == kSize - kFrame - 1);
      if (edge) v *= 0.6f;
      PutPixel(picture, x, y, v, v * 0.72f, v * 0.45f);
    }
  return picture;
}

}  // namespace paseo

#include "maker/paint.h"

#include <algorithm>
#include <cmath>

namespace paseo {

namespace {

float Hash(int x, int y, std::uint32_t seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  // 24 bits fit a float exactly, so the largest result stays below 1.
  return static_cast<float>(h & 0xFFFFFF) / 16777216.0f;
}

// The slope is zero at 0 and 1, so neighbouring cells join without a crease.
float Smooth(float t) { return t * t * (3 - 2 * t); }

}  // namespace

float TileNoise(float x, float y, int period, std::uint32_t seed) {
  const float fx = std::floor(x), fy = std::floor(y);
  const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
  // % keeps the sign: with period 4, -1 gives -1, then 3. The period must not be zero.
  const auto wrap = [period](int v) { return ((v % period) + period) % period; };
  const float tx = Smooth(x - fx), ty = Smooth(y - fy);
  const float a = Hash(wrap(x0), wrap(y0), seed), b = Hash(wrap(x0 + 1), wrap(y0), seed);
  const float c = Hash(wrap(x0), wrap(y0 + 1), seed), d = Hash(wrap(x0 + 1), wrap(y0 + 1), seed);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Noise with four octaves, each repeating within the picture.
float Detail(float x, float y, int period, std::uint32_t seed) {
  float sum = 0, weight = 0.5f, total = 0;
  for (int octave = 0; octave < 4; ++octave) {
    const int scale = 1 << octave;
    sum += weight * TileNoise(x * static_cast<float>(scale), y * static_cast<float>(scale), period * scale, seed + static_cast<std::uint32_t>(octave));
    total += weight;
    weight *= 0.5f;
  }
  return sum / total;
}

void PutPixel(TPicture& picture, int x, int y, float r, float g, float b) {
  std::uint8_t* p = picture.PixelAt(x, y);
  // Clamped before the cast, which is undefined out of range; fractions are dropped.
  p[0] = static_cast<std::uint8_t>(std::clamp(r, 0.0f, 255.0f));
  p[1] = static_cast<std::uint8_t>(std::clamp(g, 0.0f, 255.0f));
  p[2] = static_cast<std::uint8_t>(std::clamp(b, 0.0f, 255.0f));
  p[3] = 255;
}

TPicture FloorPicture() {
  // Four by four tiles of 64 pixels, each its own shade, with darker joints.
  constexpr int kSize = 256, kTile = 64;
  TPicture picture(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const int tx = x / kTile, ty = y / kTile;
      const int ex = std::min(x % kTile, kTile - 1 - x % kTile), ey = std::min(y % kTile, kTile - 1 - y % kTile);
      const float shade = 0.85f + 0.3f * TileNoise(static_cast<float>(tx), static_cast<float>(ty), 4, 11);
      const float grain = Detail(x / 16.0f, y / 16.0f, 16, 3);
      float v = 150 * shade + 50 * (grain - 0.5f);
      if (std::min(ex, ey) < 2) v = 70 + 20 * grain;                // the joint
      else if (std::min(ex, ey) < 4) v *= 0.85f;                    // its worn edge
      PutPixel(picture, x, y, v * 1.05f, v * 0.97f, v * 0.86f);
    }
  return picture;
}

}  // namespace paseo

#pragma once

#include <cstdint>

#include "platform/materials/picture.h"

namespace paseo {

// Helpers for pictures painted in code (the figure's skin, the bundled level's textures).

// Smooth noise in [0, 1) that repeats every period cells; the same arguments give the same value.
float TileNoise(float x, float y, int period, std::uint32_t seed);
// An RGB colour written into a picture's pixel, each channel clamped to 0-255.
void PutPixel(TPicture& picture, int x, int y, float r, float g, float b);
// Noise with four octaves, each repeating within the picture.
float Detail(float x, float y, int period, std::uint32_t seed);

// Stone floor tiles (the bundled walkthrough's floor, and the ground the maker lays under an
// object); tiles seamlessly.
TPicture FloorPicture();

}  // namespace paseo

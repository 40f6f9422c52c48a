#pragma once

#include <cstdint>

#include "platform/materials/picture.h"

namespace paseo {

// The walkthrough's pictures, painted in code so the generator needs no files of its own.
// Every one tiles seamlessly, since the level repeats them across walls and floors.

TPicture FloorPicture();   // stone tiles
TPicture BrickPicture();   // a brick wall
TPicture StonePicture();   // veined stone for the pillars
TPicture CratePicture();   // a wooden crate side

// Smooth noise in [0, 1) that repeats every period cells; the same arguments give the same value.
float TileNoise(float x, float y, int period, std::uint32_t seed);
// An RGB colour written into a picture's pixel, each channel clamped to 0-255.
void PutPixel(TPicture& picture, int x, int y, float r, float g, float b);

}  // namespace paseo

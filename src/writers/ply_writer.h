#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/vector_types.h"

namespace paseo {

// PLY files made from plain data, for tests, benchmarks and fuzz seeds: a vertex element with
// float positions and whatever else is given, and a face element of uchar-counted int lists.

struct PlyOutModel {
  std::string format = "ascii";  // ascii, binary_little_endian, binary_big_endian
  std::vector<TAffineVector> positions{};
  std::vector<TAffineVector> normals{};                 // none, or one per position
  std::vector<TTexPoint> texCoords{};                   // none, or one per position
  std::array<std::string, 2> texNames{"s", "t"};      // how the coordinates are called
  std::vector<std::array<std::uint8_t, 4>> colours{};   // none, or red, green, blue, alpha (uchar) per position
  std::vector<std::vector<std::int32_t>> faces{};
  // An element written before the vertices that nothing draws: "element <name> 2" of a float
  // and a list of ints, to be read past.
  std::string extraElement{};
  std::vector<std::string> comments{};
};

std::string WritePly(const PlyOutModel& model);

}  // namespace paseo

#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/core/vector_types.h"

namespace paseo {

// STL files made from plain data, for tests, benchmarks and fuzz seeds.

using StlOutTriangle = std::array<TAffineVector, 3>;

struct StlOutSolid {
  std::string name{};
  std::vector<StlOutTriangle> triangles{};
};

// A binary file: the 80 bytes of header (the text given, cut or padded with zeros), the count and
// 50 bytes a facet (its normal from the corners' order).
std::string WriteBinaryStl(const std::vector<StlOutTriangle>& triangles, const std::string& header = "paseo");

// An ASCII file of solids one after another.
std::string WriteAsciiStl(const std::vector<StlOutSolid>& solids);

}  // namespace paseo

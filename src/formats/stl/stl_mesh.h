#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/vector_types.h"

namespace paseo::stl {

// Triangles given corner by corner (three points each, as STL files give them) as an indexed
// mesh: corners within a tolerance of each other merged (WeldPoints), each vertex with the
// normal of the faces it belongs to smoothed together where they meet at less than a crease
// angle, and split where they meet at more, so that a sphere looks round and a box keeps its
// edges. Triangles whose corners merge keep their place (and count), adding nothing to the
// normals.
struct IndexedMesh {
  std::vector<TAffineVector> positions;
  std::vector<TAffineVector> normals;
  std::vector<std::int32_t> triangles;
};

// The merging tolerance: a millionth of the model's largest extent or coordinate, so that the
// rounding of exporters that print six digits is merged and nothing a person drew is.
inline constexpr float kRelativeTolerance = 1e-6f;
// Faces meeting at more than this many degrees keep an edge between them.
inline constexpr float kCreaseDegrees = 45.0f;

IndexedMesh BuildIndexedMesh(std::span<const TAffineVector> corners);

}  // namespace paseo::stl

#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/vector_types.h"

namespace paseo {

// Normals for triangles that come without any, smoothed where faces meet gently and sharp
// where they meet at more than the crease angle, so that a model's vertices are shared (a
// terrain has about one vertex for two triangles) rather than one per corner.
//
// Vertices are first welded: two input vertices are one when their positions, and their keys
// when keys are given (texture coordinates, say), are the same bit for bit. Then, round each
// welded vertex, its faces fall into groups: a face joins the first group whose first face's
// normal lies within the crease angle of its own, else it starts one. Each group becomes an
// output vertex whose normal is the sum of its faces' normals weighted by their areas (the
// cross product's length), made unit length. A face of no area joins the first group and adds
// nothing; a vertex all of whose faces have no area gets the zero normal.
struct CreaseNormals {
  std::vector<std::uint32_t> source;    // per output vertex: the input vertex it stands for
  std::vector<TAffineVector> normals;   // per output vertex
  std::vector<std::uint32_t> corners;   // per corner of the triangles: its output vertex
};

// About 30 degrees: the faces of a smooth surface modelled coarsely meet at less, the sides of
// boxes and walls at more.
inline constexpr float kCreaseAngleCos = 0.8660254f;
inline constexpr std::size_t kMaxCreaseKeyWidth = 4;

// positions: the input vertices; triangles: three corners each, indices into positions (every
// one in range, else EAssertionFailed); keys: empty or keyWidth floats per input vertex that
// must also match for a weld (at most kMaxCreaseKeyWidth). invert turns the faces' normals round (the corners' order gives
// the front).
void BuildCreaseNormals(std::span<const TAffineVector> positions, std::span<const std::uint32_t> triangles,
                        std::span<const float> keys, std::size_t keyWidth, bool invert, float creaseCos,
                        CreaseNormals& out);

}  // namespace paseo

#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/vector_types.h"

namespace paseo {

// Points merged where they lie within a tolerance of each other, for formats that give every
// triangle its own corners (STL): for each point the index of its merged vertex, and the
// merged vertices (each the first point that made it). A point joins the first merged vertex
// within tolerance in every coordinate (the max-norm), so chains of near points do not drift.
//
// Linear: a hash grid of cells four tolerances wide; a point looks in its own cell and, on an
// axis where it lies within a tolerance of its cell's side, in the neighbour there too (3.4
// cells on average, eight at most). A cell holds at most 125 merged vertices (they are more
// than a tolerance apart), so no input makes a point cost more than a bounded number of
// comparisons. Identical points, the common case, are merged by their bits first, before the
// grid sees them. A tolerance of 0 merges identical points only; points that are not finite
// are merged with identical ones only.
struct WeldedPoints {
  std::vector<std::int32_t> indexOf;  // per input point
  std::vector<TAffineVector> vertices;
};
WeldedPoints WeldPoints(std::span<const TAffineVector> points, float tolerance);

}  // namespace paseo

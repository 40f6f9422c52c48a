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
// Linear: identical points, the common case, are merged by their bits first; then a hash grid
// of cells sixteen tolerances wide over the distinct points: a point looks in its own cell and,
// on an axis where it lies within a tolerance of its cell's side, in the neighbour there too
// (1.4 cells on average, eight at most), at the first 256 points of each (a cell crowded past
// that merges its points only with its first ones), so that no input makes a point cost more
// than a bounded number of comparisons. Large inputs are worked on by
// several threads; the answer is the same whatever their number. A tolerance of 0 merges
// identical points only; points that are not finite are merged with identical ones only. At
// most 2^31 points.
struct WeldedPoints {
  std::vector<std::int32_t> indexOf;  // per input point
  std::vector<TAffineVector> vertices;
};
WeldedPoints WeldPoints(std::span<const TAffineVector> points, float tolerance);

}  // namespace paseo

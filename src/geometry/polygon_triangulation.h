#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/vector_types.h"

namespace paseo {

// Memory the triangulation reuses from polygon to polygon, so that a file of many polygons
// allocates only for its largest one.
struct PolygonScratch {
  std::vector<double> x, y;
  std::vector<std::int32_t> prev, next;
  std::vector<std::uint8_t> convex;
};

// How a polygon was split.
enum TriangulationResult : std::uint8_t {
  trExact,    // the triangles cover the polygon exactly (or it has no area to cover)
  trApproximate,  // too costly to finish by ear clipping: the rest was split as a fan
};

// Splits a polygon of three or more corners into n - 2 triangles, appending three corner
// positions (0 .. n-1) per triangle to triangles, each in the polygon's own winding.
//
// Ear clipping (Eberly, "Triangulation by Ear Clipping") in the plane that Newell's method
// finds, so that concave and slightly warped polygons come out right. Convex polygons, and
// those with no area (no plane to work in), are split as a fan from the first corner. A
// polygon that crosses itself has no exact answer: when no ear is found in a whole round, the
// corner at hand is cut anyway, which still ends. The work is bounded by a budget that grows
// with n times min(n, 512) up to 4,096 corners and then stays under about 2^24 steps plus 128
// a corner, past which the rest becomes a fan, so a hostile face of thousands or millions of
// corners cannot cost more than a few thousand steps per byte of its text.
TriangulationResult TriangulatePolygon(std::span<const TAffineVector> corners, std::vector<std::int32_t>& triangles,
                                       PolygonScratch& scratch);

}  // namespace paseo

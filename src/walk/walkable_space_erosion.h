#pragma once

// The walkable space's erosion of Recast's open spans; not for callers.

#include <Recast.h>

namespace paseo {

// The body the ground is eroded for, in the level's units: the capsule (its bottom a step
// above the feet), the margin kept beyond its radius (what rasterising and simplifying may give
// away), how far the feet keep from an edge with nothing beyond, and the radius of the
// sphere the walker rests on the ground (the highest it touches within a step); and the tile's
// border.
struct ErosionBody {
  float radius, step, height, margin, edge, probe;
  int border;  // the tile's border, in cells: the cells of the field no polygon takes
};

// Makes unwalkable every walkable span from which the body would touch solid of the level (the
// heightfield the open one was built from): solid in its height over the span's floor, in a
// column whose cell comes nearer to the span's cell than the capsule's width there plus the
// margin. A wall, a higher step or a low ceiling erodes the floor round it; a drop does not,
// since the body, a step above the feet, may stand near its edge (an open stair's side, a
// terrace's) as long as nothing beyond stands in its way. Distances are exact between the
// cells' squares: Recast's own erosion measures a chamfer distance, up to 6% too long across
// a corner, where the body would then touch it. Every span nearer than edge (by that chamfer
// distance) to a side with no walkable neighbour goes too, so a strip narrower than twice that
// (the top of a wall) is no ground.
void ErodeWalkableArea(rcCompactHeightfield& chf, const rcHeightfield& solid, const ErosionBody& body);

}  // namespace paseo

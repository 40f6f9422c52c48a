#pragma once

// The walkable space's erosion of Recast's open spans; not for callers.

#include <Recast.h>

namespace paseo {

// Makes unwalkable every walkable span whose cell comes nearer than clearance (in cells) to a
// blocked side: a side of a walkable span's cell with no walkable neighbour across it (a wall,
// a drop, low headroom). The distance from cell to side is exact: Recast's own erosion measures
// a chamfer distance, up to 6% too long across a corner, where the body would then touch it.
// The search goes from neighbour to neighbour, so another storey's sides are not this floor's.
void ErodeWalkableArea(rcCompactHeightfield& chf, float clearance);

}  // namespace paseo

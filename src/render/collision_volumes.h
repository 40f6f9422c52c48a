#pragma once

#include "render/draw_list.h"

namespace paseo {

class TCollisionManager;

// Appends the collision volumes of a manager's behaviours as unlit wireframes, so that a
// person can see what the character runs into: boxes (cbmCube, and cbmFaces as the box that
// points, spheres and ellipsoids meet) green, spheres yellow, ellipsoids cyan, points as small
// magenta boxes. Behaviours of negative groups or without an object take no part in checks and
// are not drawn.
void AddCollisionVolumes(const TCollisionManager& manager, DrawList& out);

}  // namespace paseo

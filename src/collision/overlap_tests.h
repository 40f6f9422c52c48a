#pragma once

#include "collision/collision_behaviour.h"

namespace paseo {

class TBaseSceneObject;

// The exact tests of a pair of scene objects whose world boxes overlap, one per pair of
// bounding modes, each answering whether the two shapes touch or overlap (touching counts).
// They read the objects' current matrices and extents and change nothing, except that the
// faces tests build a freeform's octree (depth 3) when it has none.
using TOverlapTest = bool (*)(TBaseSceneObject& first, TBaseSceneObject& second);

// The test for a row object of mode first and a column object of mode second.
TOverlapTest OverlapTest(TCollisionBoundingMode first, TCollisionBoundingMode second);

bool OverlapPointPoint(TBaseSceneObject& a, TBaseSceneObject& b);
bool OverlapPointSphere(TBaseSceneObject& a, TBaseSceneObject& b);
bool OverlapSpherePoint(TBaseSceneObject& a, TBaseSceneObject& b);
bool OverlapSphereSphere(TBaseSceneObject& a, TBaseSceneObject& b);
bool OverlapPointEllipsoid(TBaseSceneObject& a, TBaseSceneObject& b);
bool OverlapPointBox(TBaseSceneObject& a, TBaseSceneObject& b);
bool OverlapSphereEllipsoid(TBaseSceneObject& a, TBaseSceneObject& b);
bool OverlapSphereBox(TBaseSceneObject& a, TBaseSceneObject& b);
bool OverlapEllipsoidEllipsoid(TBaseSceneObject& a, TBaseSceneObject& b);
bool OverlapEllipsoidBox(TBaseSceneObject& a, TBaseSceneObject& b);
bool OverlapBoxBox(TBaseSceneObject& a, TBaseSceneObject& b);
bool OverlapBoxFaces(TBaseSceneObject& box, TBaseSceneObject& faces);
bool OverlapFacesFaces(TBaseSceneObject& a, TBaseSceneObject& b);
// The two LocalBoxes (children included), each in its object's frame.
bool OverlapOrientedBoxes(TBaseSceneObject& a, TBaseSceneObject& b);

// Whether a's box (its unscaled half-extents about its origin, no children) has a corner inside
// b's or an edge through b's faces.
bool BoxReachesBox(const TBaseSceneObject& a, const TBaseSceneObject& b);

}  // namespace paseo

#include "collision/overlap_tests.h"

#include <algorithm>
#include <cmath>

#include "geometry/box_tests.h"
#include "geometry/octree.h"
#include "models/base_mesh.h"
#include "platform/core/exceptions.h"
#include "platform/scene/base_scene_object.h"

namespace paseo {

namespace {

float SquaredLength(const TAffineVector& v) { return Dot(v, v); }

TAffineVector Times(const TAffineVector& a, const TAffineVector& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

// Component-wise quotient; a zero divisor (a flat object) gives an infinity or NaN, which the
// comparisons below then answer as "apart" (or, for 0 / 0, also apart: NaN compares false).
TAffineVector Over(const TAffineVector& a, const TAffineVector& b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }

TAffineVector Plus(const TAffineVector& a, float f) { return {a.x + f, a.y + f, a.z + f}; }

// a's world position in b's unscaled local frame.
TAffineVector PositionInFrameOf(const TBaseSceneObject& a, const TBaseSceneObject& b) {
  return TransformPoint(a.WorldPosition(), b.InverseWorldMatrix());
}

float SquaredDistance(const TBaseSceneObject& a, const TBaseSceneObject& b) {
  return SquaredLength(a.WorldPosition() - b.WorldPosition());
}

template <TOverlapTest Test>
bool Swapped(TBaseSceneObject& a, TBaseSceneObject& b) {
  return Test(b, a);
}

TFreeForm& WithOctree(TFreeForm& mesh) {
  if (mesh.Octree() == nullptr) mesh.BuildTriangleOctree(3);
  return mesh;
}

}  // namespace

bool OverlapPointPoint(TBaseSceneObject& a, TBaseSceneObject& b) {
  // The float nearest to 1e-6, as a squared distance: two points 0.001 apart are one.
  return SquaredDistance(a, b) <= 1e-6f;
}

bool OverlapPointSphere(TBaseSceneObject& a, TBaseSceneObject& b) {
  const float r = b.BoundingRadius();
  return r * r >= SquaredDistance(a, b);
}

bool OverlapSpherePoint(TBaseSceneObject& a, TBaseSceneObject& b) {
  const float r = a.BoundingRadius();
  return r * r >= SquaredDistance(a, b);
}

bool OverlapSphereSphere(TBaseSceneObject& a, TBaseSceneObject& b) {
  const float r = a.BoundingRadius() + b.BoundingRadius();
  return r * r >= SquaredDistance(a, b);
}

bool OverlapPointEllipsoid(TBaseSceneObject& a, TBaseSceneObject& b) {
  // In b's unscaled frame the ellipsoid is the unit sphere once divided by its semi-axes.
  const TAffineVector l = Over(PositionInFrameOf(a, b), b.UnscaledHalfExtents().Affine());
  return SquaredLength(l) <= 1;
}

bool OverlapPointBox(TBaseSceneObject& a, TBaseSceneObject& b) {
  // The same division makes the box the cube from -1 to 1. Each axis is compared on its own
  // (the largest of the three, as the recipe puts it, would lose a NaN in whichever place the
  // maximum passes it over), so a flat box answers "apart" whichever axis it lacks.
  const TAffineVector l = Over(PositionInFrameOf(a, b), b.UnscaledHalfExtents().Affine());
  return std::fabs(l.x) <= 1 && std::fabs(l.y) <= 1 && std::fabs(l.z) <= 1;
}

bool OverlapSphereEllipsoid(TBaseSceneObject& a, TBaseSceneObject& b) {
  // The ellipsoid grown by the sphere's radius on every semi-axis (scaled units), the centre
  // measured in the same units: an approximation that is exact for a sphere against a sphere.
  const float r = a.BoundingRadius();
  const TAffineVector e = Plus(b.HalfExtents().Affine(), r);
  const TAffineVector l = Times(Over(PositionInFrameOf(a, b), e), b.Scale());
  return SquaredLength(l) <= 1;
}

bool OverlapSphereBox(TBaseSceneObject& a, TBaseSceneObject& b) {
  // 1. The centre in b's unscaled frame, folded into the positive octant (the box is symmetric).
  TAffineVector l = PositionInFrameOf(a, b);
  l = {std::fabs(l.x), std::fabs(l.y), std::fabs(l.z)};
  // 2. In scaled units, how far outside the box's face the centre lies along each axis.
  l = Times(l, b.Scale()) - b.HalfExtents().Affine();
  // 3-4. Inside along every axis: inside the box. Outside along one: the distance to a face;
  // two: to an edge; three: to a corner.
  const float r = a.BoundingRadius();
  int outside = 0;
  float e = 0, f = 0;
  for (int i = 0; i < 3; ++i)
    if (l[i] > 0) {
      (outside == 0 ? e : f) = l[i];
      ++outside;
    }
  switch (outside) {
    case 0:
      return true;
    case 1:
      return e <= r;
    case 2:
      return e * e + f * f <= r * r;
    default:
      return SquaredLength(l) <= r * r;
  }
}

bool OverlapEllipsoidEllipsoid(TBaseSceneObject& a, TBaseSceneObject& b) {
  // Each centre in the other's frame, normalised by the other's semi-axes: a rough rule that
  // calls two unit spheres apart beyond a distance of 1 (the sum of squares reaching 2).
  const TAffineVector l1 = Over(PositionInFrameOf(a, b), b.HalfExtents().Affine());
  const TAffineVector l2 = Over(PositionInFrameOf(b, a), a.HalfExtents().Affine());
  return SquaredLength(l1) + SquaredLength(l2) <= 2;
}

bool OverlapEllipsoidBox(TBaseSceneObject& a, TBaseSceneObject& b) {
  // The box taken as the ellipsoid of its half-extents, grown by a's bounding radius.
  const TAffineVector e = Plus(b.UnscaledHalfExtents().Affine(), a.BoundingRadius());
  return SquaredLength(Over(PositionInFrameOf(a, b), e)) <= 1;
}

bool BoxReachesBox(const TBaseSceneObject& a, const TBaseSceneObject& b) {
  // 1. Both boxes from their own half-extents; children do not count here.
  const TAffineVector ha = a.UnscaledHalfExtents().Affine();
  const TAffineVector hb = b.UnscaledHalfExtents().Affine();
  // 2. a's corners carried into b's frame.
  const TMatrix aToB = a.WorldMatrix() * b.InverseWorldMatrix();
  TAffineVector corners[8];
  for (int i = 0; i < 8; ++i) corners[i] = TransformPoint(BoxCorner(-ha, ha, i), aToB);
  // 3. A corner inside b.
  for (const auto& c : corners)
    if (-hb.x <= c.x && c.x <= hb.x && -hb.y <= c.y && c.y <= hb.y && -hb.z <= c.z && c.z <= hb.z) return true;
  // 4. An edge through one of b's faces.
  for (const auto& edge : kBoxEdges)
    if (SegmentCrossesBox(corners[edge[0]], corners[edge[1]], hb)) return true;
  return false;
}

bool OverlapBoxBox(TBaseSceneObject& a, TBaseSceneObject& b) { return BoxReachesBox(a, b) || BoxReachesBox(b, a); }

bool OverlapOrientedBoxes(TBaseSceneObject& a, TBaseSceneObject& b) {
  const TMatrix aWorld = a.WorldMatrix(), bWorld = b.WorldMatrix();
  return OrientedBoxesOverlap(a.LocalBox(), b.LocalBox(), aWorld * InvertMatrix(bWorld), bWorld * InvertMatrix(aWorld));
}

bool OverlapBoxFaces(TBaseSceneObject& box, TBaseSceneObject& faces) {
  auto* mesh = dynamic_cast<TFreeForm*>(&faces);
  if (mesh == nullptr) return OverlapOrientedBoxes(box, faces);
  return WithOctree(*mesh).MeshBoxIntersect(box.LocalBox(), box.WorldMatrix(), box.InverseWorldMatrix());
}

bool OverlapFacesFaces(TBaseSceneObject& a, TBaseSceneObject& b) {
  auto* meshA = dynamic_cast<TFreeForm*>(&a);
  auto* meshB = dynamic_cast<TFreeForm*>(&b);
  if (meshA == nullptr || meshB == nullptr) return OverlapOrientedBoxes(a, b);
  // 1. Both octrees.
  WithOctree(*meshA);
  WithOctree(*meshB);
  // 2. A's triangles in the leaves that b's box reaches, in A's mesh frame.
  const TMatrix aWorld = a.WorldMatrix(), bWorld = b.WorldMatrix();
  const TAffineVectorList candidates = meshA->Octree()->CandidateTrianglesInBox(
      b.LocalBox(), bWorld * InvertMatrix(aWorld), aWorld * InvertMatrix(bWorld));
  // 3-4. Each into the world, then against B's stored triangles.
  for (int i = 0; i + 2 < candidates.Count(); i += 3) {
    if (meshB->MeshTriangleIntersect(TransformPoint(candidates[i], aWorld), TransformPoint(candidates[i + 1], aWorld),
                                     TransformPoint(candidates[i + 2], aWorld)))
      return true;
  }
  return false;
}

TOverlapTest OverlapTest(TCollisionBoundingMode first, TCollisionBoundingMode second) {
  // Rows: the first object's mode; columns: the second's. A faces object meets points, spheres
  // and ellipsoids as its box; only box and faces pairs look at triangles.
  static constexpr TOverlapTest kTable[kCollisionBoundingModeCount][kCollisionBoundingModeCount] = {
      {OverlapPointPoint, OverlapPointSphere, OverlapPointEllipsoid, OverlapPointBox, OverlapPointBox},
      {OverlapSpherePoint, OverlapSphereSphere, OverlapSphereEllipsoid, OverlapSphereBox, OverlapSphereBox},
      {Swapped<OverlapPointEllipsoid>, Swapped<OverlapSphereEllipsoid>, OverlapEllipsoidEllipsoid,
       OverlapEllipsoidBox, OverlapEllipsoidBox},
      {Swapped<OverlapPointBox>, Swapped<OverlapSphereBox>, Swapped<OverlapEllipsoidBox>, OverlapBoxBox,
       OverlapBoxFaces},
      {Swapped<OverlapPointBox>, Swapped<OverlapSphereBox>, Swapped<OverlapEllipsoidBox>, Swapped<OverlapBoxFaces>,
       OverlapFacesFaces},
  };
  PASEO_ASSERT(static_cast<int>(first) < kCollisionBoundingModeCount &&
               static_cast<int>(second) < kCollisionBoundingModeCount);
  return kTable[first][second];
}

}  // namespace paseo

#include "collision/overlap_tests.h"

#include <gtest/gtest.h>

#include <cmath>

#include "collision/collision_fixtures.h"
#include "geometry/octree.h"
#include "models/base_mesh.h"
#include "platform/scene/dummy_cube.h"

namespace paseo {
namespace {

using test::MakeBox;
using test::MakeCube;
using test::MakeRadiusObject;

TEST(SphereBox, FaceDistanceTouchingCounts) {
  // A box of half 1 at the origin; a sphere of radius 1 whose centre is 1 outside the face x = 1.
  auto box = MakeCube({0, 0, 0}, 1);
  for (const auto& [x, hit] : {std::pair{2.0f, true}, std::pair{2.001f, false}, std::pair{-2.0f, true},
                               std::pair{0.5f, true}}) {
    auto sphere = MakeRadiusObject({x, 0, 0}, 1);
    EXPECT_EQ(OverlapSphereBox(*sphere, *box), hit) << x;
    // The dispatch reaches the same test from either side.
    EXPECT_EQ(OverlapTest(cbmSphere, cbmCube)(*sphere, *box), hit);
    EXPECT_EQ(OverlapTest(cbmCube, cbmSphere)(*box, *sphere), hit);
    EXPECT_EQ(OverlapTest(cbmFaces, cbmSphere)(*box, *sphere), hit);
  }
}

TEST(SphereBox, EdgeDistance) {
  // 0.6 outside along x and y, inside along z: the distance to the edge is sqrt(0.72).
  auto box = MakeCube({0, 0, 0}, 1);
  auto near = MakeRadiusObject({1.6f, 1.6f, 0}, 0.85f);
  auto far = MakeRadiusObject({1.6f, 1.6f, 0}, 0.8f);
  EXPECT_TRUE(OverlapSphereBox(*near, *box));
  EXPECT_FALSE(OverlapSphereBox(*far, *box));
  // And past a corner: 0.5 outside on every axis, distance sqrt(0.75) = 0.866.
  EXPECT_TRUE(OverlapSphereBox(*MakeRadiusObject({1.5f, 1.5f, 1.5f}, 0.87f), *box));
  EXPECT_FALSE(OverlapSphereBox(*MakeRadiusObject({1.5f, 1.5f, 1.5f}, 0.86f), *box));
}

TEST(SphereBox, CentreInsideAlwaysHits) {
  auto box = MakeBox({5, 0, 0}, {2, 1, 3});
  for (const TAffineVector& p : {TAffineVector{5, 0, 0}, TAffineVector{6.9f, 0.9f, -2.9f}, TAffineVector{3, -1, 3}})
    EXPECT_TRUE(OverlapSphereBox(*MakeRadiusObject(p, 0), *box));
}

TEST(SphereBox, ScaledAndTurnedBoxes) {
  // Scale (2, 1, 1): the box reaches twice as far along its x.
  auto box = MakeCube({0, 0, 0}, 1);
  box->SetScale({2, 1, 1});
  EXPECT_TRUE(OverlapSphereBox(*MakeRadiusObject({3, 0, 0}, 1), *box));
  EXPECT_FALSE(OverlapSphereBox(*MakeRadiusObject({3.01f, 0, 0}, 1), *box));
  EXPECT_FALSE(OverlapSphereBox(*MakeRadiusObject({0, 2.01f, 0}, 1), *box));
  // Turned a quarter about y: its long side now lies along world z.
  box->SetDirection({1, 0, 0});
  EXPECT_TRUE(OverlapSphereBox(*MakeRadiusObject({0, 0, 2.99f}, 1), *box));
  EXPECT_FALSE(OverlapSphereBox(*MakeRadiusObject({2.99f, 0, 0}, 1), *box));
}

TEST(SphereBox, MeshBoxSpansTheLargerSideBothWays) {
  // A mesh spanning x from 0 to 10: the collision box is -10 .. 10 about its origin.
  TFreeForm mesh;
  TMeshObject& object = TMeshObject::CreateAttached(mesh.MeshObjects);
  for (const TAffineVector& p : {TAffineVector{0, 0, 0}, TAffineVector{10, 1, 0}, TAffineVector{0, 0, 1}})
    object.Positions.Add(p);
  mesh.NotifyStructureChanged();
  EXPECT_TRUE(OverlapSphereBox(*MakeRadiusObject({-10.5f, 0, 0}, 0.5f), mesh));
  EXPECT_FALSE(OverlapSphereBox(*MakeRadiusObject({-10.6f, 0, 0}, 0.5f), mesh));
  EXPECT_TRUE(OverlapSphereBox(*MakeRadiusObject({0, 0, -1.5f}, 0.5f), mesh));
}

TEST(SphereBox, EmptyMeshCatchesEverything) {
  // Without mesh objects the extents are 1e30: every step of the character is a collision.
  TFreeForm empty;
  EXPECT_TRUE(OverlapSphereBox(*MakeRadiusObject({1e6f, -1e6f, 5e5f}, 0.5f), empty));
}

TEST(PointsAndSpheres, Distances) {
  auto a = MakeRadiusObject({1, 2, 3}, 0);
  EXPECT_TRUE(OverlapPointPoint(*a, *MakeRadiusObject({1, 2, 3}, 0)));
  EXPECT_FALSE(OverlapPointPoint(*a, *MakeRadiusObject({1.01f, 2, 3}, 0)));
  EXPECT_TRUE(OverlapPointPoint(*a, *MakeRadiusObject({1, 2, 3.0009f}, 0)));

  auto sphere = MakeRadiusObject({0, 0, 0}, 2);
  EXPECT_TRUE(OverlapPointSphere(*MakeRadiusObject({0, 2, 0}, 0), *sphere));
  EXPECT_FALSE(OverlapPointSphere(*MakeRadiusObject({0, 2.001f, 0}, 0), *sphere));
  EXPECT_TRUE(OverlapSpherePoint(*sphere, *MakeRadiusObject({0, 0, -2}, 0)));
  EXPECT_TRUE(OverlapSphereSphere(*sphere, *MakeRadiusObject({3, 0, 0}, 1)));
  EXPECT_FALSE(OverlapSphereSphere(*sphere, *MakeRadiusObject({3.001f, 0, 0}, 1)));
}

TEST(Ellipsoids, PointsAndPairs) {
  auto ellipsoid = MakeBox({0, 0, 0}, {2, 1, 1});
  EXPECT_TRUE(OverlapPointEllipsoid(*MakeRadiusObject({2, 0, 0}, 0), *ellipsoid));
  EXPECT_FALSE(OverlapPointEllipsoid(*MakeRadiusObject({1.5f, 0.8f, 0}, 0), *ellipsoid));  // inside the box only
  EXPECT_TRUE(OverlapPointBox(*MakeRadiusObject({1.5f, 0.8f, 0}, 0), *ellipsoid));
  EXPECT_FALSE(OverlapPointBox(*MakeRadiusObject({2.01f, 0, 0}, 0), *ellipsoid));

  // Two unit ellipsoids: a hit up to a centre distance of 1 (the squares add up to 2), not at
  // 1.5, though the shapes overlap there.
  auto e1 = MakeCube({0, 0, 0}, 1);
  EXPECT_TRUE(OverlapEllipsoidEllipsoid(*e1, *MakeCube({1, 0, 0}, 1)));
  EXPECT_FALSE(OverlapEllipsoidEllipsoid(*e1, *MakeCube({1.5f, 0, 0}, 1)));

  // Sphere against ellipsoid: the semi-axes grow by the radius.
  EXPECT_TRUE(OverlapSphereEllipsoid(*MakeRadiusObject({3, 0, 0}, 1), *ellipsoid));
  EXPECT_FALSE(OverlapSphereEllipsoid(*MakeRadiusObject({3.01f, 0, 0}, 1), *ellipsoid));
  EXPECT_TRUE(OverlapEllipsoidBox(*MakeRadiusObject({3, 0, 0}, 1), *ellipsoid));
  EXPECT_FALSE(OverlapEllipsoidBox(*MakeRadiusObject({0, 2.01f, 0}, 1), *ellipsoid));
}

TEST(Boxes, CornersEdgesAndContainment) {
  auto outer = MakeCube({0, 0, 0}, 2);
  auto inner = MakeCube({0.5f, 0, 0}, 0.5f);
  // No corner of the outer box is inside the inner one; the inner one's corners are.
  EXPECT_FALSE(BoxReachesBox(*outer, *inner));
  EXPECT_TRUE(BoxReachesBox(*inner, *outer));
  EXPECT_TRUE(OverlapBoxBox(*outer, *inner));
  EXPECT_TRUE(OverlapBoxBox(*inner, *outer));

  // A plus sign: long thin boxes crossing, no corner of either inside the other.
  auto alongX = MakeBox({0, 0, 0}, {3, 0.5f, 0.5f});
  auto alongY = MakeBox({0, 0, 0}, {0.5f, 3, 0.25f});
  EXPECT_TRUE(OverlapBoxBox(*alongX, *alongY));
  EXPECT_TRUE(OverlapBoxBox(*alongY, *alongX));

  // Face to face: touching counts; a hair apart does not.
  EXPECT_TRUE(OverlapBoxBox(*MakeCube({0, 0, 0}, 1), *MakeCube({2, 0.3f, 0}, 1)));
  EXPECT_FALSE(OverlapBoxBox(*MakeCube({0, 0, 0}, 1), *MakeCube({2.001f, 0.3f, 0}, 1)));

  // Turned 45 degrees about z, a unit box reaches sqrt(2) along x.
  auto turned = MakeCube({0, 0, 0}, 1);
  turned->SetUp({1, 1, 0});
  EXPECT_TRUE(OverlapBoxBox(*turned, *MakeCube({2.4f, 0, 0}, 1)));
  EXPECT_FALSE(OverlapBoxBox(*turned, *MakeCube({2.45f, 0, 0}, 1)));
}

TEST(Boxes, OrientedBoxesCrossingLikeBarsTouchEitherWayRound) {
  // A thick bar along x and a thin one along y crossing it: no corner of either lies in the
  // other, and only the thin bar's edges pass through the thick bar's faces. Trying the first
  // box's edges alone would call them apart in one order.
  auto thick = MakeBox({0, 0, 0}, {3, 0.5f, 0.5f});
  auto thin = MakeBox({0, 0, 0}, {0.5f, 3, 0.25f});
  EXPECT_TRUE(OverlapOrientedBoxes(*thick, *thin));
  EXPECT_TRUE(OverlapOrientedBoxes(*thin, *thick));
  thin->SetPosition({0, 0, 0.76f});
  EXPECT_FALSE(OverlapOrientedBoxes(*thick, *thin));
  EXPECT_FALSE(OverlapOrientedBoxes(*thin, *thick));
}

TEST(Boxes, OrientedBoxesIncludeChildren) {
  auto a = MakeCube({0, 0, 0}, 1);
  auto b = MakeCube({3, 0, 0}, 0.5f);
  EXPECT_FALSE(OverlapOrientedBoxes(*a, *b));
  a->AddChild(MakeCube({1.8f, 0, 0}, 0.5f));  // widens a's LocalBox to x = 2.3
  EXPECT_FALSE(OverlapOrientedBoxes(*a, *b));
  a->AddChild(MakeCube({2, 0, 0}, 0.5f));  // to x = 2.5, where b begins
  EXPECT_TRUE(OverlapOrientedBoxes(*a, *b));
  EXPECT_TRUE(OverlapOrientedBoxes(*b, *a));
  // Not a freeform: faces pairs fall back to these boxes.
  EXPECT_TRUE(OverlapTest(cbmCube, cbmFaces)(*b, *a));
  EXPECT_TRUE(OverlapTest(cbmFaces, cbmFaces)(*a, *b));
}

// A freeform holding one triangle list.
std::unique_ptr<TFreeForm> MakeMesh(std::initializer_list<TAffineVector> corners, const TAffineVector& position) {
  auto mesh = std::make_unique<TFreeForm>();
  TMeshObject& object = TMeshObject::CreateAttached(mesh->MeshObjects);
  for (const TAffineVector& p : corners) object.Positions.Add(p);
  mesh->NotifyStructureChanged();
  mesh->SetPosition(position);
  return mesh;
}

TEST(Faces, BoxAgainstTheTrianglesNotTheirBox) {
  // One triangle x + y <= 4 in the plane z = 0, its mesh moved up by 1.
  auto mesh = MakeMesh({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, {0, 0, 1});
  auto touching = MakeCube({1, 1, 1.5f}, 0.5f);   // its bottom face lies on the triangle
  auto above = MakeCube({1, 1, 1.51f}, 0.5f);
  auto beside = MakeCube({3, 3, 1}, 0.5f);        // within the mesh's box, past the triangle's edge
  EXPECT_EQ(mesh->Octree(), nullptr);
  EXPECT_TRUE(OverlapBoxFaces(*touching, *mesh));
  ASSERT_NE(mesh->Octree(), nullptr);  // built on first need, depth 3
  EXPECT_EQ(mesh->Octree()->MaxDepth(), 3);
  EXPECT_FALSE(OverlapBoxFaces(*above, *mesh));
  EXPECT_FALSE(OverlapTest(cbmCube, cbmFaces)(*beside, *mesh));
  EXPECT_FALSE(OverlapTest(cbmFaces, cbmCube)(*mesh, *beside));
  // As a box, the mesh reaches the cube beside its triangle.
  EXPECT_TRUE(OverlapTest(cbmCube, cbmCube)(*beside, *mesh));
  // Points, spheres and ellipsoids meet a faces object as its box.
  EXPECT_TRUE(OverlapTest(cbmSphere, cbmFaces)(*beside, *mesh));
}

TEST(Faces, FacesAgainstFaces) {
  auto floor = MakeMesh({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, {0, 0, 0});
  // A standing triangle through the floor's plane, inside the floor's triangle.
  auto post = MakeMesh({{0, 0, -1}, {0.5f, 0, 1}, {0, 0.5f, 1}}, {1, 1, 0});
  EXPECT_TRUE(OverlapFacesFaces(*floor, *post));
  EXPECT_TRUE(OverlapFacesFaces(*post, *floor));
  post->SetPosition({3, 3, 0});  // past the floor triangle's long edge
  EXPECT_FALSE(OverlapFacesFaces(*floor, *post));
  EXPECT_FALSE(OverlapFacesFaces(*post, *floor));
  // Standing on the floor: touching counts.
  post->SetPosition({1, 1, 1});
  EXPECT_TRUE(OverlapTest(cbmFaces, cbmFaces)(*post, *floor));
}

TEST(Dispatch, EveryEntryAnswersForEitherOrder) {
  // Two unit boxes that overlap well: every test of every pair of modes must say so, in the
  // table's row and column order and swapped.
  auto a = MakeCube({0, 0, 0}, 1);
  auto b = MakeCube({0.2f, 0.1f, 0}, 1);
  for (int i = 0; i < kCollisionBoundingModeCount; ++i)
    for (int j = 0; j < kCollisionBoundingModeCount; ++j) {
      const auto first = static_cast<TCollisionBoundingMode>(i);
      const auto second = static_cast<TCollisionBoundingMode>(j);
      if (first == cbmPoint && second == cbmPoint) continue;  // 0.22 apart: not one point
      EXPECT_TRUE(OverlapTest(first, second)(*a, *b)) << i << " " << j;
      EXPECT_TRUE(OverlapTest(second, first)(*b, *a)) << j << " " << i;
    }
  auto far = MakeCube({10, 0, 0}, 1);
  for (int i = 0; i < kCollisionBoundingModeCount; ++i)
    for (int j = 0; j < kCollisionBoundingModeCount; ++j)
      EXPECT_FALSE(OverlapTest(static_cast<TCollisionBoundingMode>(i), static_cast<TCollisionBoundingMode>(j))(*a, *far));
  EXPECT_THROW(OverlapTest(static_cast<TCollisionBoundingMode>(5), cbmPoint), EAssertionFailed);
}

}  // namespace
}  // namespace paseo

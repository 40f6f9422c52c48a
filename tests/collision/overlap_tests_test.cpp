#include "collision/overlap_tests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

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

TEST(FlatShapes, AZeroExtentOnAnyAxisIsApart) {
  // A shape without extent along one axis divides 0 by 0 there: every test that divides must
  // call the centre "apart" whichever axis is flat.
  using Test = bool (*)(TBaseSceneObject&, TBaseSceneObject&);
  const struct {
    const char* name;
    Test test;
  } tests[] = {
      {"point-ellipsoid", OverlapPointEllipsoid},   {"point-box", OverlapPointBox},
      {"sphere-ellipsoid", OverlapSphereEllipsoid}, {"ellipsoid-ellipsoid", OverlapEllipsoidEllipsoid},
      {"ellipsoid-box", OverlapEllipsoidBox},
  };
  for (int axis = 0; axis < 3; ++axis) {
    TAffineVector half{1, 1, 1};
    half[axis] = 0;
    auto flat = MakeBox({0, 0, 0}, half);
    auto point = MakeRadiusObject({0, 0, 0}, 0);  // at the flat shape's centre, radius 0
    for (const auto& t : tests) {
      EXPECT_FALSE(t.test(*point, *flat)) << t.name << ", flat along axis " << axis;
      // Flat on both sides, for the test that divides by each object's own extents.
      if (t.test == OverlapEllipsoidEllipsoid) {
        EXPECT_FALSE(t.test(*flat, *MakeBox({0, 0, 0}, half)));
      }
    }
  }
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

// Each cell of the table must call its own test with the objects in its own order: over a set
// of unlike pairs (a small cube, a long bar, a scaled bar, a triangle mesh, near and far, in
// both orders) a
// cell answers as its test does, and some pair tells it apart from every other cell's entry.
TEST(Dispatch, EveryCellCallsItsOwnTestInItsOwnOrder) {
  using Test = bool (*)(TBaseSceneObject&, TBaseSceneObject&);
  const auto swapped = [](Test t) { return [t](TBaseSceneObject& a, TBaseSceneObject& b) { return t(b, a); }; };
  using Call = std::function<bool(TBaseSceneObject&, TBaseSceneObject&)>;
  const Call expected[5][5] = {
      {OverlapPointPoint, OverlapPointSphere, OverlapPointEllipsoid, OverlapPointBox, OverlapPointBox},
      {OverlapSpherePoint, OverlapSphereSphere, OverlapSphereEllipsoid, OverlapSphereBox, OverlapSphereBox},
      {swapped(OverlapPointEllipsoid), swapped(OverlapSphereEllipsoid), OverlapEllipsoidEllipsoid,
       OverlapEllipsoidBox, OverlapEllipsoidBox},
      {swapped(OverlapPointBox), swapped(OverlapSphereBox), swapped(OverlapEllipsoidBox), OverlapBoxBox,
       OverlapBoxFaces},
      {swapped(OverlapPointBox), swapped(OverlapSphereBox), swapped(OverlapEllipsoidBox), swapped(OverlapBoxFaces),
       OverlapFacesFaces},
  };
  std::vector<std::unique_ptr<TBaseSceneObject>> objects;
  std::vector<std::pair<TBaseSceneObject*, TBaseSceneObject*>> pairs;
  const auto make = [&](int kind, const TAffineVector& at) -> TBaseSceneObject* {
    if (kind == 0) objects.push_back(MakeCube(at, 0.5f));
    if (kind == 1) objects.push_back(MakeBox(at, {3, 0.3f, 0.6f}));
    if (kind == 2) objects.push_back(MakeMesh({{-2, -1, 0}, {2, -1, 0}, {0, 2, 0.5f}}, at));
    if (kind == 3) {  // scaled: the tests that work in scaled units differ from the others
      objects.push_back(MakeBox(at, {2, 0.3f, 0.6f}));
      objects.back()->SetScale({1.5f, 1, 1});
    }
    return objects.back().get();
  };
  const float offsets[] = {0, 0.45f, 0.9f, 1.3f, 2.2f, 3.2f, 3.6f};
  for (int first = 0; first < 4; ++first)
    for (int second = 0; second < 4; ++second)
      for (const float x : offsets)
        for (const float y : {0.0f, 0.25f, 0.55f, 0.95f})
          pairs.emplace_back(make(first, {0, 0, 0}), make(second, {x, y, 0.2f}));
  for (int i = 0; i < kCollisionBoundingModeCount; ++i)
    for (int j = 0; j < kCollisionBoundingModeCount; ++j) {
      const TOverlapTest cell = OverlapTest(static_cast<TCollisionBoundingMode>(i), static_cast<TCollisionBoundingMode>(j));
      for (const auto& [a, b] : pairs) ASSERT_EQ(cell(*a, *b), expected[i][j](*a, *b)) << "cell " << i << " " << j;
      for (int k = 0; k < kCollisionBoundingModeCount; ++k)
        for (int l = 0; l < kCollisionBoundingModeCount; ++l) {
          const TOverlapTest other =
              OverlapTest(static_cast<TCollisionBoundingMode>(k), static_cast<TCollisionBoundingMode>(l));
          if (other == cell) continue;
          bool toldApart = false;
          for (const auto& [a, b] : pairs) toldApart = toldApart || other(*a, *b) != expected[i][j](*a, *b);
          EXPECT_TRUE(toldApart) << "cell " << i << " " << j << " against cell " << k << " " << l;
        }
    }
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

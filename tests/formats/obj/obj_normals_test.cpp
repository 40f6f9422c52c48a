#include <map>
#include <string>

#include <gtest/gtest.h>

#include "obj_fixtures.h"
#include "support/vector_expect.h"

namespace paseo {
namespace {

using test::ExpectNear;
using test::LoadOBJ;

// A roof: two faces meeting at the ridge x = 0, the left one twice as wide, so that an
// area-weighted sum differs from a plain mean.
//   left face:  (-2, 0, 0) (0, 0, 1) ... slope 1/2, normal (-1, 0, 2) / sqrt 5 after turning up
//   right face: (0, 0, 1) (1, 0, 0) ...  slope 1,   normal (1, 0, 1) / sqrt 2
const char* const kRoofVertices =
    "v -2 0 0\nv 0 0 1\nv 0 2 1\nv -2 2 0\n"
    "v 1 0 0\nv 1 2 0\n";
const char* const kLeftFace = "f 1 2 3 4\n";
const char* const kRightFace = "f 2 5 6 3\n";

// The normal at each position, by the position's x (the ridge's two positions have x = 0 and
// the same normal either way).
std::map<float, TAffineVector> NormalsByX(const TMeshObject& mo, float y) {
  std::map<float, TAffineVector> normals;
  for (int i = 0; i < mo.Positions.Count(); ++i)
    if (mo.Positions[i].y == y) normals[mo.Positions[i].x] = mo.VertexNormals[i];
  return normals;
}

const TAffineVector kLeft = Normalized({-1, 0, 2});
const TAffineVector kRight = Normalized({1, 0, 1});

TEST(OBJNormals, FlatFacesCarryTheirOwnNormals) {
  for (const char* off : {"s off\n", "s 0\n", "s OFF\n"}) {
    TFreeForm mesh;
    LoadOBJ(mesh, std::string(kRoofVertices) + off + kLeftFace + kRightFace);
    const TMeshObject& mo = *mesh.MeshObjects.ItemAt(0);
    // Each face has vertices of its own: the ridge's two positions twice.
    ASSERT_EQ(mo.Positions.Count(), 8) << off;
    for (int i = 0; i < mo.Positions.Count(); ++i) {
      const bool left = mo.Positions[i].x < 0 || (mo.Positions[i].x == 0 && i < 4);
      ExpectNear(mo.VertexNormals[i], left ? kLeft : kRight);
    }
  }
}

TEST(OBJNormals, SmoothingGroupsShareAreaWeightedNormals) {
  // The ridge's normal is the sum of the two faces' normals weighted by their areas
  // (sqrt 5 * 2 on the left, sqrt 2 * 2 on the right).
  const TAffineVector ridge = Normalized(kLeft * (2 * std::sqrt(5.0f)) + kRight * (2 * std::sqrt(2.0f)));
  struct Case {
    const char* name;
    std::string text;
    bool shared;
  };
  const Case cases[] = {
      {"no s statement: smooth", std::string(kRoofVertices) + kLeftFace + kRightFace, true},
      {"one group", std::string(kRoofVertices) + "s 1\n" + kLeftFace + kRightFace, true},
      {"group 4000000000", std::string(kRoofVertices) + "s 4000000000\n" + kLeftFace + kRightFace, true},
      {"two groups", std::string(kRoofVertices) + "s 1\n" + kLeftFace + "s 2\n" + kRightFace, false},
      {"one flat", std::string(kRoofVertices) + "s 1\n" + kLeftFace + "s off\n" + kRightFace, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFreeForm mesh;
    LoadOBJ(mesh, c.text);
    const TMeshObject& mo = *mesh.MeshObjects.ItemAt(0);
    EXPECT_EQ(mo.Positions.Count(), c.shared ? 6 : 8);
    const std::map<float, TAffineVector> normals = NormalsByX(mo, 2);
    ExpectNear(normals.at(-2), kLeft);
    ExpectNear(normals.at(1), kRight);
    if (c.shared) {
      ExpectNear(normals.at(0), ridge);
    }
  }
}

TEST(OBJNormals, BuiltNormalsAreSharedAcrossTextureSeams) {
  // The ridge has other texture coordinates in each face: two vertices, one normal.
  TFreeForm mesh;
  LoadOBJ(mesh, std::string(kRoofVertices) + "vt 0 0\nvt 1 1\n" + "f 1/1 2/1 3/1 4/1\nf 2/2 5/2 6/2 3/2\n");
  const TMeshObject& mo = *mesh.MeshObjects.ItemAt(0);
  ASSERT_EQ(mo.Positions.Count(), 8);
  const TAffineVector ridge = Normalized(kLeft * (2 * std::sqrt(5.0f)) + kRight * (2 * std::sqrt(2.0f)));
  for (int i = 0; i < mo.Positions.Count(); ++i)
    if (mo.Positions[i].x == 0) ExpectNear(mo.VertexNormals[i], ridge);
}

TEST(OBJNormals, InvertedOrientationTurnsBuiltNormalsOnly) {
  TFreeForm mesh;
  mesh.SetNormalsOrientation(mnoInvert);
  LoadOBJ(mesh, "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 1 0\nf 1 2 3\no given\nf 1//1 2//1 3//1\n");
  ASSERT_EQ(mesh.MeshObjects.Count(), 2);
  for (const TAffineVector& n : mesh.MeshObjects.ItemAt(0)->VertexNormals) ExpectNear(n, {0, 0, -1});
  for (const TAffineVector& n : mesh.MeshObjects.ItemAt(1)->VertexNormals) ExpectNear(n, {0, 1, 0});
}

TEST(OBJNormals, CornersWithoutNormalsBesideCornersWithThem) {
  // A face giving a normal at one corner only: that corner keeps it, the others are built.
  TFreeForm mesh;
  LoadOBJ(mesh, "v 0 0 0\nv 0 1 0\nv 0 0 1\nvn 0 1 0\nf 1//1 2 3\n");
  const TMeshObject& mo = *mesh.MeshObjects.ItemAt(0);
  ASSERT_EQ(mo.Positions.Count(), 3);
  ExpectNear(mo.VertexNormals[0], {0, 1, 0});
  ExpectNear(mo.VertexNormals[1], {1, 0, 0});
  ExpectNear(mo.VertexNormals[2], {1, 0, 0});
}

TEST(OBJNormals, DegenerateFacesLeaveZeroNormals) {
  TFreeForm mesh;
  LoadOBJ(mesh, "v 0 0 0\nv 1 1 1\nv 2 2 2\ns off\nf 1 2 3\n");
  for (const TAffineVector& n : mesh.MeshObjects.ItemAt(0)->VertexNormals) EXPECT_EQ(n, (TAffineVector{0, 0, 0}));
}

}  // namespace
}  // namespace paseo

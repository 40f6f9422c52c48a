#include <vector>

#include <gtest/gtest.h>

#include "obj_fixtures.h"

namespace paseo {
namespace {

struct P2 {
  double x, y;
};

// Crossing-number test, written independently of the reader's.
bool Inside(const std::vector<P2>& polygon, P2 p) {
  bool inside = false;
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const P2& a = polygon[i];
    const P2& b = polygon[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

TEST(OBJTriangulation, TheReaderSplitsConcaveFacesByEarClipping) {
  // An L-shaped face: a fan from its first corner would cover the notch.
  TFreeForm mesh;
  test::LoadOBJ(mesh, "v 0 0 0\nv 3 0 0\nv 3 1 0\nv 1 1 0\nv 1 3 0\nv 0 3 0\nf 3 4 5 6 1 2\n");
  ASSERT_EQ(mesh.MeshObjects.Count(), 1);
  const std::vector<test::Triangle> triangles = test::TrianglesOf(*mesh.MeshObjects.ItemAt(0));
  ASSERT_EQ(triangles.size(), 4u);
  const std::vector<P2> polygon = {{3, 1}, {1, 1}, {1, 3}, {0, 3}, {0, 0}, {3, 0}};
  float area = 0;
  for (const test::Triangle& t : triangles) {
    const TAffineVector twice = test::AreaVector(t[0], t[1], t[2]);
    EXPECT_GT(twice.z, 0);
    area += twice.z / 2;
    EXPECT_TRUE(Inside(polygon, {(t[0].x + t[1].x + t[2].x) / 3.0, (t[0].y + t[1].y + t[2].y) / 3.0}));
  }
  EXPECT_FLOAT_EQ(area, 5);
}

}  // namespace
}  // namespace paseo

#include "models/crease_normals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"

namespace paseo {
namespace {

// Two triangles on the shared edge (0,0,0)-(1,0,0): the first in the plane z = 0 facing +z,
// the second folded up about the edge by the given angle, each with corners of its own.
struct Fold {
  std::vector<TAffineVector> positions;
  std::vector<std::uint32_t> triangles{0, 1, 2, 4, 3, 5};
};
Fold FoldedBy(double degrees) {
  const double a = degrees * M_PI / 180;
  const TAffineVector far{0.5f, static_cast<float>(-std::cos(a)), static_cast<float>(std::sin(a))};
  return {{{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}, {0, 0, 0}, {1, 0, 0}, far}};
}


void ExpectNear(const TAffineVector& a, const TAffineVector& b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

TEST(CreaseNormals, FacesMeetingWithinTheCreaseAngleShareTheirVertices) {
  for (const double degrees : {0.0, 20.0, 29.0, 31.0, 90.0, 179.0}) {
    const std::string what = std::to_string(degrees) + " degrees";
    const Fold fold = FoldedBy(degrees);
    CreaseNormals out;
    BuildCreaseNormals(fold.positions, fold.triangles, {}, 0, false, kCreaseAngleCos, out);
    const bool smooth = degrees < 30;
    ASSERT_EQ(out.source.size(), smooth ? 4u : 6u) << what;
    ASSERT_EQ(out.normals.size(), out.source.size());
    ASSERT_EQ(out.corners.size(), 6u);
    // Each corner's vertex stands for a vertex of the same place.
    for (std::size_t i = 0; i < 6; ++i)
      EXPECT_EQ(fold.positions[out.source[out.corners[i]]], fold.positions[fold.triangles[i]]) << what << " corner " << i;
    // The shared edge: corners 0 and 4 are (0,0,0), corners 1 and 3 are (1,0,0).
    EXPECT_EQ(out.corners[0] == out.corners[4], smooth) << what;
    EXPECT_EQ(out.corners[1] == out.corners[3], smooth) << what;
    const double a = degrees * M_PI / 180;
    const TAffineVector first{0, 0, 1};
    const TAffineVector second{0, static_cast<float>(std::sin(a)), static_cast<float>(std::cos(a))};
    // Faces of equal area: the edge's shared normal halves the angle.
    const TAffineVector half{0, static_cast<float>(std::sin(a / 2)), static_cast<float>(std::cos(a / 2))};
    ExpectNear(out.normals[out.corners[2]], first, what);
    ExpectNear(out.normals[out.corners[5]], second, what);
    ExpectNear(out.normals[out.corners[0]], smooth ? half : first, what);
    ExpectNear(out.normals[out.corners[4]], smooth ? half : second, what);
  }
}

TEST(CreaseNormals, KeysKeepVerticesApartAndInvertTurnsTheNormals) {
  const Fold fold = FoldedBy(0);
  // Texture coordinates: vertex 3 (the second face's copy of (0,0,0)) has others.
  const std::vector<float> keys{0, 0, 1, 0, 0.5f, 1, 0.5f, 0.5f, 1, 0, 0.5f, -1};
  CreaseNormals out;
  BuildCreaseNormals(fold.positions, fold.triangles, keys, 2, true, kCreaseAngleCos, out);
  EXPECT_EQ(out.source.size(), 5u);
  EXPECT_NE(out.corners[0], out.corners[4]);
  EXPECT_EQ(out.corners[1], out.corners[3]);
  for (const TAffineVector& n : out.normals) ExpectNear(n, {0, 0, -1}, "inverted");
}

TEST(CreaseNormals, ACubeKeepsItsEdgesAndDegenerateFacesAddNothing) {
  // Eight corners, two triangles a side facing out, and a sliver of no area on one corner.
  const std::vector<TAffineVector> p{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  const std::vector<std::uint32_t> t{0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                     2, 3, 7, 2, 7, 6, 1, 2, 6, 1, 6, 5, 0, 4, 7, 0, 7, 3, 6, 6, 6};
  CreaseNormals out;
  BuildCreaseNormals(p, t, {}, 0, false, kCreaseAngleCos, out);
  EXPECT_EQ(out.source.size(), 24u);
  for (std::size_t f = 0; f < 12; ++f) {
    const TAffineVector& a = p[t[f * 3]];
    const TAffineVector& b = p[t[f * 3 + 1]];
    const TAffineVector& c = p[t[f * 3 + 2]];
    const TAffineVector u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
    const TAffineVector n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const float l = Length(n);
    for (int j = 0; j < 3; ++j)
      ExpectNear(out.normals[out.corners[f * 3 + static_cast<std::size_t>(j)]], {n.x / l, n.y / l, n.z / l},
                 "face " + std::to_string(f));
  }
  // The sliver joins a group at its corner and leaves that group's normal as it was.
  EXPECT_NEAR(Length(out.normals[out.corners[36]]), 1.0f, 1e-6f);
  // Alone, a face of no area has the zero normal.
  const std::vector<TAffineVector> line{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  BuildCreaseNormals(line, std::vector<std::uint32_t>{0, 1, 2}, {}, 0, false, kCreaseAngleCos, out);
  ASSERT_EQ(out.normals.size(), 3u);
  for (const TAffineVector& n : out.normals) EXPECT_EQ(Length(n), 0.0f);
}

TEST(CreaseNormals, ACornerOutsideThePositionsIsRefused) {
  const std::vector<TAffineVector> p{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  CreaseNormals out;
  EXPECT_THROW(BuildCreaseNormals(p, std::vector<std::uint32_t>{0, 1, 3}, {}, 0, false, kCreaseAngleCos, out),
               EAssertionFailed);
}

}  // namespace
}  // namespace paseo

#include <gtest/gtest.h>

#include <random>

#include "geometry/vertex_welding.h"

namespace paseo {
namespace {

// The same welding, done the slow way: each point against every merged vertex so far.
WeldedPoints SlowWeld(const std::vector<TAffineVector>& points, float tolerance) {
  WeldedPoints out;
  for (const TAffineVector& p : points) {
    std::int32_t found = -1;
    for (std::size_t v = 0; v < out.vertices.size() && found < 0; ++v) {
      const TAffineVector& w = out.vertices[v];
      if (std::fabs(static_cast<double>(w.x) - p.x) <= tolerance && std::fabs(static_cast<double>(w.y) - p.y) <= tolerance &&
          std::fabs(static_cast<double>(w.z) - p.z) <= tolerance)
        found = static_cast<std::int32_t>(v);
    }
    if (found < 0) {
      found = static_cast<std::int32_t>(out.vertices.size());
      out.vertices.push_back(p);
    }
    out.indexOf.push_back(found);
  }
  return out;
}

// Against the slow oracle: clouds of points on a coarse lattice, each nudged by less or more
// than the tolerance, so that many sit near cell sides and many pairs are just inside or
// outside. Points are distinct where merged vertices would chain (spacing above twice the
// tolerance), so first-come order decides nothing the oracle does not.
TEST(VertexWelding, MergesExactlyWhatTheSlowWayMerges) {
  std::mt19937 random(9);
  for (const float tolerance : {0.0f, 1e-3f, 0.05f}) {
    for (int round = 0; round < 20; ++round) {
      std::vector<TAffineVector> points;
      std::uniform_int_distribution<int> lattice(-5, 5);
      std::uniform_real_distribution<float> nudge(-1.2f * tolerance, 1.2f * tolerance);
      for (int i = 0; i < 400; ++i) {
        const TAffineVector base{static_cast<float>(lattice(random)) * 0.3f, static_cast<float>(lattice(random)) * 0.3f, static_cast<float>(lattice(random)) * 0.3f};
        points.push_back(i % 3 == 0 ? base : base + TAffineVector{nudge(random) / 2, nudge(random) / 2, nudge(random) / 2});
      }
      SCOPED_TRACE(std::to_string(tolerance) + " round " + std::to_string(round));
      const WeldedPoints fast = WeldPoints(points, tolerance);
      const WeldedPoints slow = SlowWeld(points, tolerance);
      ASSERT_EQ(fast.vertices.size(), slow.vertices.size());
      for (std::size_t i = 0; i < points.size(); ++i) {
        const TAffineVector& a = fast.vertices[static_cast<std::size_t>(fast.indexOf[i])];
        const TAffineVector& b = slow.vertices[static_cast<std::size_t>(slow.indexOf[i])];
        EXPECT_TRUE(a == b) << "point " << i;
      }
    }
  }
}

// A cloud of distinct points all within the tolerance of each other (a hostile file's, or a
// scan's noise): one vertex, each point comparing itself with a bounded number of others rather
// than with every point before it. Large enough to be worked on side by side.
TEST(VertexWelding, ACrowdedCellMergesIntoItsFirstPoint) {
  std::mt19937 random(4);
  std::uniform_real_distribution<float> jitter(0, 1e-3f);
  std::vector<TAffineVector> points;
  for (int i = 0; i < 200000; ++i) points.push_back({5 + jitter(random), 5 + jitter(random), 5 + jitter(random)});
  const WeldedPoints welded = WeldPoints(points, 2e-3f);
  ASSERT_EQ(welded.vertices.size(), 1u);
  EXPECT_TRUE(welded.vertices[0] == points[0]);
  for (const std::int32_t v : welded.indexOf) ASSERT_EQ(v, 0);
}

TEST(VertexWelding, SignedZerosMergeAndOddNumbersStayApart) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const std::vector<TAffineVector> points = {{0, 0, 0}, {-0.0f, 0, -0.0f}, {nan, 0, 0}, {nan, 0, 0}, {inf, 0, 0}, {1e30f, 0, 0}, {1e30f, 0, 0}};
  const WeldedPoints welded = WeldPoints(points, 1e-6f);
  EXPECT_EQ(welded.indexOf[0], welded.indexOf[1]);
  EXPECT_EQ(welded.indexOf[2], welded.indexOf[3]);  // the same bits
  EXPECT_NE(welded.indexOf[2], welded.indexOf[0]);
  EXPECT_NE(welded.indexOf[4], welded.indexOf[5]);
  EXPECT_EQ(welded.indexOf[5], welded.indexOf[6]);
  EXPECT_EQ(welded.vertices.size(), 4u);
}

}  // namespace
}  // namespace paseo

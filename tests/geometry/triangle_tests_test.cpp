#include "geometry/triangle_tests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "geometry/geometry_oracles.h"

namespace paseo {
namespace {

using test::GeometryRandom;
using test::Triangle;

bool Intersect(const Triangle& a, const Triangle& b) { return TrianglesIntersect(a[0], a[1], a[2], b[0], b[1], b[2]); }

// Every order of both triangles' corners, and the two triangles swapped, must agree.
void ExpectSameAnswerInEveryOrder(const Triangle& a, const Triangle& b, bool expected, const char* what) {
  static constexpr int kOrders[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
  for (const auto& o : kOrders)
    for (const auto& p : kOrders) {
      const Triangle pa{a[o[0]], a[o[1]], a[o[2]]};
      const Triangle pb{b[p[0]], b[p[1]], b[p[2]]};
      ASSERT_EQ(Intersect(pa, pb), expected) << what;
      ASSERT_EQ(Intersect(pb, pa), expected) << what << " (swapped)";
    }
}

TEST(TrianglesIntersect, AgreesWithSeparatingAxesOnRandomPairs) {
  // Outside a band about contact, the answer must be the double-precision separating-axis
  // answer, in every corner order. The band (1e-4 in units of the unit cube) holds the 1e-6
  // treatment of distances and single-precision rounding.
  GeometryRandom random(11);
  int hits = 0, misses = 0;
  for (int n = 0; n < 20000; ++n) {
    const Triangle a = random.TriangleIn(-1, 1);
    const Triangle b = n % 2 == 0 ? random.TriangleIn(-1, 1) : random.SmallTriangle(-1, 1, 0.3f);
    const double separation = test::TriangleSeparation(a, b);
    if (std::fabs(separation) < 1e-4) continue;
    const bool expected = separation < 0;
    (expected ? hits : misses)++;
    if (n % 16 == 0)
      ExpectSameAnswerInEveryOrder(a, b, expected, "random pair");
    else
      ASSERT_EQ(Intersect(a, b), expected) << n;
  }
  EXPECT_GT(hits, 2000);
  EXPECT_GT(misses, 2000);
}

TEST(TrianglesIntersect, AgreesOnCoplanarPairs) {
  // Pairs drawn in one plane and turned into a general position: the rounding leaves them a
  // hair off their common plane, well inside the band that makes them coplanar.
  GeometryRandom random(12);
  const TMatrix turn = CreateRotationMatrix({1, 2, 3}, 0.7f);
  int hits = 0, misses = 0;
  for (int n = 0; n < 5000; ++n) {
    Triangle a, b;
    for (int i = 0; i < 3; ++i) {
      a[i] = TransformPoint({random.Uniform(-1, 1), random.Uniform(-1, 1), 0}, turn);
      b[i] = TransformPoint({random.Uniform(-1, 1), random.Uniform(-1, 1), 0}, turn);
    }
    const double separation = test::TriangleSeparation(a, b, true);
    if (std::fabs(separation) < 1e-4) continue;
    const bool expected = separation < 0;
    (expected ? hits : misses)++;
    ExpectSameAnswerInEveryOrder(a, b, expected, "coplanar pair");
  }
  EXPECT_GT(hits, 1000);
  EXPECT_GT(misses, 500);
}

// The largest band that the 1e-6 treatment puts about either triangle's plane: whether some
// corner of one lies within 1e-6 (in units of the unnormalised normal, as the test measures)
// of the other's plane. Computed in double, with a margin for the test's own rounding.
bool WithinEpsilonBand(const Triangle& a, const Triangle& b) {
  const auto near = [](const Triangle& t, const Triangle& other) {
    const double e1[3] = {double(t[1].x) - t[0].x, double(t[1].y) - t[0].y, double(t[1].z) - t[0].z};
    const double e2[3] = {double(t[2].x) - t[0].x, double(t[2].y) - t[0].y, double(t[2].z) - t[0].z};
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    for (const TAffineVector& p : other) {
      const double d = n[0] * (double(p.x) - t[0].x) + n[1] * (double(p.y) - t[0].y) + n[2] * (double(p.z) - t[0].z);
      if (std::fabs(d) < 2e-6) return true;
    }
    return false;
  };
  return near(a, b) || near(b, a);
}

TEST(TrianglesIntersect, AgreesOutsideTheBandOnThinAndNearlyTouchingPairs) {
  // Slivers (whose band is wide: 1e-6 over twice a tiny area), nearly parallel pairs, and
  // corners a little off the other's plane. Wherever no corner lies in the band and the pair is
  // not within rounding of contact, the answer is the oracle's.
  GeometryRandom random(14);
  int compared = 0, hits = 0;
  for (int n = 0; n < 30000; ++n) {
    Triangle a = random.TriangleIn(-1, 1), b = random.TriangleIn(-1, 1);
    switch (n % 3) {
      case 0:  // a sliver
        b[2] = Lerp(b[0], b[1], random.Uniform(0, 1)) + random.Point(-1e-3f, 1e-3f);
        break;
      case 1: {  // nearly parallel to a, a little above or below it, tilted a little
        const TAffineVector normal = Normalized(Cross(a[1] - a[0], a[2] - a[0]));
        const TAffineVector shift = random.Point(-0.5f, 0.5f) + normal * random.Uniform(-1e-2f, 1e-2f);
        for (int i = 0; i < 3; ++i) b[i] = a[(i + 1) % 3] * 0.8f + shift + normal * random.Uniform(-5e-3f, 5e-3f);
        break;
      }
      default: {  // a corner just off a's plane, inside or outside a
        const TAffineVector onA = Lerp(Lerp(a[0], a[1], random.Uniform(0, 1)), a[2], random.Uniform(-0.2f, 1));
        b[0] = onA + Normalized(Cross(a[1] - a[0], a[2] - a[0])) * random.Uniform(-1e-3f, 1e-3f);
      }
    }
    if (WithinEpsilonBand(a, b)) continue;
    const double separation = test::TriangleSeparation(a, b);
    if (std::fabs(separation) < 1e-5) continue;
    ++compared;
    hits += separation < 0;
    ASSERT_EQ(Intersect(a, b), separation < 0) << n;
    ASSERT_EQ(Intersect(b, a), separation < 0) << n;
  }
  EXPECT_GT(compared, 15000);
  EXPECT_GT(hits, 3000);
}

TEST(TrianglesIntersect, TouchingCounts) {
  const Triangle base{TAffineVector{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
  struct Case {
    const char* what;
    Triangle other;
    bool hit;
  } cases[] = {
      {"shared corner, other plane", {TAffineVector{0, 0, 0}, {-1, 0, 1}, {0, -1, 1}}, true},
      {"shared edge, other plane", {TAffineVector{0, 0, 0}, {2, 0, 0}, {1, 0, 1}}, true},
      {"corner on the face", {TAffineVector{0.5f, 0.5f, 0}, {0.5f, 0.5f, 1}, {1, 0.5f, 1}}, true},
      {"edge through the face", {TAffineVector{0.5f, 0.5f, -1}, {0.5f, 0.5f, 1}, {3, 3, 1}}, true},
      {"corner 0.01 above", {TAffineVector{0.5f, 0.5f, 0.01f}, {0.5f, 0.5f, 1}, {1, 0.5f, 1}}, false},
      {"coplanar overlap", {TAffineVector{0.5f, 0.5f, 0}, {3, 0.5f, 0}, {0.5f, 3, 0}}, true},
      {"coplanar, one inside the other", {TAffineVector{0.2f, 0.2f, 0}, {0.5f, 0.2f, 0}, {0.2f, 0.5f, 0}}, true},
      {"coplanar, corner to corner", {TAffineVector{2, 0, 0}, {3, 0, 0}, {3, 1, 0}}, true},
      {"coplanar, apart", {TAffineVector{2.1f, 0, 0}, {3, 0, 0}, {3, 1, 0}}, false},
      {"parallel at 1e-7: coplanar", {TAffineVector{0.5f, 0.5f, 1e-7f}, {3, 0.5f, 1e-7f}, {0.5f, 3, 1e-7f}}, true},
      {"parallel at 0.01", {TAffineVector{0.5f, 0.5f, 0.01f}, {3, 0.5f, 0.01f}, {0.5f, 3, 0.01f}}, false},
  };
  for (const Case& c : cases) ExpectSameAnswerInEveryOrder(base, c.other, c.hit, c.what);
}

TEST(TrianglesIntersect, DegenerateAndNonFiniteInputNeverFails) {
  // Zero-area triangles and infinities go through the same steps; any answer will do, but the
  // test must answer.
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Triangle base{TAffineVector{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
  const Triangle odd[] = {
      {TAffineVector{1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
      {TAffineVector{0, 0, -1}, {0.5f, 0.5f, 0}, {1, 1, 1}},
      {TAffineVector{inf, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {TAffineVector{nan, 0, 0}, {0, 0, 1}, {0, 1, 0}},
  };
  for (const Triangle& t : odd) {
    (void)Intersect(base, t);
    (void)Intersect(t, base);
  }
}

TEST(TrianglesIntersect, ADegenerateTriangleMeetsNothing) {
  // Without area there is nothing to touch: points and segments, inside the other triangle,
  // through it, beside it or along its edge, never meet it; nor do two degenerate ones.
  const Triangle base{TAffineVector{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
  const struct {
    const char* what;
    Triangle t;
  } cases[] = {
      {"a point inside", {TAffineVector{0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}}},
      {"a point on a corner", {TAffineVector{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
      {"a segment through the plane inside", {TAffineVector{0.5f, 0.5f, -1}, {0.5f, 0.5f, 1}, {0.5f, 0.5f, 0}}},
      {"a segment in the plane inside", {TAffineVector{0.2f, 0.2f, 0}, {0.8f, 0.2f, 0}, {0.5f, 0.2f, 0}}},
      {"a segment beside it, crossing its plane", {TAffineVector{3, 3, -1}, {3, 3, 1}, {3, 3, 0}}},
      {"a segment beside it in a parallel plane", {TAffineVector{5, 5, 1}, {6, 6, 1}, {7, 7, 1}}},
      {"a segment along an edge", {TAffineVector{0, 0, 0}, {2, 0, 0}, {1, 0, 0}}},
  };
  for (const auto& c : cases) {
    ExpectSameAnswerInEveryOrder(base, c.t, false, c.what);
    ExpectSameAnswerInEveryOrder(c.t, c.t, false, c.what);
  }
}

TEST(TriangleBoxOverlap, AgreesWithClippingOnRandomTriangles) {
  GeometryRandom random(13);
  const TAABB box{{-0.5f, -0.25f, 0}, {0.5f, 0.75f, 1}};
  int hits = 0, misses = 0;
  for (int n = 0; n < 20000; ++n) {
    const Triangle t = n % 2 == 0 ? random.TriangleIn(-2, 2) : random.SmallTriangle(-1, 1.5f, 0.4f);
    const bool surely = test::TriangleMeetsBoxByClipping(t, box, -1e-5);
    const bool maybe = test::TriangleMeetsBoxByClipping(t, box, 1e-5);
    if (surely != maybe) continue;  // within the band about contact
    (surely ? hits : misses)++;
    ASSERT_EQ(TriangleBoxOverlap(t[0], t[1], t[2], box), surely) << n;
    ASSERT_EQ(TriangleBoxOverlap(t[2], t[0], t[1], box), surely) << n;
    ASSERT_EQ(TriangleBoxOverlap(t[1], t[0], t[2], box), surely) << n;
  }
  EXPECT_GT(hits, 2000);
  EXPECT_GT(misses, 2000);
}

TEST(TriangleBoxOverlap, ContactCountsExactly) {
  const TAABB box{{0, 0, 0}, {1, 1, 1}};
  struct Case {
    const char* what;
    Triangle t;
    bool hit;
  } cases[] = {
      {"lying on the top face", {TAffineVector{0.2f, 0.2f, 1}, {3, 0.2f, 1}, {0.2f, 3, 1}}, true},
      {"corner on a corner", {TAffineVector{1, 1, 1}, {2, 1, 1}, {2, 2, 2}}, true},
      {"edge along an edge", {TAffineVector{-1, 0, 0}, {2, 0, 0}, {0, -1, -1}}, true},
      {"a hair above the top", {TAffineVector{0.2f, 0.2f, 1.0000001f}, {3, 0.2f, 1.0000001f}, {0.2f, 3, 1.0000001f}}, false},
      {"diagonal plane touching a corner", {TAffineVector{3, 0, 0}, {0, 3, 0}, {0, 0, 3}}, true},
      {"diagonal plane past the corner", {TAffineVector{3.001f, 0, 0}, {0, 3.001f, 0}, {0, 0, 3.001f}}, false},
      {"enclosing the box's section", {TAffineVector{-5, -5, 0.5f}, {5, -5, 0.5f}, {0, 5, 0.5f}}, true},
      {"inside", {TAffineVector{0.1f, 0.1f, 0.1f}, {0.2f, 0.1f, 0.1f}, {0.1f, 0.2f, 0.1f}}, true},
      {"a degenerate point inside", {TAffineVector{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}}, true},
      {"NaN", {TAffineVector{std::nanf(""), 0, 0}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(TriangleBoxOverlap(c.t[0], c.t[1], c.t[2], box), c.hit) << c.what;
}

}  // namespace
}  // namespace paseo

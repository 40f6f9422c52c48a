#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/polygon_triangulation.h"

namespace paseo {
namespace {

struct P2 {
  double x, y;
};

double SignedArea(const std::vector<P2>& polygon) {
  double twice = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const P2& a = polygon[i];
    const P2& b = polygon[(i + 1) % polygon.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return twice / 2;
}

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

// A plane in space: a point and two orthonormal directions; 2D points map to origin + x u + y v.
struct Frame {
  const char* name;
  TAffineVector origin, u, v;
};

const Frame kFrames[] = {
    {"xy", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
    {"xy mirrored", {0, 0, 3}, {0, 1, 0}, {1, 0, 0}},
    {"yz", {2, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {"zx", {0, -1, 0}, {0, 0, 1}, {1, 0, 0}},
    {"tilted", {10, 20, 30}, {0.70710678f, 0.70710678f, 0}, {-0.40824829f, 0.40824829f, 0.81649658f}},
};

TAffineVector Embed(const Frame& f, P2 p) {
  const auto x = static_cast<float>(p.x), y = static_cast<float>(p.y);
  return f.origin + f.u * x + f.v * y;
}

P2 Flatten(const Frame& f, const TAffineVector& p) {
  const TAffineVector d = p - f.origin;
  return {Dot(d, f.u), Dot(d, f.v)};
}

std::vector<P2> Comb(int teeth, double depth) {
  std::vector<P2> p;
  for (int t = 0; t < teeth; ++t) {
    p.push_back({2.0 * t, 0});
    p.push_back({2.0 * t + 1, depth});
  }
  p.push_back({2.0 * teeth, 0});
  p.push_back({2.0 * teeth, -1});
  p.push_back({0, -1});
  return p;
}

std::vector<P2> Star(int points) {
  std::vector<P2> p;
  for (int k = 0; k < 2 * points; ++k) {
    const double a = std::numbers::pi * k / points;
    const double r = k % 2 == 0 ? 1.0 : 0.4;
    p.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return p;
}

std::vector<P2> Arc(int steps) {
  // A thick "C": an outer arc forwards, an inner arc back.
  std::vector<P2> p;
  for (int k = 0; k <= steps; ++k) {
    const double a = 0.3 + 5.6 * k / steps;
    p.push_back({2 * std::cos(a), 2 * std::sin(a)});
  }
  for (int k = steps; k >= 0; --k) {
    const double a = 0.3 + 5.6 * k / steps;
    p.push_back({1.5 * std::cos(a), 1.5 * std::sin(a)});
  }
  return p;
}

struct Shape {
  const char* name;
  std::vector<P2> corners;
};

std::vector<Shape> SimpleShapes() {
  return {
      {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
      {"square with collinear corners", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}},
      {"concave quad", {{0, 0}, {2, 0}, {0.5, 0.5}, {0, 2}}},
      {"L", {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}},
      {"L with a collinear corner in its notch", {{0, 0}, {3, 0}, {3, 1}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}},
      {"U", {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}},
      {"star", Star(5)},
      {"comb", Comb(6, 4)},
      {"arc", Arc(40)},
      {"long comb", Comb(150, 10)},
  };
}

TEST(PolygonTriangulation, ConcaveAndConvexPolygonsAreCoveredExactly) {
  PolygonScratch scratch;
  for (const Shape& shape : SimpleShapes()) {
    for (const bool reversed : {false, true}) {
      std::vector<P2> polygon = shape.corners;
      if (reversed) std::reverse(polygon.begin(), polygon.end());
      for (const Frame& frame : kFrames) {
        SCOPED_TRACE(std::string(shape.name) + (reversed ? " reversed" : "") + " in " + frame.name);
        std::vector<TAffineVector> corners;
        for (const P2& p : polygon) corners.push_back(Embed(frame, p));
        std::vector<std::int32_t> triangles;
        ASSERT_EQ(TriangulatePolygon(corners, triangles, scratch), trExact);
        ASSERT_EQ(triangles.size(), 3 * (polygon.size() - 2));
        const TAffineVector planeNormal = Cross(frame.u, frame.v) * (SignedArea(polygon) > 0 ? 1.0f : -1.0f);
        double area = 0;
        for (std::size_t t = 0; t < triangles.size(); t += 3) {
          for (int k = 0; k < 3; ++k) ASSERT_LT(static_cast<std::size_t>(triangles[t + k]), polygon.size());
          const TAffineVector& a = corners[static_cast<std::size_t>(triangles[t])];
          const TAffineVector& b = corners[static_cast<std::size_t>(triangles[t + 1])];
          const TAffineVector& c = corners[static_cast<std::size_t>(triangles[t + 2])];
          const TAffineVector twice = Cross(b - a, c - a);
          // Every triangle turns the polygon's way: none folds back over another.
          EXPECT_GE(Dot(twice, planeNormal), -1e-4f) << "triangle " << t / 3;
          area += Length(twice) / 2;
          if (Length(twice) < 1e-4f) continue;
          const P2 ca = Flatten(frame, a), cb = Flatten(frame, b), cc = Flatten(frame, c);
          const P2 centroid{(ca.x + cb.x + cc.x) / 3, (ca.y + cb.y + cc.y) / 3};
          EXPECT_TRUE(Inside(polygon, centroid)) << "triangle " << t / 3;
        }
        EXPECT_NEAR(area, std::fabs(SignedArea(polygon)), 1e-3 * std::fabs(SignedArea(polygon)));
      }
    }
  }
}

TEST(PolygonTriangulation, DegenerateAndSelfCrossingPolygonsStillEnd) {
  const std::vector<std::vector<TAffineVector>> polygons = {
      {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}},                       // on a line
      {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}},            // one point
      {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}},                       // a bow tie
      {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {3, 1, 0}, {1, 3, 0}}, // crossing itself
      {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 0, 0}, {0, 2, 0}, {-2, 2, 0}},  // a repeated corner
      {{0, 0, 0}, {1e30f, 0, 0}, {1e30f, 1e30f, 0}, {0, 1, 0}, {1, 1, 0}},  // overflows the area
  };
  PolygonScratch scratch;
  for (std::size_t i = 0; i < polygons.size(); ++i) {
    std::vector<std::int32_t> triangles;
    TriangulatePolygon(polygons[i], triangles, scratch);
    ASSERT_EQ(triangles.size(), 3 * (polygons[i].size() - 2)) << i;
    for (const std::int32_t k : triangles) EXPECT_LT(static_cast<std::size_t>(k), polygons[i].size()) << i;
  }
}

TEST(PolygonTriangulation, HugeConcavePolygonsFinishAsFans) {
  // So many teeth that clipping them one by one would take far more than the budget.
  std::vector<TAffineVector> corners;
  for (const P2& p : Comb(10000, 5)) corners.push_back({static_cast<float>(p.x), static_cast<float>(p.y), 0});
  std::vector<std::int32_t> triangles;
  PolygonScratch scratch;
  EXPECT_EQ(TriangulatePolygon(corners, triangles, scratch), trApproximate);
  ASSERT_EQ(triangles.size(), 3 * (corners.size() - 2));
  for (const std::int32_t k : triangles) ASSERT_LT(static_cast<std::size_t>(k), corners.size());
}

}  // namespace
}  // namespace paseo

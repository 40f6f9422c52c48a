#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "models/base_mesh.h"
#include "walk/level_triangles.h"

namespace paseo {
namespace {

using Corners = std::array<TAffineVector, 3>;
using Meshes = std::vector<std::vector<Corners>>;

// A level of meshes made of the given triangles, filed.
class Filed {
public:
  explicit Filed(const Meshes& meshes) {
    for (const std::vector<Corners>& triangles : meshes) {
      auto mesh = std::make_unique<TFreeForm>();
      TMeshObject& object = TMeshObject::CreateAttached(mesh->MeshObjects);
      object.Layout = mlFaceGroups;
      TFGVertexIndexList& group = TFGVertexIndexList::CreateAttached(object.FaceGroupList);
      for (const Corners& t : triangles)
        for (const TAffineVector& p : t) {
          group.PositionIndices.Add(object.Positions.Count());
          object.Positions.Add(p);
        }
      meshes_.push_back(std::move(mesh));
    }
    std::vector<TBaseMesh*> all;
    for (auto& mesh : meshes_) all.push_back(mesh.get());
    level.AddMeshes(all);
    for (std::size_t i = 0; i < level.Count(); ++i) added.push_back(level.Triangle(i));
    level.Build();
  }

  LevelTriangles level;
  // The triangles as they were before Build put them in its order.
  std::vector<WalkTriangle> added;

private:
  std::vector<std::unique_ptr<TFreeForm>> meshes_;
};

// Squares of side size in a grid over x and z from (x0, z0), each in two triangles, at the
// height the function gives.
std::vector<Corners> Grid(float x0, float z0, int across, float size, const std::function<float(float, float)>& height) {
  std::vector<Corners> out;
  for (int k = 0; k < across; ++k)
    for (int i = 0; i < across; ++i) {
      const float xa = x0 + static_cast<float>(i) * size, xb = xa + size, za = z0 + static_cast<float>(k) * size, zb = za + size;
      const TAffineVector p{xa, height(xa, za), za}, q{xb, height(xb, za), za}, r{xb, height(xb, zb), zb}, s{xa, height(xa, zb), zb};
      out.push_back({p, s, r});
      out.push_back({p, r, q});
    }
  return out;
}

float Flat(float, float) { return 0; }

// The twelve triangles of a box's faces.
std::vector<Corners> Box(const TAffineVector& lo, const TAffineVector& hi) {
  std::vector<Corners> out;
  const auto quad = [&](TAffineVector a, TAffineVector b, TAffineVector c, TAffineVector d) {
    out.push_back({a, b, c});
    out.push_back({a, c, d});
  };
  const float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
  quad({x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0});
  quad({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1});
  quad({x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1});
  quad({x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0});
  quad({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1});
  quad({x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0});
  return out;
}

struct LevelCase {
  const char* name;
  std::function<Meshes()> make;
};

// Levels that have tripped trees up: dense ground, triangles far larger than the rest, a
// triangle far from all the others, many triangles with one centre, centres spread so unevenly
// that cuts by area peel them off one by one, a soup of every size, one triangle, none; and
// one large enough to be built on several threads.
const std::vector<LevelCase>& Levels() {
  static const std::vector<LevelCase> levels = {
      {"a dense floor and a room on it", [] { return Meshes{Grid(0, 0, 40, 0.025f, Flat), Box({0.2f, 0, 0.2f}, {0.8f, 0.5f, 0.8f})}; }},
      {"a plane 2 km across in triangles of 250 m, and a shed",
       [] { return Meshes{Grid(-1000, -1000, 8, 250, Flat), Box({-2, 0, -2}, {2, 2.5f, 2})}; }},
      {"a room and a triangle 10 km off",
       [] { return Meshes{Grid(0, 0, 10, 0.5f, Flat), Box({0, 0, 0}, {5, 3, 5}), {{{{10000, 0, 10000}, {10000, 0, 10001}, {10001, 0, 10000}}}}}; }},
      {"200 identical triangles",
       [] { return Meshes{std::vector<Corners>(200, Corners{{{0, 0, 0}, {1, 0.5f, 0}, {0, 0, 1}}})}; }},
      {"200 triangles about one centre, of growing sizes",
       [] {
         std::vector<Corners> out;
         for (int i = 1; i <= 200; ++i) {
           const float s = static_cast<float>(i);
           out.push_back({{{-s, 0, -s}, {s, 0, -s}, {0, 0, s}}});
         }
         return Meshes{out};
       }},
      {"300 triangles at 1.2^k along x",
       [] {
         std::vector<Corners> out;
         for (int k = 0; k < 300; ++k) {
           const float x = std::pow(1.2f, static_cast<float>(k));
           out.push_back({{{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 1}}});
         }
         return Meshes{out};
       }},
      {"a soup of 2,000 triangles of every size",
       [] {
         std::mt19937 random(7);
         std::uniform_real_distribution<float> place(-50, 50), size(-1, 1);
         std::vector<Corners> small, large;
         for (int i = 0; i < 2000; ++i) {
           const TAffineVector c{place(random), place(random) * 0.1f, place(random)};
           const float s = std::pow(10.0f, 2 * size(random));  // 0.01 to 100
           Corners t{c, c, c};
           for (TAffineVector& p : t) p = p + TAffineVector{size(random) * s, size(random) * s, size(random) * s};
           (s > 1 ? large : small).push_back(t);
         }
         return Meshes{small, large};
       }},
      {"one triangle", [] { return Meshes{{{{{0, 1, 0}, {1, 1, 0}, {0, 1, 1}}}}}; }},
      {"no triangle", [] { return Meshes{}; }},
      {"bumpy ground of 80,000 triangles",
       [] { return Meshes{Grid(0, 0, 200, 0.1f, [](float x, float z) { return 0.3f * std::sin(x) * std::cos(1.7f * z); })}; }},
  };
  return levels;
}

TAffineVector Lowest(const TAffineVector& a, const TAffineVector& b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
TAffineVector Highest(const TAffineVector& a, const TAffineVector& b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }

// Whether the triangle's bounds, from its corners, meet the box (edges touching count).
bool BoundsMeet(const WalkTriangle& t, const TAffineVector& lo, const TAffineVector& hi) {
  const TAffineVector tlo = Lowest(Lowest(t.a, t.b), t.c), thi = Highest(Highest(t.a, t.b), t.c);
  return tlo.x <= hi.x && thi.x >= lo.x && tlo.y <= hi.y && thi.y >= lo.y && tlo.z <= hi.z && thi.z >= lo.z;
}

// Random places about a level: within its bounds grown by a quarter on every side.
class Sampler {
public:
  explicit Sampler(const LevelTriangles& level) {
    lo_ = {-1, -1, -1};
    hi_ = {1, 1, 1};
    if (level.Count() > 0) {
      lo_ = hi_ = level.Triangle(0).a;
      for (std::size_t i = 0; i < level.Count(); ++i)
        for (const TAffineVector& p : {level.Triangle(i).a, level.Triangle(i).b, level.Triangle(i).c}) {
          lo_ = Lowest(lo_, p);
          hi_ = Highest(hi_, p);
        }
    }
    const TAffineVector margin = (hi_ - lo_) * 0.25f + TAffineVector{0.1f, 0.1f, 0.1f};
    lo_ = lo_ - margin;
    hi_ = hi_ + margin;
  }
  float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(random_); }
  TAffineVector Point() { return {Uniform(lo_.x, hi_.x), Uniform(lo_.y, hi_.y), Uniform(lo_.z, hi_.z)}; }
  // A triangle's corner, now and then, so that boxes and rays start on the level's surfaces.
  TAffineVector PointNear(const LevelTriangles& level) {
    if (level.Count() == 0 || Uniform(0, 1) < 0.5f) return Point();
    const WalkTriangle& t = level.Triangle(static_cast<std::size_t>(Uniform(0, 1) * static_cast<float>(level.Count() - 1)));
    return Uniform(0, 1) < 0.5f ? t.a : (t.a + t.b + t.c) * (1.0f / 3);
  }
  // A size from a thousandth of the level's to all of it, evenly over the orders of magnitude.
  float Size() { return Length(hi_ - lo_) * std::pow(10.0f, Uniform(-3, 0)); }
  TAffineVector Direction() {
    for (;;) {
      const TAffineVector d{Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)};
      const float length = Length(d);
      if (length > 0.1f && length <= 1) return d * (1 / length);
    }
  }
  const TAffineVector& Lo() const { return lo_; }
  const TAffineVector& Hi() const { return hi_; }

private:
  std::mt19937 random_{12345};
  TAffineVector lo_, hi_;
};

TEST(LevelTrianglesTest, BuildKeepsEveryTriangleOnce) {
  for (const LevelCase& c : Levels()) {
    SCOPED_TRACE(c.name);
    const Filed filed(c.make());
    const auto key = [](const WalkTriangle& t) {
      return std::make_tuple(t.a.x, t.a.y, t.a.z, t.b.x, t.b.y, t.b.z, t.c.x, t.c.y, t.c.z, t.mesh);
    };
    std::vector<decltype(key(filed.added[0]))> before, after;
    for (const WalkTriangle& t : filed.added) before.push_back(key(t));
    for (std::size_t i = 0; i < filed.level.Count(); ++i) after.push_back(key(filed.level.Triangle(i)));
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after);
    float lowest = filed.added.empty() ? 0 : std::numeric_limits<float>::max();
    for (const WalkTriangle& t : filed.added) lowest = std::min({lowest, t.a.y, t.b.y, t.c.y});
    EXPECT_EQ(filed.level.LowestY(), lowest);
  }
}

// ForEachNear against looking at every triangle: boxes of every size, points, boxes flat in
// one axis, and boxes round the whole level.
TEST(LevelTrianglesTest, ForEachNearMeetsEachTriangleWhoseBoundsMeetTheBoxOnce) {
  for (const LevelCase& c : Levels()) {
    SCOPED_TRACE(c.name);
    const Filed filed(c.make());
    const LevelTriangles& level = filed.level;
    Sampler sample(level);
    std::vector<int> calls(level.Count());
    int met = 0;
    for (int q = 0; q < 300; ++q) {
      const TAffineVector centre = sample.PointNear(level);
      TAffineVector half{sample.Size(), sample.Size(), sample.Size()};
      half = half * 0.5f;
      if (q % 10 == 1) half = {0, 0, 0};
      if (q % 10 == 2) half.y = 0;
      TAffineVector lo = centre - half, hi = centre + half;
      if (q % 50 == 3) {
        lo = sample.Lo();
        hi = sample.Hi();
      }
      std::fill(calls.begin(), calls.end(), 0);
      level.ForEachNear(lo, hi, [&](const WalkTriangle& t) { ++calls.at(t.index); });
      for (std::size_t i = 0; i < level.Count(); ++i) {
        const bool meets = BoundsMeet(level.Triangle(i), lo, hi);
        met += meets ? 1 : 0;
        if (calls[i] != (meets ? 1 : 0)) {
          ADD_FAILURE() << "box " << q << " from (" << lo.x << ", " << lo.y << ", " << lo.z << ") to (" << hi.x << ", " << hi.y << ", "
                        << hi.z << "): triangle " << i << " met " << calls[i] << " times, its bounds " << (meets ? "meet" : "miss") << " it";
          return;
        }
      }
    }
    EXPECT_TRUE(level.Count() == 0 || met > 0) << "no box met a triangle";
  }
}

// Raycast against testing every triangle: the nearest hit's distance and a mesh of a triangle
// hit there, or no hit. Rays in any direction and along the axes (the slab test's zeros),
// from anywhere, from triangles' corners and centres, short and long.
TEST(LevelTrianglesTest, RaycastFindsTheNearestHitOfEitherFace) {
  const TAffineVector axes[] = {{0, -1, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}};
  for (const LevelCase& c : Levels()) {
    SCOPED_TRACE(c.name);
    const Filed filed(c.make());
    const LevelTriangles& level = filed.level;
    Sampler sample(level);
    int hits = 0;
    for (int q = 0; q < 400; ++q) {
      const TAffineVector origin = sample.PointNear(level);
      const TAffineVector direction = q % 5 == 0 ? axes[q / 5 % 4] : sample.Direction();
      const float length = q % 7 == 0 ? 0 : sample.Size();
      float nearest = length;
      bool found = false;
      for (std::size_t i = 0; i < level.Count(); ++i) {
        float d;
        if (RayMeetsTriangle(origin, direction, level.Triangle(i), d) && d < nearest) {
          nearest = d;
          found = true;
        }
      }
      RayHit hit;
      const bool answered = level.Raycast(origin, direction, length, hit);
      ASSERT_EQ(answered, found) << "ray " << q << " from (" << origin.x << ", " << origin.y << ", " << origin.z << ") along (" << direction.x
                                 << ", " << direction.y << ", " << direction.z << ") for " << length;
      if (!found) continue;
      ++hits;
      ASSERT_EQ(hit.distance, nearest) << "ray " << q;
      bool meshHitThere = false;
      for (std::size_t i = 0; i < level.Count(); ++i) {
        float d;
        if (level.Triangle(i).mesh == hit.mesh && RayMeetsTriangle(origin, direction, level.Triangle(i), d) && d == nearest) meshHitThere = true;
      }
      EXPECT_TRUE(meshHitThere) << "ray " << q << " answered mesh " << hit.mesh;
    }
    EXPECT_TRUE(level.Count() == 0 || hits > 0) << "no ray hit a triangle";
  }
}

TEST(LevelTrianglesTest, QueriesWithNonFiniteNumbersMeetNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const Filed filed(Meshes{Grid(0, 0, 4, 1, Flat)});
  const LevelTriangles& level = filed.level;
  int calls = 0;
  level.ForEachNear({nan, -1, 0}, {4, 1, 4}, [&](const WalkTriangle&) { ++calls; });
  level.ForEachNear({0, -1, 0}, {4, nan, 4}, [&](const WalkTriangle&) { ++calls; });
  EXPECT_EQ(calls, 0);
  // A box without end on every side meets everything.
  level.ForEachNear({-inf, -inf, -inf}, {inf, inf, inf}, [&](const WalkTriangle&) { ++calls; });
  EXPECT_EQ(calls, static_cast<int>(level.Count()));
  struct Ray {
    TAffineVector origin, direction;
    float length;
  };
  for (const Ray& r : {Ray{{nan, 1, 1}, {0, -1, 0}, 5}, Ray{{1, inf, 1}, {0, -1, 0}, inf}, Ray{{1, 1, 1}, {nan, -1, 0}, 5},
                       Ray{{1, 1, 1}, {0, -1, 0}, nan}, Ray{{1, 1, 1}, {0, -1, 0}, -1}}) {
    RayHit hit;
    EXPECT_FALSE(level.Raycast(r.origin, r.direction, r.length, hit));
  }
  // A ray without end stops at the floor.
  RayHit hit;
  ASSERT_TRUE(level.Raycast({1.5f, 1, 2.5f}, {0, -1, 0}, inf, hit));
  EXPECT_FLOAT_EQ(hit.distance, 1);
}

}  // namespace
}  // namespace paseo

#pragma once

#include <array>
#include <random>

#include "platform/core/matrix.h"
#include "platform/core/vector_types.h"

namespace paseo::test {

using Triangle = std::array<TAffineVector, 3>;

// How far apart two triangles are along their best separating axis, in double precision:
// positive when separated by that much, negative when they overlap, about 0 when they touch.
// Independent of the code under test: the separating-axis theorem over both normals, the nine
// edge-edge crossings and, for pairs in one plane, the in-plane edge normals. For a pair known
// to lie in one plane, inPlane keeps to the in-plane axes (across the plane they only touch).
double TriangleSeparation(const Triangle& a, const Triangle& b, bool inPlane = false);

// Whether the triangle meets the box grown (margin > 0) or shrunk (margin < 0) by margin on
// every side, by clipping the triangle against the six planes in double precision: a method
// unlike the separating-axis test under test.
bool TriangleMeetsBoxByClipping(const Triangle& t, const TAABB& box, double margin);

// Random points and triangles for the tests, from a fixed seed.
class GeometryRandom {
public:
  explicit GeometryRandom(unsigned seed) : engine_(seed) {}
  float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(engine_); }
  int Integer(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine_); }
  TAffineVector Point(float lo, float hi) { return {Uniform(lo, hi), Uniform(lo, hi), Uniform(lo, hi)}; }
  Triangle TriangleIn(float lo, float hi) { return {Point(lo, hi), Point(lo, hi), Point(lo, hi)}; }
  // A small triangle about a random centre.
  Triangle SmallTriangle(float lo, float hi, float size) {
    const TAffineVector c = Point(lo, hi);
    return {c + Point(-size, size), c + Point(-size, size), c + Point(-size, size)};
  }

private:
  std::mt19937 engine_;
};

}  // namespace paseo::test

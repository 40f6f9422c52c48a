/*
 * Small value types for 3D vectors, four-component vectors and texture coordinates, with inline
 * arithmetic on the 3D ones. Components start at zero, so a default-built value can begin a sum.
 * The larger operations are built from the smaller: Normalized uses Length, which uses Dot.
 */
#pragma once

#include <cmath>

namespace paseo {

// Three single-precision coordinates: a point or a direction.
struct TAffineVector {
  float x = 0, y = 0, z = 0;

  // Index 0 is x and 1 is y; every other index selects z.
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
  // Exact comparison with no tolerance: 0 equals -0, and a NaN component makes a value unequal
  // even to itself.
  friend bool operator==(const TAffineVector&, const TAffineVector&) = default;
};

// Four single-precision components: a homogeneous point or an RGBA colour.
struct TVector {
  float x = 0, y = 0, z = 0, w = 0;

  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
  // Drops w without dividing by it.
  TAffineVector Affine() const { return {x, y, z}; }
  friend bool operator==(const TVector&, const TVector&) = default;
};

// A texture coordinate pair.
struct TTexPoint {
  float s = 0, t = 0;
  friend bool operator==(const TTexPoint&, const TTexPoint&) = default;
};

inline TAffineVector operator+(const TAffineVector& a, const TAffineVector& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline TAffineVector operator-(const TAffineVector& a, const TAffineVector& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline TAffineVector operator-(const TAffineVector& a) { return {-a.x, -a.y, -a.z}; }
inline TAffineVector operator*(const TAffineVector& a, float f) { return {a.x * f, a.y * f, a.z * f}; }
inline TAffineVector operator*(float f, const TAffineVector& a) { return a * f; }
// The whole sum is built before the assignment, so a += a works.
inline TAffineVector& operator+=(TAffineVector& a, const TAffineVector& b) { return a = a + b; }
inline TAffineVector& operator-=(TAffineVector& a, const TAffineVector& b) { return a = a - b; }

inline float Dot(const TAffineVector& a, const TAffineVector& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Right-handed cross product.
inline TAffineVector Cross(const TAffineVector& a, const TAffineVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline float Length(const TAffineVector& a) { return std::sqrt(Dot(a, a)); }

// A zero vector has no direction; it is answered unchanged rather than as NaNs.
inline TAffineVector Normalized(const TAffineVector& a) {
  const float len = Length(a);
  if (len == 0.0f) return a;
  // One division, then three products: (3, 0, 4) has length 5 and inv 0.2, giving about (0.6, 0,
  // 0.8).
  const float inv = 1.0f / len;
  return a * inv;
}

// a + (b - a) * t, item by item.
inline TAffineVector Lerp(const TAffineVector& a, const TAffineVector& b, float t) {
  // t is not clamped: from 2 to 6, t = 0.25 gives 3 and t = 1.5 gives 8.
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

inline TAffineVector MinVector(const TAffineVector& a, const TAffineVector& b) {
  // Each axis is chosen on its own, so the result can differ from both inputs: (1, 5, 0) and (3,
  // 2, 0) give (1, 2, 0).
  return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
}
inline TAffineVector MaxVector(const TAffineVector& a, const TAffineVector& b) {
  return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
}

inline TVector MakeVector(const TAffineVector& a, float w) { return {a.x, a.y, a.z, w}; }

constexpr float DegToRad(float degrees) { return degrees * 3.14159265358979323846f / 180.0f; }

}  // namespace paseo

#pragma once

#include "platform/core/vector_types.h"

namespace paseo {

// 4x4 single-precision matrix for row vectors: a point p is transformed as p x M, so the
// translation stands in the fourth row and A x B applies A first, then B.
struct TMatrix {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  float* operator[](int row) { return m[row]; }
  const float* operator[](int row) const { return m[row]; }
  TAffineVector Row(int row) const { return {m[row][0], m[row][1], m[row][2]}; }
  void SetRow(int row, const TAffineVector& v, float w);
  friend bool operator==(const TMatrix&, const TMatrix&) = default;
};

// Axis-aligned box.
struct TAABB {
  TAffineVector min, max;
  friend bool operator==(const TAABB&, const TAABB&) = default;
};

TMatrix IdentityMatrix();
TMatrix operator*(const TMatrix& a, const TMatrix& b);
TMatrix CreateTranslationMatrix(const TAffineVector& t);
TMatrix CreateScaleMatrix(const TAffineVector& s);
// Rotation about a unit axis; a positive angle about (0, 1, 0) takes (0, 0, 1) to
// (-sin, 0, cos) and about (1, 0, 0) takes (0, 1, 0) to (0, cos, -sin).
TMatrix CreateRotationMatrix(const TAffineVector& axis, float radians);
// The general inverse; a singular matrix answers the identity (there is nothing to undo).
TMatrix InvertMatrix(const TMatrix& m);
bool IsSingular(const TMatrix& m);

// p x M with w = 1 (a point: translation applies).
TAffineVector TransformPoint(const TAffineVector& p, const TMatrix& m);
// v x M with w = 0 (a direction: translation does not apply).
TAffineVector TransformDirection(const TAffineVector& v, const TMatrix& m);
TVector TransformVector(const TVector& v, const TMatrix& m);
TAffineVector RotateAround(const TAffineVector& v, const TAffineVector& axis, float radians);
// The box around all eight transformed corners.
TAABB TransformBox(const TAABB& box, const TMatrix& m);

}  // namespace paseo

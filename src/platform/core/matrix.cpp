#include "platform/core/matrix.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace paseo {

void TMatrix::SetRow(int row, const TAffineVector& v, float w) {
  m[row][0] = v.x;
  m[row][1] = v.y;
  m[row][2] = v.z;
  m[row][3] = w;
}

TMatrix IdentityMatrix() { return TMatrix{}; }

TMatrix operator*(const TMatrix& a, const TMatrix& b) {
  TMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                  a.m[i][3] * b.m[3][j];
  return r;
}

TMatrix CreateTranslationMatrix(const TAffineVector& t) {
  TMatrix r;
  r.SetRow(3, t, 1);
  return r;
}

TMatrix CreateScaleMatrix(const TAffineVector& s) {
  TMatrix r;
  r.m[0][0] = s.x;
  r.m[1][1] = s.y;
  r.m[2][2] = s.z;
  return r;
}

TMatrix CreateRotationMatrix(const TAffineVector& axis, float radians) {
  const TAffineVector a = Normalized(axis);
  const float s = std::sin(radians), c = std::cos(radians), k = 1 - c;
  TMatrix r;
  r.m[0][0] = k * a.x * a.x + c;
  r.m[0][1] = k * a.x * a.y - a.z * s;
  r.m[0][2] = k * a.z * a.x + a.y * s;
  r.m[1][0] = k * a.x * a.y + a.z * s;
  r.m[1][1] = k * a.y * a.y + c;
  r.m[1][2] = k * a.y * a.z - a.x * s;
  r.m[2][0] = k * a.z * a.x - a.y * s;
  r.m[2][1] = k * a.y * a.z + a.x * s;
  r.m[2][2] = k * a.z * a.z + c;
  return r;
}

namespace {

float Det3(float a1, float a2, float a3, float b1, float b2, float b3, float c1, float c2, float c3) {
  return a1 * (b2 * c3 - b3 * c2) - b1 * (a2 * c3 - a3 * c2) + c1 * (a2 * b3 - a3 * b2);
}

float Minor(const TMatrix& m, int row, int col) {
  float v[9];
  int k = 0;
  for (int i = 0; i < 4; ++i) {
    if (i == row) continue;
    for (int j = 0; j < 4; ++j)
      if (j != col) v[k++] = m.m[i][j];
  }
  return Det3(v[0], v[3], v[6], v[1], v[4], v[7], v[2], v[5], v[8]);
}

float Determinant(const TMatrix& m) {
  float d = 0;
  for (int j = 0; j < 4; ++j) d += ((j & 1) ? -1.0f : 1.0f) * m.m[0][j] * Minor(m, 0, j);
  return d;
}

// The determinant's terms taken without their signs (the permanent of |m|): the scale the
// determinant's rounding error is measured against. It scales with the matrix as the
// determinant does, so the test below holds for a world matrix of scale 0.001 as for one of
// scale 1000, while entries that no term uses (the translation of an affine matrix) count for
// nothing.
double AbsoluteTermSum(const TMatrix& m) {
  double sum = 0;
  int p[4] = {0, 1, 2, 3};
  do {
    double term = 1;
    for (int i = 0; i < 4; ++i) term *= std::fabs(static_cast<double>(m.m[i][p[i]]));
    sum += term;
  } while (std::next_permutation(p, p + 4));
  return sum;
}

// Singular when the determinant is not clearly above what rounding single-precision products
// can leave of a zero (a few units in the last place of the term sum), or is not a number.
bool DeterminantIsNoise(const TMatrix& m, float det) {
  constexpr double kNoise = 16.0 * std::numeric_limits<float>::epsilon();
  return !(std::fabs(static_cast<double>(det)) > kNoise * AbsoluteTermSum(m)) || !std::isfinite(det);
}

}  // namespace

bool IsSingular(const TMatrix& m) { return DeterminantIsNoise(m, Determinant(m)); }

TMatrix InvertMatrix(const TMatrix& m) {
  const float det = Determinant(m);
  if (DeterminantIsNoise(m, det)) return IdentityMatrix();
  TMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[j][i] = (((i + j) & 1) ? -1.0f : 1.0f) * Minor(m, i, j) / det;
  return r;
}

TAffineVector TransformPoint(const TAffineVector& p, const TMatrix& m) {
  return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
          p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
          p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

TAffineVector TransformDirection(const TAffineVector& v, const TMatrix& m) {
  return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
          v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
          v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

TVector TransformVector(const TVector& v, const TMatrix& m) {
  TVector r;
  for (int j = 0; j < 4; ++j)
    r[j] = v.x * m.m[0][j] + v.y * m.m[1][j] + v.z * m.m[2][j] + v.w * m.m[3][j];
  return r;
}

TAffineVector RotateAround(const TAffineVector& v, const TAffineVector& axis, float radians) {
  return TransformDirection(v, CreateRotationMatrix(axis, radians));
}

TAABB TransformBox(const TAABB& box, const TMatrix& m) {
  TAABB r;
  for (int i = 0; i < 8; ++i) {
    const TAffineVector corner{(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                               (i & 4) ? box.max.z : box.min.z};
    const TAffineVector p = TransformPoint(corner, m);
    if (i == 0) {
      r.min = r.max = p;
    } else {
      r.min = MinVector(r.min, p);
      r.max = MaxVector(r.max, p);
    }
  }
  return r;
}

}  // namespace paseo

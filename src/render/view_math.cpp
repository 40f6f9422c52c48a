#include "render/view_math.h"

#include <cmath>

namespace paseo {

TMatrix LookAtMatrix(const TAffineVector& eye, const TAffineVector& target, const TAffineVector& up) {
  TAffineVector back = eye - target;
  if (Length(back) == 0.0f) back = {0, 0, 1};
  back = Normalized(back);
  TAffineVector side = Cross(up, back);
  if (Length(side) < 1e-6f) side = Cross(std::fabs(back.y) < 0.9f ? TAffineVector{0, 1, 0} : TAffineVector{1, 0, 0}, back);
  side = Normalized(side);
  const TAffineVector upward = Cross(back, side);
  TMatrix m;
  for (int i = 0; i < 3; ++i) {
    m.m[i][0] = side[i];
    m.m[i][1] = upward[i];
    m.m[i][2] = back[i];
    m.m[i][3] = 0;
  }
  m.m[3][0] = -Dot(side, eye);
  m.m[3][1] = -Dot(upward, eye);
  m.m[3][2] = -Dot(back, eye);
  m.m[3][3] = 1;
  return m;
}

TMatrix PerspectiveMatrix(float fovYDegrees, float aspect, float nearDistance, float farDistance) {
  const float f = 1.0f / std::tan(DegToRad(fovYDegrees) * 0.5f);
  TMatrix m;
  m.m[0][0] = f / aspect;
  m.m[1][1] = f;
  m.m[2][2] = (farDistance + nearDistance) / (nearDistance - farDistance);
  m.m[2][3] = -1;
  m.m[3][2] = 2.0f * farDistance * nearDistance / (nearDistance - farDistance);
  m.m[3][3] = 0;
  return m;
}

TMatrix FrustumMatrix(float left, float right, float bottom, float top, float nearDistance, float farDistance) {
  TMatrix m;
  m.m[0][0] = 2.0f * nearDistance / (right - left);
  m.m[1][1] = 2.0f * nearDistance / (top - bottom);
  m.m[2][0] = (right + left) / (right - left);
  m.m[2][1] = (top + bottom) / (top - bottom);
  m.m[2][2] = -(farDistance + nearDistance) / (farDistance - nearDistance);
  m.m[2][3] = -1;
  m.m[3][2] = -2.0f * farDistance * nearDistance / (farDistance - nearDistance);
  m.m[3][3] = 0;
  return m;
}

TMatrix OrthographicMatrix(float left, float right, float bottom, float top, float nearDistance, float farDistance) {
  TMatrix m;
  m.m[0][0] = 2.0f / (right - left);
  m.m[1][1] = 2.0f / (top - bottom);
  m.m[2][2] = -2.0f / (farDistance - nearDistance);
  m.m[3][0] = -(right + left) / (right - left);
  m.m[3][1] = -(top + bottom) / (top - bottom);
  m.m[3][2] = -(farDistance + nearDistance) / (farDistance - nearDistance);
  return m;
}

bool BoxOutsideView(const TAffineVector& min, const TAffineVector& max, const TMatrix& localToEye, const TMatrix& projection) {
  if (!(min.x <= max.x && min.y <= max.y && min.z <= max.z)) return false;
  // Which planes each corner is beyond (left, right, bottom, top, near, far), one bit each;
  // the box is out when all corners agree on one. The clip test has a small slack, so
  // rounding in the matrix never drops a box that touches the view. Each corner goes to eye
  // space first and is projected from there, as the vertex shader does: coordinates far from
  // the origin cancel against the view's translation at their own size, where one local-to-
  // clip matrix would cancel them after the projection has scaled them up, in float, and
  // drop a triangle right in front of the camera.
  const TMatrix& m = localToEye;
  const TMatrix& p = projection;
  unsigned common = 0x3Fu;
  for (int corner = 0; corner < 8 && common != 0; ++corner) {
    const float x = (corner & 1) != 0 ? max.x : min.x;
    const float y = (corner & 2) != 0 ? max.y : min.y;
    const float z = (corner & 4) != 0 ? max.z : min.z;
    float e[3];
    for (int j = 0; j < 3; ++j) e[j] = x * m.m[0][j] + y * m.m[1][j] + z * m.m[2][j] + m.m[3][j];
    float c[4];
    for (int j = 0; j < 4; ++j) c[j] = e[0] * p.m[0][j] + e[1] * p.m[1][j] + e[2] * p.m[2][j] + p.m[3][j];
    const float w = c[3] + 1e-4f * std::fabs(c[3]) + 1e-6f;
    unsigned outside = 0;
    if (c[0] < -w) outside |= 1u;
    if (c[0] > w) outside |= 2u;
    if (c[1] < -w) outside |= 4u;
    if (c[1] > w) outside |= 8u;
    if (c[2] < -w) outside |= 16u;
    if (c[2] > w) outside |= 32u;
    common &= outside;
  }
  return common != 0;
}

}  // namespace paseo

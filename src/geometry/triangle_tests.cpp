#include "geometry/triangle_tests.h"

#include <algorithm>
#include <cmath>

namespace paseo {

namespace {

bool IsZeroVector(const TAffineVector& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// The coplanar branch works on the projection onto the axis plane (i0, i1) where the triangles
// show their largest area.

// Whether the edge from v0 along (ax, ay) crosses the edge u0-u1; parallel edges never do
// (their contact is found by the other edges or the corner tests).
bool EdgeEdge(int i0, int i1, float ax, float ay, const TAffineVector& v0, const TAffineVector& u0,
              const TAffineVector& u1) {
  const float bx = u0[i0] - u1[i0];
  const float by = u0[i1] - u1[i1];
  const float cx = v0[i0] - u0[i0];
  const float cy = v0[i1] - u0[i1];
  const float f = ay * bx - ax * by;
  const float d = by * cx - bx * cy;
  // d / f and e / f are the two edges' parameters at the crossing; both must lie in [0, 1].
  if ((f > 0 && d >= 0 && d <= f) || (f < 0 && d <= 0 && d >= f)) {
    const float e = ax * cy - ay * cx;
    if (f > 0) return e >= 0 && e <= f;
    return e <= 0 && e >= f;
  }
  return false;
}

bool EdgeAgainstTriangleEdges(int i0, int i1, const TAffineVector& v0, const TAffineVector& v1,
                              const TAffineVector& u0, const TAffineVector& u1, const TAffineVector& u2) {
  const float ax = v1[i0] - v0[i0];
  const float ay = v1[i1] - v0[i1];
  return EdgeEdge(i0, i1, ax, ay, v0, u0, u1) || EdgeEdge(i0, i1, ax, ay, v0, u1, u2) ||
         EdgeEdge(i0, i1, ax, ay, v0, u2, u0);
}

// Strictly inside: a point on an edge is left to the edge tests.
bool PointInTriangle(int i0, int i1, const TAffineVector& v0, const TAffineVector& u0, const TAffineVector& u1,
                     const TAffineVector& u2) {
  const auto side = [&](const TAffineVector& s, const TAffineVector& t) {
    const float a = t[i1] - s[i1];
    const float b = -(t[i0] - s[i0]);
    const float c = -a * s[i0] - b * s[i1];
    return a * v0[i0] + b * v0[i1] + c;
  };
  const float d0 = side(u0, u1);
  const float d1 = side(u1, u2);
  const float d2 = side(u2, u0);
  return d0 * d1 > 0.0f && d0 * d2 > 0.0f;
}

bool CoplanarTriangles(const TAffineVector& n, const TAffineVector& v0, const TAffineVector& v1,
                       const TAffineVector& v2, const TAffineVector& u0, const TAffineVector& u1,
                       const TAffineVector& u2) {
  // Drop the axis along which the normal is largest (ties as the published code breaks them).
  const float a0 = std::fabs(n.x), a1 = std::fabs(n.y), a2 = std::fabs(n.z);
  int i0, i1;
  if (a0 > a1) {
    if (a0 > a2) {
      i0 = 1;
      i1 = 2;
    } else {
      i0 = 0;
      i1 = 1;
    }
  } else {
    if (a2 > a1) {
      i0 = 0;
      i1 = 1;
    } else {
      i0 = 0;
      i1 = 2;
    }
  }
  // Edges of the first against edges of the second, then a corner of either inside the other.
  if (EdgeAgainstTriangleEdges(i0, i1, v0, v1, u0, u1, u2)) return true;
  if (EdgeAgainstTriangleEdges(i0, i1, v1, v2, u0, u1, u2)) return true;
  if (EdgeAgainstTriangleEdges(i0, i1, v2, v0, u0, u1, u2)) return true;
  if (PointInTriangle(i0, i1, v0, u0, u1, u2)) return true;
  return PointInTriangle(i0, i1, u0, v0, v1, v2);
}

// The interval that a triangle covers on the line where the two planes meet, from its corners'
// projections p and their distances d to the other plane. The lone corner (on its own side of
// the plane) is interpolated towards the other two. Answers false when all distances are zero:
// the triangles are then coplanar.
bool Interval(const float p[3], const float d[3], float& lo, float& hi) {
  const auto isect = [&](int a, int b, int c) {
    lo = p[a] + (p[b] - p[a]) * d[a] / (d[a] - d[b]);
    hi = p[a] + (p[c] - p[a]) * d[a] / (d[a] - d[c]);
  };
  const float d0d1 = d[0] * d[1];
  const float d0d2 = d[0] * d[2];
  if (d0d1 > 0.0f)
    isect(2, 0, 1);
  else if (d0d2 > 0.0f)
    isect(1, 0, 2);
  else if (d[1] * d[2] > 0.0f || d[0] != 0.0f)
    isect(0, 1, 2);
  else if (d[1] != 0.0f)
    isect(1, 0, 2);
  else if (d[2] != 0.0f)
    isect(2, 0, 1);
  else
    return false;
  if (lo > hi) std::swap(lo, hi);
  return true;
}

}  // namespace

bool TrianglesIntersect(const TAffineVector& v0, const TAffineVector& v1, const TAffineVector& v2,
                        const TAffineVector& u0, const TAffineVector& u1, const TAffineVector& u2) {
  // 1. The second triangle's corners against the first one's plane: all strictly on one side
  //    means no contact.
  const TTrianglePlane pv = TrianglePlane(v0, v1, v2);
  // 0. A triangle without area (its normal is zero) has nothing to touch. Its distances to
  //    every plane would all be 0, and the coplanar branch would find contact with whatever
  //    its segment passes beside.
  if (IsZeroVector(pv.normal)) return false;
  const float du[3] = {PlaneDistance(pv, u0), PlaneDistance(pv, u1), PlaneDistance(pv, u2)};
  if (AllOnOneSide(du[0], du[1], du[2])) return false;

  // 2. The same the other way round.
  const TTrianglePlane pu = TrianglePlane(u0, u1, u2);
  if (IsZeroVector(pu.normal)) return false;
  const float dv[3] = {PlaneDistance(pu, v0), PlaneDistance(pu, v1), PlaneDistance(pu, v2)};
  if (AllOnOneSide(dv[0], dv[1], dv[2])) return false;

  // 3. The planes meet in a line of direction D. Project the corners on the coordinate axis
  //    along which D is largest: the order of points on the line is kept, and a projection is
  //    cheaper and steadier than a dot product with D.
  const TAffineVector d = Cross(pv.normal, pu.normal);
  int axis = 0;
  float largest = std::fabs(d.x);
  if (std::fabs(d.y) > largest) {
    largest = std::fabs(d.y);
    axis = 1;
  }
  if (std::fabs(d.z) > largest) axis = 2;
  const float vp[3] = {v0[axis], v1[axis], v2[axis]};
  const float up[3] = {u0[axis], u1[axis], u2[axis]};

  // 4. Each triangle's stretch of the line; both in one plane goes to the coplanar test.
  float a0, a1, b0, b1;
  if (!Interval(vp, dv, a0, a1)) return CoplanarTriangles(pv.normal, v0, v1, v2, u0, u1, u2);
  if (!Interval(up, du, b0, b1)) return CoplanarTriangles(pv.normal, v0, v1, v2, u0, u1, u2);

  // 5. Touching stretches count.
  return !(a1 < b0 || b1 < a0);
}

bool TriangleBoxOverlap(const TAffineVector& a, const TAffineVector& b, const TAffineVector& c, const TAABB& box) {
  // 0. The box's own axes on the float input first: comparisons of floats are exact, and most
  // candidates of a query end here. (Written as "meets" so that NaN goes on to fail below.)
  for (int i = 0; i < 3; ++i)
    if (std::min({a[i], b[i], c[i]}) > box.max[i] || std::max({a[i], b[i], c[i]}) < box.min[i]) return false;
  // Work in double about the box's centre. A product of two floats is exact in double, so a
  // triangle that just touches a face is found touching, not a rounding error away.
  double h[3], v[3][3];
  for (int i = 0; i < 3; ++i) {
    const double lo = box.min[i], hi = box.max[i];
    const double centre = (lo + hi) / 2;
    h[i] = (hi - lo) / 2;
    v[0][i] = a[i] - centre;
    v[1][i] = b[i] - centre;
    v[2][i] = c[i] - centre;
  }
  // The projections of the triangle onto an axis must meet the box's, [-r, r]. Written as
  // "meets" so that NaN input never counts as contact.
  const auto meets = [&](const double axis[3]) {
    double lo = 0, hi = 0, r = 0;
    for (int k = 0; k < 3; ++k) {
      const double p = axis[0] * v[k][0] + axis[1] * v[k][1] + axis[2] * v[k][2];
      if (k == 0 || p < lo) lo = p;
      if (k == 0 || p > hi) hi = p;
      r += h[k] * std::fabs(axis[k]);
    }
    return lo <= r && hi >= -r;
  };

  // 1. The box's three face normals: the triangle's bounds against the box.
  for (int i = 0; i < 3; ++i) {
    const double axis[3] = {i == 0 ? 1.0 : 0.0, i == 1 ? 1.0 : 0.0, i == 2 ? 1.0 : 0.0};
    if (!meets(axis)) return false;
  }
  // 2. The triangle's normal.
  double e[3][3];
  for (int i = 0; i < 3; ++i) {
    e[0][i] = v[1][i] - v[0][i];
    e[1][i] = v[2][i] - v[1][i];
    e[2][i] = v[0][i] - v[2][i];
  }
  const double normal[3] = {e[0][1] * e[1][2] - e[0][2] * e[1][1], e[0][2] * e[1][0] - e[0][0] * e[1][2],
                            e[0][0] * e[1][1] - e[0][1] * e[1][0]};
  if (!meets(normal)) return false;
  // 3. Each triangle edge crossed with each box axis.
  for (const auto& edge : e) {
    const double axes[3][3] = {{0, -edge[2], edge[1]}, {edge[2], 0, -edge[0]}, {-edge[1], edge[0], 0}};
    for (const auto& axis : axes)
      if (!meets(axis)) return false;
  }
  return true;
}

}  // namespace paseo

/*
 * Measures in double precision how far two triangles are apart, and decides whether a triangle
 * meets a box, as reference answers for float code. The first projects both triangles on a set of
 * axes and keeps the largest gap; the second cuts the triangle with one box plane after another
 * and sees whether anything is left. Neither keeps state between calls.
 */
#include "geometry/geometry_oracles.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace paseo::test {

namespace {

struct D3 {
  double x, y, z;
};
D3 ToD(const TAffineVector& v) { return {v.x, v.y, v.z}; }
D3 Sub(const D3& a, const D3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 CrossD(const D3& a, const D3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double DotD(const D3& a, const D3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

double TriangleSeparation(const Triangle& ta, const Triangle& tb, bool inPlane) {
  const D3 a[3] = {ToD(ta[0]), ToD(ta[1]), ToD(ta[2])};
  const D3 b[3] = {ToD(tb[0]), ToD(tb[1]), ToD(tb[2])};
  const D3 ea[3] = {Sub(a[1], a[0]), Sub(a[2], a[1]), Sub(a[0], a[2])};
  const D3 eb[3] = {Sub(b[1], b[0]), Sub(b[2], b[1]), Sub(b[0], b[2])};
  std::vector<D3> axes;
  const D3 na = CrossD(ea[0], ea[1]);
  const D3 nb = CrossD(eb[0], eb[1]);
  // Along the shared normal, coplanar triangles have a gap of 0, and that would win over a true
  // overlap of, say, -0.3.
  if (!inPlane) {
    axes.push_back(na);
    axes.push_back(nb);
    for (const D3& e : ea)
      for (const D3& f : eb) axes.push_back(CrossD(e, f));
  }
  for (const D3& e : ea) axes.push_back(CrossD(na, e));
  for (const D3& f : eb) axes.push_back(CrossD(nb, f));
  double best = -1e300;
  for (const D3& axis : axes) {
    const double length = std::sqrt(DotD(axis, axis));
    // Parallel edges and triangles without area give a zero axis, which has no direction to
    // measure along.
    if (length < 1e-12) continue;
    double loA = 1e300, hiA = -1e300, loB = 1e300, hiB = -1e300;
    for (int i = 0; i < 3; ++i) {
      const double pa = DotD(axis, a[i]) / length, pb = DotD(axis, b[i]) / length;
      loA = std::min(loA, pa);
      hiA = std::max(hiA, pa);
      loB = std::min(loB, pb);
      hiB = std::max(hiB, pb);
    }
    // For spans 0..1 and 3..4 the two differences are 2 and -4, so the gap is 2; both are negative
    // when the spans overlap.
    best = std::max(best, std::max(loB - hiA, loA - hiB));
  }
  return best;
}

bool TriangleMeetsBoxByClipping(const Triangle& t, const TAABB& box, double margin) {
  std::vector<D3> polygon = {ToD(t[0]), ToD(t[1]), ToD(t[2])};
  for (int axis = 0; axis < 3; ++axis) {
    for (int side = 0; side < 2; ++side) {
      // Keep the part where s * (p[axis] - limit) <= 0.
      const double limit = side == 0 ? box.max[axis] + margin : box.min[axis] - margin;
      const double s = side == 0 ? 1.0 : -1.0;
      const auto value = [&](const D3& p) { return s * ((axis == 0 ? p.x : axis == 1 ? p.y : p.z) - limit); };
      std::vector<D3> out;
      for (std::size_t i = 0; i < polygon.size(); ++i) {
        const D3& p = polygon[i];
        const D3& q = polygon[(i + 1) % polygon.size()];
        const double vp = value(p), vq = value(q);
        // A corner exactly on the plane is kept, so mere touching counts as meeting.
        if (vp <= 0) out.push_back(p);
        // Only a strict change of sign adds a cut point, so a corner on the plane is not added
        // twice and the divisor is not zero. With vp = -1 and vq = 3, u is 0.25.
        if ((vp < 0 && vq > 0) || (vp > 0 && vq < 0)) {
          const double u = vp / (vp - vq);
          out.push_back({p.x + (q.x - p.x) * u, p.y + (q.y - p.y) * u, p.z + (q.z - p.z) * u});
        }
      }
      polygon.swap(out);
      if (polygon.empty()) return false;
    }
  }
  return true;
}

}  // namespace paseo::test

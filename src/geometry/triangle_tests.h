#pragma once

#include "platform/core/matrix.h"
#include "platform/core/vector_types.h"

namespace paseo {

// Signed distances whose absolute value is below this count as 0 in TrianglesIntersect. They
// are measured against unnormalised plane normals (as the published method does), so the band
// is 1e-6 divided by twice the area of the triangle whose plane is used.
inline constexpr float kTriangleEpsilon = 1e-6f;

// Whether the triangles (p0, p1, p2) and (q0, q1, q2) touch or overlap: the interval-overlap
// test of Moller (1997) with small distances taken as zero, its coplanar branch (edge against
// edge, then a corner of either triangle inside the other) and touching intervals counting. A
// triangle whose normal is zero (no area: a point or a segment) meets nothing.
bool TrianglesIntersect(const TAffineVector& p0, const TAffineVector& p1, const TAffineVector& p2,
                        const TAffineVector& q0, const TAffineVector& q1, const TAffineVector& q2);

// Whether the triangle (a, b, c) touches or overlaps the closed box: the separating-axis test
// of Akenine-Moller (2001), evaluated in double so that contact of single-precision input is
// decided as contact.
bool TriangleBoxOverlap(const TAffineVector& a, const TAffineVector& b, const TAffineVector& c, const TAABB& box);

// The plane of a triangle exactly as TrianglesIntersect computes it: the unnormalised normal
// (t1 - t0) x (t2 - t0) and the offset -normal . t0. The octree's cell test reuses these steps,
// so that its shortcut rejects a face only where TrianglesIntersect would, bit for bit.
struct TTrianglePlane {
  TAffineVector normal;
  float offset = 0;
};

inline TTrianglePlane TrianglePlane(const TAffineVector& t0, const TAffineVector& t1, const TAffineVector& t2) {
  const TAffineVector normal = Cross(t1 - t0, t2 - t0);
  return {normal, -Dot(normal, t0)};
}

// A point's signed distance to the plane (in units of the normal's length), zero inside the
// epsilon band.
inline float PlaneDistance(const TTrianglePlane& plane, const TAffineVector& p) {
  const float d = Dot(plane.normal, p) + plane.offset;
  return std::fabs(d) < kTriangleEpsilon ? 0.0f : d;
}

// The rejection of the published method: all three distances non-zero and of one sign.
inline bool AllOnOneSide(float d0, float d1, float d2) { return d0 * d1 > 0.0f && d0 * d2 > 0.0f; }

}  // namespace paseo

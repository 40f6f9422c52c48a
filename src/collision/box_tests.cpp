#include "collision/box_tests.h"

#include <initializer_list>

namespace paseo {

namespace {

bool InsideBox(const TAffineVector& p, const TAffineVector& min, const TAffineVector& max) {
  return WithinRange(p.x, min.x, max.x) && WithinRange(p.y, min.y, max.y) && WithinRange(p.z, min.z, max.z);
}

}  // namespace

TAffineVector BoxCorner(const TAffineVector& min, const TAffineVector& max, int i) {
  const bool px = i == 1 || i == 2 || i == 5 || i == 6;
  const bool py = i == 2 || i == 3 || i == 6 || i == 7;
  const bool pz = i >= 4;
  return {px ? max.x : min.x, py ? max.y : min.y, pz ? max.z : min.z};
}

bool SegmentCrossesBox(const TAffineVector& a, const TAffineVector& b, const TAffineVector& h) {
  const TAffineVector d = b - a;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0.0f) continue;  // parallel to both planes of this axis
    const int j = (i + 1) % 3;
    const int k = (i + 2) % 3;
    // The plane +h on axis i, then -h.
    for (const float plane : {h[i], -h[i]}) {
      const float t = (plane - a[i]) / d[i];
      if (!WithinRange(t, 0, 1)) continue;
      const TAffineVector p = a + d * t;
      if (WithinRange(p[j], -h[j], h[j]) && WithinRange(p[k], -h[k], h[k])) return true;
    }
  }
  return false;
}

bool OrientedBoxesOverlap(const TAABB& box1, const TAABB& box2, const TMatrix& m12, const TMatrix& m21) {
  // 1. Corners of each box in its own frame.
  TAffineVector c1[8], c2[8];
  for (int i = 0; i < 8; ++i) {
    c1[i] = BoxCorner(box1.min, box1.max, i);
    c2[i] = BoxCorner(box2.min, box2.max, i);
  }
  // 2. A corner of box2 inside box1.
  for (const auto& c : c2)
    if (InsideBox(TransformPoint(c, m21), box1.min, box1.max)) return true;
  // 3. A corner of box1 inside box2; the carried corners are kept for the edges.
  TAffineVector carried[8];
  for (int i = 0; i < 8; ++i) {
    carried[i] = TransformPoint(c1[i], m12);
    if (InsideBox(carried[i], box2.min, box2.max)) return true;
  }
  // 4-5. An edge of box1 through a face of box2. Each face lies in the plane through its first
  // three corners; box2's faces are axis-aligned in frame 2, so that plane is "axis = value"
  // and the crossing is found by one division along the axis. The crossing point is put on
  // the plane exactly: recomputed, its coordinate there could round off the face and miss a
  // contact that the face's own bounds must decide.
  for (const auto& edge : kBoxEdges) {
    const TAffineVector& a = carried[edge[0]];
    const TAffineVector& b = carried[edge[1]];
    const TAffineVector d = b - a;
    for (const auto& face : kBoxFaces) {
      const TAffineVector& f0 = c2[face[0]];
      const TAffineVector& f2 = c2[face[2]];
      // The face's axis is the one on which its first three corners agree; when they agree on
      // two (a box flat along one axis), they span no plane.
      const TAffineVector& f1 = c2[face[1]];
      int axis = -1, agreeing = 0;
      for (int k = 0; k < 3; ++k)
        if (f0[k] == f1[k] && f0[k] == f2[k]) {
          axis = k;
          ++agreeing;
        }
      if (agreeing != 1 || d[axis] == 0.0f) continue;  // no plane, or the edge parallel to it
      const float t = (f0[axis] - a[axis]) / d[axis];
      TAffineVector p = a + d * t;
      p[axis] = f0[axis];
      if (InsideBox(p, MinVector(a, b), MaxVector(a, b)) && InsideBox(p, f0, f2)) return true;
    }
  }
  return false;
}

}  // namespace paseo

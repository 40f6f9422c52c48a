#include "geometry/box_tests.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

namespace paseo {

namespace {

bool InsideBox(const TAffineVector& p, const TAffineVector& min, const TAffineVector& max) {
  return WithinRange(p.x, min.x, max.x) && WithinRange(p.y, min.y, max.y) && WithinRange(p.z, min.z, max.z);
}

// Whether an edge of the box with corners edges (carried into the other box's frame) passes
// through a face of the other box, whose own corners are faces. Each face lies in the plane
// through its first three corners; the other box is axis-aligned in its frame, so that plane
// is "axis = value" and the crossing is found by one division along the axis. The crossing
// point is put on the plane exactly: recomputed, its coordinate there could round off the face
// and miss a contact that the face's own bounds must decide.
bool EdgeThroughFace(const TAffineVector (&edges)[8], const TAffineVector (&faces)[8]) {
  for (const auto& edge : kBoxEdges) {
    const TAffineVector& a = edges[edge[0]];
    const TAffineVector& b = edges[edge[1]];
    const TAffineVector d = b - a;
    for (const auto& face : kBoxFaces) {
      const TAffineVector& f0 = faces[face[0]];
      const TAffineVector& f1 = faces[face[1]];
      const TAffineVector& f2 = faces[face[2]];
      // The face's axis is the one on which its first three corners agree; when they agree on
      // two (a box flat along one axis), they span no plane.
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

// Whether the bounds of the points (NaN coordinates left out: a NaN never lies within a range)
// meet the closed box from min to max, either way round.
bool BoundsMeet(const TAffineVector (&points)[8], const TAffineVector& min, const TAffineVector& max) {
  for (int k = 0; k < 3; ++k) {
    float lo = std::numeric_limits<float>::infinity(), hi = -lo;
    for (const auto& p : points) {
      if (p[k] < lo) lo = p[k];
      if (p[k] > hi) hi = p[k];
    }
    if (lo > std::max(min[k], max[k]) || hi < std::min(min[k], max[k])) return false;
  }
  return true;
}

}  // namespace

TAffineVector BoxCorner(const TAffineVector& min, const TAffineVector& max, int i) {
  const bool px = i == 1 || i == 2 || i == 5 || i == 6;
  const bool py = i == 2 || i == 3 || i == 6 || i == 7;
  const bool pz = i >= 4;
  return {px ? max.x : min.x, py ? max.y : min.y, pz ? max.z : min.z};
}

// The sums in TransformPoint's order, ((x * m0 + y * m1) + z * m2) + m3, from products made
// once per choice of x, y and z; corners in TransformBox's order, folded with its comparisons.
TAABB CarryBox(const TAABB& box, const TMatrix& m) {
  float px[2][3], py[2][3], pz[2][3];
  for (int j = 0; j < 3; ++j) {
    px[0][j] = box.min.x * m.m[0][j];
    px[1][j] = box.max.x * m.m[0][j];
    py[0][j] = box.min.y * m.m[1][j];
    py[1][j] = box.max.y * m.m[1][j];
    pz[0][j] = box.min.z * m.m[2][j];
    pz[1][j] = box.max.z * m.m[2][j];
  }
  TAABB r;
  for (int i = 0; i < 8; ++i) {
    const int ix = i & 1, iy = (i >> 1) & 1, iz = (i >> 2) & 1;
    const TAffineVector p{px[ix][0] + py[iy][0] + pz[iz][0] + m.m[3][0], px[ix][1] + py[iy][1] + pz[iz][1] + m.m[3][1],
                          px[ix][2] + py[iy][2] + pz[iz][2] + m.m[3][2]};
    if (i == 0) {
      r.min = r.max = p;
    } else {
      r.min = MinVector(r.min, p);
      r.max = MaxVector(r.max, p);
    }
  }
  return r;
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
  // 2. A corner of box2 inside box1; the carried corners are kept for the edges.
  TAffineVector carried2[8];
  for (int i = 0; i < 8; ++i) {
    carried2[i] = TransformPoint(c2[i], m21);
    if (InsideBox(carried2[i], box1.min, box1.max)) return true;
  }
  // 3. A corner of box1 inside box2; the carried corners are kept for the edges.
  TAffineVector carried[8];
  for (int i = 0; i < 8; ++i) {
    carried[i] = TransformPoint(c1[i], m12);
    if (InsideBox(carried[i], box2.min, box2.max)) return true;
  }
  // 4-5. An edge of box1 through a face of box2, then (6) an edge of box2 through a face of
  // box1: with only the first, two boxes crossing like a thick and a thin bar (no corner of
  // either inside the other, the thin one's edges through the thick one's faces) were apart
  // one way round and touching the other, and the octree's cells missed a query box laid flat
  // across them.
  // A crossing point lies within its edge's end points and within the face, so an edge test
  // can only succeed where the carried corners' bounds meet the other box: far cells of a
  // query end after the corners.
  if (BoundsMeet(carried, box2.min, box2.max) && EdgeThroughFace(carried, c2)) return true;
  return BoundsMeet(carried2, box1.min, box1.max) && EdgeThroughFace(carried2, c1);
}

}  // namespace paseo

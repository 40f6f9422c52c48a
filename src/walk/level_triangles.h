#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/core/vector_types.h"

namespace paseo {

class TBaseMesh;
class TBaseSceneObject;

// One triangle of the level in the scene's coordinates, with its unit normal (by its corners'
// order), its bounds in height, the level mesh it belongs to and its place in the level
// (Triangle(index) answers it). The level keeps its triangles packed and hands out these.
struct WalkTriangle {
  TAffineVector a, b, c;
  TAffineVector normal;
  float minY, maxY;
  std::int32_t mesh;
  std::uint32_t index;
};

// Where a ray met the level.
struct RayHit {
  float distance = 0;
  std::int32_t mesh = -1;
  TAffineVector normal{0, 0, 0};  // of the triangle met
};

// The level meshes' triangles in the scene's coordinates, filed in a bounding-volume tree: each
// node holds the box round the triangles under it, a leaf a few triangles side by side in
// memory. A question looks at the nodes whose boxes meet it, so its cost follows what it meets
// (and the tree's depth), whatever the level's size, the triangles' size or how finely its
// ground is cut. Built once at load; queries allocate nothing.
class LevelTriangles {
public:
  // Adds the triangles of a mesh as the scene places it (its world matrix); answers its number.
  std::int32_t AddMesh(TBaseMesh& mesh);
  // Adds every mesh, with room made for all their triangles at once: growing the list mesh by
  // mesh would copy it and fault in fresh pages again and again.
  void AddMeshes(const std::vector<TBaseMesh*>& meshes);
  // Files the triangles; call after the last AddMesh and before any query. It puts them in the
  // tree's order: Triangle(i) answers each of them once, but not in the order they were added.
  // Then turns up the floors wound the other way (see TurnFloorsUp).
  void Build();

  std::size_t Count() const { return triangles_.size(); }
  // The lowest point of the level (0 for none).
  float LowestY() const { return lowest_y_; }
  WalkTriangle Triangle(std::size_t i) const { return Unpack(static_cast<std::uint32_t>(i)); }
  const TBaseSceneObject* Mesh(std::int32_t mesh) const { return meshes_[static_cast<std::size_t>(mesh)]; }

  // Calls f(triangle) once for every triangle whose bounds meet the box (a box with a NaN in
  // it meets none).
  template <class F>
  void ForEachNear(const TAffineVector& lo, const TAffineVector& hi, F&& f) const {
    const float anywhere = -std::numeric_limits<float>::infinity();
    ForEachNearAbove(lo, hi, anywhere, f);
  }

  // As ForEachNear, but only for the triangles reaching higher than floor, which f may raise as
  // it goes: a search for the highest ground skips every node of the tree that lies no higher
  // than the best found so far (on a floor of many triangles, nearly all of them).
  template <class F>
  void ForEachNearAbove(const TAffineVector& lo, const TAffineVector& hi, const float& floor, F&& f) const {
    Near<true>(lo, hi, floor, f);
  }

  // The point of the level nearest p within reach (every triangle's nearest point, not only
  // its plane's); false when nothing is that near.
  bool NearestPoint(const TAffineVector& p, float reach, TAffineVector& nearest) const;

  // The nearest triangle the segment from origin along direction (a unit vector) meets within
  // length, either face; false when none (or the segment is not finite).
  bool Raycast(const TAffineVector& origin, const TAffineVector& direction, float length, RayHit& hit) const;

  // The tree's deepest leaf is at most this many levels below its root.
  static constexpr int kMaxDepth = 63;

  // A node of the tree, 32 bytes: its box; for a leaf, its first triangle and how many; for
  // an inner node, count 0 and the index of its second child (its first is the next node).
  struct Node {
    TAffineVector lo;
    std::uint32_t index;
    TAffineVector hi;
    std::uint32_t count;
  };
  static_assert(sizeof(Node) == 32);

private:
  // A triangle as the level keeps it: its corners as places in the level's list of points (a
  // point shared by the triangles round it is kept once), and its mesh with a bit for the side
  // it faces, 16 bytes where the corners and the normal themselves would take 48. The normal
  // is worked out again from the corners when asked, by the same steps that first made it, so
  // it is the same to the bit.
  struct Packed {
    std::uint32_t corner[3];
    std::uint32_t meshAndSide;  // the mesh's number; kTurned: the normal is against the winding
  };
  static_assert(sizeof(Packed) == 16);
  static constexpr std::uint32_t kTurned = 0x80000000u;
  // The tree's and the points' places are of 32 bits: a longer level is cut rather than
  // wrapped.
  static constexpr std::size_t kMostTriangles = std::numeric_limits<std::uint32_t>::max() - 1;

  // The triangle's corners, bounds in height, mesh and place; its normal left at zero.
  WalkTriangle Corners(std::uint32_t i) const {
    const Packed& p = triangles_[i];
    WalkTriangle t;
    t.a = points_[p.corner[0]];
    t.b = points_[p.corner[1]];
    t.c = points_[p.corner[2]];
    t.normal = {0, 0, 0};
    t.minY = std::min({t.a.y, t.b.y, t.c.y});
    t.maxY = std::max({t.a.y, t.b.y, t.c.y});
    t.mesh = static_cast<std::int32_t>(p.meshAndSide & ~kTurned);
    t.index = i;
    return t;
  }
  // The unit normal by the corners' order (the level holds no triangle without area), turned
  // when the side bit says so.
  [[gnu::always_inline]] static TAffineVector NormalOf(const WalkTriangle& t, std::uint32_t meshAndSide) {
    const TAffineVector n = Cross(t.b - t.a, t.c - t.a);
    const TAffineVector unit = n * (1 / std::sqrt(Dot(n, n)));
    return (meshAndSide & kTurned) != 0 ? unit * -1.0f : unit;
  }
  WalkTriangle Unpack(std::uint32_t i) const {
    WalkTriangle t = Corners(i);
    t.normal = NormalOf(t, triangles_[i].meshAndSide);
    return t;
  }

  // ForEachNearAbove, the triangles handed out with their normals or (for questions that
  // only look at the corners) without.
  template <bool kWithNormal, class F>
  void Near(const TAffineVector& lo, const TAffineVector& hi, const float& floor, F&& f) const {
    if (nodes_.empty()) return;
    // A node's second child waits here while its first is looked at: one a level at most.
    std::uint32_t pending[kMaxDepth + 1];
    int waiting = 0;
    std::uint32_t at = 0;
    for (;;) {
      const Node& node = nodes_[at];
      if (node.hi.y > floor && Meets(node.lo, node.hi, lo, hi)) {
        if (node.count == 0) {
          pending[waiting++] = node.index;
          ++at;
          continue;
        }
        for (std::uint32_t k = node.index, end = node.index + node.count; k < end; ++k) {
          WalkTriangle t = Corners(k);
          if (t.maxY > floor && Meets({std::min({t.a.x, t.b.x, t.c.x}), t.minY, std::min({t.a.z, t.b.z, t.c.z})},
                                      {std::max({t.a.x, t.b.x, t.c.x}), t.maxY, std::max({t.a.z, t.b.z, t.c.z})}, lo, hi)) {
            if constexpr (kWithNormal) t.normal = NormalOf(t, triangles_[k].meshAndSide);
            f(t);
          }
        }
      }
      if (waiting == 0) return;
      at = pending[--waiting];
    }
  }

  // A surface is ground by where the body is, not by the order of its corners: a triangle that
  // faces down (as mirrored models and some exporters wind their floors, and readers then make
  // their normals from that order) is turned to face up when there is room for a person above
  // it, and stays an underside (of a slab, a table) when there is not.
  void TurnFloorsUp();

  static bool Meets(const TAffineVector& alo, const TAffineVector& ahi, const TAffineVector& blo, const TAffineVector& bhi) {
    return alo.x <= bhi.x && ahi.x >= blo.x && alo.y <= bhi.y && ahi.y >= blo.y && alo.z <= bhi.z && ahi.z >= blo.z;
  }

  std::vector<Packed> triangles_;
  std::vector<TAffineVector> points_;
  std::vector<const TBaseSceneObject*> meshes_;
  // The tree, its root first and every node's first child right after it.
  std::vector<Node> nodes_;
  float lowest_y_ = 0;
};

// Where the ray from origin along direction meets the triangle, either face: its distance
// along the ray (in units of direction's length), false when it misses or the triangle has no
// area seen along the ray.
bool RayMeetsTriangle(const TAffineVector& origin, const TAffineVector& direction, const WalkTriangle& t, float& distance);

// The point of the triangle nearest p (Ericson, Real-Time Collision Detection, 5.1.5).
TAffineVector ClosestPointOnTriangle(const TAffineVector& p, const TAffineVector& a, const TAffineVector& b, const TAffineVector& c);

// The points of the segment p0-p1 and of the triangle nearest each other, and their distance
// squared.
float SegmentTriangleDistanceSquared(const TAffineVector& p0, const TAffineVector& p1, const WalkTriangle& t,
                                     TAffineVector& onSegment, TAffineVector& onTriangle);

}  // namespace paseo

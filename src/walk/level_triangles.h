#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/core/vector_types.h"

namespace paseo {

class TBaseMesh;
class TBaseSceneObject;

// One triangle of the level in the scene's coordinates, with its unit normal (by its corners'
// order) and the level mesh it belongs to.
struct WalkTriangle {
  TAffineVector a, b, c;
  TAffineVector normal;
  float minY, maxY;
  std::int32_t mesh;
};

// Where a ray met the level.
struct RayHit {
  float distance = 0;
  std::int32_t mesh = -1;
};

// The level meshes' triangles in the scene's coordinates, filed in a grid of square columns
// over the ground (x and z): a building's storeys share columns, but a column holds few
// triangles, so the character's and the camera's questions look at a handful of them. Built
// once at load; queries allocate nothing.
class LevelTriangles {
public:
  // Adds the triangles of a mesh as the scene places it (its world matrix); answers its number.
  std::int32_t AddMesh(TBaseMesh& mesh);
  // Adds every mesh, with room made for all their triangles at once: growing the list mesh by
  // mesh would copy it and fault in fresh pages again and again.
  void AddMeshes(const std::vector<TBaseMesh*>& meshes);
  // Files the triangles; call after the last AddMesh and before any query. Then turns up the
  // floors wound the other way (see TurnFloorsUp).
  void Build();
  void Clear();

  std::size_t Count() const { return triangles_.size(); }
  // The lowest point of the level (0 for none).
  float LowestY() const { return lowest_y_; }
  const WalkTriangle& Triangle(std::size_t i) const { return triangles_[i]; }
  const TBaseSceneObject* Mesh(std::int32_t mesh) const { return meshes_[static_cast<std::size_t>(mesh)]; }

  // Calls f(triangle) once for every triangle whose bounds meet the box.
  template <class F>
  void ForEachNear(const TAffineVector& lo, const TAffineVector& hi, F&& f) const {
    if (++stamp_ == 0) {  // wrapped: no mark may look fresh
      std::fill(seen_.begin(), seen_.end(), 0u);
      stamp_ = 1;
    }
    const auto visit = [&](std::int32_t t) {
      const WalkTriangle& tri = triangles_[static_cast<std::size_t>(t)];
      if (seen_[static_cast<std::size_t>(t)] == stamp_) return;
      seen_[static_cast<std::size_t>(t)] = stamp_;
      if (tri.maxY < lo.y || tri.minY > hi.y) return;
      f(tri);
    };
    for (const std::int32_t t : wide_) visit(t);
    if (columns_x_ == 0) return;
    const int x0 = Column(lo.x, origin_x_, columns_x_), x1 = Column(hi.x, origin_x_, columns_x_);
    const int z0 = Column(lo.z, origin_z_, columns_z_), z1 = Column(hi.z, origin_z_, columns_z_);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) {
        const std::size_t cell = static_cast<std::size_t>(z) * static_cast<std::size_t>(columns_x_) + static_cast<std::size_t>(x);
        for (std::uint32_t k = starts_[cell]; k < starts_[cell + 1]; ++k) visit(entries_[k]);
      }
  }

  // The nearest triangle the segment from origin along direction (a unit vector) meets within
  // length; false when none.
  bool Raycast(const TAffineVector& origin, const TAffineVector& direction, float length, RayHit& hit) const;

private:
  // A surface is ground by where the body is, not by the order of its corners: a triangle that
  // faces down (as mirrored models and some exporters wind their floors, and readers then make
  // their normals from that order) is turned to face up when there is room for a person above
  // it, and stays an underside (of a slab, a table) when there is not.
  void TurnFloorsUp();

  int Column(float v, float origin, int count) const {
    const float c = (v - origin) / cell_;
    if (!(c >= 0)) return 0;  // NaN too
    return c >= static_cast<float>(count - 1) ? count - 1 : static_cast<int>(c);
  }

  std::vector<WalkTriangle> triangles_;
  std::vector<const TBaseSceneObject*> meshes_;
  // The grid: columns_x_ * columns_z_ columns of cell_ units from (origin_x_, origin_z_); the
  // triangles of column i are entries_[starts_[i] .. starts_[i + 1]). Triangles that would
  // cover too many columns are in wide_ and met by every query.
  float origin_x_ = 0, origin_z_ = 0, cell_ = 1;
  float lowest_y_ = 0;
  int columns_x_ = 0, columns_z_ = 0;
  std::vector<std::uint32_t> starts_;
  std::vector<std::int32_t> entries_;
  std::vector<std::int32_t> wide_;
  mutable std::vector<std::uint32_t> seen_;
  mutable std::uint32_t stamp_ = 0;
};

// The point of the triangle nearest p (Ericson, Real-Time Collision Detection, 5.1.5).
TAffineVector ClosestPointOnTriangle(const TAffineVector& p, const TAffineVector& a, const TAffineVector& b, const TAffineVector& c);

// The points of the segment p0-p1 and of the triangle nearest each other, and their distance
// squared.
float SegmentTriangleDistanceSquared(const TAffineVector& p0, const TAffineVector& p1, const WalkTriangle& t,
                                     TAffineVector& onSegment, TAffineVector& onTriangle);

}  // namespace paseo

#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "platform/core/matrix.h"
#include "platform/core/vector_lists.h"

namespace paseo {

// Deepest subdivision BuildOctree accepts: the subdivision is complete, so depth d makes 8^d
// leaves, and 6 (262,144 leaves) is already far beyond what a level mesh needs (it uses 3).
inline constexpr int kMaxOctreeDepth = 6;

// A build walks its triangles on up to kMaxFillWorkers threads (no more than the machine has),
// each given at least kTrianglesPerFillWorker of them: below that a thread costs more than it
// saves.
inline constexpr int kTrianglesPerFillWorker = 2048;
inline constexpr int kMaxFillWorkers = 4;

// One cell of a triangle octree. The cells of a tree live in one array (TOctree::Cells()), the
// root first and every cell's eight children side by side; the leaves' triangle offsets live
// in one array too.
struct TOctreeNode {
  TAffineVector CellMin;
  TAffineVector CellMax;
  // Where the sub-cells stand in the tree's array, in child order (x, y, z halves:
  // 0 lower-upper-upper, 1 upper-upper-upper, 2 lower-upper-lower, 3 upper-upper-lower,
  // 4 lower-lower-upper, 5 upper-lower-upper, 6 lower-lower-lower, 7 upper-lower-lower);
  // -1 for a leaf.
  std::int32_t FirstChild = -1;
  // The leaf's stored triangles: offsets [OffsetsBegin, OffsetsEnd) of TOctree::AllOffsets().
  std::int32_t OffsetsBegin = 0;
  std::int32_t OffsetsEnd = 0;

  bool IsLeaf() const { return FirstChild < 0; }

  // The plane of each of the six faces as TrianglesIntersect computes it for the face's two
  // triangles, kept when both triangles give the same axis-aligned plane. The cell test then
  // rejects a face from one product per corner, exactly where TrianglesIntersect would. Worked
  // out when a cell test first needs them (a cache of the cell's bounds, hence mutable).
  struct FacePlane {
    bool usable = false;
    std::uint8_t axis = 0;
    float coefficient = 0;
    float offset = 0;
  };
  mutable std::array<FacePlane, 6> FacePlanes{};
  mutable bool FacePlanesReady = false;
};

// The triangles of a mesh sorted into a box split into eight equal cells per level, every leaf
// listing the triangles that reach it. Built once by the mesh's owner; queried by the collision
// tests. Cells and leaves are those of the published rule: a triangle reaches a cell when one
// of its corners lies in the closed cell or it meets one of the cell's face triangles.
class TOctree {
public:
  TOctree() = default;
  TOctree(const TOctree&) = delete;
  TOctree& operator=(const TOctree&) = delete;

  const TAffineVector& WorldMin() const { return world_min_; }
  const TAffineVector& WorldMax() const { return world_max_; }
  // None before the first build and after ClearOctree.
  const TOctreeNode* RootCell() const { return cells_.empty() ? nullptr : cells_.data(); }
  // Every cell, the root first; children follow their parents.
  const std::vector<TOctreeNode>& Cells() const { return cells_; }
  // Child i (0 .. 7, child order) of a cell that is not a leaf.
  const TOctreeNode& Child(const TOctreeNode& cell, int i) const {
    return cells_[static_cast<std::size_t>(cell.FirstChild + i)];
  }
  // For each triangle stored in the leaf, the index of its first corner in TriangleCorners, in
  // ascending order; empty for cells that are not leaves.
  std::span<const std::int32_t> TriangleOffsets(const TOctreeNode& cell) const {
    return {offsets_.data() + cell.OffsetsBegin, offsets_.data() + cell.OffsetsEnd};
  }
  const std::vector<std::int32_t>& AllOffsets() const { return offsets_; }
  int MaxDepth() const { return max_depth_; }
  const TAffineVectorList& TriangleCorners() const { return triangle_corners_; }
  // The leaves reached by the last CellsReachedBy, in walk order.
  const std::vector<const TOctreeNode*>& ReachedCells() const { return reached_cells_; }

  // Builds over the box from worldMin to worldMax, subdivided completely to depth levels (at
  // most kMaxOctreeDepth, an assertion error beyond; 0 or less keeps the root a leaf), from the
  // corners three per triangle (a trailing incomplete triangle is ignored). The octree is
  // cleared first.
  void BuildOctree(const TAffineVector& worldMin, const TAffineVector& worldMax, int depth,
                   const TAffineVectorList& corners);
  // Frees every cell and the corner copy; RootCell becomes none.
  void ClearOctree();

  // Fills ReachedCells with the leaves that the triangle (a, b, c) reaches.
  void CellsReachedBy(const TAffineVector& a, const TAffineVector& b, const TAffineVector& c);
  // Whether the triangle, in the mesh's frame, meets a stored triangle of a leaf it reaches.
  bool TriangleHitsStored(const TAffineVector& a, const TAffineVector& b, const TAffineVector& c);

  // The triangles of the leaves whose cells touch the query box (axis-aligned in its own
  // frame; frameToMesh and meshToFrame carry points between that frame and the mesh's), each
  // once, in ascending order, as three mesh-frame points per triangle.
  TAffineVectorList CandidateTrianglesInBox(const TAABB& box, const TMatrix& frameToMesh, const TMatrix& meshToFrame);
  // The same as corner offsets, ascending, in a list the octree keeps (and reuses on the next
  // query), so that a query allocates nothing once it has run.
  const std::vector<std::int32_t>& CandidateOffsetsInBox(const TAABB& box, const TMatrix& frameToMesh,
                                                         const TMatrix& meshToFrame);

  // The cell rule written plainly (corners inside, then the twelve face triangles through
  // TrianglesIntersect), without the face-plane shortcut: the reference the tests and the
  // benchmark hold the octree's own walk to.
  static bool TriangleReachesCellPlainly(const TOctreeNode& cell, const TAffineVector& a, const TAffineVector& b,
                                         const TAffineVector& c);

  // The cell rule with both of its shortcuts, for one cell: what the build and CellsReachedBy
  // use, here so that tests can hold it to TriangleReachesCellPlainly on any cell.
  static bool TriangleReachesCell(const TOctreeNode& cell, const TAffineVector& a, const TAffineVector& b,
                                  const TAffineVector& c);

private:
  struct TriangleInQuestion;
  void Subdivide(std::size_t cell, int level);
  // Walks the triangles whose first corners are at offsets [first, last) into (leaf, offset)
  // pairs, in triangle order; reads the cells only.
  void FillRun(int first, int last, std::vector<std::pair<std::int32_t, std::int32_t>>& stored,
               std::vector<const TOctreeNode*>& reached) const;
  void WalkReached(const TOctreeNode& cell, const TriangleInQuestion& triangle,
                   std::vector<const TOctreeNode*>& reached) const;
  void WalkBox(const TOctreeNode& cell, const TAABB& box, const TMatrix& frameToMesh, const TMatrix& meshToFrame);

  TAffineVector world_min_;
  TAffineVector world_max_;
  std::vector<TOctreeNode> cells_;
  std::vector<std::int32_t> offsets_;
  int max_depth_ = 0;
  TAffineVectorList triangle_corners_;
  std::vector<const TOctreeNode*> reached_cells_;
  // Working state of the box query: the offsets found and, per triangle, the number of the
  // last query that took it (so nothing needs clearing between queries).
  std::vector<std::int32_t> candidates_;
  std::vector<std::uint32_t> taken_in_query_;
  std::uint32_t query_number_ = 0;
};

}  // namespace paseo

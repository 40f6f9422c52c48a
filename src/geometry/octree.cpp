#include "geometry/octree.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <thread>

#include "geometry/box_tests.h"
#include "geometry/triangle_tests.h"

namespace paseo {

namespace {

// The corners of the six cell faces, each a choice of the cell's minimum (bit clear) or
// maximum (bit set) per axis: x bit 1, y bit 2, z bit 4. Faces: z = max, z = min, y = max,
// y = min, x = min, x = max.
constexpr int kCellFaces[6][4] = {{6, 7, 5, 4}, {2, 3, 1, 0}, {6, 7, 3, 2},
                                  {4, 5, 1, 0}, {6, 4, 0, 2}, {5, 7, 3, 1}};

TAffineVector CellCorner(const TOctreeNode& cell, int bits) {
  return {(bits & 1) ? cell.CellMax.x : cell.CellMin.x, (bits & 2) ? cell.CellMax.y : cell.CellMin.y,
          (bits & 4) ? cell.CellMax.z : cell.CellMin.z};
}

bool InsideCell(const TOctreeNode& cell, const TAffineVector& p) {
  return p.x >= cell.CellMin.x && p.x <= cell.CellMax.x && p.y >= cell.CellMin.y && p.y <= cell.CellMax.y &&
         p.z >= cell.CellMin.z && p.z <= cell.CellMax.z;
}

bool Finite(const TAffineVector& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The face's two triangles, (corner 2, corner 1, corner 0) and (corner 0, corner 3, corner 2).
bool TriangleMeetsFace(const TOctreeNode& cell, int face, const TAffineVector& a, const TAffineVector& b,
                       const TAffineVector& c) {
  const TAffineVector q0 = CellCorner(cell, kCellFaces[face][0]);
  const TAffineVector q1 = CellCorner(cell, kCellFaces[face][1]);
  const TAffineVector q2 = CellCorner(cell, kCellFaces[face][2]);
  const TAffineVector q3 = CellCorner(cell, kCellFaces[face][3]);
  return TrianglesIntersect(a, b, c, q2, q1, q0) || TrianglesIntersect(a, b, c, q0, q3, q2);
}

// The shortcut of TOctreeNode::FacePlanes. TrianglesIntersect takes the plane of the face
// triangle as (normal, offset) and the triangle's distances to it as normal . p + offset. For
// an axis-aligned face the normal has two zero components, and for finite p their products
// only add zeros: the distance is coefficient * p[axis] + offset, the same float, up to the
// sign of a zero (which the epsilon step erases). When both face triangles give the same
// plane, one rejection here stands for both TrianglesIntersect calls.
TOctreeNode::FacePlane MakeFacePlane(const TOctreeNode& cell, int face) {
  const TAffineVector q0 = CellCorner(cell, kCellFaces[face][0]);
  const TAffineVector q1 = CellCorner(cell, kCellFaces[face][1]);
  const TAffineVector q2 = CellCorner(cell, kCellFaces[face][2]);
  const TAffineVector q3 = CellCorner(cell, kCellFaces[face][3]);
  const TTrianglePlane first = TrianglePlane(q2, q1, q0);
  const TTrianglePlane second = TrianglePlane(q0, q3, q2);
  TOctreeNode::FacePlane plane;
  if (!(first.normal == second.normal) || first.offset != second.offset) return plane;
  int zeros = 0, axis = 0;
  for (int k = 0; k < 3; ++k) {
    if (first.normal[k] == 0.0f)
      ++zeros;
    else
      axis = k;
  }
  if (zeros != 2 || !std::isfinite(first.normal[axis]) || !std::isfinite(first.offset)) return plane;
  plane.usable = true;
  plane.axis = static_cast<std::uint8_t>(axis);
  plane.coefficient = first.normal[axis];
  plane.offset = first.offset;
  return plane;
}

void PrepareFacePlanes(const TOctreeNode& cell) {
  if (cell.FacePlanesReady) return;
  for (int face = 0; face < 6; ++face) cell.FacePlanes[static_cast<std::size_t>(face)] = MakeFacePlane(cell, face);
  cell.FacePlanesReady = true;
}

float FaceDistance(const TOctreeNode::FacePlane& plane, const TAffineVector& p) {
  const float d = plane.coefficient * p[plane.axis] + plane.offset;
  return std::fabs(d) < kTriangleEpsilon ? 0.0f : d;
}

// The triangle under test with what every cell test of it shares: whether its corners are
// finite, and its plane as TrianglesIntersect computes it for its first argument.
struct Triangle {
  TAffineVector a, b, c;
  bool finite;
  TTrianglePlane plane;
};

Triangle MakeTriangle(const TAffineVector& a, const TAffineVector& b, const TAffineVector& c) {
  return {a, b, c, Finite(a) && Finite(b) && Finite(c), TrianglePlane(a, b, c)};
}

// The plain rule, rejecting early where TrianglesIntersect itself would, from values it would
// compute the same way: its second step (the triangle's corners against the face's plane)
// through the face plane; its first (the face triangle's corners against the triangle's plane)
// from the cell's eight corner distances, worked out once per cell when a face needs them. Only
// a face triangle that passes both gets the whole test.
bool ReachesCell(const TOctreeNode& cell, const Triangle& t) {
  if (InsideCell(cell, t.a) || InsideCell(cell, t.b) || InsideCell(cell, t.c)) return true;
  PrepareFacePlanes(cell);
  // The corners' distances, once the first face needs them.
  float d[8] = {};
  bool distances = false;
  for (int face = 0; face < 6; ++face) {
    const TOctreeNode::FacePlane& plane = cell.FacePlanes[static_cast<std::size_t>(face)];
    if (t.finite && plane.usable &&
        AllOnOneSide(FaceDistance(plane, t.a), FaceDistance(plane, t.b), FaceDistance(plane, t.c)))
      continue;
    if (!distances) {
      for (int i = 0; i < 8; ++i) d[i] = PlaneDistance(t.plane, CellCorner(cell, i));
      distances = true;
      // All eight corners strictly on one side of the triangle's plane: the first step rejects
      // every face triangle (the distances are 0 or at least 1e-6, so no product underflows).
      bool oneSide = true;
      for (int i = 1; i < 8; ++i) oneSide = oneSide && d[0] * d[i] > 0.0f;
      if (oneSide) return false;
    }
    const int* q = kCellFaces[face];
    // (corner 2, corner 1, corner 0), then (corner 0, corner 3, corner 2).
    if (!AllOnOneSide(d[q[2]], d[q[1]], d[q[0]]) &&
        TrianglesIntersect(t.a, t.b, t.c, CellCorner(cell, q[2]), CellCorner(cell, q[1]), CellCorner(cell, q[0])))
      return true;
    if (!AllOnOneSide(d[q[0]], d[q[3]], d[q[2]]) &&
        TrianglesIntersect(t.a, t.b, t.c, CellCorner(cell, q[0]), CellCorner(cell, q[3]), CellCorner(cell, q[2])))
      return true;
  }
  return false;
}

}  // namespace

struct TOctree::TriangleInQuestion : Triangle {};

bool TOctree::TriangleReachesCell(const TOctreeNode& cell, const TAffineVector& a, const TAffineVector& b,
                                  const TAffineVector& c) {
  return ReachesCell(cell, MakeTriangle(a, b, c));
}

bool TOctree::TriangleReachesCellPlainly(const TOctreeNode& cell, const TAffineVector& a, const TAffineVector& b,
                                         const TAffineVector& c) {
  if (InsideCell(cell, a) || InsideCell(cell, b) || InsideCell(cell, c)) return true;
  for (int face = 0; face < 6; ++face)
    if (TriangleMeetsFace(cell, face, a, b, c)) return true;
  return false;
}

void TOctree::BuildOctree(const TAffineVector& worldMin, const TAffineVector& worldMax, int depth,
                          const TAffineVectorList& corners) {
  PASEO_ASSERT(depth <= kMaxOctreeDepth);
  ClearOctree();
  // 1. The box and a copy of the corners.
  world_min_ = worldMin;
  world_max_ = worldMax;
  triangle_corners_ = corners;
  // 2-3. The root and its complete subdivision, every cell in one allocation.
  max_depth_ = depth;
  std::size_t cells = 0;
  for (std::size_t level = 0, width = 1; level <= static_cast<std::size_t>(std::max(depth, 0)); ++level, width *= 8)
    cells += width;
  cells_.reserve(cells);
  TOctreeNode root;
  root.CellMin = worldMin;
  root.CellMax = worldMax;
  cells_.push_back(root);
  Subdivide(0, 0);
  // 4. Fill: each triangle, with its corners in the order k, k + 2, k + 1, goes into every leaf
  // it reaches. The (leaf, offset) pairs are then sorted by leaf, offsets ascending within each,
  // into one array.
  const int triangles = triangle_corners_.Count() / 3;
  // A large mesh is walked in consecutive runs of triangles on several threads (a level mesh of
  // tens of thousands of triangles spends most of its load here). Each run keeps its pairs in
  // triangle order and the runs are read back in order, so the cells are those of one walk.
  static const long cores = std::max(1u, std::thread::hardware_concurrency());
  const int workers = static_cast<int>(
      std::clamp<long>(std::min<long>(cores, triangles / kTrianglesPerFillWorker), 1, kMaxFillWorkers));
  std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> runs(static_cast<std::size_t>(workers));
  const auto runStart = [&](int w) { return static_cast<int>(static_cast<long>(triangles) * w / workers) * 3; };
  if (workers == 1) {
    FillRun(0, triangles * 3, runs[0], reached_cells_);
  } else {
    // The workers only read the cells: every face plane is worked out before they start.
    for (const TOctreeNode& cell : cells_) PrepareFacePlanes(cell);
    std::vector<std::exception_ptr> errors(static_cast<std::size_t>(workers));
    const auto walk = [&](int w) {
      try {
        std::vector<const TOctreeNode*> reached;
        FillRun(runStart(w), runStart(w + 1), runs[static_cast<std::size_t>(w)], reached);
      } catch (...) {
        errors[static_cast<std::size_t>(w)] = std::current_exception();
      }
    };
    // Room for every thread first, so that adding one never moves (or loses) those running;
    // a thread that cannot be started, for want of threads or of memory, leaves its run to
    // this one. Nothing escapes before every started thread is joined.
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(workers - 1));
    for (int w = 1; w < workers; ++w) {
      try {
        threads.emplace_back(walk, w);
      } catch (...) {
        walk(w);
      }
    }
    walk(0);
    for (std::thread& thread : threads) thread.join();
    for (const std::exception_ptr& error : errors)
      if (error) std::rethrow_exception(error);
  }
  std::size_t stored = 0;
  for (const auto& run : runs) {
    stored += run.size();
    for (const auto& [leaf, k] : run) ++cells_[static_cast<std::size_t>(leaf)].OffsetsEnd;
  }
  std::int32_t end = 0;
  for (TOctreeNode& cell : cells_) {
    cell.OffsetsBegin = end;
    end += cell.OffsetsEnd;
    cell.OffsetsEnd = cell.OffsetsBegin;
  }
  offsets_.resize(stored);
  for (const auto& run : runs)
    for (const auto& [leaf, k] : run)
      offsets_[static_cast<std::size_t>(cells_[static_cast<std::size_t>(leaf)].OffsetsEnd++)] = k;
}

void TOctree::FillRun(int first, int last, std::vector<std::pair<std::int32_t, std::int32_t>>& stored,
                      std::vector<const TOctreeNode*>& reached) const {
  const TAffineVector* p = triangle_corners_.Data();
  for (int k = first; k < last; k += 3) {
    reached.clear();
    WalkReached(cells_.front(), TriangleInQuestion{MakeTriangle(p[k], p[k + 2], p[k + 1])}, reached);
    for (const TOctreeNode* leaf : reached) stored.emplace_back(static_cast<std::int32_t>(leaf - cells_.data()), k);
  }
}

void TOctree::Subdivide(std::size_t index, int level) {
  TOctreeNode& cell = cells_[index];
  if (level >= max_depth_) return;
  const TAffineVector m = cell.CellMin;
  const TAffineVector M = cell.CellMax;
  // The midpoint as M/2 + m/2: halving first cannot overflow for huge extents.
  const TAffineVector mid{M.x / 2 + m.x / 2, M.y / 2 + m.y / 2, M.z / 2 + m.z / 2};
  const std::size_t first = cells_.size();
  cell.FirstChild = static_cast<std::int32_t>(first);
  for (int i = 0; i < 8; ++i) {
    TOctreeNode child;
    const bool upperX = (i & 1) != 0;
    const bool upperY = i < 4;
    const bool upperZ = (i & 2) == 0;
    child.CellMin = {upperX ? mid.x : m.x, upperY ? mid.y : m.y, upperZ ? mid.z : m.z};
    child.CellMax = {upperX ? M.x : mid.x, upperY ? M.y : mid.y, upperZ ? M.z : mid.z};
    cells_.push_back(child);  // within the capacity reserved: no cell moves
  }
  for (std::size_t i = 0; i < 8; ++i) Subdivide(first + i, level + 1);
}

void TOctree::ClearOctree() {
  cells_.clear();
  offsets_.clear();
  triangle_corners_.Clear();
  reached_cells_.clear();
  candidates_.clear();
  taken_in_query_.clear();
}

void TOctree::CellsReachedBy(const TAffineVector& a, const TAffineVector& b, const TAffineVector& c) {
  reached_cells_.clear();
  if (!cells_.empty()) WalkReached(cells_.front(), TriangleInQuestion{MakeTriangle(a, b, c)}, reached_cells_);
}

void TOctree::WalkReached(const TOctreeNode& cell, const TriangleInQuestion& triangle,
                          std::vector<const TOctreeNode*>& reached) const {
  if (!ReachesCell(cell, triangle)) return;
  if (cell.IsLeaf()) {
    reached.push_back(&cell);
    return;
  }
  for (int i = 0; i < 8; ++i) WalkReached(Child(cell, i), triangle, reached);
}

bool TOctree::TriangleHitsStored(const TAffineVector& a, const TAffineVector& b, const TAffineVector& c) {
  CellsReachedBy(a, b, c);
  const TAffineVector* p = triangle_corners_.Data();
  for (const TOctreeNode* leaf : reached_cells_)
    for (const std::int32_t k : TriangleOffsets(*leaf))
      if (TrianglesIntersect(a, b, c, p[k + 2], p[k + 1], p[k])) return true;
  return false;
}

const std::vector<std::int32_t>& TOctree::CandidateOffsetsInBox(const TAABB& box, const TMatrix& frameToMesh,
                                                                const TMatrix& meshToFrame) {
  candidates_.clear();
  if (cells_.empty()) return candidates_;
  const std::size_t triangles = static_cast<std::size_t>(triangle_corners_.Count() / 3);
  if (taken_in_query_.size() != triangles) taken_in_query_.assign(triangles, 0);
  if (++query_number_ == 0) {  // the counter wrapped: old marks could pass for new ones
    std::fill(taken_in_query_.begin(), taken_in_query_.end(), 0);
    query_number_ = 1;
  }
  WalkBox(cells_.front(), box, frameToMesh, meshToFrame);
  std::sort(candidates_.begin(), candidates_.end());
  return candidates_;
}

void TOctree::WalkBox(const TOctreeNode& cell, const TAABB& box, const TMatrix& frameToMesh,
                      const TMatrix& meshToFrame) {
  // The query box first, in its own frame; the cell second, in the mesh's.
  if (!OrientedBoxesOverlap(box, {cell.CellMin, cell.CellMax}, frameToMesh, meshToFrame)) return;
  if (!cell.IsLeaf()) {
    for (int i = 0; i < 8; ++i) WalkBox(Child(cell, i), box, frameToMesh, meshToFrame);
    return;
  }
  for (const std::int32_t k : TriangleOffsets(cell)) {
    std::uint32_t& taken = taken_in_query_[static_cast<std::size_t>(k / 3)];
    if (taken == query_number_) continue;
    taken = query_number_;
    candidates_.push_back(k);
  }
}

TAffineVectorList TOctree::CandidateTrianglesInBox(const TAABB& box, const TMatrix& frameToMesh,
                                                   const TMatrix& meshToFrame) {
  TAffineVectorList points;
  const std::vector<std::int32_t>& offsets = CandidateOffsetsInBox(box, frameToMesh, meshToFrame);
  points.SetCapacity(static_cast<int>(offsets.size()) * 3);
  for (const std::int32_t k : offsets)
    for (int i = 0; i < 3; ++i) points.Add(triangle_corners_[k + i]);
  return points;
}

}  // namespace paseo

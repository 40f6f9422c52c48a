#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "walk/walkable_space.h"
#include "walk/walkable_space_regions.h"

namespace paseo {

namespace {

// The highest step apart that still reads as a step rather than a storey.
constexpr float kHighestStep = 1.5f;

// Points along a region's boundary edges, spacing apart.
std::vector<TAffineVector> OutlineOf(const WalkableSpaceData& data, std::int32_t region, float spacing) {
  std::vector<TAffineVector> points;
  ForEachBoundaryEdge(data, [&](const BoundaryEdge& e) {
    if (e.region != region) return;
    const float length = std::hypot(e.b.x - e.a.x, e.b.z - e.a.z);
    const int n = std::clamp(static_cast<int>(std::ceil(length / spacing)), 1, 1 << 20);
    for (int k = 0; k <= n; ++k) points.push_back(Lerp(e.a, e.b, static_cast<float>(k) / static_cast<float>(n)));
  });
  return points;
}

std::int64_t CellKey(float x, float z, float cell) {
  const auto ix = static_cast<std::int64_t>(std::floor(x / cell)), iz = static_cast<std::int64_t>(std::floor(z / cell));
  return (ix << 32) ^ (iz & 0xffffffff);
}

bool Blocked(const LevelTriangles& level, const TAffineVector& from, const TAffineVector& to, float height) {
  TAffineVector d{to.x - from.x, 0, to.z - from.z};
  const float length = std::sqrt(d.x * d.x + d.z * d.z);
  if (!(length > 0)) return false;
  d = d * (1 / length);
  RayHit hit;
  return level.Raycast({from.x, height, from.z}, d, length, hit);
}

// How wide the opening is at a point, across the direction from one region to the other, at a
// height: the free distances to either side, each up to limit.
float WidthAcross(const LevelTriangles& level, const TAffineVector& at, const TAffineVector& along, float height, float limit) {
  const TAffineVector side{along.z, 0, -along.x};
  float width = 0;
  for (const TAffineVector& d : {side, side * -1.0f}) {
    RayHit hit;
    width += level.Raycast({at.x, height, at.z}, d, limit, hit) ? hit.distance : limit;
  }
  return width;
}

WalkableSpace::Apart Judge(const WalkableSpaceData& data, const LevelTriangles& level, const TAffineVector& p, const TAffineVector& q) {
  const WalkerShape& shape = data.shape;
  const float rise = std::fabs(q.y - p.y);
  const float knee = shape.step + 0.1f, waist = shape.height * 0.5f, head = shape.height - 0.1f;
  if (rise <= shape.step) {
    const float floor = std::max(p.y, q.y);
    if (Blocked(level, p, q, floor + knee) || Blocked(level, p, q, floor + waist)) return WalkableSpace::apUnknown;
    if (Blocked(level, p, q, floor + head)) return WalkableSpace::apLowHeadroom;
    TAffineVector along{q.x - p.x, 0, q.z - p.z};
    const float length = std::sqrt(along.x * along.x + along.z * along.z);
    if (!(length > 0)) return WalkableSpace::apUnknown;
    along = along * (1 / length);
    const TAffineVector middle = Lerp(p, q, 0.5f);
    const float limit = 4 * shape.radius;
    for (const float h : {knee, waist, head})
      if (WidthAcross(level, middle, along, floor + h, limit) < 2 * shape.radius) return WalkableSpace::apNarrowPassage;
    return WalkableSpace::apUnknown;
  }
  if (rise < kHighestStep) {
    // Over the step's edge from above the lower ground, nothing stands in the way.
    const TAffineVector& low = p.y < q.y ? p : q;
    const TAffineVector& high = p.y < q.y ? q : p;
    if (!Blocked(level, low, high, high.y + knee) && !Blocked(level, low, high, high.y + waist)) return WalkableSpace::apHighStep;
  }
  return WalkableSpace::apUnknown;
}

}  // namespace

WalkableSpace::Apart WalkableSpace::WhyApart(const LevelTriangles& level, std::int32_t from, std::int32_t to) const {
  const auto regions = static_cast<std::int32_t>(Regions().size());
  if (Empty() || from == to || from < 0 || to < 0 || from >= regions || to >= regions) return apUnknown;
  const WalkableGrid& g = data_->grid;
  const float spacing = std::max(0.1f, g.cellSize);
  // Where the two come within a body's width of each other past their eroded strips.
  const float near = 2 * static_cast<float>(g.walkableRadius) * g.cellSize + 2 * data_->shape.radius + spacing;
  const std::vector<TAffineVector> mine = OutlineOf(*data_, from, spacing);
  const std::vector<TAffineVector> theirs = OutlineOf(*data_, to, spacing);
  std::unordered_map<std::int64_t, std::vector<std::uint32_t>> cells;
  for (std::uint32_t i = 0; i < theirs.size(); ++i) cells[CellKey(theirs[i].x, theirs[i].z, near)].push_back(i);

  struct Pair {
    float distance;
    std::uint32_t mine, theirs;
  };
  std::vector<Pair> pairs;
  for (std::uint32_t i = 0; i < mine.size(); ++i) {
    const TAffineVector& p = mine[i];
    Pair best{near, 0, 0};
    bool found = false;
    for (int dz = -1; dz <= 1; ++dz)
      for (int dx = -1; dx <= 1; ++dx) {
        const auto it = cells.find(CellKey(p.x + static_cast<float>(dx) * near, p.z + static_cast<float>(dz) * near, near));
        if (it == cells.end()) continue;
        for (const std::uint32_t j : it->second) {
          const float d = std::hypot(theirs[j].x - p.x, theirs[j].z - p.z);
          if (d < best.distance) {
            best = {d, i, j};
            found = true;
          }
        }
      }
    if (found) pairs.push_back(best);
  }
  std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.distance < b.distance; });
  for (const Pair& pair : pairs) {
    const Apart why = Judge(*data_, level, mine[pair.mine], theirs[pair.theirs]);
    if (why != apUnknown) return why;
  }
  return apUnknown;
}

}  // namespace paseo

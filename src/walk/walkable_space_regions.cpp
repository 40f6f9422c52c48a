#include "walk/walkable_space_regions.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace paseo {

namespace {

// Probes along a drop's edge at most this far apart.
constexpr float kProbeSpacing = 2.0f;
// A cover ray starts this far above the ground, so that the ground itself is no roof.
constexpr float kCoverStart = 0.1f;

std::uint32_t Root(std::vector<std::uint32_t>& parent, std::uint32_t i) {
  while (parent[i] != i) {
    parent[i] = parent[parent[i]];
    i = parent[i];
  }
  return i;
}

// Where the character lands walking off the edge at p outwards: the region of the walkable
// ground under the point a body's radius past the eroded strip, or -1 when a wall stands in the
// way, nothing is below, or the ground beyond goes on at about the same height.
std::int32_t DropFrom(const WalkableSpaceData& data, const LevelTriangles& level, const TAffineVector& p, const TAffineVector& out) {
  const WalkerShape& shape = data.shape;
  const float reach = static_cast<float>(data.grid.walkableRadius) * data.grid.cellSize + shape.radius;
  RayHit hit;
  for (const float h : {shape.step + 0.1f, shape.height * 0.5f, shape.height - 0.1f})
    if (level.Raycast({p.x, p.y + h, p.z}, out, reach, hit)) return -1;
  const TAffineVector beyond = p + out * reach;
  const TAffineVector start{beyond.x, p.y + shape.step * 0.5f, beyond.z};
  const float depth = start.y - level.LowestY() + 1;
  if (!(depth > 0) || !level.Raycast(start, {0, -1, 0}, depth, hit)) return -1;
  const float land = start.y - hit.distance;
  if (land > p.y - shape.step) return -1;
  const float centre[3] = {beyond.x, land, beyond.z};
  const float extents[3] = {reach, shape.step, reach};
  dtPolyRef ref = 0;
  float nearest[3];
  if (dtStatusFailed(data.query->findNearestPoly(centre, extents, &data.filter, &ref, nearest)) || ref == 0) return -1;
  return data.RegionOf(ref);
}

}  // namespace

void FindRegions(WalkableSpaceData& data, const LevelTriangles& level) {
  const dtNavMesh& nav = *data.nav;
  const std::size_t tiles = data.tiles.size();
  std::vector<std::uint32_t> base(tiles + 1, 0);
  for (std::size_t t = 0; t < tiles; ++t) base[t + 1] = base[t] + static_cast<std::uint32_t>(data.tiles[t].PolygonCount());
  const std::uint32_t total = base[tiles];

  // Connected pieces through the links, across tiles too.
  std::vector<std::uint32_t> parent(total);
  std::iota(parent.begin(), parent.end(), 0u);
  for (std::size_t t = 0; t < tiles; ++t) {
    const dtMeshTile& tile = *nav.getTile(static_cast<int>(t));
    for (int p = 0; p < tile.header->polyCount; ++p)
      for (unsigned k = tile.polys[p].firstLink; k != DT_NULL_LINK; k = tile.links[k].next) {
        std::size_t otherTile, otherPolygon;
        if (!data.Locate(tile.links[k].ref, otherTile, otherPolygon)) continue;
        const std::uint32_t a = Root(parent, base[t] + static_cast<std::uint32_t>(p));
        const std::uint32_t b = Root(parent, base[otherTile] + static_cast<std::uint32_t>(otherPolygon));
        if (a != b) parent[std::max(a, b)] = std::min(a, b);
      }
  }

  // Polygons that meet across an edge without a link are joined when the ground goes on there
  // within a step: Recast leaves a small region of its own (a stair's step) unlinked when its
  // outline's corners come out at other heights than its neighbours', which would part a stair
  // from the floors it joins.
  const float cell = data.grid.cellSize;
  ForEachBoundaryEdge(data, [&](const BoundaryEdge& e) {
    const dtPolyRef self = nav.getPolyRefBase(nav.getTile(static_cast<int>(e.tile))) | static_cast<dtPolyRef>(e.polygon);
    const float length = std::hypot(e.b.x - e.a.x, e.b.z - e.a.z);
    // Probes every couple of cells along the edge, a cell out.
    const int probes = std::clamp(static_cast<int>(length / (2 * cell)), 1, 64);
    for (int k = 0; k < probes; ++k) {
      const TAffineVector at = Lerp(e.a, e.b, (static_cast<float>(k) + 0.5f) / static_cast<float>(probes));
      const float probe[3] = {at.x + e.out.x * cell, at.y, at.z + e.out.z * cell};
      const float extents[3] = {0.5f * cell, data.shape.step, 0.5f * cell};
      // Every polygon there but this one (the nearest to the probe is often this one).
      dtPolyRef found[8];
      int count = 0;
      if (dtStatusFailed(data.query->queryPolygons(probe, extents, &data.filter, found, &count, 8))) continue;
      for (int q = 0; q < count; ++q) {
        if (found[q] == self) continue;
        float nearest[3];
        bool over = false;
        if (dtStatusFailed(data.query->closestPointOnPoly(found[q], probe, nearest, &over))) continue;
        if (std::fabs(nearest[1] - at.y) > data.shape.step || std::hypot(nearest[0] - probe[0], nearest[2] - probe[2]) > cell) continue;
        std::size_t otherTile, otherPolygon;
        if (!data.Locate(found[q], otherTile, otherPolygon)) continue;
        const std::uint32_t a = Root(parent, base[e.tile] + static_cast<std::uint32_t>(e.polygon));
        const std::uint32_t b = Root(parent, base[otherTile] + static_cast<std::uint32_t>(otherPolygon));
        if (a != b) parent[std::max(a, b)] = std::min(a, b);
      }
    }
  });

  // Each polygon's centre, area and cover.
  struct PolygonFacts {
    TAffineVector centre;
    float area;
    bool covered;
  };
  std::vector<PolygonFacts> facts(total);
  std::vector<double> pieceArea(total, 0);
  for (std::size_t t = 0; t < tiles; ++t) {
    const dtMeshTile& tile = *nav.getTile(static_cast<int>(t));
    const dtPolyRef ref0 = nav.getPolyRefBase(&tile);
    for (int p = 0; p < tile.header->polyCount; ++p) {
      const dtPoly& poly = tile.polys[p];
      float twice = 0;
      for (int i = 0; i < poly.vertCount; ++i) {
        const float* a = &tile.verts[poly.verts[i] * 3];
        const float* b = &tile.verts[poly.verts[(i + 1) % poly.vertCount] * 3];
        twice += a[0] * b[2] - b[0] * a[2];
      }
      PolygonFacts& f = facts[base[t] + static_cast<std::uint32_t>(p)];
      f.centre = data.Centre(ref0 | static_cast<dtPolyRef>(p));
      f.area = std::fabs(twice) * 0.5f;
      RayHit hit;
      f.covered = level.Raycast({f.centre.x, f.centre.y + kCoverStart, f.centre.z}, {0, 1, 0}, WalkableSpace::kCoverHeight, hit);
      pieceArea[Root(parent, base[t] + static_cast<std::uint32_t>(p))] += f.area;
    }
  }

  // Regions numbered by decreasing area (ties by their first polygon, so a build is repeatable).
  std::vector<std::uint32_t> pieces;
  for (std::uint32_t i = 0; i < total; ++i)
    if (parent[i] == i) pieces.push_back(i);
  std::sort(pieces.begin(), pieces.end(), [&](std::uint32_t a, std::uint32_t b) { return pieceArea[a] != pieceArea[b] ? pieceArea[a] > pieceArea[b] : a < b; });
  std::vector<std::int32_t> regionOfPiece(total, -1);
  for (std::size_t r = 0; r < pieces.size(); ++r) regionOfPiece[pieces[r]] = static_cast<std::int32_t>(r);
  data.regions.assign(pieces.size(), WalkableRegion{});
  std::vector<bool> seen(pieces.size(), false);
  // Heights by region for the medians: (region, height, area).
  struct Sample {
    std::int32_t region;
    float height, area;
  };
  std::vector<Sample> samples(total);
  for (std::size_t t = 0; t < tiles; ++t) {
    WalkableTile& tile = data.tiles[t];
    const dtMeshTile& detour = *nav.getTile(static_cast<int>(t));
    for (std::size_t p = 0; p < tile.PolygonCount(); ++p) {
      const std::uint32_t i = base[t] + static_cast<std::uint32_t>(p);
      const std::int32_t r = regionOfPiece[Root(parent, i)];
      const PolygonFacts& f = facts[i];
      tile.region[p] = r;
      tile.covered[p] = f.covered ? 1 : 0;
      WalkableRegion& region = data.regions[static_cast<std::size_t>(r)];
      region.area += f.area;
      if (f.covered) region.coveredArea += f.area;
      const dtPoly& poly = detour.polys[p];
      for (int k = 0; k < poly.vertCount; ++k) {
        const float* v = &detour.verts[poly.verts[k] * 3];
        const TAffineVector corner{v[0], v[1], v[2]};
        region.min = seen[static_cast<std::size_t>(r)] ? MinVector(region.min, corner) : corner;
        region.max = seen[static_cast<std::size_t>(r)] ? MaxVector(region.max, corner) : corner;
        seen[static_cast<std::size_t>(r)] = true;
      }
      samples[i] = {r, f.centre.y, f.area};
    }
  }
  std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.region != b.region ? a.region < b.region : a.height < b.height; });
  for (std::size_t i = 0; i < samples.size();) {
    std::size_t end = i;
    while (end < samples.size() && samples[end].region == samples[i].region) ++end;
    WalkableRegion& region = data.regions[static_cast<std::size_t>(samples[i].region)];
    float sum = 0;
    region.height = samples[i].height;
    for (std::size_t k = i; k < end; ++k) {
      sum += samples[k].area;
      region.height = samples[k].height;
      if (sum >= region.area * 0.5f) break;
    }
    i = end;
  }

  // Drops: probes past each edge that has nothing beyond it, a few along a long one.
  std::vector<std::pair<std::int32_t, std::int32_t>> drops;
  ForEachBoundaryEdge(data, [&](const BoundaryEdge& e) {
    const float length = std::hypot(e.b.x - e.a.x, e.b.z - e.a.z);
    const int probes = std::clamp(static_cast<int>(std::ceil(length / kProbeSpacing)), 1, 1 << 16);
    for (int k = 0; k < probes; ++k) {
      const TAffineVector p = Lerp(e.a, e.b, (static_cast<float>(k) + 0.5f) / static_cast<float>(probes));
      const std::int32_t to = DropFrom(data, level, p, e.out);
      if (to >= 0 && to != e.region) drops.emplace_back(e.region, to);
    }
  });
  std::sort(drops.begin(), drops.end());
  drops.erase(std::unique(drops.begin(), drops.end()), drops.end());
  for (const auto& [from, to] : drops) data.regions[static_cast<std::size_t>(from)].reaches.push_back(to);
}

}  // namespace paseo

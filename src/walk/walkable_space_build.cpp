#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <thread>
#include <unordered_set>

#include "walk/walkable_space.h"
#include "walk/walkable_space_data.h"
#include "walk/walkable_space_erosion.h"
#include "walk/walkable_space_regions.h"

namespace paseo {

namespace {

// Cells of 5 cm: a door 0.9 wide keeps at least two cells to stand in once the jambs' cells
// (rasterised conservatively) and the clearance on either side are taken.
constexpr double kFineCell = 0.05;
// How far the outlines of the ground may stray from the cells they trace, in cells.
constexpr float kOutlineError = 0.5f;
// At most about this many columns: larger levels get coarser cells.
constexpr double kMaxColumns = 16.0 * 1024 * 1024;
// Tiles of 128 cells a side; at most this many in the grid, so that the bits Detour's
// references leave to a tile's polygons stay at 12 or more (4,096 polygons for 16,384 cells).
constexpr int kTileCells = 128;
constexpr int kMaxGridTiles = 1024;
// Tiles the grid may span, built or empty (what the file form takes).
constexpr double kMaxAddressedTiles = 1 << 20;
// Cells up are half the cells across, and no coarser than 5 cm while the level's height fits
// in Recast's spans (13 bits), with room to spare.
constexpr double kFinestCellHeight = 0.05;
constexpr double kSpanLevels = 8000;
constexpr unsigned kMaxThreads = 8;
// Polygons a tile's references can number: 16-bit neighbour indices with the portal bit.
constexpr std::size_t kMaxTilePolygons = 0x7fff;

template <class T, void (*Free)(T*)>
struct RecastDeleter {
  void operator()(T* p) const { Free(p); }
};
using Heightfield = std::unique_ptr<rcHeightfield, RecastDeleter<rcHeightfield, rcFreeHeightField>>;
using CompactHeightfield = std::unique_ptr<rcCompactHeightfield, RecastDeleter<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using ContourSet = std::unique_ptr<rcContourSet, RecastDeleter<rcContourSet, rcFreeContourSet>>;
using PolyMesh = std::unique_ptr<rcPolyMesh, RecastDeleter<rcPolyMesh, rcFreePolyMesh>>;
using PolyMeshDetail = std::unique_ptr<rcPolyMeshDetail, RecastDeleter<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

struct LevelBounds {
  TAffineVector lo{3.4e38f, 3.4e38f, 3.4e38f}, hi{-3.4e38f, -3.4e38f, -3.4e38f};
};

LevelBounds BoundsOf(const LevelTriangles& level) {
  LevelBounds b;
  for (std::size_t i = 0; i < level.Count(); ++i) {
    const WalkTriangle& t = level.Triangle(i);
    for (const TAffineVector& p : {t.a, t.b, t.c}) {
      b.lo = MinVector(b.lo, p);
      b.hi = MaxVector(b.hi, p);
    }
  }
  return b;
}

// The clearance kept from every edge of the ground: the body's radius, what the outlines may
// stray outwards, and a centimetre for the arithmetic. Cells round it up by up to one more.
float Clearance(const WalkerShape& shape, float cell) { return shape.radius + kOutlineError * cell + 0.01f; }

// How many tiles of that cell size the triangles touch (their bounds and a tile's border), or
// more than limit: only those are built.
std::size_t OccupiedTiles(const LevelTriangles& level, const LevelBounds& bounds, const WalkerShape& shape, double cell, std::size_t limit) {
  const double span = cell * kTileCells, margin = (std::ceil(Clearance(shape, static_cast<float>(cell)) / cell) + 4) * cell;
  std::unordered_set<std::uint64_t> tiles;
  for (std::size_t i = 0; i < level.Count(); ++i) {
    const WalkTriangle& t = level.Triangle(i);
    const auto first = [&](float lo, float origin) { return static_cast<std::int64_t>(std::floor((lo - margin - origin) / span)); };
    const auto last = [&](float hi, float origin) { return static_cast<std::int64_t>(std::floor((hi + margin - origin) / span)); };
    const std::int64_t x0 = first(std::min({t.a.x, t.b.x, t.c.x}), bounds.lo.x), x1 = last(std::max({t.a.x, t.b.x, t.c.x}), bounds.lo.x);
    const std::int64_t z0 = first(std::min({t.a.z, t.b.z, t.c.z}), bounds.lo.z), z1 = last(std::max({t.a.z, t.b.z, t.c.z}), bounds.lo.z);
    for (std::int64_t z = z0; z <= z1; ++z)
      for (std::int64_t x = x0; x <= x1; ++x) {
        tiles.insert(static_cast<std::uint64_t>(z + 1) << 32 | static_cast<std::uint64_t>(x + 1));
        if (tiles.size() > limit) return tiles.size();
      }
  }
  return tiles.size();
}

WalkableGrid PlanGrid(const LevelTriangles& level, const LevelBounds& bounds, const WalkerShape& shape) {
  WalkableGrid g;
  const double width = std::max(static_cast<double>(bounds.hi.x) - bounds.lo.x, kFineCell);
  const double depth = std::max(static_cast<double>(bounds.hi.z) - bounds.lo.z, kFineCell);
  const auto gridTiles = [&](double cell) { return std::ceil(width / (cell * kTileCells)) * std::ceil(depth / (cell * kTileCells)); };
  // Cells fine enough for the whole footprint to stay within the bound on columns; a long thin
  // level has few columns but many tiles along it.
  double cell = std::max(kFineCell, std::sqrt(width * depth / kMaxColumns));
  while (gridTiles(cell) > kMaxGridTiles) cell *= 1.25;
  // Finer where the triangles leave most tiles empty (rooms far apart, a stray vertex far
  // out): the bound is on the tiles built, and the grid itself only needs to be addressable.
  for (double finer = cell / 1.5; cell > kFineCell; finer = cell / 1.5) {
    finer = std::max(finer, kFineCell);
    if (gridTiles(finer) > kMaxAddressedTiles || OccupiedTiles(level, bounds, shape, finer, kMaxGridTiles) > kMaxGridTiles) break;
    cell = finer;
  }
  g.tilesX = std::max(1, static_cast<int>(std::ceil(width / (cell * kTileCells))));
  g.tilesZ = std::max(1, static_cast<int>(std::ceil(depth / (cell * kTileCells))));
  const double height = static_cast<double>(bounds.hi.y) - bounds.lo.y + 2.0 * shape.height;
  const double cellHeight = std::max(std::min(cell * 0.5, kFinestCellHeight), height / kSpanLevels);
  g.cellSize = static_cast<float>(cell);
  g.cellHeight = static_cast<float>(cellHeight);
  // The body in cells, rounded towards caution: headroom up, the step down, and the clearance
  // kept from every edge up.
  g.walkableHeight = std::clamp(static_cast<int>(std::ceil(shape.height / cellHeight - 1e-4)), 3, 255);
  g.walkableClimb = std::clamp(static_cast<int>(std::floor(shape.step / cellHeight + 1e-4)), 0, 255);
  g.walkableRadius = std::clamp(static_cast<int>(std::ceil(Clearance(shape, static_cast<float>(cell)) / cell)), 1, 254);
  g.tileCells = kTileCells;
  g.borderCells = g.walkableRadius + 3;
  g.origin = bounds.lo;
  g.top = static_cast<float>(bounds.hi.y + 2.0 * shape.height);
  return g;
}

// The triangles each tile sees (its own square and its border), as lists in one array: a
// triangle is filed in every tile its bounds overlap. Two passes, counting and filling.
struct TileBins {
  std::vector<std::uint32_t> starts, entries;
};

TileBins BinTriangles(const LevelTriangles& level, const WalkableGrid& g) {
  const std::size_t tiles = static_cast<std::size_t>(g.tilesX) * static_cast<std::size_t>(g.tilesZ);
  const float span = static_cast<float>(g.tileCells) * g.cellSize, margin = static_cast<float>(g.borderCells + 1) * g.cellSize;
  const auto range = [&](float lo, float hi, float origin, int count, int& first, int& last) {
    first = std::clamp(static_cast<int>(std::floor((lo - margin - origin) / span)), 0, count - 1);
    last = std::clamp(static_cast<int>(std::floor((hi + margin - origin) / span)), 0, count - 1);
  };
  TileBins bins;
  bins.starts.assign(tiles + 1, 0);
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<std::uint32_t> fill;
    if (pass == 1) {
      for (std::size_t t = 0; t < tiles; ++t) bins.starts[t + 1] += bins.starts[t];
      bins.entries.resize(bins.starts[tiles]);
      fill.assign(bins.starts.begin(), bins.starts.end() - 1);
    }
    for (std::size_t i = 0; i < level.Count(); ++i) {
      const WalkTriangle& t = level.Triangle(i);
      int x0, x1, z0, z1;
      range(std::min({t.a.x, t.b.x, t.c.x}), std::max({t.a.x, t.b.x, t.c.x}), g.origin.x, g.tilesX, x0, x1);
      range(std::min({t.a.z, t.b.z, t.c.z}), std::max({t.a.z, t.b.z, t.c.z}), g.origin.z, g.tilesZ, z0, z1);
      for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) {
          const std::size_t tile = static_cast<std::size_t>(z) * static_cast<std::size_t>(g.tilesX) + static_cast<std::size_t>(x);
          if (pass == 0)
            ++bins.starts[tile + 1];
          else
            bins.entries[fill[tile]++] = static_cast<std::uint32_t>(i);
        }
    }
  }
  return bins;
}

// What one building thread keeps from tile to tile.
struct Scratch {
  std::vector<float> verts;
  std::vector<unsigned char> areas;
};

// One tile through Recast: rasterise, keep the spans with the body's headroom, erode by the
// body, part into regions, trace and simplify their outlines, polygons, detail heights.
std::optional<WalkableTile> BuildTile(const LevelTriangles& level, const WalkableGrid& g, float walkableCosine, const ErosionBody& body, int tx, int tz,
                                      const std::uint32_t* triangles, std::size_t count, Scratch& scratch) {
  if (count == 0) return std::nullopt;
  rcContext ctx(false);
  const float cs = g.cellSize, ch = g.cellHeight;
  const int size = g.tileCells + 2 * g.borderCells;
  const float bmin[3] = {g.origin.x + static_cast<float>(tx * g.tileCells - g.borderCells) * cs, g.origin.y,
                         g.origin.z + static_cast<float>(tz * g.tileCells - g.borderCells) * cs};
  const float bmax[3] = {bmin[0] + static_cast<float>(size) * cs, g.top, bmin[2] + static_cast<float>(size) * cs};
  Heightfield solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, size, size, bmin, bmax, cs, ch)) return std::nullopt;
  scratch.verts.resize(count * 9);
  scratch.areas.resize(count);
  for (std::size_t k = 0; k < count; ++k) {
    const WalkTriangle& t = level.Triangle(triangles[k]);
    float* v = &scratch.verts[k * 9];
    for (const TAffineVector& p : {t.a, t.b, t.c}) {
      *v++ = p.x;
      *v++ = p.y;
      *v++ = p.z;
    }
    // Ground by the walker's own rule: a triangle that faces up (by its vertex normals, else its
    // corners' order, or turned up for the room above it) no steeper than the walkable slope.
    // A surface facing down is no ground for the walker, so none here either: the underside of
    // a slab is not a floor.
    scratch.areas[k] = t.normal.y >= walkableCosine ? RC_WALKABLE_AREA : RC_NULL_AREA;
  }
  if (!rcRasterizeTriangles(&ctx, scratch.verts.data(), scratch.areas.data(), static_cast<int>(count), *solid, g.walkableClimb)) return std::nullopt;
  rcFilterLedgeSpans(&ctx, g.walkableHeight, g.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, g.walkableHeight, *solid);
  CompactHeightfield open(rcAllocCompactHeightfield());
  if (!open || !rcBuildCompactHeightfield(&ctx, g.walkableHeight, g.walkableClimb, *solid, *open)) return std::nullopt;
  ErodeWalkableArea(*open, *solid, body);
  solid.reset();
  // Islands under half a square metre are dropped (a lamp's top); regions under four are
  // merged into their neighbours for fewer polygons.
  const int minIsland = static_cast<int>(std::ceil(0.5 / (static_cast<double>(cs) * cs)));
  const int mergeBelow = static_cast<int>(std::ceil(4.0 / (static_cast<double>(cs) * cs)));
  if (!rcBuildDistanceField(&ctx, *open) || !rcBuildRegions(&ctx, *open, g.borderCells, minIsland, mergeBelow)) return std::nullopt;
  ContourSet contours(rcAllocContourSet());
  if (!contours || !rcBuildContours(&ctx, *open, kOutlineError * cs, static_cast<int>(12.0f / cs), *contours) || contours->nconts == 0) return std::nullopt;
  PolyMesh mesh(rcAllocPolyMesh());
  if (!mesh || !rcBuildPolyMesh(&ctx, *contours, kVertsPerPolygon, *mesh) || mesh->npolys == 0 || mesh->nverts > kMaxTileVertices) return std::nullopt;
  contours.reset();
  PolyMeshDetail detail(rcAllocPolyMeshDetail());
  if (!detail || !rcBuildPolyMeshDetail(&ctx, *mesh, *open, cs * 6, ch, *detail)) return std::nullopt;

  WalkableTile tile;
  tile.x = tx;
  tile.z = tz;
  tile.bmin = {mesh->bmin[0], mesh->bmin[1], mesh->bmin[2]};
  tile.bmax = {mesh->bmax[0], mesh->bmax[1], mesh->bmax[2]};
  tile.verts.assign(mesh->verts, mesh->verts + static_cast<std::size_t>(mesh->nverts) * 3);
  tile.polys.assign(mesh->polys, mesh->polys + static_cast<std::size_t>(mesh->npolys) * 2 * kVertsPerPolygon);
  tile.detailMeshes.assign(detail->meshes, detail->meshes + static_cast<std::size_t>(detail->nmeshes) * 4);
  tile.detailVerts.assign(detail->verts, detail->verts + static_cast<std::size_t>(detail->nverts) * 3);
  tile.detailTris.assign(detail->tris, detail->tris + static_cast<std::size_t>(detail->ntris) * 4);
  tile.region.assign(static_cast<std::size_t>(mesh->npolys), -1);
  tile.covered.assign(static_cast<std::size_t>(mesh->npolys), 0);
  return tile;
}

// The area of a tile's polygon seen from above, from its cells.
double CellArea(const WalkableTile& tile, std::size_t p) {
  const std::uint16_t* poly = &tile.polys[p * 2 * kVertsPerPolygon];
  double twice = 0;
  int n = 0;
  while (n < kVertsPerPolygon && poly[n] != RC_MESH_NULL_IDX) ++n;
  for (int i = 0; i < n; ++i) {
    const std::uint16_t* a = &tile.verts[poly[i] * 3u];
    const std::uint16_t* b = &tile.verts[poly[(i + 1) % n] * 3u];
    twice += static_cast<double>(a[0]) * b[2] - static_cast<double>(b[0]) * a[2];
  }
  return std::fabs(twice);
}

// Keeps a tile's largest polygons when it has more than its references can number (a tile of
// pure noise); what goes is ground the walker may still stand on, which the space never
// promises to hold whole.
void KeepLargestPolygons(WalkableTile& tile, std::size_t keep) {
  const std::size_t n = tile.PolygonCount();
  if (n <= keep) return;
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(keep), order.end(),
                   [&](std::size_t a, std::size_t b) { return CellArea(tile, a) > CellArea(tile, b); });
  std::vector<std::size_t> kept(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(keep));
  std::sort(kept.begin(), kept.end());
  std::vector<std::uint32_t> renumber(n, RC_MESH_NULL_IDX);
  for (std::size_t i = 0; i < kept.size(); ++i) renumber[kept[i]] = static_cast<std::uint32_t>(i);
  WalkableTile out = tile;
  out.polys.clear();
  out.detailMeshes.clear();
  for (const std::size_t p : kept) {
    const std::uint16_t* poly = &tile.polys[p * 2 * kVertsPerPolygon];
    out.polys.insert(out.polys.end(), poly, poly + kVertsPerPolygon);
    for (int j = 0; j < kVertsPerPolygon; ++j) {
      const std::uint16_t nei = poly[kVertsPerPolygon + j];
      const bool inside = nei != RC_MESH_NULL_IDX && (nei & 0x8000) == 0;
      out.polys.push_back(inside ? static_cast<std::uint16_t>(renumber[nei]) : nei);
    }
    out.detailMeshes.insert(out.detailMeshes.end(), &tile.detailMeshes[p * 4], &tile.detailMeshes[p * 4] + 4);
  }
  out.region.assign(keep, -1);
  out.covered.assign(keep, 0);
  tile = std::move(out);
}

}  // namespace

WalkableSpace WalkableSpace::Build(const LevelTriangles& level, const WalkerShape& shape) {
  WalkableSpace space;
  Data& data = *space.data_;
  data.shape = shape;
  if (level.Count() == 0) return space;
  const LevelBounds bounds = BoundsOf(level);
  data.grid = PlanGrid(level, bounds, shape);
  const WalkableGrid& g = data.grid;
  const TileBins bins = BinTriangles(level, g);
  const std::size_t tileCount = static_cast<std::size_t>(g.tilesX) * static_cast<std::size_t>(g.tilesZ);

  // The feet keep half the body's radius from a drop; the walker's lower sphere, of the body's
  // radius, finds the ground it rests on.
  const ErosionBody body{shape.radius, shape.step, shape.height, Clearance(shape, g.cellSize) - shape.radius, 0.5f * shape.radius, shape.radius,
                         g.borderCells};
  // Only tiles that triangles reach are built (a sparse level's grid is mostly empty).
  std::vector<std::size_t> todo;
  for (std::size_t t = 0; t < tileCount; ++t)
    if (bins.starts[t + 1] > bins.starts[t]) todo.push_back(t);
  std::vector<std::optional<WalkableTile>> built(todo.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    Scratch scratch;
    for (std::size_t k = next++; k < todo.size(); k = next++) {
      const std::size_t t = todo[k];
      const std::uint32_t first = bins.starts[t], last = bins.starts[t + 1];
      built[k] = BuildTile(level, g, shape.walkableCosine, body, static_cast<int>(t % static_cast<std::size_t>(g.tilesX)),
                           static_cast<int>(t / static_cast<std::size_t>(g.tilesX)), bins.entries.data() + first, last - first, scratch);
    }
  };
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
  std::vector<std::thread> pool;
  for (unsigned i = 1; i < std::min<std::size_t>(threads, todo.size()); ++i) pool.emplace_back(work);
  work();
  for (std::thread& thread : pool) thread.join();

  for (std::optional<WalkableTile>& tile : built)
    if (tile) data.tiles.push_back(std::move(*tile));
  if (data.tiles.empty()) return space;
  const std::size_t maxPolygons = std::min(std::size_t{1} << (kTileAndPolygonBits - TileBits(data.tiles.size())), kMaxTilePolygons);
  for (WalkableTile& tile : data.tiles) KeepLargestPolygons(tile, maxPolygons);
  PASEO_ASSERT(data.MakeNavMesh());
  FindRegions(data, level);
  return space;
}

}  // namespace paseo

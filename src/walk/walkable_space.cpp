#include "walk/walkable_space.h"

#include <DetourCommon.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "walk/walkable_space_data.h"

namespace paseo {

namespace {

// Search nodes of the one query object: a search visits each polygon once at most, and
// Detour's node indices are 16-bit.
constexpr std::size_t kFewestSearchNodes = 256, kMostSearchNodes = 65535;
// Polygons a path may cross; a longer path is no path (the corridor would be cut short).
constexpr int kMaxPathPolygons = 16384;
// Polygons a walkability ray may note; it goes on past them either way.
constexpr int kRayPolygons = 16;

void ToFloats(const TAffineVector& v, float* out) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}
TAffineVector FromFloats(const float* v) { return {v[0], v[1], v[2]}; }

// The area of a polygon seen from above.
float PlanArea(const dtMeshTile& tile, const dtPoly& poly) {
  float twice = 0;
  for (int i = 0; i < poly.vertCount; ++i) {
    const float* a = &tile.verts[poly.verts[i] * 3];
    const float* b = &tile.verts[poly.verts[(i + 1) % poly.vertCount] * 3];
    twice += a[0] * b[2] - b[0] * a[2];
  }
  return std::fabs(twice) * 0.5f;
}

const WalkerShape kNoShape{};
const std::vector<WalkableRegion> kNoRegions;

}  // namespace

int TileBits(std::size_t tiles) {
  int bits = 0;
  while ((std::size_t{1} << bits) < tiles) ++bits;
  return bits;
}

void WalkableTile::DropMeshes() {
  for (auto* list : {&verts, &polys}) std::vector<std::uint16_t>().swap(*list);
  std::vector<std::uint32_t>().swap(detailMeshes);
  std::vector<float>().swap(detailVerts);
  std::vector<std::uint8_t>().swap(detailTris);
}

bool WalkableSpaceData::MakeNavMesh() {
  if (!StartNavMesh(tiles.size())) return false;
  for (std::size_t i = 0; i < tiles.size(); ++i)
    if (!AddNavTile(i)) return false;
  return FinishNavMesh();
}

bool WalkableSpaceData::StartNavMesh(std::size_t tileCount) {
  query.reset();
  nav.reset();
  if (tileCount == 0) return true;
  const int tileBits = TileBits(tileCount);
  if (tileBits >= kTileAndPolygonBits) return false;
  dtNavMeshParams params{};
  ToFloats(grid.origin, params.orig);
  params.tileWidth = params.tileHeight = static_cast<float>(grid.tileCells) * grid.cellSize;
  params.maxTiles = 1 << tileBits;
  params.maxPolys = 1 << (kTileAndPolygonBits - tileBits);
  nav.reset(dtAllocNavMesh());
  if (nav == nullptr || dtStatusFailed(nav->init(&params))) return Fail();
  return true;
}

bool WalkableSpaceData::AddNavTile(std::size_t i) {
  if (nav == nullptr || i >= tiles.size()) return Fail();
  const WalkableTile& tile = tiles[i];
  const std::size_t polygons = tile.PolygonCount();
  const std::vector<std::uint16_t> flags(polygons, 1);
  const std::vector<std::uint8_t> areas(polygons, RC_WALKABLE_AREA);
  dtNavMeshCreateParams p{};
  p.verts = tile.verts.data();
  p.vertCount = static_cast<int>(tile.verts.size() / 3);
  p.polys = tile.polys.data();
  p.polyFlags = flags.data();
  p.polyAreas = areas.data();
  p.polyCount = static_cast<int>(polygons);
  p.nvp = kVertsPerPolygon;
  p.detailMeshes = tile.detailMeshes.data();
  p.detailVerts = tile.detailVerts.data();
  p.detailVertsCount = static_cast<int>(tile.detailVerts.size() / 3);
  p.detailTris = tile.detailTris.data();
  p.detailTriCount = static_cast<int>(tile.detailTris.size() / 4);
  p.tileX = tile.x;
  p.tileY = tile.z;
  ToFloats(tile.bmin, p.bmin);
  ToFloats(tile.bmax, p.bmax);
  p.walkableHeight = shape.height;
  p.walkableRadius = shape.radius;
  p.walkableClimb = shape.step;
  p.cs = grid.cellSize;
  p.ch = grid.cellHeight;
  p.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&p, &data, &size)) return Fail();
  dtTileRef ref = 0;
  if (dtStatusFailed(nav->addTile(data, size, DT_TILE_FREE_DATA, 0, &ref))) {
    dtFree(data);
    return Fail();
  }
  // Locate relies on the tiles taking Detour's slots in order.
  if (nav->decodePolyIdTile(static_cast<dtPolyRef>(ref)) != i) return Fail();
  return true;
}

bool WalkableSpaceData::FinishNavMesh() {
  if (nav == nullptr) return tiles.empty();
  std::size_t polygons = 0;
  for (const WalkableTile& tile : tiles) polygons += tile.PolygonCount();
  query.reset(dtAllocNavMeshQuery());
  const auto nodes = static_cast<int>(std::clamp(polygons, kFewestSearchNodes, kMostSearchNodes));
  if (query == nullptr || dtStatusFailed(query->init(nav.get(), nodes))) return Fail();
  pathPolys.resize(kMaxPathPolygons);
  return true;
}

bool WalkableSpaceData::Fail() {
  query.reset();
  nav.reset();
  return false;
}

bool WalkableSpaceData::Locate(dtPolyRef ref, std::size_t& tile, std::size_t& polygon) const {
  if (!nav || !nav->isValidPolyRef(ref)) return false;
  unsigned int salt, it, ip;
  nav->decodePolyId(ref, salt, it, ip);
  if (it >= tiles.size() || ip >= tiles[it].PolygonCount()) return false;
  tile = it;
  polygon = ip;
  return true;
}

std::int32_t WalkableSpaceData::RegionOf(dtPolyRef ref) const {
  std::size_t tile, polygon;
  return Locate(ref, tile, polygon) ? tiles[tile].region[polygon] : -1;
}

TAffineVector WalkableSpaceData::Centre(dtPolyRef ref) const {
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  nav->getTileAndPolyByRefUnsafe(ref, &tile, &poly);
  float c[3] = {0, 0, 0};
  for (int i = 0; i < poly->vertCount; ++i) dtVadd(c, c, &tile->verts[poly->verts[i] * 3]);
  dtVscale(c, c, 1.0f / static_cast<float>(poly->vertCount));
  float h;
  if (dtStatusSucceed(query->getPolyHeight(ref, c, &h))) c[1] = h;
  return FromFloats(c);
}

WalkableSpace::WalkableSpace() : data_(std::make_unique<Data>()) {}
WalkableSpace::~WalkableSpace() = default;
WalkableSpace::WalkableSpace(WalkableSpace&&) noexcept = default;
WalkableSpace& WalkableSpace::operator=(WalkableSpace&&) noexcept = default;

bool WalkableSpace::Empty() const { return !data_ || !data_->nav; }

const WalkerShape& WalkableSpace::Shape() const { return data_ ? data_->shape : kNoShape; }

const std::vector<WalkableRegion>& WalkableSpace::Regions() const { return data_ ? data_->regions : kNoRegions; }

std::vector<WalkablePolygon> WalkableSpace::Polygons() const {
  std::vector<WalkablePolygon> polygons;
  if (Empty()) return polygons;
  std::size_t total = 0;
  for (const WalkableTile& tile : data_->tiles) total += tile.PolygonCount();
  polygons.reserve(total);
  const dtNavMesh& nav = *data_->nav;
  for (std::size_t t = 0; t < data_->tiles.size(); ++t) {
    const dtMeshTile* tile = nav.getTile(static_cast<int>(t));
    const dtPolyRef base = nav.getPolyRefBase(tile);
    for (int p = 0; p < tile->header->polyCount; ++p) {
      const dtPolyRef ref = base | static_cast<dtPolyRef>(p);
      WalkablePolygon polygon;
      polygon.centre = {data_->Centre(ref), data_->tiles[t].region[static_cast<std::size_t>(p)], ref};
      polygon.area = PlanArea(*tile, tile->polys[p]);
      polygon.covered = data_->tiles[t].covered[static_cast<std::size_t>(p)] != 0;
      const dtPoly& poly = tile->polys[p];
      for (int i = 0; i < poly.vertCount; ++i) polygon.corners.push_back(FromFloats(&tile->verts[poly.verts[i] * 3]));
      polygons.push_back(polygon);
    }
  }
  return polygons;
}

bool WalkableSpace::Nearest(const TAffineVector& p, float horizontalReach, float verticalReach, WalkablePlace& place) const {
  if (Empty()) return false;
  float centre[3], extents[3] = {horizontalReach, verticalReach, horizontalReach}, nearest[3];
  ToFloats(p, centre);
  dtPolyRef ref = 0;
  if (dtStatusFailed(data_->query->findNearestPoly(centre, extents, &data_->filter, &ref, nearest)) || ref == 0) return false;
  place = {FromFloats(nearest), data_->RegionOf(ref), ref};
  return true;
}

namespace {

// Every polygon a box meets, handed over in batches by Detour.
class CollectPolygons : public dtPolyQuery {
public:
  explicit CollectPolygons(std::vector<dtPolyRef>& refs) : refs_(refs) {}
  void process(const dtMeshTile*, dtPoly**, dtPolyRef* refs, int count) override { refs_.insert(refs_.end(), refs, refs + count); }

private:
  std::vector<dtPolyRef>& refs_;
};

}  // namespace

std::vector<WalkablePlace> WalkableSpace::SurfacesAt(float x, float z, float tolerance) const {
  std::vector<WalkablePlace> surfaces;
  if (Empty() || !std::isfinite(x) || !std::isfinite(z)) return surfaces;
  const float reach = std::isfinite(tolerance) ? std::max(tolerance, 0.0f) : 0.0f;
  const WalkableGrid& grid = data_->grid;
  const float half = (grid.top - grid.origin.y) * 0.5f + 1;
  const float centre[3] = {x, (grid.top + grid.origin.y) * 0.5f, z}, extents[3] = {reach, half, reach};
  std::vector<dtPolyRef>& refs = data_->foundPolys;
  refs.clear();
  CollectPolygons collect(refs);
  data_->query->queryPolygons(centre, extents, &data_->filter, &collect);
  const dtNavMeshQuery& query = *data_->query;
  for (const dtPolyRef ref : refs) {
    float at[3] = {x, 0, z}, h;
    if (dtStatusSucceed(query.getPolyHeight(ref, at, &h))) {
      at[1] = h;
    } else {
      float edge[3];
      if (dtStatusFailed(query.closestPointOnPolyBoundary(ref, at, edge))) continue;
      const float dx = edge[0] - x, dz = edge[2] - z;
      if (dx * dx + dz * dz > reach * reach) continue;
      dtVcopy(at, edge);
      if (dtStatusSucceed(query.getPolyHeight(ref, edge, &h))) at[1] = h;
    }
    surfaces.push_back({FromFloats(at), data_->RegionOf(ref), ref});
  }
  std::sort(surfaces.begin(), surfaces.end(), [](const WalkablePlace& a, const WalkablePlace& b) { return a.point.y < b.point.y; });
  // Neighbouring polygons of one floor meet the column together near their common edge: one
  // surface.
  std::vector<WalkablePlace> distinct;
  distinct.reserve(surfaces.size());
  for (const WalkablePlace& s : surfaces) {
    const bool same = !distinct.empty() && distinct.back().region == s.region && s.point.y - distinct.back().point.y < data_->shape.step;
    if (!same) distinct.push_back(s);
  }
  return distinct;
}

namespace {

// The polygon of a place, or the nearest one close by when the place came from elsewhere.
bool Anchor(const WalkableSpaceData& data, const WalkablePlace& place, dtPolyRef& ref, float* pos) {
  ToFloats(place.point, pos);
  std::size_t tile, polygon;
  if (place.polygon <= std::numeric_limits<dtPolyRef>::max() && data.Locate(static_cast<dtPolyRef>(place.polygon), tile, polygon)) {
    ref = static_cast<dtPolyRef>(place.polygon);
    return true;
  }
  const float extents[3] = {0.5f, 1.0f, 0.5f};
  float nearest[3];
  ref = 0;
  if (dtStatusFailed(data.query->findNearestPoly(pos, extents, &data.filter, &ref, nearest)) || ref == 0) return false;
  dtVcopy(pos, nearest);
  return true;
}

}  // namespace

float WalkableSpace::DistanceToEdge(const WalkablePlace& from, float maxDistance) const {
  dtPolyRef ref;
  float pos[3], hit[3], normal[3], distance = 0;
  if (Empty() || !(maxDistance > 0) || !Anchor(*data_, from, ref, pos)) return 0;
  const float radius = std::min(maxDistance, 1e6f);
  if (dtStatusFailed(data_->query->findDistanceToWall(ref, pos, radius, &data_->filter, &distance, hit, normal))) return 0;
  return std::min(distance, radius);
}

float WalkableSpace::WalkableDistance(const WalkablePlace& from, const TAffineVector& direction, float maxDistance) const {
  dtPolyRef ref;
  float pos[3];
  if (Empty() || !(maxDistance > 0) || !Anchor(*data_, from, ref, pos)) return 0;
  const float length = std::sqrt(direction.x * direction.x + direction.z * direction.z);
  if (!(length > 0) || !std::isfinite(length)) return 0;
  const float reach = std::min(maxDistance, 1e6f);
  const float end[3] = {pos[0] + direction.x / length * reach, pos[1], pos[2] + direction.z / length * reach};
  float t = 0, normal[3];
  dtPolyRef visited[kRayPolygons];
  int count = 0;
  if (dtStatusFailed(data_->query->raycast(ref, pos, end, &data_->filter, &t, normal, visited, &count, kRayPolygons))) return 0;
  return t >= 1 ? reach : t * reach;
}

std::vector<TAffineVector> WalkableSpace::Path(const WalkablePlace& from, const WalkablePlace& to) const {
  std::vector<TAffineVector> corners;
  dtPolyRef start, end;
  float a[3], b[3];
  if (Empty() || !Anchor(*data_, from, start, a) || !Anchor(*data_, to, end, b)) return corners;
  if (data_->RegionOf(start) != data_->RegionOf(end)) return corners;
  std::vector<dtPolyRef>& polys = data_->pathPolys;
  int count = 0;
  const dtStatus status = data_->query->findPath(start, end, a, b, &data_->filter, polys.data(), &count, static_cast<int>(polys.size()));
  if (dtStatusFailed(status) || (status & DT_PARTIAL_RESULT) != 0 || count == 0 || polys[static_cast<std::size_t>(count - 1)] != end) return corners;
  // A corridor of n polygons turns at most once at each of its n - 1 portals.
  std::vector<float>& points = data_->pathPoints;
  points.resize(static_cast<std::size_t>(count + 2) * 3);
  int pointCount = 0;
  if (dtStatusFailed(data_->query->findStraightPath(a, b, polys.data(), count, points.data(), nullptr, nullptr, &pointCount, count + 2))) return corners;
  corners.reserve(static_cast<std::size_t>(pointCount));
  for (int i = 0; i < pointCount; ++i) corners.push_back(FromFloats(&points[static_cast<std::size_t>(i) * 3]));
  return corners;
}

}  // namespace paseo

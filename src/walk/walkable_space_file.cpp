#include <DetourNavMesh.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/byte_reader.h"
#include "walk/walkable_space.h"
#include "walk/walkable_space_data.h"

namespace paseo {

namespace {

// docs/walkable-space.md describes the form.
constexpr char kMagic[4] = {'P', 'W', 'S', 'P'};
constexpr std::uint32_t kVersion = 1;
// Grids of at most this many tiles (what a build makes is far fewer), so that the references'
// bits always leave room for a tile's polygons.
constexpr std::int64_t kMaxFileGridTiles = std::int64_t{1} << 20;
constexpr std::size_t kMaxTilePolygons = 0x7fff;

class Writer {
public:
  void U8(std::uint8_t v) { bytes_.push_back(static_cast<char>(v)); }
  void U16(std::uint16_t v) {
    U8(static_cast<std::uint8_t>(v));
    U8(static_cast<std::uint8_t>(v >> 8));
  }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void F32(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    U32(bits);
  }
  void Point(const TAffineVector& v) {
    F32(v.x);
    F32(v.y);
    F32(v.z);
  }
  std::string Take() { return std::move(bytes_); }

private:
  std::string bytes_;
};

[[noreturn]] void Truncated(const char* what) { throw EReadError(std::string("the file ends inside ") + what); }

// Reads the form, checking each rule as it comes; a broken rule throws EReadError with what is
// wrong, which Load turns into the file's error.
class SpaceReader {
public:
  explicit SpaceReader(std::string_view bytes) : in_(bytes.data(), bytes.size(), Truncated) {}

  // Hands each tile to Detour as soon as it is read and checked; unless the space is to be
  // saved again, the tile's meshes then go, so that the file's form of the whole space is never
  // held beside Detour's.
  void Read(WalkableSpaceData& data) {
    char magic[4];
    in_.Bytes(magic, 4);
    Check(std::memcmp(magic, kMagic, 4) == 0, "not a walkable space");
    Check(in_.U32() == kVersion, "a version this program does not read");
    ReadShape(data.shape);
    ReadGrid(data.grid);
    const std::uint32_t regions = in_.U32();
    // A region takes 40 bytes at least.
    in_.Need(regions, 40, "the regions");
    data.regions.resize(regions);
    for (std::uint32_t r = 0; r < regions; ++r) ReadRegion(data.regions[r], static_cast<std::int32_t>(r), regions);
    const std::uint32_t tiles = in_.U32();
    const WalkableGrid& g = data.grid;
    Check(tiles <= static_cast<std::uint64_t>(g.tilesX) * static_cast<std::uint64_t>(g.tilesZ), "more tiles than its grid has");
    Check(tiles > 0 || regions == 0, "regions without ground");
    // A tile takes 80 bytes at least (its header and one polygon).
    in_.Need(tiles, 80, "the tiles");
    const std::size_t maxPolygons = tiles == 0 ? 0 : std::min(std::size_t{1} << (kTileAndPolygonBits - TileBits(tiles)), kMaxTilePolygons);
    std::vector<bool> taken(static_cast<std::size_t>(g.tilesX) * static_cast<std::size_t>(g.tilesZ), false);
    data.tiles.resize(tiles);
    Check(data.StartNavMesh(tiles), kRefused);
    for (std::uint32_t t = 0; t < tiles; ++t) {
      WalkableTile& tile = data.tiles[t];
      ReadTile(tile, g, maxPolygons, regions);
      const std::size_t slot = static_cast<std::size_t>(tile.z) * static_cast<std::size_t>(g.tilesX) + static_cast<std::size_t>(tile.x);
      Check(!taken[slot], "two tiles in one place");
      taken[slot] = true;
      Check(data.AddNavTile(t), kRefused);
      if (!data.saveable) tile.DropMeshes();
    }
    Check(in_.AtEnd(), "bytes after its end");
    Check(data.FinishNavMesh(), kRefused);
  }

private:
  static constexpr const char* kRefused = "Detour refuses its tiles";
  static void Check(bool rule, const char* what) {
    if (!rule) throw EReadError(what);
  }
  static bool Finite(const TAffineVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

  void ReadShape(WalkerShape& s) {
    s.radius = in_.F32();
    s.height = in_.F32();
    s.step = in_.F32();
    s.walkableCosine = in_.F32();
    Check(s.radius > 0 && s.radius < 1e4f && s.height > 0 && s.height < 1e4f && s.step >= 0 && s.step < 1e4f, "a body of no size");
    Check(s.walkableCosine >= 0 && s.walkableCosine <= 1, "a slope beyond what ground can be");
  }

  void ReadGrid(WalkableGrid& g) {
    g.cellSize = in_.F32();
    g.cellHeight = in_.F32();
    g.walkableHeight = in_.I32();
    g.walkableClimb = in_.I32();
    g.walkableRadius = in_.I32();
    g.tileCells = in_.I32();
    g.borderCells = in_.I32();
    g.origin = in_.Point();
    g.top = in_.F32();
    g.tilesX = in_.I32();
    g.tilesZ = in_.I32();
    Check(g.cellSize >= 1e-3f && g.cellSize <= 1e4f && g.cellHeight >= 1e-3f && g.cellHeight <= 1e4f, "cells of no size");
    Check(g.walkableHeight >= 3 && g.walkableHeight <= 255 && g.walkableClimb >= 0 && g.walkableClimb <= 255 && g.walkableRadius >= 0 &&
              g.walkableRadius <= 255,
          "a body measured in cells that Recast does not take");
    Check(g.tileCells >= 1 && g.tileCells <= 4096 && g.borderCells >= 0 && g.borderCells <= 4096, "tiles of no size");
    Check(Finite(g.origin) && std::isfinite(g.top) && g.top >= g.origin.y && std::fabs(g.origin.x) < 1e9f && std::fabs(g.origin.z) < 1e9f,
          "a grid out of this world");
    Check(g.tilesX >= 1 && g.tilesZ >= 1 && static_cast<std::int64_t>(g.tilesX) * g.tilesZ <= kMaxFileGridTiles, "a grid of too many tiles");
  }

  void ReadRegion(WalkableRegion& r, std::int32_t self, std::uint32_t regions) {
    r.area = in_.F32();
    r.coveredArea = in_.F32();
    r.height = in_.F32();
    r.min = in_.Point();
    r.max = in_.Point();
    Check(std::isfinite(r.area) && r.area >= 0 && std::isfinite(r.coveredArea) && r.coveredArea >= 0 && r.coveredArea <= r.area,
          "a region's area out of range");
    Check(std::isfinite(r.height) && Finite(r.min) && Finite(r.max) && r.min.x <= r.max.x && r.min.y <= r.max.y && r.min.z <= r.max.z,
          "a region's bounds out of order");
    const std::uint32_t reaches = in_.U32();
    Check(reaches < regions, "a region reaching more regions than there are");
    in_.Need(reaches, 4, "a region's reaches");
    r.reaches.resize(reaches);
    for (std::uint32_t i = 0; i < reaches; ++i) {
      const std::int32_t to = in_.I32();
      Check(to >= 0 && static_cast<std::uint32_t>(to) < regions && to != self, "a region reaching no region");
      Check(i == 0 || to > r.reaches[i - 1], "a region's reaches out of order");
      r.reaches[i] = to;
    }
  }

  void ReadTile(WalkableTile& tile, const WalkableGrid& g, std::size_t maxPolygons, std::uint32_t regions) {
    tile.x = in_.I32();
    tile.z = in_.I32();
    Check(tile.x >= 0 && tile.x < g.tilesX && tile.z >= 0 && tile.z < g.tilesZ, "a tile outside its grid");
    tile.bmin = in_.Point();
    tile.bmax = in_.Point();
    Check(Finite(tile.bmin) && Finite(tile.bmax), "a tile's bounds out of this world");
    // Detour quantises positions in the tile by its cells into 16 bits.
    for (int a = 0; a < 3; ++a) {
      const float cell = a == 1 ? g.cellHeight : g.cellSize;
      Check(tile.bmin[a] <= tile.bmax[a] && (tile.bmax[a] - tile.bmin[a]) / cell <= 65535.0f, "a tile's bounds out of order");
      Check(std::fabs(tile.bmin[a]) < 1e9f && std::fabs(tile.bmax[a]) < 1e9f, "a tile's bounds out of this world");
    }
    const std::uint32_t verts = in_.U32(), polys = in_.U32(), detailVerts = in_.U32(), detailTris = in_.U32();
    Check(verts >= 3 && verts <= static_cast<std::uint32_t>(kMaxTileVertices), "a tile's vertex count out of range");
    Check(polys >= 1 && polys <= maxPolygons, "a tile's polygon count out of range");
    in_.Need(verts, 6, "a tile's vertices");
    tile.verts.resize(static_cast<std::size_t>(verts) * 3);
    for (std::uint16_t& v : tile.verts) v = in_.U16();

    in_.Need(polys, 2 * kVertsPerPolygon * 2, "a tile's polygons");
    tile.polys.resize(static_cast<std::size_t>(polys) * 2 * kVertsPerPolygon);
    std::vector<int> corners(polys);
    for (std::uint32_t p = 0; p < polys; ++p) {
      std::uint16_t* poly = &tile.polys[static_cast<std::size_t>(p) * 2 * kVertsPerPolygon];
      for (int j = 0; j < 2 * kVertsPerPolygon; ++j) poly[j] = in_.U16();
      int n = 0;
      while (n < kVertsPerPolygon && poly[n] != RC_MESH_NULL_IDX) ++n;
      Check(n >= 3, "a polygon of fewer than three corners");
      for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b) Check(poly[a] != poly[b], "a polygon with a corner twice");
      corners[p] = n;
      for (int j = 0; j < kVertsPerPolygon; ++j) {
        const std::uint16_t v = poly[j], nei = poly[kVertsPerPolygon + j];
        if (j >= n) {
          Check(v == RC_MESH_NULL_IDX && nei == RC_MESH_NULL_IDX, "a polygon's unused corner in use");
          continue;
        }
        Check(v < verts, "a polygon's corner out of range");
        // No neighbour, a polygon of the tile, or the tile's side (0 to 3; 15 for none).
        const bool side = (nei & 0x8000) != 0 && (nei & 0x7ff0) == 0 && ((nei & 0xf) <= 3 || (nei & 0xf) == 0xf);
        Check(nei == RC_MESH_NULL_IDX || nei < polys || side, "a polygon's neighbour out of range");
      }
    }
    // A neighbour inside the tile shares the edge, the other way round, and names the polygon
    // back: Detour links what the neighbours say and walks those links without looking.
    for (std::uint32_t p = 0; p < polys; ++p) {
      const std::uint16_t* poly = &tile.polys[static_cast<std::size_t>(p) * 2 * kVertsPerPolygon];
      for (int j = 0; j < corners[p]; ++j) {
        const std::uint16_t nei = poly[kVertsPerPolygon + j];
        if (nei == RC_MESH_NULL_IDX || (nei & 0x8000) != 0) continue;
        const std::uint16_t* other = &tile.polys[static_cast<std::size_t>(nei) * 2 * kVertsPerPolygon];
        const std::uint16_t a = poly[j], b = poly[(j + 1) % corners[p]];
        bool shared = false;
        for (int k = 0; k < corners[nei] && !shared; ++k)
          shared = other[k] == b && other[(k + 1) % corners[nei]] == a && other[kVertsPerPolygon + k] == p;
        Check(shared, "polygons that are neighbours on one side only");
      }
    }

    in_.Need(polys, 16, "a tile's detail meshes");
    tile.detailMeshes.resize(static_cast<std::size_t>(polys) * 4);
    for (std::uint32_t& v : tile.detailMeshes) v = in_.U32();
    in_.Need(detailVerts, 12, "a tile's detail vertices");
    tile.detailVerts.resize(static_cast<std::size_t>(detailVerts) * 3);
    for (float& v : tile.detailVerts) v = in_.F32();
    for (std::uint32_t i = 0; i < detailVerts; ++i) {
      const float* v = &tile.detailVerts[static_cast<std::size_t>(i) * 3];
      for (int a = 0; a < 3; ++a) {
        const float margin = 1 + (a == 1 ? g.cellHeight : g.cellSize);
        Check(v[a] >= tile.bmin[a] - margin && v[a] <= tile.bmax[a] + margin, "a detail vertex outside its tile");
      }
    }
    in_.Need(detailTris, 4, "a tile's detail triangles");
    tile.detailTris.resize(static_cast<std::size_t>(detailTris) * 4);
    if (!tile.detailTris.empty()) in_.Bytes(tile.detailTris.data(), tile.detailTris.size());
    // Detour copies each polygon's own detail vertices apart: together no more than there are.
    std::uint64_t ownVertices = 0;
    for (std::uint32_t p = 0; p < polys; ++p) {
      const std::uint32_t* m = &tile.detailMeshes[static_cast<std::size_t>(p) * 4];
      const std::uint64_t vertBase = m[0], vertCount = m[1], triBase = m[2], triCount = m[3];
      const auto n = static_cast<std::uint64_t>(corners[p]);
      Check(vertCount >= n && vertCount - n <= 255 && vertBase + vertCount <= detailVerts, "a detail mesh's vertices out of range");
      Check(triCount >= 1 && triCount <= 255 && triBase + triCount <= detailTris, "a detail mesh's triangles out of range");
      ownVertices += vertCount - n;
      // Detour looks for the nearest edge among each triangle's outline edges and those it
      // has not seen from the other side (found by the corners' order), and takes one on trust.
      bool outline = false;
      for (std::uint64_t k = triBase; k < triBase + triCount; ++k) {
        const std::uint8_t* tri = &tile.detailTris[k * 4];
        for (int c = 0; c < 3; ++c) Check(tri[c] < vertCount, "a detail triangle's corner out of range");
        Check(tri[0] != tri[1] && tri[1] != tri[2] && tri[2] != tri[0], "a detail triangle with a corner twice");
        for (int e = 0; e < 3; ++e) outline = outline || (dtGetDetailTriEdgeFlags(tri[3], e) & DT_DETAIL_EDGE_BOUNDARY) != 0;
      }
      Check(outline, "a detail mesh without its outline");
    }
    Check(ownVertices <= detailVerts, "detail meshes sharing their vertices");

    in_.Need(polys, 5, "a tile's regions");
    tile.region.resize(polys);
    for (std::int32_t& r : tile.region) {
      r = in_.I32();
      Check(r >= 0 && static_cast<std::uint32_t>(r) < regions, "a polygon's region out of range");
    }
    tile.covered.resize(polys);
    for (std::uint8_t& c : tile.covered) {
      c = in_.U8();
      Check(c <= 1, "a polygon's cover neither yes nor no");
    }
  }

  ByteReader in_;
};

}  // namespace

std::string WalkableSpace::Save() const {
  if (!data_) return WalkableSpace().Save();
  PASEO_ASSERT(data_->saveable);
  Writer out;
  const WalkableSpaceData& data = *data_;
  for (const char c : kMagic) out.U8(static_cast<std::uint8_t>(c));
  out.U32(kVersion);
  out.F32(data.shape.radius);
  out.F32(data.shape.height);
  out.F32(data.shape.step);
  out.F32(data.shape.walkableCosine);
  const WalkableGrid& g = data.grid;
  out.F32(g.cellSize);
  out.F32(g.cellHeight);
  for (const int v : {g.walkableHeight, g.walkableClimb, g.walkableRadius, g.tileCells, g.borderCells}) out.I32(v);
  out.Point(g.origin);
  out.F32(g.top);
  out.I32(g.tilesX);
  out.I32(g.tilesZ);
  out.U32(static_cast<std::uint32_t>(data.regions.size()));
  for (const WalkableRegion& r : data.regions) {
    out.F32(r.area);
    out.F32(r.coveredArea);
    out.F32(r.height);
    out.Point(r.min);
    out.Point(r.max);
    out.U32(static_cast<std::uint32_t>(r.reaches.size()));
    for (const std::int32_t to : r.reaches) out.I32(to);
  }
  out.U32(static_cast<std::uint32_t>(data.tiles.size()));
  for (const WalkableTile& t : data.tiles) {
    out.I32(t.x);
    out.I32(t.z);
    out.Point(t.bmin);
    out.Point(t.bmax);
    out.U32(static_cast<std::uint32_t>(t.verts.size() / 3));
    out.U32(static_cast<std::uint32_t>(t.PolygonCount()));
    out.U32(static_cast<std::uint32_t>(t.detailVerts.size() / 3));
    out.U32(static_cast<std::uint32_t>(t.detailTris.size() / 4));
    for (const std::uint16_t v : t.verts) out.U16(v);
    for (const std::uint16_t v : t.polys) out.U16(v);
    for (const std::uint32_t v : t.detailMeshes) out.U32(v);
    for (const float v : t.detailVerts) out.F32(v);
    for (const std::uint8_t v : t.detailTris) out.U8(v);
    for (const std::int32_t r : t.region) out.I32(r);
    for (const std::uint8_t c : t.covered) out.U8(c);
  }
  return out.Take();
}

WalkableSpace WalkableSpace::Load(std::string_view bytes, const std::string& fileName, LoadFor purpose) {
  WalkableSpace space;
  space.data_->saveable = purpose == LoadFor::saving;
  try {
    SpaceReader(bytes).Read(*space.data_);
  } catch (const EReadError& e) {
    throw EWalkableSpaceFile("Walkable space file \"" + fileName + "\" is damaged: " + e.what());
  }
  return space;
}

}  // namespace paseo

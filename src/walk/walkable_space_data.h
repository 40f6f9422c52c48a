#pragma once

// What a walkable space holds, shared by its build, its queries and its file; not for callers.

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "walk/walkable_space.h"

namespace paseo {

// Recast's polygons have at most this many corners (Detour's limit too).
inline constexpr int kVertsPerPolygon = 6;
// Detour's 32-bit polygon references leave 22 bits to the tile and the polygon in it together
// (the rest is the tile's salt, which must keep 10).
inline constexpr int kTileAndPolygonBits = 22;
// No tile holds more vertices than a 16-bit index reaches (Recast stops below 0xffff).
inline constexpr int kMaxTileVertices = 0xfffe;

// The grid the space was built on: cells, the body measured in cells, and the tiles.
struct WalkableGrid {
  float cellSize = 0.1f;    // across (x and z)
  float cellHeight = 0.05f;  // up
  int walkableHeight = 3;   // cells of headroom the body needs
  int walkableClimb = 0;    // cells it steps up
  int walkableRadius = 0;   // cells the ground is eroded by from every edge
  int tileCells = 1;        // a tile's side, in cells
  int borderCells = 0;      // cells each tile sees beyond its side
  TAffineVector origin{0, 0, 0};  // the corner of tile (0, 0); y the lowest point of the level
  float top = 0;            // the highest point the heightfields reach
  int tilesX = 1, tilesZ = 1;
};

// One tile's polygon mesh and detail mesh as Recast leaves them (the form dtCreateNavMeshData
// takes), with the region and the cover of each polygon. Once Detour holds the tile, only a
// space that may be saved keeps the meshes: the questions read Detour's copy, the regions and
// the cover.
struct WalkableTile {
  std::int32_t x = 0, z = 0;
  TAffineVector bmin{0, 0, 0}, bmax{0, 0, 0};
  std::vector<std::uint16_t> verts;        // x, y, z in cells from bmin
  std::vector<std::uint16_t> polys;        // per polygon: corners, then neighbours
  std::vector<std::uint32_t> detailMeshes;  // per polygon: first vertex, vertices, first triangle, triangles
  std::vector<float> detailVerts;          // x, y, z
  std::vector<std::uint8_t> detailTris;     // three corners and the edge flags
  std::vector<std::int32_t> region;        // per polygon
  std::vector<std::uint8_t> covered;        // per polygon, 0 or 1

  // One region per polygon, whether the meshes are kept or not.
  std::size_t PolygonCount() const { return region.size(); }
  // Lets the meshes go (what Detour was given), keeping the regions and the cover.
  void DropMeshes();
};

struct NavMeshDeleter {
  void operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }
};
struct NavMeshQueryDeleter {
  void operator()(dtNavMeshQuery* query) const { dtFreeNavMeshQuery(query); }
};

// What a space holds, reachable from the helpers of its files (WalkableSpace::Data is private).
struct WalkableSpaceData {
  WalkerShape shape;
  WalkableGrid grid;
  std::vector<WalkableTile> tiles;
  std::vector<WalkableRegion> regions;
  // Whether the tiles keep their meshes, so that Save can write them: built spaces and those
  // loaded for saving. A space loaded for walking lets each tile's meshes go once Detour has it.
  bool saveable = true;

  std::unique_ptr<dtNavMesh, NavMeshDeleter> nav;
  // One query object, made once: its node pool is the searches' memory, so queries allocate
  // nothing of their own (which is also why a space answers one question at a time).
  std::unique_ptr<dtNavMeshQuery, NavMeshQueryDeleter> query;
  dtQueryFilter filter;
  // The queries' working lists, kept from call to call.
  mutable std::vector<dtPolyRef> pathPolys, foundPolys;
  mutable std::vector<float> pathPoints;

  // Makes Detour's mesh from the tiles, each added in order so that its polygons' references
  // are the same after a load; false, with no mesh, when Detour refuses one. In steps, for a
  // load that hands each tile over as it is read: StartNavMesh for that many tiles, AddNavTile
  // for tiles[0], tiles[1], ... in turn, FinishNavMesh.
  bool MakeNavMesh();
  bool StartNavMesh(std::size_t tileCount);
  bool AddNavTile(std::size_t i);
  bool FinishNavMesh();
  bool Fail();
  // The tile and polygon of a reference of this mesh; false for anything else.
  bool Locate(dtPolyRef ref, std::size_t& tile, std::size_t& polygon) const;
  std::int32_t RegionOf(dtPolyRef ref) const;
  // The centre of a polygon (mean of its corners, on its detail surface).
  TAffineVector Centre(dtPolyRef ref) const;
};

struct WalkableSpace::Data : WalkableSpaceData {};

// The bits Detour's references give the tile index for this many tiles.
int TileBits(std::size_t tiles);

}  // namespace paseo

#pragma once

// The regions of a walkable space and the outline of its ground; not for callers.

#include <cstdint>

#include "walk/walkable_space_data.h"

namespace paseo {

// An edge of the navigation mesh with no polygon beyond it (a wall, a drop, the level's end),
// and the level direction pointing out of its polygon.
struct BoundaryEdge {
  TAffineVector a, b, out;
  std::int32_t region;  // -1 before the regions are found
  std::size_t tile;
  int polygon;  // in its tile
};

// Calls f(edge) for every boundary edge of the mesh, once each.
template <class F>
void ForEachBoundaryEdge(const WalkableSpaceData& data, F&& f) {
  const dtNavMesh& nav = *data.nav;
  for (std::size_t t = 0; t < data.tiles.size(); ++t) {
    const dtMeshTile& tile = *nav.getTile(static_cast<int>(t));
    for (int p = 0; p < tile.header->polyCount; ++p) {
      const dtPoly& poly = tile.polys[p];
      unsigned linked = 0;
      for (unsigned k = poly.firstLink; k != DT_NULL_LINK; k = tile.links[k].next) linked |= 1u << tile.links[k].edge;
      float cx = 0, cz = 0;
      for (int i = 0; i < poly.vertCount; ++i) {
        cx += tile.verts[poly.verts[i] * 3];
        cz += tile.verts[poly.verts[i] * 3 + 2];
      }
      cx /= static_cast<float>(poly.vertCount);
      cz /= static_cast<float>(poly.vertCount);
      for (int j = 0; j < poly.vertCount; ++j) {
        if ((linked & (1u << j)) != 0) continue;
        const float* va = &tile.verts[poly.verts[j] * 3];
        const float* vb = &tile.verts[poly.verts[(j + 1) % poly.vertCount] * 3];
        const float dx = vb[0] - va[0], dz = vb[2] - va[2];
        const float length = std::sqrt(dx * dx + dz * dz);
        if (!(length > 1e-5f)) continue;
        TAffineVector out{dz / length, 0, -dx / length};
        if (out.x * ((va[0] + vb[0]) * 0.5f - cx) + out.z * ((va[2] + vb[2]) * 0.5f - cz) < 0) out = out * -1.0f;
        f(BoundaryEdge{{va[0], va[1], va[2]}, {vb[0], vb[1], vb[2]}, out, data.tiles[t].region[static_cast<std::size_t>(p)], t, p});
      }
    }
  }
}

// Numbers the polygons' regions (connected through Detour's links, largest first), and fills
// in each region's area, cover, height, bounds and the regions it drops to.
void FindRegions(WalkableSpaceData& data, const LevelTriangles& level);

}  // namespace paseo

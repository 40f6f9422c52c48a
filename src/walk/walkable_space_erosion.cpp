#include "walk/walkable_space_erosion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace paseo {

namespace {

// The distance squared, in cells, between the square of cell (cx, cz) and side dir of cell
// (bx, bz): both boxes along the axes, so the gaps along x and z make it.
float SquareToSide(int cx, int cz, int bx, int bz, int dir) {
  // Recast's directions: 0 is -x, 1 is +z, 2 is +x, 3 is -z.
  float x0 = static_cast<float>(bx), x1 = x0 + 1, z0 = static_cast<float>(bz), z1 = z0 + 1;
  if (dir == 0) x1 = x0;
  if (dir == 2) x0 = x1;
  if (dir == 1) z0 = z1;
  if (dir == 3) z1 = z0;
  const float gx = std::max({0.0f, x0 - static_cast<float>(cx + 1), static_cast<float>(cx) - x1});
  const float gz = std::max({0.0f, z0 - static_cast<float>(cz + 1), static_cast<float>(cz) - z1});
  return gx * gx + gz * gz;
}

float SquareToSquare(int ax, int az, int bx, int bz) {
  const float gx = static_cast<float>(std::max({0, bx - (ax + 1), ax - (bx + 1)}));
  const float gz = static_cast<float>(std::max({0, bz - (az + 1), az - (bz + 1)}));
  return gx * gx + gz * gz;
}

}  // namespace

void ErodeWalkableArea(rcCompactHeightfield& chf, float clearance) {
  const int w = chf.width, h = chf.height;
  const auto spans = static_cast<std::size_t>(chf.spanCount);
  std::vector<std::uint16_t> spanX(spans), spanZ(spans);
  for (int z = 0; z < h; ++z)
    for (int x = 0; x < w; ++x) {
      const rcCompactCell& c = chf.cells[x + z * w];
      for (unsigned i = c.index; i < c.index + static_cast<unsigned>(c.count); ++i) {
        spanX[i] = static_cast<std::uint16_t>(x);
        spanZ[i] = static_cast<std::uint16_t>(z);
      }
    }
  // The walkable neighbour of span i in dir, or -1.
  const auto neighbour = [&](std::size_t i, int dir) -> long {
    const rcCompactSpan& s = chf.spans[i];
    const int con = rcGetCon(s, dir);
    if (con == RC_NOT_CONNECTED) return -1;
    const int ax = spanX[i] + rcGetDirOffsetX(dir), az = spanZ[i] + rcGetDirOffsetY(dir);
    const long n = static_cast<long>(chf.cells[ax + az * w].index) + con;
    return chf.areas[n] == RC_NULL_AREA ? -1 : n;
  };

  // Which sides of each walkable span have no walkable neighbour across them.
  std::vector<std::uint8_t> blocked(spans, 0);
  for (std::size_t i = 0; i < spans; ++i) {
    if (chf.areas[i] == RC_NULL_AREA) continue;
    for (int dir = 0; dir < 4; ++dir)
      if (neighbour(i, dir) < 0) blocked[i] |= static_cast<std::uint8_t>(1u << dir);
  }
  // Recast's chamfer distance (2 a side, 3 a diagonal) from the spans with a blocked side, in
  // two sweeps. It never falls short of the distance between the cells' centres and overshoots
  // it by at most 11.8%, so it settles most spans, and only those between need the exact look.
  constexpr std::uint16_t kFar = 0xffff;
  std::vector<std::uint16_t> chamfer(spans, kFar);
  for (std::size_t i = 0; i < spans; ++i)
    if (blocked[i] != 0) chamfer[i] = 0;
  const auto relax = [&](std::size_t i, int dir, int turn) {
    const long a = neighbour(i, dir);
    if (a < 0) return;
    chamfer[i] = static_cast<std::uint16_t>(std::min<int>(chamfer[i], chamfer[static_cast<std::size_t>(a)] + 2));
    const long b = neighbour(static_cast<std::size_t>(a), turn);
    if (b >= 0) chamfer[i] = static_cast<std::uint16_t>(std::min<int>(chamfer[i], chamfer[static_cast<std::size_t>(b)] + 3));
  };
  for (int z = 0; z < h; ++z)
    for (int x = 0; x < w; ++x) {
      const rcCompactCell& c = chf.cells[x + z * w];
      for (unsigned i = c.index; i < c.index + static_cast<unsigned>(c.count); ++i)
        if (chf.areas[i] != RC_NULL_AREA) {
          relax(i, 0, 3);
          relax(i, 3, 2);
        }
    }
  for (int z = h - 1; z >= 0; --z)
    for (int x = w - 1; x >= 0; --x) {
      const rcCompactCell& c = chf.cells[x + z * w];
      for (unsigned i = c.index; i < c.index + static_cast<unsigned>(c.count); ++i)
        if (chf.areas[i] != RC_NULL_AREA) {
          relax(i, 2, 1);
          relax(i, 1, 0);
        }
    }
  // In cells: the nearest blocked side is at most half a cell beyond its span's centre, and at
  // least a diagonal's length nearer than that centre is to the far corners of the two cells.
  const float surelyNear = 2 * (clearance - 0.5f), surelyClear = 2 * 1.118f * (clearance + 1.415f);

  // Each span left looks at the blocked sides of the spans round it, through its neighbours
  // (another storey's sides are not its own), only as far as the clearance.
  const float limit = clearance * clearance;
  std::vector<std::uint32_t> seen(spans, 0);
  std::uint32_t stamp = 0;
  std::vector<std::uint8_t> eroded(spans, 0);
  std::vector<std::uint32_t> near;
  for (std::size_t s = 0; s < spans; ++s) {
    if (chf.areas[s] == RC_NULL_AREA || chamfer[s] >= surelyClear) continue;
    if (chamfer[s] < surelyNear) {
      eroded[s] = 1;
      continue;
    }
    const int sx = spanX[s], sz = spanZ[s];
    ++stamp;
    near.assign(1, static_cast<std::uint32_t>(s));
    seen[s] = stamp;
    bool tooNear = false;
    for (std::size_t head = 0; head < near.size() && !tooNear; ++head) {
      const std::uint32_t i = near[head];
      for (int dir = 0; dir < 4 && !tooNear; ++dir)
        if ((blocked[i] & (1u << dir)) != 0 && SquareToSide(sx, sz, spanX[i], spanZ[i], dir) < limit) tooNear = true;
      for (int dir = 0; dir < 4 && !tooNear; ++dir) {
        const long n = neighbour(i, dir);
        if (n < 0 || seen[static_cast<std::size_t>(n)] == stamp) continue;
        seen[static_cast<std::size_t>(n)] = stamp;
        if (SquareToSquare(sx, sz, spanX[static_cast<std::size_t>(n)], spanZ[static_cast<std::size_t>(n)]) < limit)
          near.push_back(static_cast<std::uint32_t>(n));
      }
    }
    eroded[s] = tooNear ? 1 : 0;
  }
  for (std::size_t i = 0; i < spans; ++i)
    if (eroded[i] != 0) chf.areas[i] = RC_NULL_AREA;
}

}  // namespace paseo

#include "walk/walkable_space_erosion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace paseo {

namespace {

bool InsideField(const rcCompactHeightfield& chf, int x, int z) { return x >= 0 && z >= 0 && x < chf.width && z < chf.height; }

float SquareToSquare(int ax, int az, int bx, int bz) {
  const float gx = static_cast<float>(std::max({0, bx - (ax + 1), ax - (bx + 1)}));
  const float gz = static_cast<float>(std::max({0, bz - (az + 1), az - (bz + 1)}));
  return gx * gx + gz * gz;
}

}  // namespace

void ErodeWalkableArea(rcCompactHeightfield& chf, const rcHeightfield& solid, const ErosionBody& body) {
  const float cs = chf.cs, ch = chf.ch;
  const float clearance = (body.radius + body.margin) / cs, edge = body.edge / cs;
  // Cells of the border this far from the field's edge reach no cell of the tile itself.
  const int outer = std::max(0, body.border - static_cast<int>(std::ceil(clearance)) - 1);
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
      if (neighbour(i, dir) < 0 && InsideField(chf, spanX[i] + rcGetDirOffsetX(dir), spanZ[i] + rcGetDirOffsetY(dir)))
        blocked[i] |= static_cast<std::uint8_t>(1u << dir);
    // The tile's border is rasterised only as far as the triangles filed with it reach, so its
    // outer cells are ragged: their sides are nobody's concern but this border's, and marking
    // them would make the whole border a band of exact checks.
    if (spanX[i] < outer || spanZ[i] < outer || spanX[i] >= w - outer || spanZ[i] >= h - outer) blocked[i] = 0;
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
  // Whatever the body could touch lies across a blocked side (a wall's foot, a drop's edge),
  // so a span whose chamfer distance from every blocked side is surely beyond the clearance is
  // clear; its distance overshoots by at most 11.8%, and the side is half a cell beyond the
  // span's centre.
  const float surelyClear = 2 * 1.118f * (clearance + 1.415f);
  // Each span left looks at the columns round it for solid in the body's height over its floor,
  // the capsule's own shape deciding how near: full radius where its sides are, less where its
  // rounded bottom passes over a low step's edge or its top under a beam.
  const float limit = clearance * clearance;
  const int reach = static_cast<int>(std::ceil(clearance)) + 1;
  const float r = body.radius, bottom = body.step + r, top = body.height - r;
  std::vector<std::uint8_t> eroded(spans, 0);
  for (std::size_t s = 0; s < spans; ++s) {
    if (chf.areas[s] == RC_NULL_AREA || chamfer[s] >= surelyClear) continue;
    // Spans this near the field's edge lie in the tile's border, which no polygon takes (the
    // border is wider than the reach): what lies beyond is another tile's to judge.
    if (spanX[s] < reach || spanZ[s] < reach || spanX[s] >= w - reach || spanZ[s] >= h - reach) continue;
    // The feet keep back from an edge (a drop), so a wall's top is no path.
    if (chamfer[s] < 2 * edge) {
      eroded[s] = 1;
      continue;
    }
    const int sx = spanX[s], sz = spanZ[s];
    // The walker's lower sphere rests on the highest ground it touches within a step (on a
    // stair, the next step's edge, as a ramp up to it), so the body may rise from the span's
    // floor or from there: both must be clear. Cells are taken at their nearest, so the rise
    // is never underestimated.
    const int own = chf.spans[s].y, climb = static_cast<int>(std::floor(body.step / ch)), probe = static_cast<int>(std::ceil(body.probe / cs));
    float raised = 0;
    for (int z = std::max(0, sz - probe); z <= std::min(h - 1, sz + probe); ++z)
      for (int x = std::max(0, sx - probe); x <= std::min(w - 1, sx + probe); ++x) {
        const float gap2 = SquareToSquare(sx, sz, x, z) * cs * cs;
        if (gap2 >= body.probe * body.probe) continue;
        const float sink = body.probe - std::sqrt(body.probe * body.probe - gap2);
        const rcCompactCell& c = chf.cells[x + z * w];
        for (unsigned i = c.index; i < c.index + static_cast<unsigned>(c.count); ++i)
          if (chf.spans[i].y > own && chf.spans[i].y <= own + climb)
            raised = std::max(raised, static_cast<float>(chf.spans[i].y - own) * ch - sink);
      }
    bool tooNear = false;
    for (int z = std::max(0, sz - reach); z <= std::min(h - 1, sz + reach) && !tooNear; ++z)
      for (int x = std::max(0, sx - reach); x <= std::min(w - 1, sx + reach) && !tooNear; ++x) {
        const float gap2 = SquareToSquare(sx, sz, x, z);
        if (gap2 >= limit) continue;
        const float gap = std::sqrt(gap2) * cs;
        for (const rcSpan* piece = solid.spans[x + z * solid.width]; piece != nullptr && !tooNear; piece = piece->next)
          for (const float rise : {0.0f, raised}) {
            // The solid's part within the body's height, above the feet.
            const float lo = std::max(static_cast<float>(static_cast<int>(piece->smin) - own) * ch - rise, body.step);
            const float hi = std::min(static_cast<float>(static_cast<int>(piece->smax) - own) * ch - rise, body.height);
            if (!(hi > lo)) continue;
            const float dy = hi < bottom ? bottom - hi : lo > top ? lo - top : 0.0f;
            const float across = std::sqrt(std::max(0.0f, r * r - dy * dy));
            if (gap < across + body.margin) tooNear = true;
          }
      }
    eroded[s] = tooNear ? 1 : 0;
  }
  for (std::size_t i = 0; i < spans; ++i)
    if (eroded[i] != 0) chf.areas[i] = RC_NULL_AREA;
}

}  // namespace paseo

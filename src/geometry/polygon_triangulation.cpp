#include "geometry/polygon_triangulation.h"

#include <algorithm>
#include <cmath>

namespace paseo {

namespace {

void AddTriangle(std::vector<std::int32_t>& triangles, std::int32_t a, std::int32_t b, std::int32_t c) {
  triangles.push_back(a);
  triangles.push_back(b);
  triangles.push_back(c);
}

// Triangles (0, k, k + 1): exact for convex polygons, and harmless for polygons without area.
void Fan(std::size_t n, std::vector<std::int32_t>& triangles) {
  for (std::size_t k = 1; k + 1 < n; ++k)
    AddTriangle(triangles, 0, static_cast<std::int32_t>(k), static_cast<std::int32_t>(k + 1));
}

}  // namespace

TriangulationResult TriangulatePolygon(std::span<const TAffineVector> corners, std::vector<std::int32_t>& triangles,
                                       PolygonScratch& s) {
  const std::size_t n = corners.size();
  if (n <= 3) {
    if (n == 3) AddTriangle(triangles, 0, 1, 2);
    return trExact;
  }

  // Newell's normal: each component is twice the signed area of the polygon projected on the
  // plane across that axis. Summed in double, so that large coordinates with small polygons
  // keep their digits.
  double nx = 0, ny = 0, nz = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const TAffineVector& a = corners[i];
    const TAffineVector& b = corners[i + 1 == n ? 0 : i + 1];
    nx += (static_cast<double>(a.y) - b.y) * (static_cast<double>(a.z) + b.z);
    ny += (static_cast<double>(a.z) - b.z) * (static_cast<double>(a.x) + b.x);
    nz += (static_cast<double>(a.x) - b.x) * (static_cast<double>(a.y) + b.y);
  }
  const double ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
  const double largest = std::max({ax, ay, az});
  if (!(largest > 0) || !std::isfinite(largest)) {
    Fan(n, triangles);
    return trExact;
  }

  // Projected on the plane of the two other axes, mirrored when needed so that the polygon
  // runs counter-clockwise there; the triangles keep the polygon's winding either way.
  s.x.resize(n);
  s.y.resize(n);
  const int drop = az >= ax && az >= ay ? 2 : (ax >= ay ? 0 : 1);
  const double along = drop == 2 ? nz : (drop == 0 ? nx : ny);
  const double mirror = along < 0 ? -1.0 : 1.0;
  for (std::size_t i = 0; i < n; ++i) {
    const TAffineVector& p = corners[i];
    switch (drop) {
      case 0: s.x[i] = p.y, s.y[i] = p.z * mirror; break;
      case 1: s.x[i] = p.z, s.y[i] = p.x * mirror; break;
      default: s.x[i] = p.x, s.y[i] = p.y * mirror; break;
    }
  }
  const double* x = s.x.data();
  const double* y = s.y.data();
  // Twice the signed area of (a, b, c): positive for a left turn.
  auto turn = [x, y](std::int32_t a, std::int32_t b, std::int32_t c) {
    return (x[b] - x[a]) * (y[c] - y[a]) - (y[b] - y[a]) * (x[c] - x[a]);
  };

  const auto count = static_cast<std::int32_t>(n);
  s.prev.resize(n);
  s.next.resize(n);
  s.convex.resize(n);
  std::int32_t* prev = s.prev.data();
  std::int32_t* next = s.next.data();
  std::uint8_t* convex = s.convex.data();
  bool allConvex = true;
  for (std::int32_t i = 0; i < count; ++i) {
    prev[i] = i == 0 ? count - 1 : i - 1;
    next[i] = i + 1 == count ? 0 : i + 1;
    const double t = turn(prev[i], i, next[i]);
    convex[i] = t > 0;
    if (t < 0) allConvex = false;
  }
  if (allConvex) {
    Fan(n, triangles);
    return trExact;
  }

  // Ear clipping. A convex corner is an ear when no other corner lies inside the triangle it
  // makes with its neighbours or on its edges: after earlier cuts a polygon's edge may run
  // through corners (the valleys of a comb), and such an ear would cover the gaps beyond them.
  // Only corners that are not convex can be in the way, so only they are tested; corners at
  // the same place as the ear's own (a polygon touching itself) are not in the way.
  auto inTheWay = [&](std::int32_t p, std::int32_t i, std::int32_t q, std::int32_t j) {
    if ((x[j] == x[p] && y[j] == y[p]) || (x[j] == x[i] && y[j] == y[i]) || (x[j] == x[q] && y[j] == y[q]))
      return false;
    return turn(p, i, j) >= 0 && turn(i, q, j) >= 0 && turn(q, p, j) >= 0;
  };
  // Steps per corner: up to 512 (every ear test of a polygon of 512 corners), and past 4,096
  // corners fewer, so that the whole work stays under about 8 * 2^21 steps plus 128 a corner:
  // a polygon of millions of corners is split in a second, not in minutes.
  const std::int64_t perCorner = count <= 4096 ? std::min(count, 512) : std::max<std::int64_t>(16, (std::int64_t{1} << 21) / count);
  const std::int64_t budget = 8 * static_cast<std::int64_t>(count) * perCorner + 64;
  std::int64_t spent = 0;
  std::int32_t left = count;
  std::int32_t i = 0;
  std::int32_t stalled = 0;  // corners tried since the last cut
  while (left > 3) {
    if (spent > budget) {
      // Out of budget: the rest as a fan from the corner at hand.
      for (std::int32_t b = next[i]; next[b] != i; b = next[b]) AddTriangle(triangles, i, b, next[b]);
      return trApproximate;
    }
    bool ear = convex[i] != 0;
    if (ear) {
      for (std::int32_t j = next[next[i]]; j != prev[i]; j = next[j]) {
        ++spent;
        if (!convex[j] && inTheWay(prev[i], i, next[i], j)) {
          ear = false;
          break;
        }
      }
    }
    ++spent;
    if (!ear && stalled >= left) {
      // A whole round without an ear. Corners on a straight line come first: cutting one
      // adds a triangle of no area and covers nothing wrongly. Without any, the polygon
      // crosses itself (or is too flat for doubles to tell) and has no right answer: the
      // corner at hand is cut anyway, so the loop still ends.
      ear = true;
      std::int32_t j = i;
      do {
        spent += 1;
        if (turn(prev[j], j, next[j]) == 0) {
          i = j;
          break;
        }
        j = next[j];
      } while (j != i);
    }
    if (ear) {
      const std::int32_t p = prev[i];
      const std::int32_t q = next[i];
      AddTriangle(triangles, p, i, q);
      next[p] = q;
      prev[q] = p;
      --left;
      stalled = 0;
      convex[p] = turn(prev[p], p, q) > 0;
      convex[q] = turn(p, q, next[q]) > 0;
      i = q;
    } else {
      i = next[i];
      ++stalled;
    }
  }
  AddTriangle(triangles, prev[i], i, next[i]);
  return trExact;
}

}  // namespace paseo

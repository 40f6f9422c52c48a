#include "walk/level_triangles.h"

#include <algorithm>
#include <cmath>

#include "models/base_mesh.h"
#include "platform/core/matrix.h"

namespace paseo {

namespace {

// Columns of about a metre: a wall or a step falls in a few, a floor slab in some dozens.
constexpr float kCellSize = 1.0f;
// At most this many columns a side; a larger level gets wider ones.
constexpr int kMaxColumns = 1024;
// A triangle over more columns than this (a whole terrain in one) is met by every query rather
// than filed in each.
constexpr int kWideTriangle = 256;
// The room a person needs over a floor (the walker's height), and the steepest a floor faces
// (45 degrees, as the walker's walkable slope).
constexpr float kRoomAbove = 1.8f;
constexpr float kFloorCosine = 0.7071f;

// The parameters s, t of the points of segments p1-q1 and p2-q2 nearest each other (Ericson
// 5.1.9), each clamped to its segment.
void ClosestSegmentSegment(const TAffineVector& p1, const TAffineVector& q1, const TAffineVector& p2, const TAffineVector& q2,
                           TAffineVector& c1, TAffineVector& c2) {
  const TAffineVector d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  const float a = Dot(d1, d1), e = Dot(d2, d2), f = Dot(d2, r);
  float s = 0, t = 0;
  if (a <= 1e-12f && e <= 1e-12f) {
    c1 = p1;
    c2 = p2;
    return;
  }
  if (a <= 1e-12f) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    const float c = Dot(d1, r);
    if (e <= 1e-12f) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      const float b = Dot(d1, d2), denom = a * e - b * b;
      s = denom > 1e-12f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  c1 = p1 + d1 * s;
  c2 = p2 + d2 * t;
}

}  // namespace

TAffineVector ClosestPointOnTriangle(const TAffineVector& p, const TAffineVector& a, const TAffineVector& b, const TAffineVector& c) {
  // Which Voronoi region of the triangle p lies in, vertex, edge or face, by barycentric tests.
  const TAffineVector ab = b - a, ac = c - a, ap = p - a;
  const float d1 = Dot(ab, ap), d2 = Dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return a;
  const TAffineVector bp = p - b;
  const float d3 = Dot(ab, bp), d4 = Dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;
  const float vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  const TAffineVector cp = p - c;
  const float d5 = Dot(ab, cp), d6 = Dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  const float denom = va + vb + vc;
  if (!(std::fabs(denom) > 0)) return a;  // a degenerate triangle: its first corner
  const float v = vb / denom, w = vc / denom;
  return a + ab * v + ac * w;
}

float SegmentTriangleDistanceSquared(const TAffineVector& p0, const TAffineVector& p1, const WalkTriangle& t, TAffineVector& onSegment,
                                     TAffineVector& onTriangle) {
  // The segment crossing the triangle: distance 0 there.
  const float s0 = Dot(p0 - t.a, t.normal), s1 = Dot(p1 - t.a, t.normal);
  if ((s0 > 0) != (s1 > 0) && s0 != s1) {
    const TAffineVector x = p0 + (p1 - p0) * (s0 / (s0 - s1));
    const TAffineVector q = ClosestPointOnTriangle(x, t.a, t.b, t.c);
    const TAffineVector d = x - q;
    if (Dot(d, d) <= 1e-10f) {
      onSegment = x;
      onTriangle = q;
      return 0;
    }
  }
  // Otherwise the nearest points are an end of the segment and the face, or the segment and
  // an edge.
  float best = 3.4e38f;
  const auto consider = [&](const TAffineVector& s, const TAffineVector& q) {
    const TAffineVector d = s - q;
    const float d2 = Dot(d, d);
    if (d2 < best) {
      best = d2;
      onSegment = s;
      onTriangle = q;
    }
  };
  consider(p0, ClosestPointOnTriangle(p0, t.a, t.b, t.c));
  consider(p1, ClosestPointOnTriangle(p1, t.a, t.b, t.c));
  const TAffineVector corners[3] = {t.a, t.b, t.c};
  for (int i = 0; i < 3; ++i) {
    TAffineVector c1, c2;
    ClosestSegmentSegment(p0, p1, corners[i], corners[(i + 1) % 3], c1, c2);
    consider(c1, c2);
  }
  return best;
}

std::int32_t LevelTriangles::AddMesh(TBaseMesh& mesh) {
  const auto number = static_cast<std::int32_t>(meshes_.size());
  meshes_.push_back(&mesh);
  const TMatrix world = mesh.WorldMatrix();
  TAffineVectorList normals;
  const std::unique_ptr<TAffineVectorList> collected = mesh.MeshObjects.CollectAllTriangles(nullptr, &normals);
  const TAffineVectorList& corners = *collected;
  const bool haveNormals = normals.Count() == corners.Count();
  for (int i = 0; i + 2 < corners.Count(); i += 3) {
    WalkTriangle t;
    t.a = TransformPoint(corners[i], world);
    t.b = TransformPoint(corners[i + 1], world);
    t.c = TransformPoint(corners[i + 2], world);
    const TAffineVector n = Cross(t.b - t.a, t.c - t.a);
    const float length = std::sqrt(Dot(n, n));
    // Triangles without area, or off in infinity, stop nothing.
    if (!(length > 0) || !std::isfinite(length)) continue;
    t.normal = n * (1 / length);
    // Which way a triangle faces is told by its vertex normals where it has them: exporters
    // keep those right more often than the corners' order.
    if (haveNormals) {
      const TAffineVector sum = normals[i] + normals[i + 1] + normals[i + 2];
      const TAffineVector turned{sum.x * world.m[0][0] + sum.y * world.m[1][0] + sum.z * world.m[2][0],
                                 sum.x * world.m[0][1] + sum.y * world.m[1][1] + sum.z * world.m[2][1],
                                 sum.x * world.m[0][2] + sum.y * world.m[1][2] + sum.z * world.m[2][2]};
      if (Dot(turned, t.normal) < 0) t.normal = t.normal * -1.0f;
    }
    t.minY = std::min({t.a.y, t.b.y, t.c.y});
    t.maxY = std::max({t.a.y, t.b.y, t.c.y});
    t.mesh = number;
    triangles_.push_back(t);
  }
  return number;
}

void LevelTriangles::AddMeshes(const std::vector<TBaseMesh*>& meshes) {
  std::size_t total = triangles_.size();
  for (TBaseMesh* mesh : meshes) total += static_cast<std::size_t>(mesh->MeshObjects.CountTriangles());
  triangles_.reserve(total);
  for (TBaseMesh* mesh : meshes) AddMesh(*mesh);
}

void LevelTriangles::Build() {
  seen_.assign(triangles_.size(), 0);
  stamp_ = 0;
  starts_.clear();
  entries_.clear();
  wide_.clear();
  columns_x_ = columns_z_ = 0;
  if (triangles_.empty()) return;
  float loX = 3.4e38f, loZ = 3.4e38f, hiX = -3.4e38f, hiZ = -3.4e38f;
  lowest_y_ = 3.4e38f;
  for (const WalkTriangle& t : triangles_) {
    lowest_y_ = std::min(lowest_y_, t.minY);
    loX = std::min({loX, t.a.x, t.b.x, t.c.x});
    hiX = std::max({hiX, t.a.x, t.b.x, t.c.x});
    loZ = std::min({loZ, t.a.z, t.b.z, t.c.z});
    hiZ = std::max({hiZ, t.a.z, t.b.z, t.c.z});
  }
  const float extent = std::max(hiX - loX, hiZ - loZ);
  cell_ = std::max(kCellSize, extent / kMaxColumns);
  origin_x_ = loX;
  origin_z_ = loZ;
  columns_x_ = std::clamp(static_cast<int>((hiX - loX) / cell_) + 1, 1, kMaxColumns + 1);
  columns_z_ = std::clamp(static_cast<int>((hiZ - loZ) / cell_) + 1, 1, kMaxColumns + 1);
  const std::size_t cells = static_cast<std::size_t>(columns_x_) * static_cast<std::size_t>(columns_z_);
  // Two passes: count each column's triangles, then fill them in (one array for all).
  starts_.assign(cells + 1, 0);
  const auto span = [&](const WalkTriangle& t, int& x0, int& x1, int& z0, int& z1) {
    x0 = Column(std::min({t.a.x, t.b.x, t.c.x}), origin_x_, columns_x_);
    x1 = Column(std::max({t.a.x, t.b.x, t.c.x}), origin_x_, columns_x_);
    z0 = Column(std::min({t.a.z, t.b.z, t.c.z}), origin_z_, columns_z_);
    z1 = Column(std::max({t.a.z, t.b.z, t.c.z}), origin_z_, columns_z_);
    return (x1 - x0 + 1) * (z1 - z0 + 1) <= kWideTriangle;
  };
  for (std::size_t i = 0; i < triangles_.size(); ++i) {
    int x0, x1, z0, z1;
    if (!span(triangles_[i], x0, x1, z0, z1)) continue;
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) ++starts_[static_cast<std::size_t>(z) * static_cast<std::size_t>(columns_x_) + static_cast<std::size_t>(x) + 1];
  }
  for (std::size_t c = 0; c < cells; ++c) starts_[c + 1] += starts_[c];
  entries_.resize(starts_[cells]);
  std::vector<std::uint32_t> fill(starts_.begin(), starts_.end() - 1);
  for (std::size_t i = 0; i < triangles_.size(); ++i) {
    int x0, x1, z0, z1;
    if (!span(triangles_[i], x0, x1, z0, z1)) {
      wide_.push_back(static_cast<std::int32_t>(i));
      continue;
    }
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x)
        entries_[fill[static_cast<std::size_t>(z) * static_cast<std::size_t>(columns_x_) + static_cast<std::size_t>(x)]++] = static_cast<std::int32_t>(i);
  }
  TurnFloorsUp();
}

void LevelTriangles::TurnFloorsUp() {
  const TAffineVector up{0, 1, 0};
  for (WalkTriangle& t : triangles_) {
    if (t.normal.y > -kFloorCosine) continue;
    // Room over its middle or over a point towards any corner (a table may stand over the
    // middle of a floor of two triangles); a slab's underside has its top over every point.
    const TAffineVector middle = (t.a + t.b + t.c) * (1.0f / 3);
    bool room = false;
    const TAffineVector corners[4] = {middle, t.a, t.b, t.c};
    for (const TAffineVector& corner : corners) {
      TAffineVector from = Lerp(middle, corner, 0.8f);
      from.y += 1e-3f;
      RayHit hit;
      if (!Raycast(from, up, kRoomAbove, hit)) {
        room = true;
        break;
      }
    }
    if (room) t.normal = t.normal * -1.0f;
  }
}

void LevelTriangles::Clear() {
  triangles_.clear();
  meshes_.clear();
  starts_.clear();
  entries_.clear();
  wide_.clear();
  seen_.clear();
  columns_x_ = columns_z_ = 0;
}

bool LevelTriangles::Raycast(const TAffineVector& origin, const TAffineVector& direction, float length, RayHit& hit) const {
  const TAffineVector end = origin + direction * length;
  const TAffineVector lo{std::min(origin.x, end.x), std::min(origin.y, end.y), std::min(origin.z, end.z)};
  const TAffineVector hi{std::max(origin.x, end.x), std::max(origin.y, end.y), std::max(origin.z, end.z)};
  bool found = false;
  hit.distance = length;
  // Moeller and Trumbore's test, both faces counting: a wall stops the view from either side.
  ForEachNear(lo, hi, [&](const WalkTriangle& t) {
    const TAffineVector e1 = t.b - t.a, e2 = t.c - t.a;
    const TAffineVector p = Cross(direction, e2);
    const float det = Dot(e1, p);
    if (std::fabs(det) < 1e-12f) return;
    const float inv = 1 / det;
    const TAffineVector s = origin - t.a;
    const float u = Dot(s, p) * inv;
    if (u < 0 || u > 1) return;
    const TAffineVector q = Cross(s, e1);
    const float v = Dot(direction, q) * inv;
    if (v < 0 || u + v > 1) return;
    const float d = Dot(e2, q) * inv;
    if (d >= 0 && d < hit.distance) {
      hit.distance = d;
      hit.mesh = t.mesh;
      found = true;
    }
  });
  return found;
}

}  // namespace paseo

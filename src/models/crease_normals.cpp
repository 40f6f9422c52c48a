#include "models/crease_normals.h"

#include <cmath>
#include <cstring>
#include <array>
#include <unordered_map>

#include "platform/core/exceptions.h"

namespace paseo {

namespace {

struct Normal3 {
  double x = 0, y = 0, z = 0;
};

// What decides a weld: the position's and the key's bits, as stored.
using WeldKey = std::array<std::uint32_t, 3 + kMaxCreaseKeyWidth>;

struct WeldKeyHash {
  std::size_t operator()(const WeldKey& k) const {
    std::uint64_t h = 1469598103934665603ull;
    for (const std::uint32_t w : k) h = (h ^ w) * 1099511628211ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

WeldKey KeyOf(std::span<const TAffineVector> positions, std::span<const float> keys, std::size_t keyWidth, std::uint32_t v) {
  WeldKey k{};
  std::memcpy(k.data(), &positions[v].x, sizeof(float));
  std::memcpy(k.data() + 1, &positions[v].y, sizeof(float));
  std::memcpy(k.data() + 2, &positions[v].z, sizeof(float));
  if (keyWidth > 0) std::memcpy(k.data() + 3, keys.data() + static_cast<std::size_t>(v) * keyWidth, keyWidth * sizeof(float));
  return k;
}

}  // namespace

void BuildCreaseNormals(std::span<const TAffineVector> positions, std::span<const std::uint32_t> triangles,
                        std::span<const float> keys, std::size_t keyWidth, bool invert, float creaseCos,
                        CreaseNormals& out) {
  out.source.clear();
  out.normals.clear();
  out.corners.assign(triangles.size(), 0);
  const std::size_t vertexCount = positions.size();
  PASEO_ASSERT(keyWidth <= kMaxCreaseKeyWidth && (keyWidth == 0 || keys.size() == vertexCount * keyWidth));
  const std::size_t faceCount = triangles.size() / 3;
  for (std::size_t i = 0; i < faceCount * 3; ++i) PASEO_ASSERT(triangles[i] < vertexCount);

  // 1. Weld: each input vertex that a triangle reads to the first of its bytes.
  std::vector<std::uint32_t> welded(vertexCount, UINT32_MAX);
  {
    std::unordered_map<WeldKey, std::uint32_t, WeldKeyHash> first;
    first.reserve(vertexCount);
    for (std::size_t i = 0; i < faceCount * 3; ++i) {
      const std::uint32_t v = triangles[i];
      if (welded[v] != UINT32_MAX) continue;
      welded[v] = first.try_emplace(KeyOf(positions, keys, keyWidth, v), v).first->second;
    }
  }

  // 2. The faces' normals, in double from the single-precision corners; their length is twice
  // the area, which weights the sums.
  std::vector<Normal3> faceNormal(faceCount);
  const double sign = invert ? -1 : 1;
  for (std::size_t f = 0; f < faceCount; ++f) {
    const TAffineVector& a = positions[triangles[f * 3]];
    const TAffineVector& b = positions[triangles[f * 3 + 1]];
    const TAffineVector& c = positions[triangles[f * 3 + 2]];
    const double ux = static_cast<double>(b.x) - a.x, uy = static_cast<double>(b.y) - a.y, uz = static_cast<double>(b.z) - a.z;
    const double vx = static_cast<double>(c.x) - a.x, vy = static_cast<double>(c.y) - a.y, vz = static_cast<double>(c.z) - a.z;
    faceNormal[f] = {sign * (uy * vz - uz * vy), sign * (uz * vx - ux * vz), sign * (ux * vy - uy * vx)};
  }
  const auto unit = [](const Normal3& n) {
    const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (!(length > 0) || !std::isfinite(length)) return Normal3{};
    return Normal3{n.x / length, n.y / length, n.z / length};
  };

  // 3. The faces round each welded vertex, as one list per vertex in a single array.
  std::vector<std::uint32_t> start(vertexCount + 1, 0);
  for (std::size_t i = 0; i < faceCount * 3; ++i) ++start[welded[triangles[i]] + 1];
  for (std::size_t v = 0; v < vertexCount; ++v) start[v + 1] += start[v];
  std::vector<std::uint32_t> cornersAt(faceCount * 3);  // corner indices, grouped by vertex
  {
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < faceCount * 3; ++i) cornersAt[fill[welded[triangles[i]]]++] = static_cast<std::uint32_t>(i);
  }

  // 4. Round each vertex, the groups within the crease angle: one output vertex each.
  struct Group {
    Normal3 seed;  // the unit normal of its first face
    Normal3 sum;
    std::uint32_t vertex;
  };
  std::vector<Group> groups;
  for (std::size_t v = 0; v < vertexCount; ++v) {
    if (start[v] == start[v + 1]) continue;
    groups.clear();
    for (std::uint32_t k = start[v]; k < start[v + 1]; ++k) {
      const std::uint32_t corner = cornersAt[k];
      const Normal3& n = faceNormal[corner / 3];
      const Normal3 u = unit(n);
      const bool none = u.x == 0 && u.y == 0 && u.z == 0;
      Group* into = nullptr;
      for (Group& g : groups) {
        const bool seedless = g.seed.x == 0 && g.seed.y == 0 && g.seed.z == 0;
        if (none || seedless || u.x * g.seed.x + u.y * g.seed.y + u.z * g.seed.z >= creaseCos) {
          into = &g;
          if (seedless && !none) g.seed = u;
          break;
        }
      }
      if (into == nullptr) {
        groups.push_back({u, {}, static_cast<std::uint32_t>(out.source.size())});
        out.source.push_back(static_cast<std::uint32_t>(v));
        out.normals.emplace_back();
        into = &groups.back();
      }
      if (!none) {
        into->sum.x += n.x;
        into->sum.y += n.y;
        into->sum.z += n.z;
      }
      out.corners[corner] = into->vertex;
    }
    for (const Group& g : groups) {
      const Normal3 u = unit(g.sum);
      out.normals[g.vertex] = {static_cast<float>(u.x), static_cast<float>(u.y), static_cast<float>(u.z)};
    }
  }
}

}  // namespace paseo

#include "models/vertex_tangents.h"

#include <cmath>
#include <vector>

namespace paseo {

TVector SomeTangent(const TAffineVector& normal) {
  // Across the normal from whichever axis it leans least towards.
  const TAffineVector axis = std::fabs(normal.x) < 0.9f ? TAffineVector{1, 0, 0} : TAffineVector{0, 1, 0};
  TAffineVector t = axis - normal * Dot(axis, normal);
  const float length = std::sqrt(Dot(t, t));
  if (!(length > 1e-6f)) return {1, 0, 0, 1};
  return {t.x / length, t.y / length, t.z / length, 1};
}

void BuildVertexTangents(std::span<const TAffineVector> positions, std::span<const TAffineVector> normals,
                         std::span<const TTexPoint> texCoords, std::span<const std::uint32_t> corners, std::span<TVector> out) {
  const std::size_t n = out.size();
  if (positions.size() < n || normals.size() < n || texCoords.size() < n) {
    for (std::size_t v = 0; v < n; ++v) out[v] = SomeTangent(v < normals.size() ? normals[v] : TAffineVector{0, 0, 1});
    return;
  }
  std::vector<TAffineVector> sums(2 * n, TAffineVector{0, 0, 0});  // s direction, t direction
  for (std::size_t c = 0; c + 2 < corners.size(); c += 3) {
    const std::uint32_t a = corners[c], b = corners[c + 1], d = corners[c + 2];
    if (a >= n || b >= n || d >= n) continue;
    const TAffineVector e1 = positions[b] - positions[a], e2 = positions[d] - positions[a];
    const float s1 = texCoords[b].s - texCoords[a].s, t1 = texCoords[b].t - texCoords[a].t;
    const float s2 = texCoords[d].s - texCoords[a].s, t2 = texCoords[d].t - texCoords[a].t;
    const float area = s1 * t2 - s2 * t1;
    if (!(std::fabs(area) > 1e-12f) || !std::isfinite(area)) continue;
    const float r = 1 / area;
    const TAffineVector sDir = (e1 * t2 - e2 * t1) * r, tDir = (e2 * s1 - e1 * s2) * r;
    if (!std::isfinite(sDir.x + sDir.y + sDir.z + tDir.x + tDir.y + tDir.z)) continue;
    for (const std::uint32_t v : {a, b, d}) {
      sums[2 * v] += sDir;
      sums[2 * v + 1] += tDir;
    }
  }
  for (std::size_t v = 0; v < n; ++v) {
    const TAffineVector& normal = normals[v];
    const TAffineVector t = sums[2 * v] - normal * Dot(normal, sums[2 * v]);
    const float length = std::sqrt(Dot(t, t));
    if (!(length > 1e-12f) || !std::isfinite(length)) {
      out[v] = SomeTangent(normal);
      continue;
    }
    const float w = Dot(Cross(normal, t), sums[2 * v + 1]) < 0 ? -1.0f : 1.0f;
    out[v] = {t.x / length, t.y / length, t.z / length, w};
  }
}

}  // namespace paseo

#include "formats/stl/stl_mesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/vertex_welding.h"

namespace paseo::stl {

namespace {

// A vertex shared by more faces than this takes one normal for all of them: comparing every
// pair of its faces would cost their square.
constexpr std::int32_t kMaxCreaseValence = 64;

TAffineVector Unit(const TAffineVector& v) {
  const float length = Length(v);
  return length > 0 && std::isfinite(length) ? v * (1 / length) : TAffineVector{0, 0, 0};
}

}  // namespace

IndexedMesh BuildIndexedMesh(std::span<const TAffineVector> corners) {
  IndexedMesh mesh;
  float extent = 0;
  for (const TAffineVector& p : corners)
    for (const float c : {p.x, p.y, p.z})
      if (std::isfinite(c)) extent = std::max(extent, std::fabs(c));
  const WeldedPoints welded = WeldPoints(corners, extent * kRelativeTolerance);
  const std::vector<TAffineVector>& points = welded.vertices;

  // The triangles, and each one's area-weighted normal (none for those whose corners merged).
  std::vector<std::int32_t> faces;
  std::vector<TAffineVector> faceNormals;
  faces.reserve(corners.size());
  faceNormals.reserve(corners.size() / 3);
  for (std::size_t i = 0; i + 2 < corners.size(); i += 3) {
    const std::int32_t a = welded.indexOf[i], b = welded.indexOf[i + 1], c = welded.indexOf[i + 2];
    faces.insert(faces.end(), {a, b, c});
    const auto pa = points[static_cast<std::size_t>(a)];
    faceNormals.push_back(Cross(points[static_cast<std::size_t>(b)] - pa, points[static_cast<std::size_t>(c)] - pa));
  }

  // The faces around each vertex (counted, then placed).
  const std::size_t v = points.size();
  std::vector<std::int32_t> start(v + 1, 0);
  // A face is listed once per corner at the vertex: one whose corners merged, twice.
  for (const std::int32_t k : faces) ++start[static_cast<std::size_t>(k) + 1];
  for (std::size_t k = 0; k < v; ++k) start[k + 1] += start[k];
  std::vector<std::int32_t> around(faces.size());
  {
    std::vector<std::int32_t> fill(start.begin(), start.end() - 1);
    for (std::size_t c = 0; c < faces.size(); ++c) around[static_cast<std::size_t>(fill[static_cast<std::size_t>(faces[c])]++)] = static_cast<std::int32_t>(c / 3);
  }

  // Per corner, its normal: the sum over the vertex's faces that meet this corner's face at
  // less than the crease angle. Where all of a vertex's faces are that close to their mean,
  // every pair is close and the vertex has one normal, found without comparing pairs.
  const float creaseCos = std::cos(kCreaseDegrees * std::numbers::pi_v<float> / 180);
  const float halfCos = std::cos(kCreaseDegrees * std::numbers::pi_v<float> / 360);
  std::vector<TAffineVector> unit(faceNormals.size());
  for (std::size_t f = 0; f < faceNormals.size(); ++f) unit[f] = Unit(faceNormals[f]);
  mesh.triangles.resize(faces.size());
  mesh.positions.reserve(v);
  mesh.normals.reserve(v);
  for (std::size_t p = 0; p < v; ++p) {
    const std::int32_t first = start[p], last = start[p + 1];
    if (first == last) continue;
    TAffineVector sum{0, 0, 0};
    for (std::int32_t k = first; k < last; ++k) sum = sum + faceNormals[static_cast<std::size_t>(around[static_cast<std::size_t>(k)])];
    const TAffineVector mean = Unit(sum);
    bool smooth = last - first > kMaxCreaseValence;
    if (!smooth) {
      smooth = true;
      for (std::int32_t k = first; k < last && smooth; ++k) smooth = Dot(unit[static_cast<std::size_t>(around[static_cast<std::size_t>(k)])], mean) >= halfCos;
    }
    // A face whose corners merged meets the vertex twice: both corners take it.
    const auto place = [&](std::int32_t face, std::int32_t vertex) {
      for (int c = 0; c < 3; ++c)
        if (faces[static_cast<std::size_t>(face) * 3 + static_cast<std::size_t>(c)] == static_cast<std::int32_t>(p))
          mesh.triangles[static_cast<std::size_t>(face) * 3 + static_cast<std::size_t>(c)] = vertex;
    };
    if (smooth) {
      const auto vertex = static_cast<std::int32_t>(mesh.positions.size());
      mesh.positions.push_back(points[p]);
      mesh.normals.push_back(mean);
      for (std::int32_t k = first; k < last; ++k) place(around[static_cast<std::size_t>(k)], vertex);
      continue;
    }
    const auto firstVertex = static_cast<std::int32_t>(mesh.positions.size());
    for (std::int32_t k = first; k < last; ++k) {
      const std::int32_t face = around[static_cast<std::size_t>(k)];
      TAffineVector n{0, 0, 0};
      for (std::int32_t j = first; j < last; ++j) {
        const std::int32_t other = around[static_cast<std::size_t>(j)];
        if (Dot(unit[static_cast<std::size_t>(face)], unit[static_cast<std::size_t>(other)]) >= creaseCos) n = n + faceNormals[static_cast<std::size_t>(other)];
      }
      n = Unit(n);
      // Corners whose normals came out the same share a vertex.
      std::int32_t vertex = -1;
      for (auto w = firstVertex; w < static_cast<std::int32_t>(mesh.positions.size()) && vertex < 0; ++w)
        if (mesh.normals[static_cast<std::size_t>(w)] == n) vertex = w;
      if (vertex < 0) {
        vertex = static_cast<std::int32_t>(mesh.positions.size());
        mesh.positions.push_back(points[p]);
        mesh.normals.push_back(n);
      }
      place(face, vertex);
    }
  }
  return mesh;
}

}  // namespace paseo::stl

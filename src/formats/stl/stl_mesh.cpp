#include "formats/stl/stl_mesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/vertex_welding.h"
#include "platform/core/parallel_for.h"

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
  const unsigned threads = corners.size() >= (std::size_t{1} << 16) ? ReaderThreads() : 1;
  const std::size_t chunks = threads > 1 ? 8 * std::size_t{threads} : 1;
  const auto range = [chunks](std::size_t c, std::size_t count) { return std::pair{c * count / chunks, (c + 1) * count / chunks}; };

  std::vector<float> extents(chunks, 0);
  ParallelFor(chunks, threads, [&](std::size_t c) {
    const auto [from, to] = range(c, corners.size());
    float extent = 0;
    for (std::size_t i = from; i < to; ++i)
      for (const float v : {corners[i].x, corners[i].y, corners[i].z})
        if (std::isfinite(v)) extent = std::max(extent, std::fabs(v));
    extents[c] = extent;
  });
  const float extent = *std::max_element(extents.begin(), extents.end());
  WeldedPoints welded = WeldPoints(corners, extent * kRelativeTolerance);
  const std::vector<TAffineVector>& points = welded.vertices;

  // The triangles are the merged corners three by three; each one's area-weighted normal (none
  // for those whose corners merged).
  std::vector<std::int32_t> faces = std::move(welded.indexOf);
  faces.resize(faces.size() / 3 * 3);
  std::vector<TAffineVector> faceNormals(faces.size() / 3);
  ParallelFor(chunks, threads, [&](std::size_t c) {
    const auto [from, to] = range(c, faceNormals.size());
    for (std::size_t f = from; f < to; ++f) {
      const TAffineVector& pa = points[static_cast<std::size_t>(faces[3 * f])];
      faceNormals[f] = Cross(points[static_cast<std::size_t>(faces[3 * f + 1])] - pa, points[static_cast<std::size_t>(faces[3 * f + 2])] - pa);
    }
  });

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
  // every pair is close and the vertex has one normal, found without comparing pairs. Vertices
  // are worked on side by side: first each one's normals are found and counted, then, with
  // every vertex's place in the output known, written.
  const float creaseCos = std::cos(kCreaseDegrees * std::numbers::pi_v<float> / 180);
  const float halfCos = std::cos(kCreaseDegrees * std::numbers::pi_v<float> / 360);
  std::vector<TAffineVector> unit(faceNormals.size());
  ParallelFor(chunks, threads, [&](std::size_t c) {
    for (std::size_t f = c * unit.size() / chunks; f < (c + 1) * unit.size() / chunks; ++f) unit[f] = Unit(faceNormals[f]);
  });
  // A vertex's distinct normals, in the order of its faces, and each face's among them.
  struct Creased {
    std::vector<TAffineVector> normals;
    std::vector<std::int32_t> of;  // per face around the vertex
  };
  const auto crease = [&](std::size_t p, Creased& out) {
    out.normals.clear();
    out.of.clear();
    const std::int32_t first = start[p], last = start[p + 1];
    for (std::int32_t k = first; k < last; ++k) {
      const std::size_t face = static_cast<std::size_t>(around[static_cast<std::size_t>(k)]);
      TAffineVector n{0, 0, 0};
      for (std::int32_t j = first; j < last; ++j) {
        const std::size_t other = static_cast<std::size_t>(around[static_cast<std::size_t>(j)]);
        if (Dot(unit[face], unit[other]) >= creaseCos) n = n + faceNormals[other];
      }
      n = Unit(n);
      // Corners whose normals came out the same share a vertex.
      std::size_t w = 0;
      while (w < out.normals.size() && !(out.normals[w] == n)) ++w;
      if (w == out.normals.size()) out.normals.push_back(n);
      out.of.push_back(static_cast<std::int32_t>(w));
    }
  };
  std::vector<TAffineVector> means(v);
  std::vector<std::int32_t> outputs(v + 1, 0);  // per vertex: 0 smooth (one output), else its count
  ParallelFor(chunks, threads, [&](std::size_t c) {
    Creased creased;
    for (std::size_t p = c * v / chunks; p < (c + 1) * v / chunks; ++p) {
      const std::int32_t first = start[p], last = start[p + 1];
      if (first == last) continue;
      TAffineVector sum{0, 0, 0};
      for (std::int32_t k = first; k < last; ++k) sum = sum + faceNormals[static_cast<std::size_t>(around[static_cast<std::size_t>(k)])];
      means[p] = Unit(sum);
      bool smooth = true;
      if (last - first <= kMaxCreaseValence)
        for (std::int32_t k = first; k < last && smooth; ++k) smooth = Dot(unit[static_cast<std::size_t>(around[static_cast<std::size_t>(k)])], means[p]) >= halfCos;
      if (smooth) continue;
      crease(p, creased);
      outputs[p] = static_cast<std::int32_t>(creased.normals.size());
    }
  });
  std::vector<std::int32_t> base(v + 1, 0);
  for (std::size_t p = 0; p < v; ++p) base[p + 1] = base[p] + (start[p] == start[p + 1] ? 0 : std::max(outputs[p], 1));
  mesh.positions.resize(static_cast<std::size_t>(base[v]));
  mesh.normals.resize(static_cast<std::size_t>(base[v]));
  mesh.triangles.resize(faces.size());
  ParallelFor(chunks, threads, [&](std::size_t c) {
    Creased creased;
    for (std::size_t p = c * v / chunks; p < (c + 1) * v / chunks; ++p) {
      const std::int32_t first = start[p], last = start[p + 1];
      if (first == last) continue;
      // A face whose corners merged meets the vertex twice: both corners take it.
      const auto place = [&](std::int32_t face, std::int32_t vertex) {
        for (std::size_t k = 0; k < 3; ++k)
          if (faces[static_cast<std::size_t>(face) * 3 + k] == static_cast<std::int32_t>(p)) mesh.triangles[static_cast<std::size_t>(face) * 3 + k] = vertex;
      };
      if (outputs[p] == 0) {
        mesh.positions[static_cast<std::size_t>(base[p])] = points[p];
        mesh.normals[static_cast<std::size_t>(base[p])] = means[p];
        for (std::int32_t k = first; k < last; ++k) place(around[static_cast<std::size_t>(k)], base[p]);
        continue;
      }
      crease(p, creased);
      for (std::size_t w = 0; w < creased.normals.size(); ++w) {
        mesh.positions[static_cast<std::size_t>(base[p]) + w] = points[p];
        mesh.normals[static_cast<std::size_t>(base[p]) + w] = creased.normals[w];
      }
      for (std::int32_t k = first; k < last; ++k) place(around[static_cast<std::size_t>(k)], base[p] + creased.of[static_cast<std::size_t>(k - first)]);
    }
  });
  return mesh;
}

}  // namespace paseo::stl

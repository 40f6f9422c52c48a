#include "render/mesh_clusters.h"

#include <meshoptimizer.h>

#include <vector>

#include "models/mesh_object.h"
#include "render/mesh_geometry.h"

namespace paseo {

void SplitIntoClusters(const TMeshObject& mesh, MeshGeometry& geometry, std::uint32_t maxTriangles) {
  if (maxTriangles == 0) return;
  GeometryData& d = geometry.data;
  const std::uint32_t maxIndices = maxTriangles * 3;
  bool any = false;
  for (const MeshGeometry::Range& range : geometry.ranges) any = any || range.indexCount > maxIndices;
  if (!any) return;

  // The vertices' places as meshoptimizer reads them; a vertex whose position is missing sits
  // at the origin (the draw reads a zero position for it too).
  const std::uint32_t vertexCount = d.VertexCount();
  const auto positionCount = static_cast<std::uint32_t>(mesh.Positions.Count());
  std::vector<float> places(static_cast<std::size_t>(vertexCount) * 3, 0.0f);
  for (std::uint32_t v = 0; v < vertexCount; ++v) {
    const std::uint32_t p = d.positionSource[v];
    if (p >= positionCount) continue;
    const TAffineVector& at = mesh.Positions.Data()[p];
    places[v * 3] = at.x;
    places[v * 3 + 1] = at.y;
    places[v * 3 + 2] = at.z;
  }

  std::vector<MeshGeometry::Range> split;
  std::vector<std::uint32_t> sorted;
  for (const MeshGeometry::Range& range : geometry.ranges) {
    if (range.indexCount <= maxIndices) {
      split.push_back(range);
      continue;
    }
    std::uint32_t* indices = d.indices.data() + range.firstIndex;
    sorted.resize(range.indexCount);
    meshopt_spatialSortTriangles(sorted.data(), indices, range.indexCount, places.data(), vertexCount, 3 * sizeof(float));
    std::copy(sorted.begin(), sorted.end(), indices);
    for (std::uint32_t first = 0; first < range.indexCount; first += maxIndices) {
      MeshGeometry::Range cluster = range;
      cluster.firstIndex = range.firstIndex + first;
      cluster.indexCount = std::min(maxIndices, range.indexCount - first);
      split.push_back(cluster);
    }
  }
  geometry.ranges = std::move(split);
}

}  // namespace paseo

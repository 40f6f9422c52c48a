#pragma once

#include <cstdint>

namespace paseo {

class TMeshObject;
struct MeshGeometry;

// Triangles a cluster holds at most: enough that a frame's batches stay few (a million
// triangles make about 250), few enough that the view volume skips most of a big mesh that
// reaches round the viewer.
inline constexpr std::uint32_t kClusterTriangles = 4096;

// Cuts every range of more than maxTriangles triangles into clusters of at most that many,
// each a range of the same face group: the range's triangles are first put in spatial order
// (meshoptimizer's, along a space-filling curve through their centres) so that each cluster
// covers a compact piece of the mesh. Ranges no larger keep their triangles in their order.
// Call before the ranges are measured.
void SplitIntoClusters(const TMeshObject& mesh, MeshGeometry& geometry, std::uint32_t maxTriangles = kClusterTriangles);

}  // namespace paseo

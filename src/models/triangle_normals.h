#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "models/mesh_enums.h"
#include "platform/core/vector_lists.h"

namespace paseo {

class TBaseMeshObject;

// The triangles that position indices describe, three corners each (odd triangles of a strip
// turned round), checked once against a number of positions. The frames of an animated model
// share one such topology, so their normals are rebuilt from it together.
class TTriangleTopology {
public:
  // Indices read as mlTriangleList (whole triples) or mlTriangleStrip. Another layout, or an
  // index that a triangle reads outside 0 .. vertexCount - 1, raises EAssertionFailed.
  TTriangleTopology(const TIntegerList& indices, TMeshLayout layout, int vertexCount);

  int VertexCount() const { return vertex_count_; }
  std::size_t TriangleCount() const { return corners_.size() / 3; }
  const std::int32_t* Corners() const { return corners_.data(); }

private:
  std::vector<std::int32_t> corners_;
  int vertex_count_ = 0;
};

// TBaseMeshObject::RebuildNormals for every object, each with as many positions as the
// topology counts (EAssertionFailed otherwise, before any normals change). Several objects go
// through one pass side by side, each its own lane of the vector registers, with the
// single-precision operations of the one-object rule in the same order: the normals are the
// same bit for bit.
void RebuildNormalsTogether(const TTriangleTopology& topology, std::span<TBaseMeshObject* const> objects);

}  // namespace paseo

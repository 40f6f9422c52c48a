#pragma once

#include <cstdint>
#include <vector>

#include "formats/gltf/gltf_document.h"

namespace paseo {

// One primitive's vertices as the conversion uses them, in the primitive's own coordinates.
struct GltfPrimitiveData {
  std::vector<float> positions;  // x, y, z per vertex
  std::vector<float> normals;    // x, y, z per vertex, or empty
  std::vector<float> tangents;   // x, y, z, w per vertex, or empty (always for Draco)
  std::vector<float> texCoords;  // s, t per vertex (glTF's: t grows downwards), or empty
  std::vector<std::uint32_t> triangles;  // three vertex indices per triangle, each below the count
  std::vector<std::uint32_t> order;      // scratch: the vertex numbers in drawing order
  std::uint32_t VertexCount() const { return static_cast<std::uint32_t>(positions.size() / 3); }
};

// Reads a triangle, strip or fan primitive (indexed or not, plain, quantised or sparse
// accessors, or Draco-compressed) with the given texture coordinate set (0 or 1). Raises
// EGLTFError for data that breaks the format's rules, such as an index past the vertices. data
// is emptied first; its lists keep their memory from one primitive to the next.
void ReadGltfPrimitive(const GltfDocument& document, const GltfPrimitive& primitive, std::uint32_t texCoordSet, GltfPrimitiveData& data);

// The items of an accessor as floats, components per item as stored; normalised integers
// become -1..1 or 0..1, other integers their value.
void ReadAccessorFloats(const GltfDocument& document, std::uint32_t accessor, std::vector<float>& out);

// The Draco-compressed part of a primitive, decoded into data (positions, normals, the
// coordinate set and triangles).
void DecodeDracoPrimitive(const GltfDocument& document, const GltfPrimitive& primitive, std::uint32_t texCoordSet,
                          GltfPrimitiveData& data);

}  // namespace paseo

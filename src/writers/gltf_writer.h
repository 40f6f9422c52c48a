#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace paseo {

// glTF 2.0 files made from plain data, for tests, benchmarks and fuzz seeds. Accessors are
// written plainly (floats, 32-bit indices) with their bounds; what a test needs beyond that it
// edits in the JSON.

struct GltfOutPrimitive {
  std::vector<float> positions;  // x, y, z per vertex
  std::vector<float> normals;    // empty: none
  std::vector<float> texCoords;  // s, t per vertex; empty: none
  std::vector<float> tangents;   // x, y, z, w per vertex; empty: none
  std::vector<std::uint32_t> indices;  // empty: not indexed
  int material = -1;
  int mode = 4;  // triangles
};

struct GltfOutMesh {
  std::string name;
  std::vector<GltfOutPrimitive> primitives;
};

struct GltfOutNode {
  std::string name;
  int mesh = -1;
  std::vector<int> children;
  std::optional<std::array<float, 3>> translation, scale;
  std::optional<std::array<float, 4>> rotation;  // x, y, z, w
  std::optional<std::array<float, 16>> matrix;   // column-major
};

struct GltfOutMaterial {
  std::string name;
  std::array<float, 4> baseColor{1, 1, 1, 1};
  std::string picture;      // picture file bytes (PNG, JPEG) kept in the buffer; empty: none
  std::string pictureUri;   // or a file beside the model
  std::string alphaMode;    // "", "BLEND", "MASK"
  bool doubleSided = false;
  bool unlit = false;
  float metallic = 0, roughness = 1;
  std::array<float, 3> emissive{0, 0, 0};  // written when not black
  // Picture file bytes kept in the buffer for the maps; empty: none.
  std::string normalPicture{}, occlusionPicture{}, emissivePicture{}, metallicRoughnessPicture{};
  float normalScale = 1, occlusionStrength = 1;  // written when the map is
};

struct GltfOutModel {
  std::vector<GltfOutMesh> meshes;
  std::vector<GltfOutNode> nodes;  // none: one node per mesh
  std::vector<GltfOutMaterial> materials;
  std::vector<int> sceneNodes;     // none: every node without a parent
};

// The JSON of the model and the bytes of its one buffer. bufferUri: the buffer's "uri"
// (a file name, or a data URI when empty and embed is true); for a .glb leave both empty.
struct GltfOutFiles {
  std::string json;
  std::string buffer;
};
GltfOutFiles GltfParts(const GltfOutModel& model, const std::string& bufferUri, bool embed);

// A .gltf with its buffer as a data URI.
std::string GltfEmbeddedFile(const GltfOutModel& model);
// A .glb: the JSON chunk and the buffer as its binary chunk.
std::string GlbFile(const GltfOutModel& model);
// A .glb from JSON text and a binary chunk as given (for files a test breaks on purpose).
std::string GlbFromParts(const std::string& json, const std::string& bin);

}  // namespace paseo

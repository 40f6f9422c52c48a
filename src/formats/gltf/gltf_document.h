#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/exceptions.h"

namespace paseo {

// The largest .gltf, .glb or buffer file read.
inline constexpr std::uint64_t kMaxGltfFileBytes = std::uint64_t{1} << 32;

// A glTF file that cannot be read; the message names the file and what is wrong.
class EGLTFError : public Exception {
public:
  using Exception::Exception;
};

// The parts of a glTF 2.0 document the reader uses, as plain records whose references have all
// been checked against the document: every index below names an existing item, every byte
// range lies inside its buffer. ReadGltfDocument does the checking, so the conversion only
// reads.

enum GltfComponent : std::uint16_t {
  gcByte = 5120,
  gcUnsignedByte = 5121,
  gcShort = 5122,
  gcUnsignedShort = 5123,
  gcUnsignedInt = 5125,
  gcFloat = 5126,
};

// Bytes of one component of that type (0 for a value that is none of them).
std::uint32_t GltfComponentSize(std::uint32_t componentType);

struct GltfBufferView {
  std::uint32_t buffer = 0;
  std::uint64_t byteOffset = 0;
  std::uint64_t byteLength = 0;
  std::uint32_t byteStride = 0;  // 0: elements are packed
  // Why its bytes cannot be read ("bufferView 2 reaches past the end of its data"); empty when
  // they can. Only what a model needs makes this an error: an optional attribute is left out.
  std::string damage;
};

struct GltfSparse {
  std::uint32_t count = 0;
  std::uint32_t indicesView = 0;
  std::uint64_t indicesOffset = 0;
  std::uint32_t indicesComponent = gcUnsignedInt;
  std::uint32_t valuesView = 0;
  std::uint64_t valuesOffset = 0;
};

struct GltfAccessor {
  std::int32_t bufferView = -1;  // -1: zeros (sparse values may replace some)
  std::uint64_t byteOffset = 0;
  std::uint32_t componentType = gcFloat;
  bool normalized = false;
  std::uint32_t count = 0;
  std::uint32_t components = 1;  // SCALAR 1, VEC2 2, VEC3 3, VEC4 4, MAT2 4, MAT3 9, MAT4 16
  bool hasSparse = false;
  GltfSparse sparse;
  std::string damage;  // as a bufferView's: its own, or its view's
};

struct GltfImage {
  std::string name;
  std::int32_t bufferView = -1;
  std::string uri;  // percent-decoded; a data URI stays as written
};

// A texture as a material names it: the picture, the coordinate set and the transform.
struct GltfTextureRef {
  std::int32_t image = -1;  // -1: none
  std::uint32_t texCoord = 0;
  bool hasTransform = false;
  float offset[2] = {0, 0};
  float rotation = 0;
  float scale[2] = {1, 1};
};

enum GltfAlphaMode : std::uint8_t { gamOpaque, gamMask, gamBlend };

struct GltfMaterial {
  std::string name;
  std::array<float, 4> baseColor{1, 1, 1, 1};
  GltfTextureRef baseColorTexture;
  float metallic = 1, roughness = 1;
  std::array<float, 3> emissive{0, 0, 0};
  // The maps daylight draws; a reference the document cannot satisfy is left out with a warning.
  GltfTextureRef metallicRoughnessTexture, normalTexture, occlusionTexture, emissiveTexture;
  float normalScale = 1, occlusionStrength = 1;
  GltfAlphaMode alphaMode = gamOpaque;
  float alphaCutoff = 0.5f;
  bool doubleSided = false;
  bool unlit = false;
};

enum GltfMode : std::uint8_t { gmPoints, gmLines, gmLineLoop, gmLineStrip, gmTriangles, gmTriangleStrip, gmTriangleFan };

// A Draco-compressed primitive: the bytes of its bufferView and the attribute ids in them.
struct GltfDraco {
  std::uint32_t bufferView = 0;
  std::int32_t position = -1, normal = -1;
  std::int32_t texCoord[2] = {-1, -1};
};

struct GltfPrimitive {
  std::uint32_t mode = gmTriangles;
  std::int32_t indices = -1;
  std::int32_t position = -1;
  std::int32_t normal = -1;
  std::int32_t tangent = -1;  // VEC4 floats or normalised integers; one of another type is left out
  std::int32_t texCoord[2] = {-1, -1};
  std::int32_t material = -1;
  bool hasDraco = false;
  GltfDraco draco;
};

struct GltfMesh {
  std::string name;
  std::vector<GltfPrimitive> primitives;
};

struct GltfNode {
  std::string name;
  std::int32_t mesh = -1;
  std::vector<std::uint32_t> children;
  // The node's local transform, column-major as glTF stores matrices (column vectors).
  std::array<double, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct GltfDocument {
  std::string fileName;
  // The bytes of each buffer, and of each view that EXT_meshopt_compression decoded (the view
  // then names that buffer with offset 0). A .glb's buffer is its binary chunk, in the bytes
  // the document was read from; the rest are held in owned.
  std::vector<std::string_view> buffers;
  std::vector<std::unique_ptr<std::string>> owned;
  std::vector<GltfBufferView> bufferViews;
  std::vector<GltfAccessor> accessors;
  std::vector<GltfImage> images;
  std::vector<GltfMaterial> materials;
  std::vector<GltfMesh> meshes;
  std::vector<GltfNode> nodes;
  // The root nodes of the scene to show: the default scene, else the first; every node when
  // the file has no scene.
  std::vector<std::uint32_t> rootNodes;
  std::vector<std::string> warnings;
  // The bytes read (file, buffers, decoded views): what the conversion may produce is bounded
  // by it, since a small file can otherwise ask for any amount of memory.
  std::uint64_t inputBytes = 0;
};

// Reads a .gltf (JSON) or .glb (binary) file from its bytes: the JSON, the buffers (the GLB
// chunk, data URIs, or files beside fileName) and decoded views. The document points into the
// bytes, which must outlive it. Raises EGLTFError for a file
// that breaks the format's rules, a glTF 1.0 file, or a required extension it cannot read.
GltfDocument ReadGltfDocument(std::string_view bytes, const std::string& fileName);

// The bytes a picture of the document names (its view, data URI or file beside the model);
// raises EGLTFError when they cannot be had (of kind pkFileNotFound, about the file, when the
// file beside the model is not there; EFOpenError when it goes while it is read).
std::string GltfImageBytes(const GltfDocument& document, const GltfImage& image);

// Decodes base64 (RFC 4648, padding optional, no line breaks); false for anything else.
bool DecodeBase64(std::string_view text, std::string& out);

}  // namespace paseo

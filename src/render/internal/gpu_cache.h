#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "render/draw_list.h"
#include "render/gl_renderer.h"

namespace paseo::render_internal {

// Vertex positions then normals, gathered from the owner's lists through the source maps.
// A source index outside its list gives a zero position; a missing normal is (0, 0, 1), the
// normal OpenGL assumes when none is given. The output keeps its capacity between calls.
void GatherPositionsNormals(const GeometryRef& ref, std::vector<TAffineVector>& out);
// Unit normals as signed normalised 10-bit x, y, z (GL_INT_2_10_10_10_REV, w 0); components
// beyond -1 .. 1 are clamped, those that are not numbers are 0.
void PackNormals(const TAffineVector* normals, std::uint32_t count, std::vector<std::uint32_t>& out);

// A geometry on the GPU: in buffers of its own, or (small static geometry) as a range of a
// block shared with others, its indices then starting at firstIndex of the block's index
// buffer and already counting from the block's first vertex. Draw calls add firstIndex.
struct GpuGeometry {
  GLuint vao = 0;
  GLuint dynamicBuffer = 0;  // positions, then normals (0 when shared; packed when static)
  GLuint staticBuffer = 0;   // texture points, light-map points, colours, extra sets
  GLuint indexBuffer = 0;
  std::uint32_t firstIndex = 0;
  std::int32_t block = -1;  // the shared block it lies in, -1 for buffers of its own
  // Indices of 16 bits where the vertices are few enough (every shared block's are), else 32.
  GLenum indexType = GL_UNSIGNED_INT;
  std::uint32_t indexSize = 4;
  // Where a draw of the batch starting at index first reads, in the bound index buffer.
  const void* IndexOffset(std::uint32_t first) const {
    return reinterpret_cast<const void*>((static_cast<std::uintptr_t>(firstIndex) + first) * indexSize);
  }
  std::uint64_t revision = 0;
  std::uint32_t vertexCount = 0;
  std::uint32_t indexCount = 0;
  bool hasColours = false;
  bool hasTangents = false;
  bool packedNormals = false;  // its own buffer holds packed normals (PackNormals), not floats
  std::uint64_t lastFrame = 0;
  std::uint64_t gatheredFrame = 0;
};

class GeometryCache {
public:
  GeometryCache() = default;
  ~GeometryCache();
  GeometryCache(const GeometryCache&) = delete;
  GeometryCache& operator=(const GeometryCache&) = delete;

  // The GPU copy of the geometry, built when missing or when the revision moved, refreshed
  // in place when it is dynamic. Raises EAssertionFailed for geometry whose indices leave
  // its vertices.
  const GpuGeometry& Prepare(const GeometryRef& ref, std::uint64_t frame, RenderStats& stats);
  void Evict(std::uint64_t frame, std::uint32_t retainFrames);
  void SetSharing(bool on) { sharing_ = on; }
  bool Holds(const void* key, std::uint64_t revision) const {
    const auto found = entries_.find(key);
    return found != entries_.end() && found->second.vao != 0 && found->second.revision == revision;
  }

  // Geometry of at most this many vertices and indices, static, goes into a shared block:
  // tens of thousands of small meshes each with a vertex array and three buffers of its own
  // cost the driver more than their vertices (a software driver keeps every buffer object in
  // memory, with its bookkeeping).
  static constexpr std::uint32_t kSharedMostVertices = 4096, kSharedMostIndices = 3 * 8192;
  static constexpr std::uint32_t kBlockVertices = 1u << 16, kBlockIndices = 3u << 17;
  // At most this many vertices are indexed in 16 bits.
  static constexpr std::uint32_t kMostNarrowVertices = 1u << 16;

private:
  // A vertex array with its buffers holding many geometries side by side, all with the same
  // attribute streams. Ranges are taken from its end; the block starts again from empty when
  // the last geometry in it goes.
  struct SharedBlock {
    GLuint vao = 0, vertexBuffer = 0, staticBuffer = 0, indexBuffer = 0;
    std::uint32_t streams = 0;  // which attribute streams it carries (StreamsOf)
    std::uint32_t vertices = 0, indices = 0, live = 0;
  };

  void Build(GpuGeometry& gpu, const GeometryRef& ref, RenderStats& stats);
  void BuildShared(GpuGeometry& gpu, const GeometryRef& ref, RenderStats& stats);
  void Release(GpuGeometry& gpu);
  SharedBlock& BlockFor(std::uint32_t streams, std::uint32_t vertices, std::uint32_t indices, std::int32_t& number);

  std::unordered_map<const void*, GpuGeometry> entries_;
  std::vector<SharedBlock> blocks_;
  bool sharing_ = true;
  std::vector<std::uint16_t> narrow_;
  std::vector<TAffineVector> gathered_;
  std::vector<std::uint32_t> packed_;
  std::vector<std::uint8_t> staticBytes_;
};

struct GpuTexture {
  GLuint id = 0;
  std::uint64_t revision = 0;
  std::uint64_t lastFrame = 0;
};

class TextureCache {
public:
  TextureCache() = default;
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // The texture name, uploaded when missing or when the revision moved; 0 for a texture
  // larger than the GL allows.
  GLuint Prepare(const DrawTexture& texture, std::uint64_t frame, RenderStats& stats);
  void Evict(std::uint64_t frame, std::uint32_t retainFrames);

private:
  std::unordered_map<const void*, GpuTexture> entries_;
  std::vector<std::uint8_t> flipped_;
  GLint maxSize_ = 0;
};

}  // namespace paseo::render_internal

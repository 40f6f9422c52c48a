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

struct GpuGeometry {
  GLuint vao = 0;
  GLuint dynamicBuffer = 0;  // positions, then normals
  GLuint staticBuffer = 0;   // texture points, light-map points, colours, extra sets
  GLuint indexBuffer = 0;
  std::uint64_t revision = 0;
  std::uint32_t vertexCount = 0;
  std::uint32_t indexCount = 0;
  bool hasColours = false;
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
  bool Holds(const void* key, std::uint64_t revision) const {
    const auto found = entries_.find(key);
    return found != entries_.end() && found->second.vao != 0 && found->second.revision == revision;
  }

private:
  void Build(GpuGeometry& gpu, const GeometryRef& ref, RenderStats& stats);
  static void Release(GpuGeometry& gpu);

  std::unordered_map<const void*, GpuGeometry> entries_;
  std::vector<TAffineVector> gathered_;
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

#pragma once

#include <cstdint>
#include <memory>

#include "render/draw_list.h"

namespace paseo {

// What the last frame cost: draw calls and what had to be sent to the GPU.
struct RenderStats {
  std::int32_t drawCalls = 0;  // batches drawn (one drawn front faces, then back faces, counts once)
  std::int32_t geometryUploads = 0;  // geometry built or rebuilt after a structure change
  std::int32_t dynamicUploads = 0;   // positions and normals refreshed in place
  std::int32_t textureUploads = 0;
  std::int64_t uploadedBytes = 0;
  std::int32_t specialisedDraws = 0;  // draw calls made with a program specialised for their batch
  std::int32_t programLinks = 0;      // programs built for a kind of batch drawn for the first time
  std::int32_t shadowMapBuilds = 0;   // the static level's shadow map drawn (again)
  std::int32_t occlusionTests = 0;    // boxes of batches hidden last frame tested against the depth
  std::int32_t occludedBatches = 0;   // batches in view not drawn because their box was hidden
  std::uint32_t glError = 0;  // the first OpenGL error the frame raised, 0 for none
};

// Draws draw lists with OpenGL 3.3 core into the bound framebuffer. GPU copies of geometry
// and textures are kept between frames by key and revision: static geometry is uploaded once
// per structure change and a texture once per picture change. Construct, use and destroy it
// while the same GL context is current.
class GlRenderer {
public:
  // Raises ERenderError when the shaders do not build.
  GlRenderer();
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Clears to the background, draws the sky over it when the view has one (not counted as a
  // draw call), then every item: opaque and alpha-tested batches first, nearest first (by the
  // nearest corner of their box, or their item's origin when they have none; ties in list
  // order), then blended ones in list order without writing depth.
  void Render(const DrawList& list, std::int32_t width, std::int32_t height);

  const RenderStats& LastFrameStats() const;
  // Whether the GPU holds the geometry of this key at this revision (a draw of it uploads
  // nothing).
  bool HoldsGeometry(const void* key, std::uint64_t revision) const;
  // GPU copies not drawn for this many frames are released.
  void SetRetainFrames(std::uint32_t frames);
  // Whether each kind of batch is drawn with a program specialised for what it uses (the
  // default: a software renderer then shades far less) or every batch with the generic one.
  // Both draw the same pixels.
  void SetSpecialisedPrograms(bool on);
  // Whether small static geometry shares vertex arrays and buffers with others (the default;
  // see internal/gpu_cache.h) or each has its own. Both draw the same pixels; geometry already
  // on the GPU keeps its place until it is rebuilt.
  void SetSharedBuffers(bool on);
  // Whether opaque batches hidden behind others are left out (the default; see
  // internal/occlusion_queries.h), or every batch in view is drawn. Both draw the same pixels.
  void SetOcclusionCulling(bool on);

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace paseo

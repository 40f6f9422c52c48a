#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "render/draw_list.h"
#include "render/gl_renderer.h"
#include "render/internal/gpu_cache.h"

namespace paseo::render_internal {

// What the daylight programs read of the sun's shadows this frame: one map, present or not.
struct ShadowFrame {
  bool present = false;
  GLuint texture = 0;
  float eyeToShadow[16] = {};  // eye space to the map's coordinates and depth, all 0 .. 1
  float offset = 0;            // how far a receiver is moved towards the sun, in eye units
};

// The sun's depth map. The static level is drawn into a map of its own only when what it
// holds changes (the geometry, where it stands, or the sun), which in a walkthrough is once, at
// the first frame after loading. The map the shaders read is a copy of it into which what moves
// (the character) is drawn every frame: only the few texels it covered the frame before are
// copied back first, so a frame costs the character's triangles and a small copy, and the
// surfaces read one map, whatever moves.
class ShadowMaps {
public:
  ShadowMaps() = default;
  ~ShadowMaps();
  ShadowMaps(const ShadowMaps&) = delete;
  ShadowMaps& operator=(const ShadowMaps&) = delete;

  // Draws the maps that need it for the list's view and items (prepared[i] the GPU copy of
  // item i, or null), the sun shining along -towardsSun (world, unit length). Binds its own
  // framebuffer, program and vertex arrays and leaves drawFramebuffer bound; the caller sets
  // the viewport and its own state again. Raises ERenderError when its program does not build.
  const ShadowFrame& Update(const DrawList& list, const std::vector<const GpuGeometry*>& prepared,
                            const TAffineVector& towardsSun, GLuint drawFramebuffer, RenderStats& stats);

  // Static map builds so far (a test sees that a settled level builds it once).
  std::uint32_t StaticBuilds() const { return staticBuilds_; }

private:
  struct Map {
    GLuint texture = 0;
    GLuint framebuffer = 0;
    GLsizei size = 0;
  };
  struct Rect {
    GLint x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
  };

  void BuildProgram();
  void Allocate(Map& map, GLsizei size);
  void Draw(const DrawList& list, const std::vector<const GpuGeometry*>& prepared, bool moving, const Map& map);
  void Copy(const Rect& rect);

  GLuint program_ = 0;
  GLint uLocalToShadow_ = -1;
  Map level_, sampled_;
  TMatrix worldToClip_;     // world to the maps' clip space
  float lo_[2] = {}, hi_[2] = {};  // the maps' square in the sun's eye space
  float texelWorld_ = 0;    // a texel's width in world units
  std::uint64_t signature_ = 0;
  bool present_ = false;
  Rect moved_;              // where what moves was drawn into the sampled map
  std::uint32_t staticBuilds_ = 0;
  ShadowFrame frame_;
};

}  // namespace paseo::render_internal

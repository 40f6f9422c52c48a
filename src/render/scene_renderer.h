#pragma once

#include <cstdint>
#include <memory>

#include "render/draw_list.h"
#include "render/gl_renderer.h"
#include "render/image.h"
#include "render/scene_draw_list.h"

namespace paseo {

class TCamera;
class TScene;

// Draws a scene through a camera into the current OpenGL 3.3 core context: the walk fills a
// draw list, the GL renderer draws it. Both keep what they built between frames, so a scene
// that does not change costs no uploads. Construct, use and destroy it with the same context
// current.
class SceneRenderer {
public:
  SceneRenderer();
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Draws into the bound framebuffer. Without a camera only the background is drawn.
  void Render(TScene& scene, const TCamera* camera, std::int32_t width, std::int32_t height,
              const ViewSettings& settings = {});

  const RenderStats& LastFrameStats() const { return gl_.LastFrameStats(); }
  const DrawList& LastDrawList() const { return list_; }
  SceneDrawListBuilder& Builder() { return builder_; }
  GlRenderer& Gl() { return gl_; }

private:
  SceneDrawListBuilder builder_;
  GlRenderer gl_;
  DrawList list_;
};

// Draws one frame of the scene through the camera in a fresh offscreen context and answers
// its pixels, rows from the top down. Raises ERenderError when no offscreen context can be
// had.
RgbaImage RenderToImage(TScene& scene, const TCamera& camera, std::int32_t width, std::int32_t height,
                        const ViewSettings& settings = {});

}  // namespace paseo

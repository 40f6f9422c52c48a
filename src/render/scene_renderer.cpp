#include "render/scene_renderer.h"

#include "render/offscreen_context.h"

namespace paseo {

SceneRenderer::SceneRenderer() {
  builder_.SetUploadedCheck([this](const void* key, std::uint64_t revision) { return gl_.HoldsGeometry(key, revision); });
}
SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::Render(TScene& scene, const TCamera* camera, std::int32_t width, std::int32_t height,
                           const ViewSettings& settings) {
  if (camera != nullptr) {
    builder_.Build(scene, *camera, width, height, settings, list_);
  } else {
    // The list still holds the last frame's batches, which would be drawn again without this.
    list_.Clear();
    list_.view.background = settings.backgroundColour;
  }
  gl_.Render(list_, width, height);
}

RgbaImage RenderToImage(TScene& scene, const TCamera& camera, std::int32_t width, std::int32_t height,
                        const ViewSettings& settings) {
  OffscreenContext context(width, height);
  RgbaImage image;
  {
    // The block ends the renderer while its context still exists; image is declared outside to
    // outlive it.
    SceneRenderer renderer;
    context.BindFramebuffer();
    renderer.Render(scene, &camera, width, height, settings);
    image = context.ReadPixels();
  }
  return image;
}

}  // namespace paseo

#pragma once

#include <cstdint>
#include <memory>

#include "render/draw_list.h"
#include "render/gl_renderer.h"
#include "render/image.h"
#include "render/offscreen_context.h"

namespace paseo::test {

// One offscreen context and renderer for the whole test program (making a context costs
// more than drawing a small frame). Software rendering is forced so that every machine draws
// the same pixels.
class OffscreenHarness {
public:
  static OffscreenHarness& Get();

  OffscreenContext& Context() { return *context_; }
  GlRenderer& Renderer() { return *renderer_; }
  // Draws the list at the given size and reads the pixels back.
  RgbaImage Draw(const DrawList& list, std::int32_t width, std::int32_t height);
  // The same with another renderer of this context.
  RgbaImage Draw(GlRenderer& renderer, const DrawList& list, std::int32_t width, std::int32_t height);

private:
  OffscreenHarness();
  std::unique_ptr<OffscreenContext> context_;
  std::unique_ptr<GlRenderer> renderer_;
};

}  // namespace paseo::test

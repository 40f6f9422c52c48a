#include "offscreen_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace paseo::test {

OffscreenHarness& OffscreenHarness::Get() {
  static OffscreenHarness harness;
  return harness;
}

OffscreenHarness::OffscreenHarness() {
  // Must come before the context is made; the final 0 leaves a value already set in the
  // environment alone.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  context_ = std::make_unique<OffscreenContext>(64, 64);
  renderer_ = std::make_unique<GlRenderer>();
}

RgbaImage OffscreenHarness::Draw(const DrawList& list, std::int32_t width, std::int32_t height) {
  return Draw(*renderer_, list, width, height);
}

RgbaImage OffscreenHarness::Draw(GlRenderer& renderer, const DrawList& list, std::int32_t width, std::int32_t height) {
  context_->MakeCurrent();
  if (context_->Width() != width || context_->Height() != height) context_->Resize(width, height);
  context_->BindFramebuffer();
  renderer.Render(list, width, height);
  EXPECT_EQ(renderer.LastFrameStats().glError, 0u) << "OpenGL error while drawing";
  return context_->ReadPixels();
}

}  // namespace paseo::test

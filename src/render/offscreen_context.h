#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "render/image.h"

namespace paseo {

// An OpenGL 3.3 core context without a window: EGL on Mesa's surfaceless platform, drawing
// into a framebuffer object of the given size. Needs no display and no GPU (llvmpipe renders
// in software). The context is current after construction; only one thread may use it.
class OffscreenContext {
public:
  // Raises ERenderError when no EGL display or no 3.3 core context can be had, or for a size
  // outside 1 .. 8192 on either side.
  OffscreenContext(std::int32_t width, std::int32_t height);
  ~OffscreenContext();
  OffscreenContext(const OffscreenContext&) = delete;
  OffscreenContext& operator=(const OffscreenContext&) = delete;

  void MakeCurrent();
  // A new framebuffer size; the contents are undefined until drawn.
  void Resize(std::int32_t width, std::int32_t height);
  std::int32_t Width() const;
  std::int32_t Height() const;
  // Binds the context's framebuffer as the draw target.
  void BindFramebuffer();
  // Waits until everything drawn so far is done.
  void Finish();
  // Waits for drawing to finish and answers the framebuffer, rows from the top down.
  RgbaImage ReadPixels();
  // The GL renderer string, such as "llvmpipe (LLVM 15.0.6, 256 bits)".
  std::string RendererName() const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace paseo

/*
 * Opens a windowless OpenGL context through EGL and draws into a framebuffer object whose pixels
 * can be read back. Construction gets the shared display, creates the context, makes it current,
 * checks the version and only then creates GL objects, since those calls act on the current
 * context. A failure on the way releases what was made and is passed on. Later, MakeCurrent and
 * Resize select this context themselves, while BindFramebuffer, Finish, ReadPixels and
 * RendererName act on whichever context is current, so with several contexts MakeCurrent has to
 * come first.
 */
#include "render/offscreen_context.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "render/render_error.h"

namespace paseo {

namespace {

constexpr std::int32_t kMaxSide = 8192;

// Looks for the name as a whole word in a space-separated list. A bare find would also accept a
// longer extension name that merely begins with the one asked for. A null list, which EGL gives
// when the query fails, counts as empty.
bool HasExtension(const char* list, std::string_view name) {
  if (list == nullptr) return false;
  std::string_view all(list);
  std::size_t at = 0;
  while ((at = all.find(name, at)) != std::string_view::npos) {
    const bool startOk = at == 0 || all[at - 1] == ' ';
    const std::size_t end = at + name.size();
    if (startOk && (end == all.size() || all[end] == ' ')) return true;
    at = end;
  }
  return false;
}

// eglGetError reports on the latest EGL call of this thread and resets the code, so this has to
// run before any other EGL call.
std::string EglErrorText(const char* what) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
  return std::string(what) + " (EGL error " + code + ")";
}

// Mesa's surfaceless platform needs neither a display server nor a GPU; the default display
// is the fallback for EGL implementations without it.
EGLDisplay OpenDisplay() {
  // Asked without a display, EGL lists the extensions of the client library, which are needed to
  // decide how to open a display at all.
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless") &&
      HasExtension(clientExtensions, "EGL_EXT_platform_base")) {
    EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr) == EGL_TRUE) return display;
  }
  // Also reached when the surfaceless display exists but does not initialise.
  EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr) == EGL_TRUE) return display;
  throw ERenderError(EglErrorText("No EGL display for offscreen rendering"));
}

// The display stays initialised for the life of the process. EGL has one display per
// process, so terminating it would end every other context on it; and it unloads the
// driver, whose start-up every later context would pay again (and Mesa leaves allocations
// reachable only from the unloaded driver's globals, which leak checkers then report).
EGLDisplay SharedDisplay() {
  // The static is initialised once, even with several threads calling. If OpenDisplay throws it
  // stays uninitialised, and the next call tries again.
  static const EGLDisplay display = OpenDisplay();
  return display;
}

}  // namespace

// The handles start at their "none" values, which is how Destroy tells what had been created when
// construction stopped halfway.
struct OffscreenContext::Impl {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  EGLSurface surface = EGL_NO_SURFACE;  // a 1x1 pbuffer where surfaceless contexts are missing
  GLuint framebuffer = 0;
  GLuint colour = 0;
  GLuint depth = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;

  void CreateContext() {
    display = SharedDisplay();
    // Must precede eglCreateContext: EGL's default API is OpenGL ES, and the binding decides which
    // kind of context is made.
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) throw ERenderError(EglErrorText("EGL cannot bind OpenGL"));
    const bool noConfig = HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_no_config_context");
    const bool surfaceless = HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
    EGLConfig config = EGL_NO_CONFIG_KHR;
    // A configuration can be left out only when both extensions are there: the context must be
    // allowed without one, and no pbuffer may be needed, since creating that takes a
    // configuration.
    if (!noConfig || !surfaceless) {
      const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                         EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
      EGLint found = 0;
      if (eglChooseConfig(display, configAttributes, &config, 1, &found) != EGL_TRUE || found < 1)
        throw ERenderError(EglErrorText("No EGL configuration for OpenGL"));
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) throw ERenderError(EglErrorText("No OpenGL 3.3 core context"));
    if (!surfaceless) {
      const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
      surface = eglCreatePbufferSurface(display, config, pbufferAttributes);
      if (surface == EGL_NO_SURFACE) throw ERenderError(EglErrorText("No EGL pbuffer surface"));
    }
  }

  void MakeCurrent() {
    // Where contexts can be surfaceless, surface is still EGL_NO_SURFACE here and drawing goes to
    // the framebuffer object alone.
    if (eglMakeCurrent(display, surface, surface, context) != EGL_TRUE)
      throw ERenderError(EglErrorText("Cannot make the offscreen context current"));
  }

  // The GL names are made once; Resize keeps them and only gives them new storage.
  void CreateFramebuffer() {
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &colour);
    glGenRenderbuffers(1, &depth);
    AllocateFramebuffer();
  }

  // New storage replaces the old, so earlier contents are lost. On return the framebuffer is bound
  // and the viewport covers all of it.
  void AllocateFramebuffer() {
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    // Depth and stencil share one renderbuffer, hence the single combined attachment below.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      throw ERenderError("The offscreen framebuffer is incomplete");
    glViewport(0, 0, width, height);
  }

  // Copes with a half-built context and with a second call, which returns at once because display
  // has been reset. GL objects can be deleted only with their context current, so it is made
  // current first; if that fails, they are left to go with the context.
  void Destroy() {
    if (display == EGL_NO_DISPLAY) return;
    if (context != EGL_NO_CONTEXT && eglMakeCurrent(display, surface, surface, context) == EGL_TRUE) {
      if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
      if (colour != 0) glDeleteRenderbuffers(1, &colour);
      if (depth != 0) glDeleteRenderbuffers(1, &depth);
    }
    // EGL puts off destroying a context or surface that is still current, so both are released
    // first. The shared display stays open.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
    if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
    display = EGL_NO_DISPLAY;
  }
};

namespace {

void CheckSize(std::int32_t width, std::int32_t height) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
    throw ERenderError("Offscreen size out of range: " + std::to_string(width) + " x " + std::to_string(height));
}

}  // namespace

OffscreenContext::OffscreenContext(std::int32_t width, std::int32_t height) : impl_(std::make_unique<Impl>()) {
  CheckSize(width, height);
  impl_->width = width;
  impl_->height = height;
  try {
    impl_->CreateContext();
    impl_->MakeCurrent();
    // epoxy_gl_version answers ten times the major version plus the minor, so 3.3 is 33. It needs
    // a current context.
    if (epoxy_gl_version() < 33) throw ERenderError("OpenGL 3.3 is not available");
    impl_->CreateFramebuffer();
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, and Impl has no
    // destructor that would release the handles, so this has to be done here.
    impl_->Destroy();
    throw;
  }
}

OffscreenContext::~OffscreenContext() { impl_->Destroy(); }

void OffscreenContext::MakeCurrent() { impl_->MakeCurrent(); }

void OffscreenContext::Resize(std::int32_t width, std::int32_t height) {
  // Checked before anything changes, so a refused size leaves the old framebuffer usable.
  CheckSize(width, height);
  impl_->MakeCurrent();
  impl_->width = width;
  impl_->height = height;
  impl_->AllocateFramebuffer();
}

std::int32_t OffscreenContext::Width() const { return impl_->width; }
std::int32_t OffscreenContext::Height() const { return impl_->height; }

void OffscreenContext::BindFramebuffer() {
  glBindFramebuffer(GL_FRAMEBUFFER, impl_->framebuffer);
  // The viewport is set along with the binding, as drawing to another target may have left a
  // different one.
  glViewport(0, 0, impl_->width, impl_->height);
}

void OffscreenContext::Finish() { glFinish(); }

RgbaImage OffscreenContext::ReadPixels() {
  RgbaImage image;
  image.width = impl_->width;
  image.height = impl_->height;
  // Four bytes a pixel: at 640 x 480 a row is 2560 bytes and the image 1228800.
  const std::size_t row = static_cast<std::size_t>(image.width) * 4;
  std::vector<std::uint8_t> bottomUp(row * static_cast<std::size_t>(image.height));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->framebuffer);
  // Keeps rows exactly row bytes apart whatever alignment was set before. The setting stays in the
  // context afterwards.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  image.pixels.resize(bottomUp.size());
  // GL delivers the bottom row first, so the rows are turned over: at height 3, image row 0 is
  // copied from row 2.
  for (std::int32_t y = 0; y < image.height; ++y)
    std::memcpy(image.pixels.data() + static_cast<std::size_t>(y) * row,
                bottomUp.data() + static_cast<std::size_t>(image.height - 1 - y) * row, row);
  return image;
}

std::string OffscreenContext::RendererName() const {
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // glGetString answers null on failure, for instance without a current context, and a std::string
  // must not be built from null.
  return name != nullptr ? name : "";
}

}  // namespace paseo

#include "render/internal/shadow_maps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "render/internal/daylight_shader_sources.h"
#include "render/internal/gl_program.h"
#include "render/internal/shader_sources.h"
#include "render/render_error.h"
#include "render/view_math.h"

namespace paseo::render_internal {

namespace {

// The map's side in texels: the smaller for a level of up to about 20 m across (a house gets
// texels of one and a half to two centimetres, which with the one bilinear comparison a pixel
// makes an edge about as soft as a person expects), the larger beyond it (a level a kilometre
// across gets texels of about half a metre). A software renderer pays for every texel of the
// map it reads and keeps: a quarter of the memory, and a comparison where the larger map
// needed two for the same softness.
constexpr GLsizei kSmallMapSize = 1024, kLargeMapSize = 2048;
constexpr float kSmallMapMostExtent = 20.48f;
// How far above the static level the map reaches towards the sun, so that the character
// still casts a shadow when it jumps or flies over the level's highest point.
constexpr float kAboveLevel = 4.0f;

struct Box {
  float lo[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
  float hi[3] = {-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
  bool Valid() const {
    for (int i = 0; i < 3; ++i)
      if (!(lo[i] <= hi[i]) || !std::isfinite(lo[i]) || !std::isfinite(hi[i])) return false;
    return true;
  }
};

bool Casts(const DrawItem& item, const GpuGeometry* gpu) {
  return gpu != nullptr && !item.lines && item.geometry.positions != nullptr && item.geometry.positionCount > 0;
}

bool IsBlended(BlendKind kind) {
  return kind == BlendKind::Transparency || kind == BlendKind::Additive || kind == BlendKind::Modulate;
}

// The sun's eye: looking along the sunlight, from the origin.
TMatrix SunView(const TAffineVector& towardsSun) {
  const TAffineVector up = std::fabs(towardsSun.y) > 0.9f ? TAffineVector{0, 0, 1} : TAffineVector{0, 1, 0};
  return LookAtMatrix(towardsSun, {0, 0, 0}, up);
}

// The box, in the sun's eye space, of the positions of the items that move or of those that
// do not.
Box BoundsInSun(const DrawList& list, const std::vector<const GpuGeometry*>& prepared, bool moving, const TMatrix& sunView) {
  Box box;
  for (std::size_t i = 0; i < list.items.size(); ++i) {
    const DrawItem& item = list.items[i];
    if (!Casts(item, prepared[i]) || item.geometry.dynamic != moving) continue;
    const TMatrix toSun = item.model * sunView;
    const TAffineVector* p = item.geometry.positions;
    for (std::int32_t k = 0; k < item.geometry.positionCount; ++k) {
      const TAffineVector q = TransformPoint(p[k], toSun);
      const float c[3] = {q.x, q.y, q.z};
      for (int a = 0; a < 3; ++a) {
        box.lo[a] = std::min(box.lo[a], c[a]);
        box.hi[a] = std::max(box.hi[a], c[a]);
      }
    }
  }
  return box;
}

// FNV-1a over what the static map is drawn from.
struct Signature {
  std::uint64_t value = 1469598103934665603ull;
  void Add(const void* bytes, std::size_t size) {
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    for (std::size_t i = 0; i < size; ++i) value = (value ^ b[i]) * 1099511628211ull;
  }
};

// Clip space (-1 .. 1) to the map's coordinates and depth (0 .. 1), row vectors.
TMatrix ClipToMap() {
  TMatrix m = IdentityMatrix();
  m.m[0][0] = m.m[1][1] = m.m[2][2] = 0.5f;
  m.m[3][0] = m.m[3][1] = m.m[3][2] = 0.5f;
  return m;
}

}  // namespace

ShadowMaps::~ShadowMaps() {
  for (Map* map : {&level_, &sampled_}) {
    if (map->framebuffer != 0) glDeleteFramebuffers(1, &map->framebuffer);
    if (map->texture != 0) glDeleteTextures(1, &map->texture);
  }
  if (program_ != 0) glDeleteProgram(program_);
}

void ShadowMaps::BuildProgram() {
  if (program_ != 0) return;
  program_ = LinkProgram({kShaderVersion, kShadowVertexShader}, {kShaderVersion, kShadowFragmentShader}, "Shadow shader");
  uLocalToShadow_ = glGetUniformLocation(program_, "uLocalToShadow");
}

// Depths of 16 bits: a software driver keeps both maps in the process's memory, 8 MiB each
// rather than 16. A level 300 m deep in the sun's view still gets steps of 5 mm, finer than
// the texel the receivers are moved towards the sun by.
void ShadowMaps::Allocate(Map& map, GLsizei size) {
  if (map.texture != 0 && map.size == size) return;
  if (map.texture == 0) glGenTextures(1, &map.texture);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, map.texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindTexture(GL_TEXTURE_2D, 0);
  if (map.framebuffer == 0) glGenFramebuffers(1, &map.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, map.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, map.texture, 0);
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  map.size = size;
}

constexpr std::uint64_t kIndicesBetweenFlushes = 3 * 50000;

// Every opaque or alpha-tested batch of the items, in view or not: a wall behind the eye still
// shadows the floor in front of it. Blended ones (glass) let the sun through.
void ShadowMaps::Draw(const DrawList& list, const std::vector<const GpuGeometry*>& prepared, bool moving, const Map& map) {
  glBindFramebuffer(GL_FRAMEBUFFER, map.framebuffer);
  glViewport(0, 0, map.size, map.size);
  glDepthMask(GL_TRUE);
  if (!moving) glClear(GL_DEPTH_BUFFER_BIT);
  glUseProgram(program_);
  // Slope-scaled: the map's steps on a surface the sun grazes reach furthest in depth. The
  // constant part is counted in the depth format's steps: 2 / 256 of a 16-bit step is the
  // offset two steps of 24 bits gave, which the pictures were balanced with.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f / 256);
  // A software renderer bins every triangle sent before it rasterizes any: the whole level
  // at once held about 17 bytes a triangle of bins. Sent in parts, the bins of each part are
  // drawn and their memory used again for the next.
  std::uint64_t unflushed = 0;
  for (std::size_t i = 0; i < list.items.size(); ++i) {
    const DrawItem& item = list.items[i];
    const GpuGeometry* gpu = prepared[i];
    if (!Casts(item, gpu) || item.geometry.dynamic != moving) continue;
    const TMatrix localToShadow = item.model * worldToClip_;
    glUniformMatrix4fv(uLocalToShadow_, 1, GL_FALSE, &localToShadow.m[0][0]);
    glBindVertexArray(gpu->vao);
    // Runs of batches that follow each other in the index buffer go in one call.
    std::uint32_t runFirst = 0, runEnd = 0;
    const auto flush = [&] {
      if (runEnd > runFirst) {
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(runEnd - runFirst), gpu->indexType, gpu->IndexOffset(runFirst));
        unflushed += runEnd - runFirst;
        if (unflushed >= kIndicesBetweenFlushes) {
          glFlush();
          unflushed = 0;
        }
      }
      runFirst = runEnd = 0;
    };
    const std::size_t end = std::min<std::size_t>(static_cast<std::size_t>(item.firstBatch) + item.batchCount, list.batches.size());
    for (std::size_t k = item.firstBatch; k < end; ++k) {
      const DrawBatch& batch = list.batches[k];
      if (batch.indexCount == 0 || batch.material >= list.materials.size()) continue;
      const DrawMaterial& m = list.materials[batch.material];
      if (IsBlended(m.blend) || m.fill != FillKind::Fill) continue;
      if (static_cast<std::uint64_t>(batch.firstIndex) + batch.indexCount > gpu->indexCount) continue;
      if (batch.firstIndex != runEnd || runEnd == runFirst) {
        flush();
        runFirst = batch.firstIndex;
      }
      runEnd = batch.firstIndex + batch.indexCount;
    }
    flush();
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindVertexArray(0);
}

void ShadowMaps::Copy(const Rect& rect) {
  if (rect.Empty()) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, level_.framebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, sampled_.framebuffer);
  glBlitFramebuffer(rect.x0, rect.y0, rect.x1, rect.y1, rect.x0, rect.y0, rect.x1, rect.y1, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
}

const ShadowFrame& ShadowMaps::Update(const DrawList& list, const std::vector<const GpuGeometry*>& prepared,
                                      const TAffineVector& towardsSun, GLuint drawFramebuffer, RenderStats& stats) {
  frame_ = ShadowFrame{};
  BuildProgram();
  const TMatrix sunView = SunView(towardsSun);

  Signature signature;
  signature.Add(&towardsSun, sizeof towardsSun);
  bool anyMoving = false;
  for (std::size_t i = 0; i < list.items.size(); ++i) {
    const DrawItem& item = list.items[i];
    if (!Casts(item, prepared[i])) continue;
    if (item.geometry.dynamic) {
      anyMoving = true;
      continue;
    }
    signature.Add(&item.geometry.key, sizeof item.geometry.key);
    signature.Add(&item.geometry.revision, sizeof item.geometry.revision);
    signature.Add(&item.model.m[0][0], sizeof item.model.m);
    for (std::uint32_t k = item.firstBatch; k < item.firstBatch + item.batchCount && k < list.batches.size(); ++k) {
      const DrawBatch& b = list.batches[k];
      signature.Add(&b.firstIndex, sizeof b.firstIndex);
      signature.Add(&b.indexCount, sizeof b.indexCount);
      signature.Add(&b.material, sizeof b.material);
    }
  }

  if (signature.value != signature_ || level_.texture == 0) {
    signature_ = signature.value;
    const Box box = BoundsInSun(list, prepared, false, sunView);
    present_ = box.Valid();
    moved_ = Rect{};
    if (present_) {
      // A margin keeps the outermost faces off the map's border and its depth range.
      const float width = box.hi[0] - box.lo[0], height = box.hi[1] - box.lo[1], depth = box.hi[2] - box.lo[2];
      const float margin = 0.01f * std::max({width, height, depth, 1.0f});
      const GLsizei size = std::max(width, height) + 2 * margin <= kSmallMapMostExtent ? kSmallMapSize : kLargeMapSize;
      lo_[0] = box.lo[0] - margin;
      lo_[1] = box.lo[1] - margin;
      hi_[0] = box.hi[0] + margin;
      hi_[1] = box.hi[1] + margin;
      worldToClip_ = sunView * OrthographicMatrix(lo_[0], hi_[0], lo_[1], hi_[1], -box.hi[2] - margin - kAboveLevel,
                                                  -box.lo[2] + margin);
      texelWorld_ = std::max(hi_[0] - lo_[0], hi_[1] - lo_[1]) / static_cast<float>(size);
      Allocate(level_, size);
      Allocate(sampled_, size);
      Draw(list, prepared, false, level_);
      Copy(Rect{0, 0, size, size});
      ++staticBuilds_;
      ++stats.shadowMapBuilds;
    }
  }
  if (present_) {
    const GLsizei size = level_.size;
    // What moved is taken out where it was, then drawn where it is, within the texels its box
    // covers (a few more for the filter).
    Copy(moved_);
    moved_ = Rect{};
    const Box box = anyMoving ? BoundsInSun(list, prepared, true, sunView) : Box{};
    if (box.Valid()) {
      const auto texel = [&](float v, int axis) {
        return (v - lo_[axis]) / (hi_[axis] - lo_[axis]) * static_cast<float>(size);
      };
      const float pad = 3;
      Rect r;
      r.x0 = static_cast<GLint>(std::clamp(texel(box.lo[0], 0) - pad, 0.0f, static_cast<float>(size)));
      r.y0 = static_cast<GLint>(std::clamp(texel(box.lo[1], 1) - pad, 0.0f, static_cast<float>(size)));
      r.x1 = static_cast<GLint>(std::clamp(std::ceil(texel(box.hi[0], 0) + pad), 0.0f, static_cast<float>(size)));
      r.y1 = static_cast<GLint>(std::clamp(std::ceil(texel(box.hi[1], 1) + pad), 0.0f, static_cast<float>(size)));
      if (!r.Empty()) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
        Draw(list, prepared, true, sampled_);
        glDisable(GL_SCISSOR_TEST);
        moved_ = r;
      }
    }
    const TMatrix eyeToMap = InvertMatrix(list.view.view) * worldToClip_ * ClipToMap();
    std::memcpy(frame_.eyeToShadow, &eyeToMap.m[0][0], sizeof frame_.eyeToShadow);
    frame_.texture = sampled_.texture;
    frame_.present = true;
    frame_.offset = 1.5f * texelWorld_;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer);
  return frame_;
}

}  // namespace paseo::render_internal

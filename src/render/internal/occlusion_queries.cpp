#include "render/internal/occlusion_queries.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "render/internal/gl_program.h"
#include "render/internal/shader_sources.h"
#include "render/render_error.h"

namespace paseo::render_internal {

namespace {

// The box's corners from its two corners, by a 0/1 pattern per axis.
const char* const kBoxVertexShader = R"(
uniform mat4 uLocalToClip;
uniform vec3 uMin;
uniform vec3 uMax;
layout(location = 0) in vec3 aCorner;
void main() { gl_Position = uLocalToClip * vec4(mix(uMin, uMax, aCorner), 1.0); }
)";

// Nothing is written: only whether a sample passed counts.
const char* const kBoxFragmentShader = R"(
void main() {}
)";

// A corner carried to clip space (row vectors).
struct Clip {
  float x, y, z, w;
};
Clip ToClip(float x, float y, float z, const TMatrix& m) {
  return {x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
          x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1],
          x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2],
          x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + m.m[3][3]};
}

// The determinant of a 4x4 matrix, in double: its sign says whether the matrix keeps or turns
// round the winding of what it carries to clip space.
double Determinant(const TMatrix& m) {
  const auto at = [&m](int r, int c) { return static_cast<double>(m.m[r][c]); };
  const double s0 = at(0, 0) * at(1, 1) - at(1, 0) * at(0, 1), s1 = at(0, 0) * at(1, 2) - at(1, 0) * at(0, 2);
  const double s2 = at(0, 0) * at(1, 3) - at(1, 0) * at(0, 3), s3 = at(0, 1) * at(1, 2) - at(1, 1) * at(0, 2);
  const double s4 = at(0, 1) * at(1, 3) - at(1, 1) * at(0, 3), s5 = at(0, 2) * at(1, 3) - at(1, 2) * at(0, 3);
  const double c5 = at(2, 2) * at(3, 3) - at(3, 2) * at(2, 3), c4 = at(2, 1) * at(3, 3) - at(3, 1) * at(2, 3);
  const double c3 = at(2, 1) * at(3, 2) - at(3, 1) * at(2, 2), c2 = at(2, 0) * at(3, 3) - at(3, 0) * at(2, 3);
  const double c1 = at(2, 0) * at(3, 2) - at(3, 0) * at(2, 2), c0 = at(2, 0) * at(3, 1) - at(3, 0) * at(2, 1);
  return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

// Whether the grown box can be tested: every corner in front of the near plane (clipping there
// would open the box and lose the pixels it covers), and every corner a number.
bool Testable(const TAffineVector& lo, const TAffineVector& hi, const TMatrix& localToClip) {
  for (int k = 0; k < 8; ++k) {
    const Clip c = ToClip((k & 1) != 0 ? hi.x : lo.x, (k & 2) != 0 ? hi.y : lo.y, (k & 4) != 0 ? hi.z : lo.z, localToClip);
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z) || !std::isfinite(c.w)) return false;
    if (c.w <= 0 || c.z < -c.w) return false;
  }
  return true;
}

}  // namespace

std::size_t OcclusionQueries::KeyHash::operator()(const Key& k) const {
  return std::hash<const void*>()(k.geometry) ^ (static_cast<std::size_t>(k.firstIndex) * 0x9E3779B97F4A7C15ull) ^
         (static_cast<std::size_t>(k.indexCount) << 1);
}

OcclusionQueries::~OcclusionQueries() {
  for (auto& [key, entry] : entries_)
    if (entry.query != 0) glDeleteQueries(1, &entry.query);
  if (vao_ != 0) glDeleteVertexArrays(1, &vao_);
  if (vertices_ != 0) glDeleteBuffers(1, &vertices_);
  if (indices_ != 0) glDeleteBuffers(1, &indices_);
  if (program_ != 0) glDeleteProgram(program_);
  if (!boxQueries_.empty()) glDeleteQueries(static_cast<GLsizei>(boxQueries_.size()), boxQueries_.data());
}

OcclusionQueries::Entry& OcclusionQueries::At(const Key& key) {
  Entry& entry = entries_[key];
  if (entry.query == 0) glGenQueries(1, &entry.query);
  return entry;
}

bool OcclusionQueries::SeenLastTime(const Key& key, std::uint64_t frame) {
  Entry& entry = At(key);
  entry.lastFrame = frame;
  if (entry.pending) {
    GLuint available = 0;
    glGetQueryObjectuiv(entry.query, GL_QUERY_RESULT_AVAILABLE, &available);
    // An answer still on its way is given up: the batch is drawn, and asked again.
    GLuint passed = 1;
    if (available != 0) glGetQueryObjectuiv(entry.query, GL_QUERY_RESULT, &passed);
    entry.seen = passed != 0;
    entry.pending = false;
  }
  return entry.seen;
}

void OcclusionQueries::BeginDraw(const Key& key) {
  drawing_ = &At(key);
  glBeginQuery(GL_ANY_SAMPLES_PASSED, drawing_->query);
}

void OcclusionQueries::EndDraw() {
  if (drawing_ == nullptr) return;
  glEndQuery(GL_ANY_SAMPLES_PASSED);
  drawing_->pending = true;
  drawing_ = nullptr;
}

bool OcclusionQueries::BuildBoxProgram() {
  if (program_ != 0) return true;
  if (programFailed_) return false;
  GLuint program = 0;
  try {
    program = LinkProgram({kShaderVersion, kBoxVertexShader}, {kShaderVersion, kBoxFragmentShader}, "Occlusion box shader");
  } catch (const ERenderError&) {
    programFailed_ = true;
    return false;
  }
  program_ = program;
  uLocalToClip_ = glGetUniformLocation(program, "uLocalToClip");
  uMin_ = glGetUniformLocation(program, "uMin");
  uMax_ = glGetUniformLocation(program, "uMax");

  // The unit cube's corners (bit k of the index: axis k at its far side) and its twelve
  // triangles, counter-clockwise seen from outside.
  float corners[8][3];
  for (int k = 0; k < 8; ++k) {
    corners[k][0] = static_cast<float>(k & 1);
    corners[k][1] = static_cast<float>((k >> 1) & 1);
    corners[k][2] = static_cast<float>((k >> 2) & 1);
  }
  const GLubyte triangles[36] = {0, 3, 1, 0, 2, 3, 4, 7, 6, 4, 5, 7, 0, 5, 4, 0, 1, 5,
                                 2, 7, 3, 2, 6, 7, 0, 6, 2, 0, 4, 6, 1, 7, 5, 1, 3, 7};
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &vertices_);
  glBindBuffer(GL_ARRAY_BUFFER, vertices_);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
  glGenBuffers(1, &indices_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof triangles, triangles, GL_STATIC_DRAW);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return true;
}

void OcclusionQueries::TestBoxes(const std::vector<Box>& boxes, std::vector<char>& shows) {
  shows.assign(boxes.size(), 1);
  if (boxes.empty() || !BuildBoxProgram()) return;
  glUseProgram(program_);
  glBindVertexArray(vao_);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDepthMask(GL_FALSE);
  glDepthFunc(GL_LEQUAL);
  glCullFace(GL_BACK);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  int culling = -1;  // as last set: 0 both faces, 1 clockwise faces shown, 2 counter-clockwise

  // Each box its own query, not its key's: two items of one geometry share a key, and both
  // may be tested in one frame.
  if (boxQueries_.size() < boxes.size()) {
    const std::size_t had = boxQueries_.size();
    boxQueries_.resize(boxes.size(), 0);
    glGenQueries(static_cast<GLsizei>(boxes.size() - had), boxQueries_.data() + had);
  }
  issued_.assign(boxes.size(), 0);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const Box& box = boxes[i];
    if (!(box.min.x <= box.max.x && box.min.y <= box.max.y && box.min.z <= box.max.z)) continue;
    // Grown by a hundredth of its largest side, and a little more than the rounding of its
    // coordinates: a wall lying in its box's face then lies strictly inside, so the box's
    // depth beats the wall's wherever the wall would pass, and a flat box gets a thickness.
    const float extent = std::max({box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z});
    const float magnitude = std::max({std::fabs(box.min.x), std::fabs(box.min.y), std::fabs(box.min.z),
                                      std::fabs(box.max.x), std::fabs(box.max.y), std::fabs(box.max.z)});
    const float grow = 0.01f * extent + 1e-5f * magnitude + 1e-6f;
    const TAffineVector lo{box.min.x - grow, box.min.y - grow, box.min.z - grow};
    const TAffineVector hi{box.max.x + grow, box.max.y + grow, box.max.z + grow};
    if (!Testable(lo, hi, box.localToClip)) continue;
    // The eye is outside a box whose corners all lie in front of it, so the faces towards the
    // eye cover every pixel the box covers, nearer than the far ones: those alone are drawn,
    // half the pixels to test. Which way they wind on screen follows the sign of the matrix's
    // determinant (the standard projection's is negative, and counter-clockwise faces show);
    // a matrix without one keeps both faces.
    const double det = Determinant(box.localToClip);
    const int faces = !(std::isfinite(det) && det != 0) ? 0 : (det < 0 ? 2 : 1);
    if (faces != culling) {
      if (faces == 0) glDisable(GL_CULL_FACE);
      else glEnable(GL_CULL_FACE);
      if (faces != 0) glFrontFace(faces == 2 ? GL_CCW : GL_CW);
      culling = faces;
    }
    Entry& entry = At(box.key);
    glUniformMatrix4fv(uLocalToClip_, 1, GL_FALSE, &box.localToClip.m[0][0]);
    glUniform3f(uMin_, lo.x, lo.y, lo.z);
    glUniform3f(uMax_, hi.x, hi.y, hi.z);
    glBeginQuery(GL_ANY_SAMPLES_PASSED, boxQueries_[i]);
    glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_BYTE, nullptr);
    glEndQuery(GL_ANY_SAMPLES_PASSED);
    entry.seen = false;
    issued_[i] = 1;
  }
  // Every query is on its way before the first is read: the one wait covers them all. A key
  // tested twice was seen when either of its boxes showed.
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (issued_[i] == 0) continue;
    GLuint passed = 1;
    glGetQueryObjectuiv(boxQueries_[i], GL_QUERY_RESULT, &passed);
    shows[i] = passed != 0 ? 1 : 0;
    Entry& entry = entries_[boxes[i].key];
    entry.seen = entry.seen || shows[i] != 0;
  }

  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthFunc(GL_LESS);
  glFrontFace(GL_CCW);
}

void OcclusionQueries::Evict(std::uint64_t frame, std::uint32_t retainFrames) {
  std::erase_if(entries_, [&](auto& pair) {
    if (frame - pair.second.lastFrame <= retainFrames) return false;
    if (pair.second.query != 0) glDeleteQueries(1, &pair.second.query);
    return true;
  });
}

}  // namespace paseo::render_internal

#include "render/internal/gpu_cache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/exceptions.h"

namespace paseo::render_internal {

namespace {

constexpr GLuint kPosition = 0, kNormal = 1, kTexCoord = 2, kLightMapCoord = 3, kColour = 4, kExtra = 5,
                 kTangent = kExtra + kMaxExtraCoordSets;

// Copies raw bytes, so T must be trivially copyable and laid out as the attribute pointer will
// read it.
template <class T>
void Append(std::vector<std::uint8_t>& bytes, const std::vector<T>& items) {
  const std::size_t at = bytes.size();
  bytes.resize(at + items.size() * sizeof(T));
  if (!items.empty()) std::memcpy(bytes.data() + at, items.data(), items.size() * sizeof(T));
}

// An attribute stream is used only when it has one item per vertex.
template <class T>
bool PerVertex(const std::vector<T>& items, std::uint32_t vertexCount) {
  return vertexCount > 0 && items.size() == vertexCount;
}

GLenum MinFilterOf(MinFilterKind kind) {
  switch (kind) {
    case MinFilterKind::Nearest: return GL_NEAREST;
    case MinFilterKind::Linear: return GL_LINEAR;
    case MinFilterKind::NearestMipmapNearest: return GL_NEAREST_MIPMAP_NEAREST;
    case MinFilterKind::LinearMipmapNearest: return GL_LINEAR_MIPMAP_NEAREST;
    case MinFilterKind::NearestMipmapLinear: return GL_NEAREST_MIPMAP_LINEAR;
    case MinFilterKind::LinearMipmapLinear: return GL_LINEAR_MIPMAP_LINEAR;
  }
  return GL_LINEAR;
}

// The attribute streams after positions and normals, by their order in the static buffer:
// texture points, light-map points, colours, then the extra sets.
constexpr int kStreamCount = 3 + kMaxExtraCoordSets;
constexpr std::uint32_t kColourStream = 2;

GLuint LocationOf(int stream) { return stream < 3 ? kTexCoord + static_cast<GLuint>(stream) : kExtra + static_cast<GLuint>(stream - 3); }
GLint ComponentsOf(int stream) { return stream == static_cast<int>(kColourStream) ? 4 : 2; }

// A stream's items as floats and how many items there are.
const float* StreamOf(const GeometryData& d, int stream, std::size_t& items) {
  switch (stream) {
    case 0: items = d.texCoords.size(); return reinterpret_cast<const float*>(d.texCoords.data());
    case 1: items = d.lightMapCoords.size(); return reinterpret_cast<const float*>(d.lightMapCoords.data());
    case 2: items = d.colours.size(); return reinterpret_cast<const float*>(d.colours.data());
    default: {
      const auto& set = d.extraCoords[static_cast<std::size_t>(stream - 3)];
      items = set.size();
      return reinterpret_cast<const float*>(set.data());
    }
  }
}

// Which streams have one item per vertex, a bit each.
std::uint32_t StreamsOf(const GeometryData& d, std::uint32_t vertexCount) {
  std::uint32_t streams = 0;
  for (int k = 0; k < kStreamCount; ++k) {
    std::size_t items = 0;
    StreamOf(d, k, items);
    if (vertexCount > 0 && items == vertexCount) streams |= 1u << k;
  }
  return streams;
}

// Where a stream's region starts in a shared block's static buffer: after those before it
// that the block carries.
std::size_t RegionOf(std::uint32_t streams, int stream, std::uint32_t blockVertices) {
  std::size_t at = 0;
  for (int k = 0; k < stream; ++k)
    if ((streams & (1u << k)) != 0) at += static_cast<std::size_t>(blockVertices) * static_cast<std::size_t>(ComponentsOf(k)) * sizeof(float);
  return at;
}

bool UsesMipmaps(MinFilterKind kind) { return kind != MinFilterKind::Nearest && kind != MinFilterKind::Linear; }

}  // namespace

void PackNormals(const TAffineVector* normals, std::uint32_t count, std::vector<std::uint32_t>& out) {
  out.resize(count);
  const auto component = [](float v, int shift) {
    const float c = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
    const auto q = static_cast<std::int32_t>(std::lround(c * 511.0f));
    return (static_cast<std::uint32_t>(q) & 0x3ffu) << shift;
  };
  for (std::uint32_t i = 0; i < count; ++i) {
    const TAffineVector& v = normals[i];
    out[i] = component(v.x, 0) | component(v.y, 10) | component(v.z, 20);
  }
}

// Fills 2n items: vertex i has its position at i and its normal at n + i, so with three vertices
// the normal of vertex 1 is item 4.
void GatherPositionsNormals(const GeometryRef& ref, std::vector<TAffineVector>& out) {
  const GeometryData& data = *ref.data;
  const std::uint32_t n = data.VertexCount();
  out.resize(static_cast<std::size_t>(n) * 2);
  // A null list or a count of zero or less becomes 0, so every lookup below fails its range test
  // and takes the default.
  const auto positionCount = static_cast<std::uint32_t>(ref.positions != nullptr && ref.positionCount > 0 ? ref.positionCount : 0);
  const auto normalCount = static_cast<std::uint32_t>(ref.normals != nullptr && ref.normalCount > 0 ? ref.normalCount : 0);
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t p = data.positionSource[i];
    out[i] = p < positionCount ? ref.positions[p] : TAffineVector{};
    const std::uint32_t q = i < data.normalSource.size() ? data.normalSource[i] : GeometryData::kNoSource;
    out[n + i] = q < normalCount ? ref.normals[q] : TAffineVector{0, 0, 1};
  }
}

GeometryCache::~GeometryCache() {
  for (auto& [key, gpu] : entries_) Release(gpu);
  for (SharedBlock& block : blocks_) {
    glDeleteVertexArrays(1, &block.vao);
    GLuint buffers[] = {block.vertexBuffer, block.staticBuffer, block.indexBuffer};
    glDeleteBuffers(3, buffers);
  }
}

void GeometryCache::Release(GpuGeometry& gpu) {
  if (gpu.block >= 0) {
    SharedBlock& block = blocks_[static_cast<std::size_t>(gpu.block)];
    if (--block.live == 0) block.vertices = block.indices = 0;
  } else {
    if (gpu.vao != 0) glDeleteVertexArrays(1, &gpu.vao);
    GLuint buffers[] = {gpu.dynamicBuffer, gpu.staticBuffer, gpu.indexBuffer};
    glDeleteBuffers(3, buffers);
  }
  gpu = GpuGeometry{};
}

GeometryCache::SharedBlock& GeometryCache::BlockFor(std::uint32_t streams, std::uint32_t vertices, std::uint32_t indices,
                                                    std::int32_t& number) {
  // The latest blocks are the likeliest to have room.
  for (std::size_t k = blocks_.size(); k-- > 0;) {
    SharedBlock& b = blocks_[k];
    if (b.streams == streams && b.vertices + vertices <= kBlockVertices && b.indices + indices <= kBlockIndices) {
      number = static_cast<std::int32_t>(k);
      return b;
    }
  }
  SharedBlock b;
  b.streams = streams;
  glGenVertexArrays(1, &b.vao);
  glGenBuffers(1, &b.vertexBuffer);
  glGenBuffers(1, &b.indexBuffer);
  glBindVertexArray(b.vao);
  glBindBuffer(GL_ARRAY_BUFFER, b.vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(std::size_t{kBlockVertices} * 2 * sizeof(TAffineVector)), nullptr,
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(kPosition);
  glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, sizeof(TAffineVector), nullptr);
  glEnableVertexAttribArray(kNormal);
  glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, sizeof(TAffineVector),
                        reinterpret_cast<const void*>(std::size_t{kBlockVertices} * sizeof(TAffineVector)));
  const std::size_t staticBytes = RegionOf(streams, kStreamCount, kBlockVertices);
  if (staticBytes > 0) {
    glGenBuffers(1, &b.staticBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, b.staticBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(staticBytes), nullptr, GL_STATIC_DRAW);
  }
  for (int k = 0; k < kStreamCount; ++k) {
    const GLuint location = LocationOf(k);
    if ((streams & (1u << k)) == 0) {
      glDisableVertexAttribArray(location);
      continue;
    }
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, ComponentsOf(k), GL_FLOAT, GL_FALSE, ComponentsOf(k) * static_cast<GLsizei>(sizeof(float)),
                          reinterpret_cast<const void*>(RegionOf(streams, k, kBlockVertices)));
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.indexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(std::size_t{kBlockIndices} * sizeof(std::uint16_t)), nullptr,
               GL_STATIC_DRAW);
  glBindVertexArray(0);
  blocks_.push_back(b);
  number = static_cast<std::int32_t>(blocks_.size() - 1);
  return blocks_.back();
}

void GeometryCache::BuildShared(GpuGeometry& gpu, const GeometryRef& ref, RenderStats& stats) {
  const GeometryData& data = *ref.data;
  const std::uint32_t n = data.VertexCount();
  const auto count = static_cast<std::uint32_t>(data.indices.size());
  const std::uint32_t streams = StreamsOf(data, n);
  std::int32_t number = -1;
  SharedBlock& block = BlockFor(streams, n, count, number);
  constexpr std::size_t kPoint = sizeof(TAffineVector);

  GatherPositionsNormals(ref, gathered_);
  glBindVertexArray(block.vao);
  glBindBuffer(GL_ARRAY_BUFFER, block.vertexBuffer);
  glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(block.vertices * kPoint), static_cast<GLsizeiptr>(n * kPoint),
                  gathered_.data());
  glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>((std::size_t{kBlockVertices} + block.vertices) * kPoint),
                  static_cast<GLsizeiptr>(n * kPoint), gathered_.data() + n);
  std::int64_t bytes = static_cast<std::int64_t>(2 * n * kPoint);
  if (block.staticBuffer != 0) glBindBuffer(GL_ARRAY_BUFFER, block.staticBuffer);
  for (int k = 0; k < kStreamCount; ++k) {
    if ((streams & (1u << k)) == 0) continue;
    std::size_t items = 0;
    const float* from = StreamOf(data, k, items);
    const std::size_t item = static_cast<std::size_t>(ComponentsOf(k)) * sizeof(float);
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(RegionOf(streams, k, kBlockVertices) + block.vertices * item),
                    static_cast<GLsizeiptr>(n * item), from);
    bytes += static_cast<std::int64_t>(n * item);
  }
  // The indices count from the block's first vertex.
  static_assert(kBlockVertices <= kMostNarrowVertices);
  narrow_.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) narrow_[i] = static_cast<std::uint16_t>(data.indices[i] + block.vertices);
  glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(block.indices * sizeof(std::uint16_t)),
                  static_cast<GLsizeiptr>(count * sizeof(std::uint16_t)), narrow_.data());
  glBindVertexArray(0);
  bytes += static_cast<std::int64_t>(count * sizeof(std::uint16_t));

  gpu.vao = block.vao;
  gpu.block = number;
  gpu.firstIndex = block.indices;
  gpu.revision = ref.revision;
  gpu.vertexCount = n;
  gpu.indexCount = count;
  gpu.hasColours = (streams & (1u << kColourStream)) != 0;
  gpu.indexType = GL_UNSIGNED_SHORT;
  gpu.indexSize = sizeof(std::uint16_t);
  block.vertices += n;
  block.indices += count;
  ++block.live;
  ++stats.geometryUploads;
  stats.uploadedBytes += bytes;
}

const GpuGeometry& GeometryCache::Prepare(const GeometryRef& ref, std::uint64_t frame, RenderStats& stats) {
  PASEO_ASSERT(ref.key != nullptr && ref.data != nullptr);
  GpuGeometry& gpu = entries_[ref.key];
  // A shared range or packed normals are never re-sent in place: geometry that starts moving is
  // built anew.
  if (gpu.vao == 0 || gpu.revision != ref.revision || (ref.dynamic && (gpu.block >= 0 || gpu.packedNormals))) {
    Build(gpu, ref, stats);
    gpu.gatheredFrame = frame;
  } else if (ref.dynamic && gpu.gatheredFrame != frame) {
    GatherPositionsNormals(ref, gathered_);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.dynamicBuffer);
    const auto bytes = static_cast<GLsizeiptr>(gathered_.size() * sizeof(TAffineVector));
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, gathered_.data());
    gpu.gatheredFrame = frame;
    ++stats.dynamicUploads;
    stats.uploadedBytes += bytes;
  }
  gpu.lastFrame = frame;
  return gpu;
}

void GeometryCache::Build(GpuGeometry& gpu, const GeometryRef& ref, RenderStats& stats) {
  const GeometryData& data = *ref.data;
  const std::uint32_t n = data.VertexCount();
  for (std::uint32_t index : data.indices) PASEO_ASSERT(index < n);
  PASEO_ASSERT(data.normalSource.size() == n);

  // A rebuild leaves its old place first: a shared range, or buffers of its own when it now
  // goes into a block.
  // Geometry with tangents (normal-mapped surfaces, few) keeps buffers of its own: the blocks
  // carry no tangent stream.
  const bool shared = sharing_ && !ref.dynamic && n > 0 && n <= kSharedMostVertices &&
                      data.indices.size() <= kSharedMostIndices && !PerVertex(data.tangents, n);
  if (gpu.block >= 0 || (shared && gpu.vao != 0)) Release(gpu);
  if (shared) {
    BuildShared(gpu, ref, stats);
    if (ref.dropAfterUpload != nullptr) *ref.dropAfterUpload = GeometryData{};
    return;
  }
  if (gpu.vao == 0) {
    glGenVertexArrays(1, &gpu.vao);
    glGenBuffers(1, &gpu.dynamicBuffer);
    glGenBuffers(1, &gpu.staticBuffer);
    glGenBuffers(1, &gpu.indexBuffer);
  }
  gpu.revision = ref.revision;
  gpu.vertexCount = n;
  gpu.indexCount = static_cast<std::uint32_t>(data.indices.size());
  glBindVertexArray(gpu.vao);

  GatherPositionsNormals(ref, gathered_);
  glBindBuffer(GL_ARRAY_BUFFER, gpu.dynamicBuffer);
  GLsizeiptr dynamicBytes = 0;
  const auto positionBytes = static_cast<GLsizeiptr>(static_cast<std::size_t>(n) * sizeof(TAffineVector));
  gpu.packedNormals = !ref.dynamic;
  if (ref.dynamic) {
    dynamicBytes = static_cast<GLsizeiptr>(gathered_.size() * sizeof(TAffineVector));
    glBufferData(GL_ARRAY_BUFFER, dynamicBytes, gathered_.empty() ? nullptr : gathered_.data(), GL_DYNAMIC_DRAW);
  } else {
    // A static mesh's normals in 10 bits a component (4 bytes, not 12): a software driver keeps
    // every buffer in the process's memory, and a normal's direction off by a thousandth
    // changes no pixel.
    PackNormals(gathered_.data() + n, n, packed_);
    dynamicBytes = positionBytes + static_cast<GLsizeiptr>(packed_.size() * sizeof(std::uint32_t));
    glBufferData(GL_ARRAY_BUFFER, dynamicBytes, nullptr, GL_STATIC_DRAW);
    if (n > 0) {
      glBufferSubData(GL_ARRAY_BUFFER, 0, positionBytes, gathered_.data());
      glBufferSubData(GL_ARRAY_BUFFER, positionBytes, dynamicBytes - positionBytes, packed_.data());
    }
    std::vector<std::uint32_t>().swap(packed_);
  }
  glEnableVertexAttribArray(kPosition);
  glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, sizeof(TAffineVector), nullptr);
  glEnableVertexAttribArray(kNormal);
  if (ref.dynamic)
    glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, sizeof(TAffineVector), reinterpret_cast<const void*>(positionBytes));
  else
    glVertexAttribPointer(kNormal, 4, GL_INT_2_10_10_10_REV, GL_TRUE, sizeof(std::uint32_t), reinterpret_cast<const void*>(positionBytes));

  staticBytes_.clear();
  struct Stream {
    GLuint location;
    GLint components;
    std::size_t offset;
    bool present;
  };
  Stream streams[4 + kMaxExtraCoordSets];
  int streamCount = 0;
  auto add = [&](GLuint location, GLint components, const auto& items) {
    const bool present = PerVertex(items, n);
    streams[streamCount++] = {location, components, staticBytes_.size(), present};
    if (present) Append(staticBytes_, items);
  };
  add(kTexCoord, 2, data.texCoords);
  add(kLightMapCoord, 2, data.lightMapCoords);
  add(kColour, 4, data.colours);
  for (int i = 0; i < kMaxExtraCoordSets; ++i) add(kExtra + static_cast<GLuint>(i), 2, data.extraCoords[static_cast<std::size_t>(i)]);
  add(kTangent, 4, data.tangents);
  gpu.hasColours = PerVertex(data.colours, n);
  gpu.hasTangents = PerVertex(data.tangents, n);

  glBindBuffer(GL_ARRAY_BUFFER, gpu.staticBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(staticBytes_.size()),
               staticBytes_.empty() ? nullptr : staticBytes_.data(), GL_STATIC_DRAW);
  for (int i = 0; i < streamCount; ++i) {
    const Stream& s = streams[i];
    if (s.present) {
      glEnableVertexAttribArray(s.location);
      glVertexAttribPointer(s.location, s.components, GL_FLOAT, GL_FALSE, s.components * static_cast<GLsizei>(sizeof(float)),
                            reinterpret_cast<const void*>(s.offset));
    } else {
      glDisableVertexAttribArray(s.location);
    }
  }

  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
  // Half the driver's copy of the indices for a mesh of up to 65,536 vertices.
  const bool narrow = n <= kMostNarrowVertices;
  gpu.indexType = narrow ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
  gpu.indexSize = narrow ? sizeof(std::uint16_t) : sizeof(std::uint32_t);
  const void* indices = data.indices.data();
  if (narrow) {
    narrow_.assign(data.indices.begin(), data.indices.end());
    indices = narrow_.data();
  }
  const auto indexBytes = static_cast<GLsizeiptr>(data.indices.size() * gpu.indexSize);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, data.indices.empty() ? nullptr : indices, GL_STATIC_DRAW);
  if (narrow) std::vector<std::uint16_t>().swap(narrow_);
  glBindVertexArray(0);

  ++stats.geometryUploads;
  stats.uploadedBytes += dynamicBytes + static_cast<std::int64_t>(staticBytes_.size()) + indexBytes;
  if (ref.dropAfterUpload != nullptr && !ref.dynamic) *ref.dropAfterUpload = GeometryData{};
}

// With retainFrames 2, an entry last drawn in frame 10 survives frame 12 and goes in frame 13. The
// subtraction is unsigned, so frame must not be lower than an entry's stamp.
void GeometryCache::Evict(std::uint64_t frame, std::uint32_t retainFrames) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (frame - it->second.lastFrame > retainFrames) {
      Release(it->second);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

TextureCache::~TextureCache() {
  for (auto& [key, gpu] : entries_) glDeleteTextures(1, &gpu.id);
}

GLuint TextureCache::Prepare(const DrawTexture& texture, std::uint64_t frame, RenderStats& stats) {
  if (!texture.Present()) return 0;
  // Asked on first use and then kept; 0 means not asked yet.
  if (maxSize_ == 0) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize_);
  if (texture.width > maxSize_ || texture.height > maxSize_) return 0;
  GpuTexture& gpu = entries_[texture.key];
  // Stamped before the early return, so an unchanged texture still counts as drawn.
  gpu.lastFrame = frame;
  if (gpu.id != 0 && gpu.revision == texture.revision) return gpu.id;

  if (gpu.id == 0) glGenTextures(1, &gpu.id);
  gpu.revision = texture.revision;
  // Pictures come top row first; texture coordinate t = 0 is the bottom row.
  const std::size_t row = static_cast<std::size_t>(texture.width) * 4;
  // Row y lands at height - 1 - y: of four rows, row 0 becomes row 3.
  flipped_.resize(row * static_cast<std::size_t>(texture.height));
  for (std::int32_t y = 0; y < texture.height; ++y)
    std::memcpy(flipped_.data() + static_cast<std::size_t>(texture.height - 1 - y) * row,
                texture.rgba + static_cast<std::size_t>(y) * row, row);
  // An upload leaves this texture bound on whichever unit is active.
  glBindTexture(GL_TEXTURE_2D, gpu.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width, texture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped_.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  // Filters are set only on upload, so a changed filter takes effect with the next revision.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(MinFilterOf(texture.minFilter)));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, texture.magLinear ? GL_LINEAR : GL_NEAREST);
  // Must follow the upload of level 0; a mipmap filter without the smaller levels leaves the
  // texture incomplete.
  if (UsesMipmaps(texture.minFilter)) glGenerateMipmap(GL_TEXTURE_2D);
  ++stats.textureUploads;
  stats.uploadedBytes += static_cast<std::int64_t>(flipped_.size());
  return gpu.id;
}

// Uses the same age rule as the geometry; erase returns the next iterator, so the loop advances
// only when it keeps an entry.
void TextureCache::Evict(std::uint64_t frame, std::uint32_t retainFrames) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (frame - it->second.lastFrame > retainFrames) {
      glDeleteTextures(1, &it->second.id);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace paseo::render_internal

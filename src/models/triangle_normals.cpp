#include "models/triangle_normals.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "models/mesh_object.h"
#include "platform/core/exceptions.h"

namespace paseo {

TTriangleTopology::TTriangleTopology(const TIntegerList& indices, TMeshLayout layout, int vertexCount)
    : vertex_count_(std::max(vertexCount, 0)) {
  PASEO_ASSERT(layout == mlTriangleList || layout == mlTriangleStrip);
  const bool list = layout == mlTriangleList;
  const int used = indices.Count() < 3 ? 0 : (list ? indices.Count() / 3 * 3 : indices.Count());
  const std::int32_t* index = indices.Data();
  // Every index a triangle reads, taken unsigned so that a negative one counts as huge.
  std::uint32_t largest = 0;
  for (int k = 0; k < used; ++k) largest = std::max(largest, static_cast<std::uint32_t>(index[k]));
  PASEO_ASSERT(used == 0 || largest < static_cast<std::uint32_t>(vertex_count_));
  const std::size_t triangles = used == 0 ? 0 : static_cast<std::size_t>(list ? used / 3 : used - 2);
  corners_.resize(3 * triangles);
  for (std::size_t t = 0; t < triangles; ++t) {
    std::int32_t* c = &corners_[3 * t];
    if (list) {
      c[0] = index[3 * t];
      c[1] = index[3 * t + 1];
      c[2] = index[3 * t + 2];
    } else {
      c[0] = index[t];
      c[1] = index[t + 1 + t % 2];
      c[2] = index[t + 2 - t % 2];
    }
  }
}

namespace {

// Eight frames side by side, one per lane: +, -, * and / of these vectors are the lanes'
// single-precision operations, each rounded as the scalar one is (two SSE registers, or one
// AVX register, per value).
constexpr std::size_t kLanes = 8;
using Lanes = float __attribute__((vector_size(4 * kLanes)));
using LaneBits = std::int32_t __attribute__((vector_size(4 * kLanes)));

// Normalising, lane by lane: the length's square root (correctly rounded, as std::sqrt; the
// compiler turns the loop into one vector instruction), its reciprocal and the products; a zero
// vector is kept (times 1 changes no value; a bit selection rather than a branch).
inline void Normalize(Lanes& x, Lanes& y, Lanes& z) {
  Lanes length = x * x + y * y + z * z;
  for (std::size_t l = 0; l < kLanes; ++l) length[l] = std::sqrt(length[l]);
  const Lanes one = Lanes{} + 1.0f;
  const Lanes inverse = one / length;
  const LaneBits zero = length == Lanes{};
  const Lanes factor =
      reinterpret_cast<Lanes>((reinterpret_cast<LaneBits>(inverse) & ~zero) | (reinterpret_cast<LaneBits>(one) & zero));
  x *= factor;
  y *= factor;
  z *= factor;
}

// Work holds, per vertex, the lanes of x, then of y, then of z: first the positions, then the
// sums of face normals. Values move between it and registers by plain copies, which ask no
// alignment of the memory.
constexpr std::size_t kVertexFloats = 3 * kLanes;

inline Lanes Load(const float* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void Store(float* p, const Lanes& v) { std::memcpy(p, &v, sizeof v); }

// The normals of up to eight objects, one per lane; lanes beyond the objects repeat the first
// one and are dropped. Built twice where the compiler can: for AVX2 processors and for any
// x86-64, chosen when the program starts.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
[[gnu::target_clones("avx2", "default")]]
#endif
void RebuildLanes(const TTriangleTopology& topology, std::span<TBaseMeshObject* const> objects,
                  std::vector<float>& work) {
  const auto vertices = static_cast<std::size_t>(topology.VertexCount());
  work.resize(2 * vertices * kVertexFloats);
  float* positions = work.data();
  float* normals = positions + vertices * kVertexFloats;
  std::fill(normals, normals + vertices * kVertexFloats, 0.0f);
  const TAffineVector* from[kLanes];
  for (std::size_t l = 0; l < kLanes; ++l) from[l] = objects[l < objects.size() ? l : 0]->Positions.Data();
  for (std::size_t v = 0; v < vertices; ++v) {
    float* to = positions + v * kVertexFloats;
    for (std::size_t l = 0; l < kLanes; ++l) {
      to[l] = from[l][v].x;
      to[kLanes + l] = from[l][v].y;
      to[2 * kLanes + l] = from[l][v].z;
    }
  }

  // Each face normal, (B - A) x (C - A) normalised, added to its three corners in triangle
  // order, corner by corner: the order of the additions decides the sums' last bits.
  const std::int32_t* corners = topology.Corners();
  const std::size_t triangles = topology.TriangleCount();
  for (std::size_t t = 0; t < triangles; ++t) {
    const float* a = positions + static_cast<std::size_t>(corners[3 * t]) * kVertexFloats;
    const float* b = positions + static_cast<std::size_t>(corners[3 * t + 1]) * kVertexFloats;
    const float* c = positions + static_cast<std::size_t>(corners[3 * t + 2]) * kVertexFloats;
    const Lanes ax = Load(a), ay = Load(a + kLanes), az = Load(a + 2 * kLanes);
    const Lanes ux = Load(b) - ax, uy = Load(b + kLanes) - ay, uz = Load(b + 2 * kLanes) - az;
    const Lanes vx = Load(c) - ax, vy = Load(c + kLanes) - ay, vz = Load(c + 2 * kLanes) - az;
    Lanes nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    Normalize(nx, ny, nz);
    for (std::size_t k = 0; k < 3; ++k) {
      float* sum = normals + static_cast<std::size_t>(corners[3 * t + k]) * kVertexFloats;
      Store(sum, Load(sum) + nx);
      Store(sum + kLanes, Load(sum + kLanes) + ny);
      Store(sum + 2 * kLanes, Load(sum + 2 * kLanes) + nz);
    }
  }

  for (std::size_t v = 0; v < vertices; ++v) {
    float* sum = normals + v * kVertexFloats;
    Lanes x = Load(sum), y = Load(sum + kLanes), z = Load(sum + 2 * kLanes);
    Normalize(x, y, z);
    Store(sum, x);
    Store(sum + kLanes, y);
    Store(sum + 2 * kLanes, z);
  }
  TAffineVector* to[kLanes];
  const std::size_t used = objects.size();
  for (std::size_t l = 0; l < used; ++l) {
    TAffineVectorList& out = objects[l]->VertexNormals;
    out.Clear();
    out.SetCount(static_cast<int>(vertices));
    to[l] = out.Data();
  }
  for (std::size_t v = 0; v < vertices; ++v) {
    const float* n = normals + v * kVertexFloats;
    for (std::size_t l = 0; l < used; ++l) to[l][v] = {n[l], n[kLanes + l], n[2 * kLanes + l]};
  }
}

}  // namespace

void RebuildNormalsTogether(const TTriangleTopology& topology, std::span<TBaseMeshObject* const> objects) {
  for (const TBaseMeshObject* object : objects) PASEO_ASSERT(object->Positions.Count() == topology.VertexCount());
  std::vector<float> work;
  for (std::size_t done = 0; done < objects.size(); done += kLanes)
    RebuildLanes(topology, objects.subspan(done, std::min(kLanes, objects.size() - done)), work);
}

}  // namespace paseo

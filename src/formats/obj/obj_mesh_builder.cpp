#include "formats/obj/obj_mesh_builder.h"

#include <algorithm>
#include <cstring>

#include "models/mesh_object.h"
#include "models/mesh_object_list.h"

namespace paseo::obj {

namespace {

// How far the chain of vertices sharing a position is searched for a match. Real models put a
// few vertices on one position (seams, hard edges; a pole of a sphere a few dozen); a hostile
// file can put millions, and without a bound each corner would search them all. Past the
// bound a corner gets a vertex of its own, which only costs sharing.
constexpr int kChainSearch = 256;

}  // namespace

void MeshBuilder::UseMaterial(std::string_view key) {
  if (current_ >= 0 && key == key_) return;
  key_.assign(key);
  current_ = -1;
}

[[gnu::always_inline]] inline std::int32_t MeshBuilder::VertexFor(const Corner& c, std::uint32_t smoothing) {
  const auto created = static_cast<std::int32_t>(vertices_.size());
  if (c.vn < 0 && smoothing == 0) {
    // A flat face: its corners are its own, whatever else touches the position.
    vertices_.push_back({c.v, c.vt, c.vn, -1, 0, created});
    return created;
  }
  PositionSlot& slot = slots_[static_cast<std::size_t>(c.v)];
  if (slot.stamp != stamp_) {
    slot.stamp = stamp_;
    slot.first = -1;
  }
  std::int32_t shared = created;
  int searched = 0;
  for (std::int32_t k = slot.first; k >= 0 && searched < kChainSearch; ++searched) {
    const Vertex& o = vertices_[static_cast<std::size_t>(k)];
    if (o.vn == c.vn && (c.vn >= 0 || o.smoothing == smoothing)) {
      if (o.vt == c.vt) return k;
      // Built normals are shared by everything at the position in the same smoothing group,
      // across texture seams.
      if (c.vn < 0) shared = o.shared;
    }
    k = o.next;
  }
  vertices_.push_back({c.v, c.vt, c.vn, slot.first, c.vn < 0 ? smoothing : 0, shared});
  slot.first = created;
  return created;
}

TriangulationResult MeshBuilder::AddFace(std::span<const Corner> corners, std::uint32_t smoothing) {
  if (current_ < 0) {
    const auto [found, added] = group_of_.try_emplace(key_, static_cast<std::int32_t>(group_count_));
    if (added) {
      if (group_count_ == groups_.size()) groups_.emplace_back();
      groups_[group_count_].key = key_;
      ++group_count_;
    }
    current_ = found->second;
  }
  while (slots_.size() < file_.positions.size()) slots_.push_back({});
  std::vector<std::int32_t>& out = groups_[static_cast<std::size_t>(current_)].corners;
  const std::size_t n = corners.size();
  corner_count_ += 3 * (n - 2);
  bool built = false;
  face_vertices_.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    const Corner& c = corners[k];
    if (c.vt >= 0) has_tex_ = true;
    if (c.vn < 0) built = true;
    face_vertices_[k] = VertexFor(c, smoothing);
  }
  if (built) AddFaceNormal(corners);
  if (n == 3) {
    out.insert(out.end(), face_vertices_.begin(), face_vertices_.end());
    return trExact;
  }
  face_points_.resize(n);
  for (std::size_t k = 0; k < n; ++k) face_points_[k] = file_.positions[static_cast<std::size_t>(corners[k].v)];
  // The triangles go straight into the group's list, as the face's own corner numbers, which
  // are then turned into vertices. Room for exactly them is made first when the list must grow
  // (a large face would otherwise leave it doubled past what it holds).
  const std::size_t first = out.size(), count = 3 * (n - 2);
  if (out.capacity() - first < count) out.reserve(std::max(first + count, first + first / 2));
  const TriangulationResult result = TriangulatePolygon(face_points_, out, scratch_);
  for (std::size_t k = first; k < out.size(); ++k) out[k] = face_vertices_[static_cast<std::size_t>(out[k])];
  if (n > kKeptScratchCorners) ReleaseFaceScratch();
  return result;
}

void MeshBuilder::ReleaseFaceScratch() {
  face_vertices_ = {};
  face_points_ = {};
  scratch_ = {};
}

void MeshBuilder::AddFaceNormal(std::span<const Corner> corners) {
  // The face's normal times twice its area (Newell's method, which gives the cross product
  // for a triangle), added to the sums of its corners that have no normal of their own:
  // larger faces weigh more, and how a polygon is split into triangles does not matter.
  const std::size_t n = corners.size();
  const BlockList<TAffineVector>& positions = file_.positions;
  double nx = 0, ny = 0, nz = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const TAffineVector& a = positions[static_cast<std::size_t>(corners[k].v)];
    const TAffineVector& b = positions[static_cast<std::size_t>(corners[k + 1 == n ? 0 : k + 1].v)];
    nx += (static_cast<double>(a.y) - b.y) * (static_cast<double>(a.z) + b.z);
    ny += (static_cast<double>(a.z) - b.z) * (static_cast<double>(a.x) + b.x);
    nz += (static_cast<double>(a.x) - b.x) * (static_cast<double>(a.y) + b.y);
  }
  const TAffineVector face{static_cast<float>(nx), static_cast<float>(ny), static_cast<float>(nz)};
  if (sums_.size() < vertices_.size()) sums_.resize(vertices_.size());
  for (std::size_t k = 0; k < n; ++k) {
    if (corners[k].vn >= 0) continue;
    const Vertex& v = vertices_[static_cast<std::size_t>(face_vertices_[k])];
    sums_[static_cast<std::size_t>(v.shared)] += face;
  }
}

void MeshBuilder::BuildNormals(TAffineVector* normals, bool invert) {
  const BlockList<TAffineVector>& fileNormals = file_.normals;
  for (std::size_t k = 0; k < vertices_.size(); ++k) {
    const Vertex& v = vertices_[k];
    if (v.vn >= 0) {
      normals[k] = Normalized(fileNormals[static_cast<std::size_t>(v.vn)]);
    } else {
      const TAffineVector n = Normalized(sums_[static_cast<std::size_t>(v.shared)]);
      normals[k] = invert ? -n : n;
    }
  }
}

void MeshBuilder::Finish(TMeshObjectList& list, const std::string& name, bool invert) {
  if (std::unique_ptr<TMeshObject> mo = Build(name, invert)) list.Attach(std::move(mo));
}

std::unique_ptr<TMeshObject> MeshBuilder::Build(const std::string& name, bool invert) {
  if (Empty()) {
    Reset();
    return nullptr;
  }
  auto built = std::make_unique<TMeshObject>();
  TMeshObject& mo = *built;
  mo.MeshName = name;
  mo.Layout = mlFaceGroups;
  const int count = static_cast<int>(vertices_.size());
  mo.Positions.SetCount(count);
  TAffineVector* positions = mo.Positions.Data();
  for (int k = 0; k < count; ++k)
    positions[k] = file_.positions[static_cast<std::size_t>(vertices_[static_cast<std::size_t>(k)].v)];
  mo.VertexNormals.SetCount(count);
  BuildNormals(mo.VertexNormals.Data(), invert);
  if (has_tex_) {
    // Corners without a texture coordinate in an object that has some get (0, 0).
    mo.TexturePoints.SetCount(count);
    TAffineVector* tex = mo.TexturePoints.Data();
    for (int k = 0; k < count; ++k) {
      const std::int32_t vt = vertices_[static_cast<std::size_t>(k)].vt;
      if (vt >= 0) {
        const TTexPoint& t = file_.texCoords[static_cast<std::size_t>(vt)];
        tex[k] = {t.s, t.t, 0};
      }
    }
  }
  for (std::size_t g = 0; g < group_count_; ++g) {
    const Group& group = groups_[g];
    TFGVertexIndexList& fg = TFGVertexIndexList::CreateAttached(mo.FaceGroupList);
    fg.MaterialKey = group.key;
    fg.PositionIndices.SetCount(static_cast<int>(group.corners.size()));
    if (!group.corners.empty())
      std::memcpy(fg.PositionIndices.Data(), group.corners.data(), group.corners.size() * sizeof(std::int32_t));
  }
  Reset();
  return built;
}

void MeshBuilder::Reset() {
  vertices_.clear();
  for (std::size_t g = 0; g < group_count_; ++g) groups_[g].corners.clear();
  group_count_ = 0;
  group_of_.clear();
  current_ = -1;
  corner_count_ = 0;
  sums_.clear();
  has_tex_ = false;
  if (++stamp_ == 0) {
    // After four billion objects the stamps come round again: forget them all once.
    for (std::size_t k = 0; k < slots_.size(); ++k) slots_[k] = PositionSlot{};
    stamp_ = 1;
  }
}

}  // namespace paseo::obj

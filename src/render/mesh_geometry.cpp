#include "render/mesh_geometry.h"

#include <cmath>

#include "models/face_groups.h"
#include "models/mesh_object.h"
#include "render/mesh_clusters.h"

namespace paseo {

namespace {

void PushTriangle(std::vector<std::uint32_t>& out, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  out.push_back(a);
  out.push_back(b);
  out.push_back(c);
}

// The per-vertex lists a vertex of the mesh object carries along, each used only when it has
// one item per position.
struct Sources {
  const TMeshObject& mesh;
  std::uint32_t positions;
  bool normals, texCoords, lightMap, colours, tangents;
  // Every vertex carries a texture point when the mesh object has them or a face group gives
  // its own; the mesh object's vertices then get zeros where it has none.
  bool emitTex;
  std::array<bool, kMaxExtraCoordSets> extra{};

  explicit Sources(const TMeshObject& m) : mesh(m) {
    const int n = m.Positions.Count();
    positions = static_cast<std::uint32_t>(n);
    normals = m.VertexNormals.Count() == n;
    texCoords = m.TexturePoints.Count() == n;
    lightMap = m.LightMapPoints.Count() == n;
    colours = m.VertexColors.Count() == n;
    tangents = n > 0 && m.Tangents.Count() == n;
    emitTex = texCoords;
    if (m.Layout == mlFaceGroups)
      for (int g = 0; g < m.FaceGroupList.Count(); ++g) {
        const TFaceGroup* group = m.FaceGroupList.ItemAt(g);
        if (dynamic_cast<const TFGVertexNormalTexIndexList*>(group) != nullptr ||
            dynamic_cast<const TFGIndexTexCoordList*>(group) != nullptr)
          emitTex = true;
      }
    for (int s = 0; s < kMaxExtraCoordSets && s < m.ExtraTextureSetCount(); ++s)
      extra[static_cast<std::size_t>(s)] = n > 0 && m.ExtraTexturePoints(s).Count() == n;
  }
};

TTexPoint TexOf(const TAffineVector& v) { return {v.x, v.y}; }

// A vertex reading position p, normal q (kNoSource: none) and texture point tex.
void AddVertex(const Sources& s, GeometryData& d, std::uint32_t p, std::uint32_t q, TTexPoint tex) {
  d.positionSource.push_back(p);
  d.normalSource.push_back(q);
  const int i = static_cast<int>(p);
  if (s.emitTex) d.texCoords.push_back(tex);
  if (s.lightMap) d.lightMapCoords.push_back(s.mesh.LightMapPoints.Data()[i]);
  if (s.colours) d.colours.push_back(s.mesh.VertexColors.Data()[i]);
  if (s.tangents) d.tangents.push_back(s.mesh.Tangents.Data()[i]);
  for (int k = 0; k < kMaxExtraCoordSets; ++k)
    if (s.extra[static_cast<std::size_t>(k)]) {
      const TVector& e = s.mesh.ExtraTexturePoints(k).Data()[i];
      d.extraCoords[static_cast<std::size_t>(k)].push_back({e.x, e.y});
    }
}

// The index is still signed here, so a negative one is refused before a cast could turn it into a
// huge unsigned value.
bool Within(std::int32_t index, int count) { return index >= 0 && index < count; }

// Appends the triangles of one face group to d. The slots list is scratch space owned by the
// caller, cleared here and reused from group to group to save allocations.
void AddFaceGroup(const Sources& s, const TFGVertexIndexList& group, std::vector<std::uint32_t>& slots,
                  GeometryData& d) {
  const TIntegerList& positions = group.PositionIndices;
  const int n = positions.Count();
  slots.clear();
  AppendCornerSlots(group.Primitive, n, slots);
  const auto* normalTex = dynamic_cast<const TFGVertexNormalTexIndexList*>(&group);
  const auto* cornerTex = dynamic_cast<const TFGIndexTexCoordList*>(&group);
  const int positionCount = static_cast<int>(s.positions);

  if (normalTex == nullptr && cornerTex == nullptr) {
    // Vertex i is position i, so the group's indices go out as they are. A quad with position
    // indices 4, 5, 6, 7 has slots 0, 1, 2, 0, 2, 3 and gives 4, 5, 6, 4, 6, 7. A bad index drops
    // its own triangle and leaves the others.
    for (std::size_t k = 0; k + 2 < slots.size(); k += 3) {
      const std::int32_t a = positions.Data()[slots[k]], b = positions.Data()[slots[k + 1]], c = positions.Data()[slots[k + 2]];
      if (Within(a, positionCount) && Within(b, positionCount) && Within(c, positionCount))
        PushTriangle(d.indices, static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(c));
    }
    return;
  }

  // A vertex per corner; a corner's normal and texture point come from the group's own lists.
  for (std::size_t k = 0; k + 2 < slots.size(); k += 3) {
    // All three corners are checked before any vertex is added, so a refused triangle leaves no
    // unused vertices behind.
    bool valid = true;
    for (std::size_t j = 0; j < 3 && valid; ++j) {
      const std::uint32_t slot = slots[k + j];
      valid = Within(positions.Data()[slot], positionCount);
      if (normalTex != nullptr) {
        const TIntegerList& normals = normalTex->NormalIndexList;
        const TIntegerList& texes = normalTex->TexturePointIndexList;
        // An empty index list is allowed and falls back on the position index below. A list that
        // is filled but too short refuses the triangles that reach past its end.
        if (!normals.Empty()) valid = valid && static_cast<int>(slot) < normals.Count() &&
                                      Within(normals.Data()[slot], s.mesh.VertexNormals.Count());
        if (!texes.Empty()) valid = valid && static_cast<int>(slot) < texes.Count() &&
                                    Within(texes.Data()[slot], s.mesh.TexturePoints.Count());
      } else {
        valid = valid && static_cast<int>(slot) < cornerTex->CornerTexturePoints.Count();
      }
    }
    if (!valid) continue;
    const auto first = static_cast<std::uint32_t>(d.positionSource.size());
    for (std::size_t j = 0; j < 3; ++j) {
      const std::uint32_t slot = slots[k + j];
      const auto p = static_cast<std::uint32_t>(positions.Data()[slot]);
      // Unless the group names a normal, the corner takes the one at its position, or none when
      // the normals do not match the positions in number.
      std::uint32_t q = s.normals ? p : GeometryData::kNoSource;
      TTexPoint tex{};
      if (normalTex != nullptr) {
        if (!normalTex->NormalIndexList.Empty()) q = static_cast<std::uint32_t>(normalTex->NormalIndexList.Data()[slot]);
        const TIntegerList& texes = normalTex->TexturePointIndexList;
        // The position index standing in for a missing texture index was not checked against the
        // texture points, so it is tested here; out of range, the corner keeps a zero texture
        // point.
        const int t = texes.Empty() ? static_cast<int>(p) : texes.Data()[slot];
        if (Within(t, s.mesh.TexturePoints.Count())) tex = TexOf(s.mesh.TexturePoints.Data()[t]);
      } else {
        tex = TexOf(cornerTex->CornerTexturePoints.Data()[slot]);
      }
      AddVertex(s, d, p, q, tex);
    }
    // Corners share no vertices, so the indices simply run on: with 100 vertices before it, the
    // triangle is 100, 101, 102.
    PushTriangle(d.indices, first, first + 1, first + 2);
  }
}

// The boxes of the ranges and of the whole, from the positions the indices reach. Positions
// that are not numbers are left out of the box; culling treats a box it cannot trust as seen.
void MeasureRanges(const TMeshObject& mesh, MeshGeometry& out) {
  const GeometryData& d = out.data;
  const auto count = static_cast<std::uint32_t>(mesh.Positions.Count());
  const TAffineVector* positions = mesh.Positions.Data();
  bool anyBox = false;
  for (MeshGeometry::Range& range : out.ranges) {
    bool any = false;
    TAffineVector lo{}, hi{};
    for (std::uint32_t k = range.firstIndex; k < range.firstIndex + range.indexCount; ++k) {
      // Goes from index to vertex to position, because corner vertices lie beyond the positions
      // and have no position under their own number.
      const std::uint32_t p = d.positionSource[d.indices[k]];
      if (p >= count) continue;
      const TAffineVector& v = positions[p];
      if (!any) {
        lo = hi = v;
        any = true;
        continue;
      }
      for (int a = 0; a < 3; ++a) {
        // std::fmin and std::fmax answer the other argument when one is NaN, so a NaN taken from
        // the first position gives way to the next number on that axis.
        lo[a] = std::fmin(lo[a], v[a]);
        hi[a] = std::fmax(hi[a], v[a]);
      }
    }
    // A range without triangles keeps its empty box and does not touch the box of the whole.
    if (!any) continue;
    range.boundsMin = lo;
    range.boundsMax = hi;
    if (!anyBox) {
      out.boundsMin = lo;
      out.boundsMax = hi;
      anyBox = true;
    }
    for (int a = 0; a < 3; ++a) {
      out.boundsMin[a] = std::fmin(out.boundsMin[a], lo[a]);
      out.boundsMax[a] = std::fmax(out.boundsMax[a], hi[a]);
    }
  }
}

}  // namespace

void AppendCornerSlots(TFaceGroupPrimitive primitive, int n, std::vector<std::uint32_t>& out) {
  // Must come before the conversion to unsigned, where a negative n would become a huge count.
  if (n < 3) return;
  const auto u = static_cast<std::uint32_t>(n);
  switch (primitive) {
    case fgpTriangleList:
    case fgpTriangleListAlt:
      // Rounds down to whole triangles: 8 corners give 8 / 3 * 3 = 6 slots, and the last two are
      // ignored.
      for (std::uint32_t k = 0; k < u / 3 * 3; ++k) out.push_back(k);
      break;
    case fgpTriangleStrip:
      for (std::uint32_t k = 0; k + 2 < u; ++k) {
        // Every second triangle of a strip winds the other way. Slots 0, 1, 2 are followed by 3,
        // 2, 1 rather than 1, 2, 3, so both face the same side.
        if (k % 2 == 0) PushTriangle(out, k, k + 1, k + 2);
        else PushTriangle(out, k + 2, k + 1, k);
      }
      break;
    case fgpTriangleFan:
      for (std::uint32_t i = 2; i < u; ++i) PushTriangle(out, 0, i - 1, i);
      break;
    case fgpQuadList:
      // An incomplete last quad is ignored: 10 corners give quads at 0 and 4 only.
      for (std::uint32_t j = 0; j + 3 < u; j += 4) {
        PushTriangle(out, j, j + 1, j + 2);
        PushTriangle(out, j, j + 2, j + 3);
      }
      break;
  }
}

void BuildMeshGeometry(const TMeshObject& mesh, MeshGeometry& out) {
  out = MeshGeometry{};
  const Sources s(mesh);
  GeometryData& d = out.data;
  out.extraSets = s.extra;
  for (std::uint32_t i = 0; i < s.positions; ++i) {
    TTexPoint tex{};
    if (s.texCoords) tex = TexOf(mesh.TexturePoints.Data()[i]);
    AddVertex(s, d, i, s.normals ? i : GeometryData::kNoSource, tex);
  }

  switch (mesh.Layout) {
    case mlTriangleList:
    case mlTriangleStrip: {
      std::vector<std::uint32_t> slots;
      AppendCornerSlots(mesh.Layout == mlTriangleList ? fgpTriangleList : fgpTriangleStrip,
                        static_cast<int>(s.positions), slots);
      d.indices = std::move(slots);
      out.ranges.push_back({0, static_cast<std::uint32_t>(d.indices.size()), nullptr});
      break;
    }
    case mlFaceGroups: {
      std::vector<std::uint32_t> slots;
      for (int g = 0; g < mesh.FaceGroupList.Count(); ++g) {
        const TFaceGroup* group = mesh.FaceGroupList.ItemAt(g);
        MeshGeometry::Range range{static_cast<std::uint32_t>(d.indices.size()), 0, group};
        if (const auto* indexed = dynamic_cast<const TFGVertexIndexList*>(group)) AddFaceGroup(s, *indexed, slots, d);
        range.indexCount = static_cast<std::uint32_t>(d.indices.size()) - range.firstIndex;
        out.ranges.push_back(range);
      }
      break;
    }
  }
  SplitIntoClusters(mesh, out);
  MeasureRanges(mesh, out);
}

}  // namespace paseo

#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "models/mesh_enums.h"
#include "render/draw_list.h"

namespace paseo {

class TFaceGroup;
class TMeshObject;

// The triangle corners of n indices drawn as the primitive, as positions 0 .. n-1 in the
// index list, three per triangle: strips alternate their winding back, fans turn about the
// first corner, quads split along their first diagonal. Nothing for a primitive outside the
// enumeration.
void AppendCornerSlots(TFaceGroupPrimitive primitive, int n, std::vector<std::uint32_t>& out);

// A mesh object in the renderer's form. Vertices 0 .. Positions.Count - 1 are the mesh
// object's own; face groups that carry their own normal or texture indices, or corner texture
// points, get a vertex per corner after them. Each range is one face group's triangles (or,
// for the triangle list and strip layouts, the whole object's, with no group), or a cluster of
// them when the group is big (mesh_clusters.h).
struct MeshGeometry {
  struct Range {
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
    const TFaceGroup* group = nullptr;
    // The box round the positions its triangles read, in the mesh object's frame; empty
    // (min above max) when it has none.
    TAffineVector boundsMin{1, 1, 1};
    TAffineVector boundsMax{-1, -1, -1};
  };

  GeometryData data;
  std::vector<Range> ranges;
  // Which extra texture sets came along (one item per position); layers reading a missing
  // set read the texture points instead.
  std::array<bool, kMaxExtraCoordSets> extraSets{};
  // The box round every range's, as the ranges' boxes.
  TAffineVector boundsMin{1, 1, 1};
  TAffineVector boundsMax{-1, -1, -1};
};

// Triangles whose corners leave the mesh object's lists are left out, so drawing never reads
// outside them.
void BuildMeshGeometry(const TMeshObject& mesh, MeshGeometry& out);

}  // namespace paseo

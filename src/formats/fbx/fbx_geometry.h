#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/fbx/fbx_document.h"
#include "formats/fbx/fbx_scene.h"
#include "geometry/polygon_triangulation.h"

namespace paseo {

class TMeshObject;

// How a layer's items are dealt to the polygons' corners.
enum FbxMapping : std::uint8_t { fmNone, fmByPolygonVertex, fmByVertex, fmByPolygon, fmAllSame };

// One layer element (normals, texture coordinates, materials): its items and, when its
// reference is IndexToDirect, the index of the item for each key. Checked when read: every key
// its mapping asks for is there and every index names an item (or is -1, none).
struct FbxLayer {
  FbxMapping mapping = fmNone;
  bool indexed = false;
  FbxArray<double> values;       // width numbers per item (normals, coordinates)
  FbxArray<std::int32_t> ints;   // materials: one slot per item
  FbxArray<std::int32_t> index;  // IndexToDirect
};

// A mesh as its file gives it, read once for all the models that show it. Arrays stay in the
// file's bytes where they can.
struct FbxGeometry {
  FbxArray<double> positions;            // control points, x y z
  FbxArray<std::int32_t> corners;        // the control point of each polygon corner; the last of a polygon as ~i
  std::vector<std::uint32_t> starts;     // polygon p's corners are [starts[p], starts[p + 1])
  FbxLayer normals, uvs, materials;

  std::size_t PolygonCount() const { return starts.empty() ? 0 : starts.size() - 1; }
  // At most this many vertices and triangle corners (the mesh object's size) come of it.
  std::uint64_t OutputItems() const;
};

using FbxWarn = std::function<void(const std::string&)>;

// Reads a Geometry "Mesh" node (a version-6 Model's own mesh alike): Vertices,
// PolygonVertexIndex (a negative index, ~i, ends its polygon), and the first
// LayerElementNormal, LayerElementUV and LayerElementMaterial. A corner naming a control point
// the mesh does not have raises EFBXError; a layer whose items do not fit its polygons (or that
// is mapped by edge) is left out with a warning naming it.
FbxGeometry ReadFbxGeometry(const FbxDocument& doc, FbxArrays& arrays, int node, const std::string& meshName, const FbxWarn& warn);

// Memory reused from mesh to mesh.
struct FbxMeshScratch {
  PolygonScratch polygon;
  std::vector<double> corners;  // one polygon's corners, x y z
  std::vector<TAffineVector> points;
  std::vector<std::int32_t> triangles;
  std::vector<std::vector<std::int32_t>> groups;
};

// Fills a mesh object with the geometry placed by the matrix: a vertex per corner of each
// polygon kept (positions placed, normals turned by the matrix's cofactors and normalised, or
// each polygon's own normal where the file gives none; texture coordinates as they are), and one
// TFGVertexIndexList per material slot that polygons use, keyed by materialKeys (slots past
// them, or polygons without one, get the key ""). Polygons are triangulated in their own plane
// (concave ones by ear clipping); those of fewer than three corners or without area are
// dropped. A mirroring matrix turns the triangles round so that they keep facing out.
void BuildFbxMesh(const FbxGeometry& geometry, const FbxMatrix& placement, bool invertNormals,
                  const std::vector<std::string>& materialKeys, TMeshObject& mesh, FbxMeshScratch& scratch,
                  const FbxWarn& warn);

}  // namespace paseo

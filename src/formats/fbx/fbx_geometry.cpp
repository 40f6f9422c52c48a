#include "formats/fbx/fbx_geometry.h"

#include <algorithm>
#include <cmath>

#include "models/face_groups.h"
#include "models/mesh_object.h"

namespace paseo {

namespace {

// The text of a node's first value, or nothing.
std::string_view TextOf(const FbxDocument& doc, int parent, std::string_view child) {
  const int node = doc.Child(parent, child);
  if (node < 0) return {};
  const FbxProperty* p = doc.Property(node, 0);
  return p != nullptr && doc.IsText(*p) ? doc.Text(*p) : std::string_view();
}

// Reads a layer element; false (with a warning) when it cannot be used.
bool ReadLayer(const FbxDocument& doc, FbxArrays& arrays, int element, const char* label, const char* dataName,
               const char* indexName, const char* altIndexName, std::size_t width, const FbxGeometry& g, FbxLayer& layer,
               const std::string& meshName, const FbxWarn& warn) {
  const std::string_view mapping = TextOf(doc, element, "MappingInformationType");
  const std::string_view reference = TextOf(doc, element, "ReferenceInformationType");
  const std::string about = "mesh \"" + meshName + "\": its " + label;
  if (mapping == "ByPolygonVertex") {
    layer.mapping = fmByPolygonVertex;
  } else if (mapping == "ByVertex" || mapping == "ByVertice") {
    layer.mapping = fmByVertex;
  } else if (mapping == "ByPolygon") {
    layer.mapping = fmByPolygon;
  } else if (mapping == "AllSame") {
    layer.mapping = fmAllSame;
  } else if (mapping == "ByEdge") {
    warn(about + " are mapped by edge, which Paseo does not read; they are left out");
    return false;
  } else {
    warn(about + " have no mapping Paseo knows (\"" + std::string(mapping) + "\"); they are left out");
    return false;
  }
  layer.indexed = reference == "IndexToDirect" || reference == "Index";
  if (!layer.indexed && reference != "Direct") {
    warn(about + " have no reference Paseo knows (\"" + std::string(reference) + "\"); they are left out");
    return false;
  }
  // An element without its data (exporters write empty ones) is as good as none.
  const int data = doc.Child(element, dataName);
  if (data < 0) return false;
  std::size_t items = 0;
  if (width == 0) {
    // Materials: the slots themselves, whatever the reference says.
    arrays.Ints(data, layer.ints, dataName);
    layer.indexed = false;
    items = layer.ints.size();
  } else {
    arrays.Doubles(data, layer.values, dataName);
    if (layer.values.size() % width != 0) {
      warn(about + " hold a number of values that is not a multiple of " + std::to_string(width) + "; they are left out");
      return false;
    }
    items = layer.values.size() / width;
  }
  if (layer.indexed) {
    int index = doc.Child(element, indexName);
    if (index < 0 && altIndexName != nullptr) index = doc.Child(element, altIndexName);
    if (index < 0) {
      warn(about + " have no " + indexName + "; they are left out");
      return false;
    }
    arrays.Ints(index, layer.index, indexName);
  }
  const std::size_t keys = layer.mapping == fmByPolygonVertex ? g.corners.size()
                           : layer.mapping == fmByVertex      ? g.positions.size() / 3
                           : layer.mapping == fmByPolygon     ? g.PolygonCount()
                                                              : 1;
  const std::size_t have = layer.indexed ? layer.index.size() : items;
  if (have < keys) {
    warn(about + " are fewer than the " + std::to_string(keys) + " their mapping needs; they are left out");
    return false;
  }
  if (layer.indexed) {
    for (std::size_t k = 0; k < keys; ++k)
      if (layer.index[k] < -1 || layer.index[k] >= static_cast<std::int64_t>(items)) {
        warn(about + "' index " + std::to_string(layer.index[k]) + " names no item (there are " + std::to_string(items) + "); they are left out");
        return false;
      }
  }
  return true;
}

// The first layer element of a name; -1 when there is none.
int FirstElement(const FbxDocument& doc, int node, std::string_view name) { return doc.Child(node, name); }

}  // namespace

std::uint64_t FbxGeometry::OutputItems() const {
  // A polygon of n corners gives n vertices and n - 2 triangles.
  return std::uint64_t{corners.size()} * 4;
}

FbxGeometry ReadFbxGeometry(const FbxDocument& doc, FbxArrays& arrays, int node, const std::string& meshName, const FbxWarn& warn) {
  FbxGeometry g;
  const int vertices = doc.Child(node, "Vertices");
  const int polygons = doc.Child(node, "PolygonVertexIndex");
  if (vertices < 0 || polygons < 0) return g;
  arrays.Doubles(vertices, g.positions, "Vertices");
  if (g.positions.size() % 3 != 0) doc.Fail("mesh \"" + meshName + "\": its Vertices are not a multiple of three numbers");
  arrays.Ints(polygons, g.corners, "PolygonVertexIndex");
  if (g.corners.size() >= (std::size_t{1} << 31)) doc.Fail("mesh \"" + meshName + "\": too many polygon corners");
  const std::size_t points = g.positions.size() / 3;
  g.starts.reserve(g.corners.size() / 3 + 2);
  g.starts.push_back(0);
  for (std::size_t c = 0; c < g.corners.size(); ++c) {
    std::int32_t& v = g.corners[c];
    const bool last = v < 0;
    if (last) v = ~v;
    if (static_cast<std::size_t>(v) >= points)
      doc.Fail("mesh \"" + meshName + "\": polygon corner " + std::to_string(c) + " names control point " + std::to_string(v) +
               " of " + std::to_string(points));
    if (last) g.starts.push_back(static_cast<std::uint32_t>(c + 1));
  }
  // A last polygon without its closing negative index ends with the list.
  if (g.starts.back() != g.corners.size()) g.starts.push_back(static_cast<std::uint32_t>(g.corners.size()));

  if (const int e = FirstElement(doc, node, "LayerElementNormal"); e >= 0)
    if (!ReadLayer(doc, arrays, e, "normals", "Normals", "NormalsIndex", "NormalIndex", 3, g, g.normals, meshName, warn)) g.normals = {};
  if (const int e = FirstElement(doc, node, "LayerElementUV"); e >= 0)
    if (!ReadLayer(doc, arrays, e, "texture coordinates", "UV", "UVIndex", nullptr, 2, g, g.uvs, meshName, warn)) g.uvs = {};
  if (const int e = FirstElement(doc, node, "LayerElementMaterial"); e >= 0)
    if (!ReadLayer(doc, arrays, e, "materials", "Materials", "", nullptr, 0, g, g.materials, meshName, warn)) g.materials = {};
  return g;
}

namespace {

// Which item of a layer a corner takes: -1 for none.
inline std::int64_t ItemOf(const FbxLayer& layer, std::size_t corner, std::size_t point, std::size_t polygon) {
  const std::size_t key = layer.mapping == fmByPolygonVertex ? corner
                          : layer.mapping == fmByVertex      ? point
                          : layer.mapping == fmByPolygon     ? polygon
                                                             : 0;
  return layer.indexed ? layer.index[key] : static_cast<std::int64_t>(key);
}

TAffineVector Normalised(double x, double y, double z) {
  const double length = std::sqrt(x * x + y * y + z * z);
  if (!(length > 0) || !std::isfinite(length)) return {0, 0, 0};
  return {static_cast<float>(x / length), static_cast<float>(y / length), static_cast<float>(z / length)};
}

}  // namespace

void BuildFbxMesh(const FbxGeometry& g, const FbxMatrix& m, bool invertNormals, const std::vector<std::string>& materialKeys,
                  TMeshObject& mesh, FbxMeshScratch& s, const FbxWarn& warn) {
  mesh.Layout = mlFaceGroups;
  // The normals' matrix: the cofactors of the upper 3x3 (the inverse transpose times the
  // determinant, which normalising takes away).
  const double a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], gg = m[8], h = m[9], k = m[10];
  const double cof[9] = {e * k - f * h, -(d * k - f * gg), d * h - e * gg, -(b * k - c * h), a * k - c * gg,
                         -(a * h - b * gg), b * f - c * e, -(a * f - c * d), a * e - b * d};
  const double det = a * cof[0] + b * cof[1] + c * cof[2];
  const double normalSign = (det < 0 ? -1.0 : 1.0) * (invertNormals ? -1.0 : 1.0);
  const bool mirrored = det < 0;

  const std::size_t polygons = g.PolygonCount();
  const bool hasNormals = g.normals.mapping != fmNone;
  const bool hasUvs = g.uvs.mapping != fmNone;
  const bool hasMaterials = g.materials.mapping != fmNone;
  const std::size_t slots = materialKeys.size() + 1;  // the last: no material
  if (s.groups.size() < slots) s.groups.resize(slots);
  for (std::size_t i = 0; i < slots; ++i) s.groups[i].clear();

  const int capacity = static_cast<int>(g.corners.size());
  mesh.Positions.SetCount(capacity);
  mesh.VertexNormals.SetCount(capacity);
  if (hasUvs) mesh.TexturePoints.SetCount(capacity);
  TAffineVector* positions = mesh.Positions.Data();
  TAffineVector* normals = mesh.VertexNormals.Data();
  TAffineVector* tex = hasUvs ? mesh.TexturePoints.Data() : nullptr;
  const double* p = g.positions.data();
  int made = 0;
  bool dropped = false, unknownSlot = false;

  for (std::size_t poly = 0; poly < polygons; ++poly) {
    const std::size_t first = g.starts[poly], n = g.starts[poly + 1] - first;
    const std::int32_t* corner = g.corners.data() + first;
    if (n < 3) {
      dropped = true;
      continue;
    }
    // Newell's normal in the file's coordinates: zero for a polygon without area.
    double nx = 0, ny = 0, nz = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double* u = p + 3 * static_cast<std::size_t>(corner[i]);
      const double* v = p + 3 * static_cast<std::size_t>(corner[i + 1 == n ? 0 : i + 1]);
      nx += (u[1] - v[1]) * (u[2] + v[2]);
      ny += (u[2] - v[2]) * (u[0] + v[0]);
      nz += (u[0] - v[0]) * (u[1] + v[1]);
    }
    const double largest = std::max({std::fabs(nx), std::fabs(ny), std::fabs(nz)});
    if (!(largest > 0) || !std::isfinite(largest)) {
      dropped = true;
      continue;
    }
    std::size_t slot = slots - 1;
    if (hasMaterials) {
      const std::int64_t item = ItemOf(g.materials, first, static_cast<std::size_t>(corner[0]), poly);
      const std::int32_t value = item >= 0 ? g.materials.ints[static_cast<std::size_t>(item)] : -1;
      if (value >= 0 && static_cast<std::size_t>(value) < materialKeys.size())
        slot = static_cast<std::size_t>(value);
      else if (value >= 0 && !materialKeys.empty())
        unknownSlot = true;
    } else if (!materialKeys.empty()) {
      slot = 0;
    }
    const TAffineVector flat = hasNormals ? TAffineVector{0, 0, 0}
                                          : Normalised(normalSign * (cof[0] * nx + cof[1] * ny + cof[2] * nz),
                                                       normalSign * (cof[3] * nx + cof[4] * ny + cof[5] * nz),
                                                       normalSign * (cof[6] * nx + cof[7] * ny + cof[8] * nz));
    const int base = made;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t point = static_cast<std::size_t>(corner[i]);
      const double* q = p + 3 * point;
      positions[made] = {static_cast<float>(m[0] * q[0] + m[1] * q[1] + m[2] * q[2] + m[3]),
                         static_cast<float>(m[4] * q[0] + m[5] * q[1] + m[6] * q[2] + m[7]),
                         static_cast<float>(m[8] * q[0] + m[9] * q[1] + m[10] * q[2] + m[11])};
      if (hasNormals) {
        const std::int64_t item = ItemOf(g.normals, first + i, point, poly);
        if (item >= 0) {
          const double* v = g.normals.values.data() + 3 * item;
          normals[made] = Normalised(normalSign * (cof[0] * v[0] + cof[1] * v[1] + cof[2] * v[2]),
                                     normalSign * (cof[3] * v[0] + cof[4] * v[1] + cof[5] * v[2]),
                                     normalSign * (cof[6] * v[0] + cof[7] * v[1] + cof[8] * v[2]));
        } else {
          normals[made] = {0, 0, 0};
        }
      } else {
        normals[made] = flat;
      }
      if (hasUvs) {
        const std::int64_t item = ItemOf(g.uvs, first + i, point, poly);
        tex[made] = item >= 0 ? TAffineVector{static_cast<float>(g.uvs.values[2 * item]), static_cast<float>(g.uvs.values[2 * item + 1]), 0}
                              : TAffineVector{0, 0, 0};
      }
      ++made;
    }
    std::vector<std::int32_t>& out = s.groups[slot];
    if (n == 3) {
      out.insert(out.end(), {base, mirrored ? base + 2 : base + 1, mirrored ? base + 1 : base + 2});
      continue;
    }
    s.points.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      const double* q = p + 3 * static_cast<std::size_t>(corner[i]);
      s.points[i] = {static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2])};
    }
    s.triangles.clear();
    TriangulatePolygon(s.points, s.triangles, s.polygon);
    for (std::size_t t = 0; t + 2 < s.triangles.size(); t += 3) {
      const std::int32_t t0 = base + s.triangles[t], t1 = base + s.triangles[t + 1], t2 = base + s.triangles[t + 2];
      out.insert(out.end(), {t0, mirrored ? t2 : t1, mirrored ? t1 : t2});
    }
  }
  mesh.Positions.SetCount(made);
  mesh.VertexNormals.SetCount(made);
  if (hasUvs) mesh.TexturePoints.SetCount(made);
  if (dropped) warn("polygons of fewer than three corners or without area are left out");
  if (unknownSlot) warn("polygons naming a material their model does not have are drawn without one");
  for (std::size_t i = 0; i < slots; ++i) {
    const std::vector<std::int32_t>& indices = s.groups[i];
    if (indices.empty()) continue;
    auto& group = TFGVertexIndexList::CreateAttached(mesh.FaceGroupList);
    if (i + 1 < slots) group.MaterialKey = materialKeys[i];
    group.PositionIndices.SetCount(static_cast<int>(indices.size()));
    std::copy(indices.begin(), indices.end(), group.PositionIndices.Data());
  }
}

}  // namespace paseo

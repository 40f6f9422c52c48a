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
    std::int32_t v = g.corners[c];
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

// One reciprocal rather than three divisions: this runs for every corner of the file.
TAffineVector Normalised(double x, double y, double z) {
  const double squared = x * x + y * y + z * z;
  if (!(squared > 0 && squared < 1e300)) return {0, 0, 0};
  const double inverse = 1 / std::sqrt(squared);
  return {static_cast<float>(x * inverse), static_cast<float>(y * inverse), static_cast<float>(z * inverse)};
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
  // One material for all (the common case): its group takes every triangle.
  if (!hasMaterials || g.materials.mapping == fmAllSame) s.groups[materialKeys.empty() ? slots - 1 : 0].reserve(3 * g.corners.size());

  const int capacity = static_cast<int>(g.corners.size());
  mesh.Positions.SetCount(capacity);
  mesh.VertexNormals.SetCount(capacity);
  if (hasUvs) mesh.TexturePoints.SetCount(capacity);
  TAffineVector* positions = mesh.Positions.Data();
  TAffineVector* normals = mesh.VertexNormals.Data();
  TAffineVector* tex = hasUvs ? mesh.TexturePoints.Data() : nullptr;
  const FbxArray<double>& p = g.positions;
  // A corner's control point (the last corner of a polygon is stored as ~i).
  const auto point = [&g](std::size_t c) {
    const std::int32_t v = g.corners[c];
    return static_cast<std::size_t>(v < 0 ? ~v : v);
  };
  int made = 0;
  bool dropped = false, unknownSlot = false;

  for (std::size_t poly = 0; poly < polygons; ++poly) {
    const std::size_t first = g.starts[poly], n = g.starts[poly + 1] - first;
    if (n < 3) {
      dropped = true;
      continue;
    }
    // The polygon's corners, fetched once: each is used several times below.
    if (s.corners.size() < 3 * n) s.corners.resize(3 * n);
    double* q = s.corners.data();
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t at = 3 * point(first + i);
      q[3 * i] = p[at], q[3 * i + 1] = p[at + 1], q[3 * i + 2] = p[at + 2];
    }
    // Newell's normal in the file's coordinates: zero for a polygon without area.
    double nx = 0, ny = 0, nz = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double* u = q + 3 * i;
      const double* v = q + 3 * (i + 1 == n ? 0 : i + 1);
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
      const std::int64_t item = ItemOf(g.materials, first, point(first), poly);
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
      const std::size_t at = point(first + i);
      const double qx = q[3 * i], qy = q[3 * i + 1], qz = q[3 * i + 2];
      positions[made] = {static_cast<float>(m[0] * qx + m[1] * qy + m[2] * qz + m[3]),
                         static_cast<float>(m[4] * qx + m[5] * qy + m[6] * qz + m[7]),
                         static_cast<float>(m[8] * qx + m[9] * qy + m[10] * qz + m[11])};
      if (hasNormals) {
        const std::int64_t item = ItemOf(g.normals, first + i, at, poly);
        if (item >= 0) {
          const FbxArray<double>& nv = g.normals.values;
          const std::size_t k = 3 * static_cast<std::size_t>(item);
          const double v[3] = {nv[k], nv[k + 1], nv[k + 2]};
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
        const std::int64_t item = ItemOf(g.uvs, first + i, at, poly);
        const std::size_t k = 2 * static_cast<std::size_t>(item);
        tex[made] = item >= 0 ? TAffineVector{static_cast<float>(g.uvs.values[k]), static_cast<float>(g.uvs.values[k + 1]), 0}
                              : TAffineVector{0, 0, 0};
      }
      ++made;
    }
    std::vector<std::int32_t>& out = s.groups[slot];
    const auto triangle = [&out, mirrored](std::int32_t a, std::int32_t b, std::int32_t c) {
      out.push_back(a);
      out.push_back(mirrored ? c : b);
      out.push_back(mirrored ? b : c);
    };
    if (n == 3) {
      triangle(base, base + 1, base + 2);
      continue;
    }
    // Most polygons are convex: every corner turns the way of the polygon's normal, and a fan
    // splits them. The others go to ear clipping.
    bool convex = true;
    for (std::size_t i = 0; i < n && convex; ++i) {
      const double* a = q + 3 * i;
      const double* b = q + 3 * ((i + 1) % n);
      const double* c = q + 3 * ((i + 2) % n);
      const double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
      const double vx = c[0] - b[0], vy = c[1] - b[1], vz = c[2] - b[2];
      convex = (uy * vz - uz * vy) * nx + (uz * vx - ux * vz) * ny + (ux * vy - uy * vx) * nz > 0;
    }
    if (convex) {
      for (std::size_t k = 1; k + 1 < n; ++k) triangle(base, base + static_cast<std::int32_t>(k), base + static_cast<std::int32_t>(k + 1));
      continue;
    }
    s.points.resize(n);
    for (std::size_t i = 0; i < n; ++i) s.points[i] = {static_cast<float>(q[3 * i]), static_cast<float>(q[3 * i + 1]), static_cast<float>(q[3 * i + 2])};
    s.triangles.clear();
    TriangulatePolygon(s.points, s.triangles, s.polygon);
    for (std::size_t t = 0; t + 2 < s.triangles.size(); t += 3)
      triangle(base + s.triangles[t], base + s.triangles[t + 1], base + s.triangles[t + 2]);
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

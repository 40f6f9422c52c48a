#include "models/mesh_object.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "models/list_archive.h"
#include "models/mesh_object_list.h"
#include "models/triangle_corners.h"

namespace paseo {

const char* MeshLayoutName(TMeshLayout layout) {
  switch (layout) {
    case mlTriangleList: return "mlTriangleList";
    case mlTriangleStrip: return "mlTriangleStrip";
    case mlFaceGroups: return "mlFaceGroups";
  }
  return "?";
}

const char* FaceGroupPrimitiveName(TFaceGroupPrimitive primitive) {
  switch (primitive) {
    case fgpTriangleList: return "fgpTriangleList";
    case fgpTriangleStrip: return "fgpTriangleStrip";
    case fgpTriangleListAlt: return "fgpTriangleListAlt";
    case fgpTriangleFan: return "fgpTriangleFan";
    case fgpQuadList: return "fgpQuadList";
  }
  return "?";
}

void TBaseMeshObject::AddToCentroidSum(TAffineVector& sum, int& count) const {
  sum += Positions.Sum();
  count += Positions.Count();
}

void TBaseMeshObject::ClearGeometry() {
  Positions.Clear();
  VertexNormals.Clear();
}

void TBaseMeshObject::ShiftBy(const TAffineVector& delta) { Positions.Translate(delta); }

namespace {

// Normalized() over three columns of floats: the same single-precision steps (length, its
// reciprocal, the product; a zero vector kept), in a loop the compiler turns into vector
// instructions. Loading an animated model normalises every face and vertex of every frame.
void NormalizeColumns(float* __restrict x, float* __restrict y, float* __restrict z, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const float xi = x[i], yi = y[i], zi = z[i];
    const float length = std::sqrt(xi * xi + yi * yi + zi * zi);
    const float inverse = 1.0f / length;
    // A zero length keeps the vector: times 1, which changes no value (no branch either, so
    // the loop stays one vector instruction stream).
    const float factor = length == 0.0f ? 1.0f : inverse;
    x[i] = xi * factor;
    y[i] = yi * factor;
    z[i] = zi * factor;
  }
}

}  // namespace

void TBaseMeshObject::RebuildNormals(const TIntegerList& indices, TMeshLayout layout) {
  VertexNormals.Clear();
  VertexNormals.SetCount(Positions.Count());
  PASEO_ASSERT(layout == mlTriangleList || layout == mlTriangleStrip);
  const bool list = layout == mlTriangleList;
  const int used = indices.Count() < 3 ? 0 : (list ? indices.Count() / 3 * 3 : indices.Count());
  const std::int32_t* index = indices.Data();
  // Every index a triangle reads is checked here at once (the largest, taken unsigned, so that
  // a negative one counts as huge), and the loops below read without checks.
  std::uint32_t largest = 0;
  for (int k = 0; k < used; ++k) largest = std::max(largest, static_cast<std::uint32_t>(index[k]));
  PASEO_ASSERT(used == 0 || largest < static_cast<std::uint32_t>(Positions.Count()));
  const std::size_t triangles = used == 0 ? 0 : static_cast<std::size_t>(list ? used / 3 : used - 2);
  // The corners of triangle t; odd triangles of a strip turn the other way round.
  const auto corners = [&](std::size_t t, std::int32_t& a, std::int32_t& b, std::int32_t& c) {
    if (list) {
      a = index[3 * t];
      b = index[3 * t + 1];
      c = index[3 * t + 2];
    } else {
      a = index[t];
      b = index[t + 1 + t % 2];
      c = index[t + 2 - t % 2];
    }
  };

  // Face normals in columns, normalised together, then added to their corners.
  const TAffineVector* positions = Positions.Data();
  const std::size_t columns = std::max(triangles, static_cast<std::size_t>(Positions.Count()));
  std::vector<float> scratch(3 * columns);
  float* x = scratch.data();
  float* y = x + columns;
  float* z = y + columns;
  for (std::size_t t = 0; t < triangles; ++t) {
    std::int32_t a, b, c;
    corners(t, a, b, c);
    const TAffineVector& pa = positions[a];
    const TAffineVector n = Cross(positions[b] - pa, positions[c] - pa);
    x[t] = n.x;
    y[t] = n.y;
    z[t] = n.z;
  }
  NormalizeColumns(x, y, z, triangles);
  TAffineVector* normals = VertexNormals.Data();
  for (std::size_t t = 0; t < triangles; ++t) {
    std::int32_t a, b, c;
    corners(t, a, b, c);
    const TAffineVector n{x[t], y[t], z[t]};
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }

  const auto vertices = static_cast<std::size_t>(Positions.Count());
  for (std::size_t v = 0; v < vertices; ++v) {
    x[v] = normals[v].x;
    y[v] = normals[v].y;
    z[v] = normals[v].z;
  }
  NormalizeColumns(x, y, z, vertices);
  for (std::size_t v = 0; v < vertices; ++v) normals[v] = {x[v], y[v], z[v]};
}

std::unique_ptr<TAffineVectorList> TBaseMeshObject::CollectTriangles(TAffineVectorList* texOut,
                                                                     TAffineVectorList* normalsOut) {
  auto corners = std::make_unique<TAffineVectorList>();
  AppendTriangles(*corners, texOut, normalsOut);
  return corners;
}

void TBaseMeshObject::AppendTriangles(TAffineVectorList&, TAffineVectorList*, TAffineVectorList*) {}

void TBaseMeshObject::WriteArchive(TVirtualWriter* writer) {
  TPersistentObject::WriteArchive(writer);
  writer->WriteInt(1);
  writer->WriteText(MeshName);
  WriteListRecord(*writer, Positions);
  WriteListRecord(*writer, VertexNormals);
  writer->WriteBool(IsShown);
}

void TBaseMeshObject::ReadArchive(TVirtualReader* reader) {
  TPersistentObject::ReadArchive(reader);
  const std::int32_t version = reader->ReadInt();
  if (version < 0 || version > 1) RaiseUnknownVersion(version);
  MeshName = reader->ReadText();
  ReadListRecord(*reader, Positions);
  ReadListRecord(*reader, VertexNormals);
  IsShown = version == 0 ? true : reader->ReadBool();
}

TMeshObject& TMeshObject::CreateAttached(TMeshObjectList& owner) {
  return owner.Attach(std::make_unique<TMeshObject>());
}

TVectorList& TMeshObject::ExtraTexturePoints(int set) {
  PASEO_ASSERT(set >= 0);
  while (ExtraTextureSetCount() <= set) extra_texture_points_.push_back(std::make_unique<TVectorList>());
  return *extra_texture_points_[static_cast<std::size_t>(set)];
}

const TVectorList& TMeshObject::ExtraTexturePoints(int set) const {
  PASEO_ASSERT(set >= 0 && set < ExtraTextureSetCount());
  return *extra_texture_points_[static_cast<std::size_t>(set)];
}

void TMeshObject::SetAuxSetIndexA(std::int32_t value) {
  PASEO_ASSERT(value >= 0);
  aux_set_index_a_ = value;
}

void TMeshObject::SetAuxSetIndexB(std::int32_t value) {
  PASEO_ASSERT(value >= 0);
  aux_set_index_b_ = value;
}

void TMeshObject::ClearGeometry() {
  TBaseMeshObject::ClearGeometry();
  FaceGroupList.ClearAll();
  VertexColors.Clear();
  TexturePoints.Clear();
  LightMapPoints.Clear();
  for (auto& set : extra_texture_points_) set->Clear();
}

void TMeshObject::AppendTriangles(TAffineVectorList& corners, TAffineVectorList* texOut,
                                  TAffineVectorList* normalsOut) {
  switch (Layout) {
    case mlTriangleList:
      if (Positions.Count() % 3 == 0) corners.AddList(Positions);
      if (texOut != nullptr) texOut->Assign(TexturePoints);
      if (normalsOut != nullptr) normalsOut->Assign(VertexNormals);
      return;
    case mlTriangleStrip:
      AppendStripTriangles(Positions, corners);
      if (texOut != nullptr) AppendStripTriangles(TexturePoints, *texOut);
      if (normalsOut != nullptr) AppendStripTriangles(VertexNormals, *normalsOut);
      return;
    case mlFaceGroups:
      FaceGroupList.CollectTriangles(&corners, texOut, normalsOut);
      return;
  }
  PASEO_ASSERT(Layout < kMeshLayoutCount);
}

int TMeshObject::CountTriangles() const {
  switch (Layout) {
    case mlTriangleList:
      return Positions.Count() / 3;
    case mlTriangleStrip:
      return std::max(Positions.Count() - 2, 0);
    case mlFaceGroups: {
      int sum = 0;
      for (int i = 0; i < FaceGroupList.Count(); ++i) sum += FaceGroupList.ItemAt(i)->CountTriangles();
      return sum;
    }
  }
  PASEO_ASSERT(Layout < kMeshLayoutCount);
  return 0;
}

void TMeshObject::GetBounds(TAffineVector& min, TAffineVector& max) const {
  const float inf = std::numeric_limits<float>::infinity();
  min = {inf, inf, inf};
  max = {-inf, -inf, -inf};
  // "Not greater or equal" rather than "less", so that a NaN coordinate is taken as it is.
  for (const TAffineVector& p : Positions)
    for (int axis = 0; axis < 3; ++axis) {
      if (!(p[axis] >= min[axis])) min[axis] = p[axis];
      if (p[axis] > max[axis]) max[axis] = p[axis];
    }
}

bool TMeshObject::HoldsPoint(const TAffineVector& point) const {
  TAffineVector min, max;
  GetBounds(min, max);
  for (int axis = 0; axis < 3; ++axis)
    if (!(point[axis] >= min[axis] && point[axis] <= max[axis])) return false;
  return true;
}

void TMeshObject::WriteArchive(TVirtualWriter* writer) {
  TBaseMeshObject::WriteArchive(writer);
  writer->WriteInt(2);
  WriteListRecord(*writer, TexturePoints);
  WriteListRecord(*writer, LightMapPoints);
  WriteListRecord(*writer, VertexColors);
  FaceGroupList.WriteArchive(writer);
  writer->WriteInt(Layout);
  writer->WriteInt(1);
  writer->WriteBytes(&DrawOptions, 1);
  writer->WriteInt(ExtraTextureSetCount());
  for (const auto& set : extra_texture_points_) WriteListRecord(*writer, *set);
  writer->WriteInt(aux_set_index_a_);
  writer->WriteInt(aux_set_index_b_);
}

void TMeshObject::ReadArchive(TVirtualReader* reader) {
  TBaseMeshObject::ReadArchive(reader);
  const std::int32_t version = reader->ReadInt();
  if (version < 0 || version > 2) RaiseUnknownVersion(version);
  ReadListRecord(*reader, TexturePoints);
  if (version == 0)
    LightMapPoints.Clear();
  else
    ReadListRecord(*reader, LightMapPoints);
  ReadListRecord(*reader, VertexColors);
  FaceGroupList.ReadArchive(reader);
  const std::int32_t layout = reader->ReadInt();
  // Kept in one byte: a value beyond the enumeration would be cut to a different, valid one.
  if (layout < 0 || layout >= kMeshLayoutCount)
    throw EReadError(std::string(ClassName()) + ": unknown layout " + std::to_string(layout));
  Layout = static_cast<TMeshLayout>(layout);
  // The record's rules make these assertions; coming from a file they are read errors that say
  // what is wrong.
  const std::int32_t optionBytes = reader->ReadInt();
  if (optionBytes != 1)
    throw EReadError(std::string(ClassName()) + ": draw options take " + std::to_string(optionBytes) +
                     " bytes, expected 1");
  reader->ReadBytes(&DrawOptions, 1);
  if (version < 2) return;
  const std::int32_t sets = reader->ReadInt();
  // A negative count reads no sets, as the record's rules say; each set takes at least eight bytes.
  if (sets > 0) reader->CheckCount(sets, 8, "extra texture set count");
  for (int i = 0; i < sets; ++i) ReadListRecord(*reader, ExtraTexturePoints(i));
  const std::int32_t auxA = reader->ReadInt();
  const std::int32_t auxB = reader->ReadInt();
  if (auxA < 0 || auxB < 0)
    throw EReadError(std::string(ClassName()) + ": negative auxiliary set index " + std::to_string(std::min(auxA, auxB)));
  SetAuxSetIndexA(auxA);
  SetAuxSetIndexB(auxB);
}

void TMeshObject::IndexLimits(int& positions, int& normals) const {
  positions = Positions.Count();
  normals = VertexNormals.Count();
}

void TMeshObject::CheckIndices() const {
  int positions = 0, normals = 0;
  IndexLimits(positions, normals);
  for (int i = 0; i < FaceGroupList.Count(); ++i)
    FaceGroupList.ItemAt(i)->CheckIndices(positions, TexturePoints.Count(), normals);
}

}  // namespace paseo

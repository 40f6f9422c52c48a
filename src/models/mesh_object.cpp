#include "models/mesh_object.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "models/list_archive.h"
#include "models/mesh_object_list.h"
#include "models/triangle_corners.h"
#include "models/triangle_normals.h"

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

// Adds to both values, so the caller must set them to zero first and can run several mesh objects
// through the same pair. Dividing sum by count is left to the caller, who must allow for a count
// of 0.
void TBaseMeshObject::AddToCentroidSum(TAffineVector& sum, int& count) const {
  sum += Positions.Sum();
  count += Positions.Count();
}

void TBaseMeshObject::ClearGeometry() {
  Positions.Clear();
  VertexNormals.Clear();
}

void TBaseMeshObject::ShiftBy(const TAffineVector& delta) { Positions.Translate(delta); }

void TBaseMeshObject::RebuildNormals(const TIntegerList& indices, TMeshLayout layout) {
  VertexNormals.Clear();
  VertexNormals.SetCount(Positions.Count());
  const TTriangleTopology topology(indices, layout, Positions.Count());
  // The shared routine takes a span of mesh objects. The address of this cannot be taken directly,
  // so a named pointer serves as a span of one.
  TBaseMeshObject* const self = this;
  RebuildNormalsTogether(topology, std::span(&self, 1));
}

std::unique_ptr<TAffineVectorList> TBaseMeshObject::CollectTriangles(TAffineVectorList* texOut,
                                                                     TAffineVectorList* normalsOut) {
  auto corners = std::make_unique<TAffineVectorList>();
  AppendTriangles(*corners, texOut, normalsOut);
  return corners;
}

// The base class has no triangles, so CollectTriangles gives an empty list for it, never null.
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
  // Version 0 has no visibility field, and such mesh objects count as shown.
  IsShown = version == 0 ? true : reader->ReadBool();
}

TMeshObject& TMeshObject::CreateAttached(TMeshObjectList& owner) {
  return owner.Attach(std::make_unique<TMeshObject>());
}

// Asking for a set creates it and each one below it: set 2 on a mesh without extra sets creates 0,
// 1 and 2. The lists are held by pointer, so references to earlier sets stay valid when the vector
// grows. The const overload cannot grow and requires that the set exists.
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
  Tangents.Clear();
  for (auto& set : extra_texture_points_) set->Clear();
}

void TMeshObject::AppendTriangles(TAffineVectorList& corners, TAffineVectorList* texOut,
                                  TAffineVectorList* normalsOut) {
  switch (Layout) {
    case mlTriangleList:
      // Positions are added only when they form whole triangles: 6 are appended as they stand, 7
      // add none.
      if (Positions.Count() % 3 == 0) corners.AddList(Positions);
      if (texOut != nullptr) texOut->Assign(TexturePoints);
      if (normalsOut != nullptr) normalsOut->Assign(VertexNormals);
      return;
    case mlTriangleStrip:
      // Positions, texture points and normals go through the same strip expansion, so their
      // corners come out in the same order.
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

// A strip gains one triangle with each vertex after the second: 5 positions give 3, while 0, 1 or
// 2 give 0. The face group layout ignores the number of positions and sums what the groups report.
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

// Without positions the result stays inverted, min at plus infinity and max at minus infinity, so
// callers must not take it for a real box. Points (1, 5, 0) and (3, 2, 0) give min (1, 2, 0) and
// max (3, 5, 0).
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

// Tests the bounding box, not the triangles, and points on its faces count as inside. The negated
// comparison makes a NaN coordinate fail, and the inverted bounds of an empty mesh hold no point.
// The bounds are computed anew on each call.
bool TMeshObject::HoldsPoint(const TAffineVector& point) const {
  TAffineVector min, max;
  GetBounds(min, max);
  for (int axis = 0; axis < 3; ++axis)
    if (!(point[axis] >= min[axis] && point[axis] <= max[axis])) return false;
  return true;
}

void TMeshObject::WriteArchive(TVirtualWriter* writer) {
  TBaseMeshObject::WriteArchive(writer);
  // Version 3 adds the tangents; a mesh without them is written as version 2, as it always
  // was, so that readers that know version 2 keep reading it.
  const bool tangents = !Tangents.Empty();
  writer->WriteInt(tangents ? 3 : 2);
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
  if (tangents) WriteListRecord(*writer, Tangents);
}

void TMeshObject::ReadArchive(TVirtualReader* reader) {
  TBaseMeshObject::ReadArchive(reader);
  const std::int32_t version = reader->ReadInt();
  if (version < 0 || version > 3) RaiseUnknownVersion(version);
  Tangents.Clear();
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
  if (version < 3) return;
  ReadListRecord(*reader, Tangents);
}

void TMeshObject::IndexLimits(int& positions, int& normals) const {
  positions = Positions.Count();
  normals = VertexNormals.Count();
}

void TMeshObject::CheckIndices() const {
  if (!Tangents.Empty() && Tangents.Count() != Positions.Count())
    throw EReadError(std::string(ClassName()) + ": " + std::to_string(Tangents.Count()) + " tangents for " +
                     std::to_string(Positions.Count()) + " positions");
  int positions = 0, normals = 0;
  IndexLimits(positions, normals);
  for (int i = 0; i < FaceGroupList.Count(); ++i)
    FaceGroupList.ItemAt(i)->CheckIndices(positions, TexturePoints.Count(), normals);
}

}  // namespace paseo

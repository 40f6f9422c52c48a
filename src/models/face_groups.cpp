/*
 * Implements triangle groups that store indices rather than vertices, together with the list that
 * owns them. A group reaches its mesh through the back pointer owner_groups_, which Attach and the
 * list's ReadArchive set and Detach clears. Collecting corners therefore needs an attached group,
 * while counting, archiving and CheckIndices work on a detached one too. Reading and index
 * checking are separate steps: ReadArchive takes indices as they come, and CheckIndices later
 * compares them with the item counts of the mesh's lists.
 */
#include "models/face_groups.h"

#include <algorithm>
#include <string_view>

#include "models/list_archive.h"
#include "models/mesh_object.h"
#include "models/owned_list_reading.h"
#include "models/triangle_corners.h"
#include "platform/materials/material_library.h"

namespace paseo {

namespace {

// Every index below limit. An empty list of texture points or normals is never indexed (the
// corners get zeros), so a limit of 0 there means no check; positions are always indexed.
void CheckIndexList(const TIntegerList& indices, int limit, const char* className, const char* what) {
  // Compares the text, not the pointer, so callers must pass exactly "position" to keep the check
  // alive at limit 0. With no positions even index 0 is refused, and only an empty index list
  // passes. With limit 4 the indices 0 to 3 pass and 4 raises the error.
  const bool positions = std::string_view(what) == "position";
  if (limit == 0 && !positions) return;
  for (const std::int32_t index : indices)
    if (index < 0 || index >= limit)
      throw EReadError(std::string(className) + ": " + what + " index " + std::to_string(index) +
                       " out of range (" + std::to_string(limit) + " items)");
}

// Fails for a detached group and also for a group in a list that was constructed without a mesh,
// since OwnerMesh gives null in both cases.
TMeshObject& RequireOwnerMesh(const TFaceGroup& group) {
  TMeshObject* mesh = group.OwnerMesh();
  PASEO_ASSERT(mesh != nullptr);
  return *mesh;
}

template <class Group>
Group& AttachNew(TFaceGroups& owner) {
  // The downcast holds because Attach returns a reference to the very object made here. The list
  // owns the group, so the reference lasts only as long as the group stays alive.
  return static_cast<Group&>(owner.Attach(std::make_unique<Group>()));
}

}  // namespace

TMeshObject* TFaceGroup::OwnerMesh() const { return owner_groups_ ? owner_groups_->OwnerMesh() : nullptr; }

// The result is a plain pointer kept beside the key, so a later change to MaterialKey has no
// effect on it until this runs again. An empty key drops the earlier material without a lookup.
void TFaceGroup::ResolveMaterials(TMaterialLibrary* library) {
  resolved_material_ = MaterialKey.empty() ? nullptr : MaterialByName(library, MaterialKey);
}

// The base class has no indices and so adds no corners; the index-based groups override this.
void TFaceGroup::CollectTriangles(TAffineVectorList*, TAffineVectorList*, TAffineVectorList*) {}

void TFaceGroup::WriteArchive(TVirtualWriter* writer) {
  TPersistentObject::WriteArchive(writer);
  // The version written depends on the data: the slot is stored only when there is a light map.
  // Slot 3 gives version 1, the key, 3. Slot -1 gives version 0 and the key alone, and the reader
  // restores -1. Any other negative slot also comes back as -1.
  if (LightMapSlot < 0) {
    writer->WriteInt(0);
    writer->WriteText(MaterialKey);
  } else {
    writer->WriteInt(1);
    writer->WriteText(MaterialKey);
    writer->WriteInt(LightMapSlot);
  }
}

// Restores the key but does not touch the resolved material, so ResolveMaterials has to run once
// the groups are loaded.
void TFaceGroup::ReadArchive(TVirtualReader* reader) {
  TPersistentObject::ReadArchive(reader);
  const std::int32_t version = reader->ReadInt();
  if (version < 0 || version > 1) RaiseUnknownVersion(version);
  MaterialKey = reader->ReadText();
  LightMapSlot = version == 0 ? -1 : reader->ReadInt();
}

TFGVertexIndexList& TFGVertexIndexList::CreateAttached(TFaceGroups& owner) {
  return AttachNew<TFGVertexIndexList>(owner);
}

// One index list drives all three outputs, so a corner takes its position, texture point and
// normal from the same vertex number.
void TFGVertexIndexList::CollectTriangles(TAffineVectorList* posOut, TAffineVectorList* texOut,
                                          TAffineVectorList* normalsOut) {
  const TMeshObject& mesh = RequireOwnerMesh(*this);
  ExpandCorners(mesh.Positions, posOut, PositionIndices, Primitive);
  ExpandCorners(mesh.TexturePoints, texOut, PositionIndices, Primitive);
  ExpandCorners(mesh.VertexNormals, normalsOut, PositionIndices, Primitive);
}

// Counts from the number of indices alone, without a mesh. Seven indices make 2 list triangles,
// the odd one being dropped; five make 3 strip or fan triangles; eight make 4 triangles from two
// quads. The max keeps a strip or fan of fewer than two indices from giving a negative count.
int TFGVertexIndexList::CountTriangles() const {
  const int n = PositionIndices.Count();
  switch (Primitive) {
    case fgpTriangleList:
    case fgpTriangleListAlt:
      return n / 3;
    case fgpTriangleStrip:
    case fgpTriangleFan:
      return std::max(n - 2, 0);
    case fgpQuadList:
      return n / 2;  // two triangles per quad of four indices
  }
  // Reached only when Primitive holds a value outside the enumeration, because each enumerator
  // returns above.
  PASEO_ASSERT(Primitive < kFaceGroupPrimitiveCount);
  return 0;
}

void TFGVertexIndexList::WriteArchive(TVirtualWriter* writer) {
  TFaceGroup::WriteArchive(writer);
  // Each class level writes its own version after its parent's part, so a level can change its
  // format without disturbing the others. The reading side must call the parent first and take the
  // fields in this same order.
  writer->WriteInt(0);
  WriteListRecord(*writer, PositionIndices);
  writer->WriteInt(Primitive);
}

// Checks the form of the record but not the range of the indices, because the mesh's item counts
// are not known here. CheckIndices has to follow before the indices are used.
void TFGVertexIndexList::ReadArchive(TVirtualReader* reader) {
  TFaceGroup::ReadArchive(reader);
  const std::int32_t version = reader->ReadInt();
  if (version != 0) RaiseUnknownVersion(version);
  ReadListRecord(*reader, PositionIndices);
  const std::int32_t primitive = reader->ReadInt();
  // Kept in one byte: a value beyond the enumeration would be cut to a different, valid one.
  if (primitive < 0 || primitive >= kFaceGroupPrimitiveCount)
    throw EReadError(std::string(ClassName()) + ": unknown primitive " + std::to_string(primitive));
  Primitive = static_cast<TFaceGroupPrimitive>(primitive);
}

// The same indices must fit each list that has items. With 10 positions and 8 normals, index 9
// passes the first check and fails the normal one; with 0 normals that last check is skipped.
void TFGVertexIndexList::CheckIndices(int positions, int texturePoints, int normals) const {
  CheckIndexList(PositionIndices, positions, ClassName(), "position");
  CheckIndexList(PositionIndices, texturePoints, ClassName(), "texture point");
  CheckIndexList(PositionIndices, normals, ClassName(), "normal");
}

TFGVertexNormalTexIndexList& TFGVertexNormalTexIndexList::CreateAttached(TFaceGroups& owner) {
  return AttachNew<TFGVertexNormalTexIndexList>(owner);
}

// Each output has an index list of its own, so one position can be paired with different normals
// or texture points in different triangles.
void TFGVertexNormalTexIndexList::CollectTriangles(TAffineVectorList* posOut, TAffineVectorList* texOut,
                                                   TAffineVectorList* normalsOut) {
  const TMeshObject& mesh = RequireOwnerMesh(*this);
  ExpandCorners(mesh.Positions, posOut, PositionIndices, Primitive);
  ExpandCorners(mesh.TexturePoints, texOut, TexturePointIndexList, Primitive);
  ExpandCorners(mesh.VertexNormals, normalsOut, NormalIndexList, Primitive);
}

void TFGVertexNormalTexIndexList::WriteArchive(TVirtualWriter* writer) {
  TFGVertexIndexList::WriteArchive(writer);
  writer->WriteInt(0);
  // Normal indices come before texture point indices. Both are plain integer lists, so reading
  // them in the other order would swap them without an error.
  WriteListRecord(*writer, NormalIndexList);
  WriteListRecord(*writer, TexturePointIndexList);
}

void TFGVertexNormalTexIndexList::ReadArchive(TVirtualReader* reader) {
  TFGVertexIndexList::ReadArchive(reader);
  const std::int32_t version = reader->ReadInt();
  if (version != 0) RaiseUnknownVersion(version);
  ReadListRecord(*reader, NormalIndexList);
  ReadListRecord(*reader, TexturePointIndexList);
}

void TFGVertexNormalTexIndexList::CheckIndices(int positions, int texturePoints, int normals) const {
  CheckIndexList(PositionIndices, positions, ClassName(), "position");
  // Drawing falls back on the position indices for an empty index list.
  CheckIndexList(TexturePointIndexList.Empty() ? PositionIndices : TexturePointIndexList, texturePoints,
                 ClassName(), "texture point");
  // The fallback has to be checked as well: with no normal indices and 5 normals, a position index
  // of 7 is refused here even though it may fit the positions.
  CheckIndexList(NormalIndexList.Empty() ? PositionIndices : NormalIndexList, normals, ClassName(), "normal");
}

TFGIndexTexCoordList& TFGIndexTexCoordList::CreateAttached(TFaceGroups& owner) {
  return AttachNew<TFGIndexTexCoordList>(owner);
}

// Fills both lists together, so that entry k of each describes the same corner. Adding to only one
// of them, for instance through AddIndex, breaks the equal counts that CheckIndices demands.
void TFGIndexTexCoordList::AddCorner(std::int32_t index, float s, float t) {
  CornerTexturePoints.Add({s, t, 0});
  PositionIndices.Add(index);
}

void TFGIndexTexCoordList::CollectTriangles(TAffineVectorList* posOut, TAffineVectorList* texOut,
                                            TAffineVectorList* normalsOut) {
  const TMeshObject& mesh = RequireOwnerMesh(*this);
  // Corner texture points cannot follow the quads' split; refused whether or not they are asked
  // for, so that a group gives the same answer to every caller.
  PASEO_ASSERT(Primitive != fgpQuadList || PositionIndices.Count() < 3);
  ExpandCorners(mesh.Positions, posOut, PositionIndices, Primitive);
  // Texture points are taken by corner number and not by index. For PositionIndices 7, 2, 7 the
  // positions come from vertices 7, 2 and 7, but the texture points are items 0, 1 and 2.
  ExpandCornerItems(CornerTexturePoints, texOut, PositionIndices.Count(), Primitive);
  ExpandCorners(mesh.VertexNormals, normalsOut, PositionIndices, Primitive);
}

void TFGIndexTexCoordList::WriteArchive(TVirtualWriter* writer) {
  TFGVertexIndexList::WriteArchive(writer);
  writer->WriteInt(0);
  WriteListRecord(*writer, CornerTexturePoints);
}

void TFGIndexTexCoordList::ReadArchive(TVirtualReader* reader) {
  TFGVertexIndexList::ReadArchive(reader);
  const std::int32_t version = reader->ReadInt();
  if (version != 0) RaiseUnknownVersion(version);
  ReadListRecord(*reader, CornerTexturePoints);
}

// The mesh's texture point count is ignored because this class carries its own texture points.
// What matters instead is that there is exactly one for each index.
void TFGIndexTexCoordList::CheckIndices(int positions, int, int normals) const {
  CheckIndexList(PositionIndices, positions, ClassName(), "position");
  CheckIndexList(PositionIndices, normals, ClassName(), "normal");
  if (CornerTexturePoints.Count() != PositionIndices.Count())
    throw EReadError(std::string(ClassName()) + ": " + std::to_string(CornerTexturePoints.Count()) +
                     " corner texture points for " + std::to_string(PositionIndices.Count()) + " corners");
}

TFaceGroups::~TFaceGroups() { Clear(); }

TFaceGroup& TFaceGroups::Attach(std::unique_ptr<TFaceGroup> group) {
  PASEO_ASSERT(group != nullptr);
  // The reference is taken before the move, since group is null afterwards. The back pointer is
  // set here because a plain Add would leave the group without its mesh; that is why the header
  // makes Add private.
  TFaceGroup& attached = *group;
  attached.owner_groups_ = this;
  Add(std::move(group));
  return attached;
}

// The group must be in this list. Extract hands it over as the base type and unique_ptr does not
// downcast, so ownership is released and wrapped again; the cast holds because only face groups
// can enter. Clearing the back pointer makes OwnerMesh return null from then on.
std::unique_ptr<TFaceGroup> TFaceGroups::Detach(TFaceGroup& group) {
  const int index = IndexOf(&group);
  PASEO_ASSERT(index >= 0);
  std::unique_ptr<TPersistentObject> item = Extract(index);
  group.owner_groups_ = nullptr;
  return std::unique_ptr<TFaceGroup>(static_cast<TFaceGroup*>(item.release()));
}

// The groups append to the same output lists one after another, so the corners follow list order.
void TFaceGroups::CollectTriangles(TAffineVectorList* posOut, TAffineVectorList* texOut,
                                   TAffineVectorList* normalsOut) {
  for (int i = 0; i < Count(); ++i) ItemAt(i)->CollectTriangles(posOut, texOut, normalsOut);
}

void TFaceGroups::ResolveMaterials(TMaterialLibrary* library) {
  for (int i = 0; i < Count(); ++i) ItemAt(i)->ResolveMaterials(library);
}

void TFaceGroups::ForgetMaterials() {
  for (int i = 0; i < Count(); ++i) ItemAt(i)->ForgetMaterials();
}

void TFaceGroups::ReadArchive(TVirtualReader* reader) {
  ReadOwnedItems(*this, reader, "face group", [this](TPersistentObject& object) {
    // The class comes from the data, so its type has to be tested at run time; returning false
    // refuses the item. Items read this way do not pass through Attach, so the back pointer is set
    // here.
    auto* group = dynamic_cast<TFaceGroup*>(&object);
    if (group == nullptr) return false;
    group->owner_groups_ = this;
    return true;
  });
}

}  // namespace paseo

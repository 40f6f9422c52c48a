/*
 * Implements mesh objects that take their shape from stored morph targets, and a variant that adds
 * a table of bone weights. Applying or blending overwrites the object's own positions and normals
 * and leaves the targets alone, so repeated blends do not build on each other's results. Each
 * class that writes an archive here puts its base class's data first, then a version number of 0,
 * then its own data, and reading keeps that order and refuses other versions.
 */
#include "models/morphable_mesh_object.h"

#include <algorithm>
#include <cstring>

#include "models/list_archive.h"
#include "models/mesh_object_list.h"
#include "models/owned_list_reading.h"

namespace paseo {

TMeshMorphTarget& TMeshMorphTarget::CreateAttached(TMeshMorphTargetList& owner) {
  return owner.Attach(std::make_unique<TMeshMorphTarget>());
}

void TMeshMorphTarget::WriteArchive(TVirtualWriter* writer) {
  TBaseMeshObject::WriteArchive(writer);
  writer->WriteInt(0);
}

void TMeshMorphTarget::ReadArchive(TVirtualReader* reader) {
  TBaseMeshObject::ReadArchive(reader);
  const std::int32_t version = reader->ReadInt();
  if (version != 0) RaiseUnknownVersion(version);
}

TMeshMorphTarget& TMeshMorphTargetList::Attach(std::unique_ptr<TMeshMorphTarget> target) {
  PASEO_ASSERT(target != nullptr);
  TMeshMorphTarget& attached = *target;
  attached.owner_list_ = this;
  Add(std::move(target));
  return attached;
}

std::unique_ptr<TMeshMorphTarget> TMeshMorphTargetList::Detach(TMeshMorphTarget& target) {
  const int index = IndexOf(&target);
  PASEO_ASSERT(index >= 0);
  std::unique_ptr<TPersistentObject> item = Extract(index);
  // The target is still alive here, because item took over its ownership from the list.
  target.owner_list_ = nullptr;
  return std::unique_ptr<TMeshMorphTarget>(static_cast<TMeshMorphTarget*>(item.release()));
}

void TMeshMorphTargetList::ReadArchive(TVirtualReader* reader) {
  ReadOwnedItems(*this, reader, "morph target", [this](TPersistentObject& object) {
    auto* target = dynamic_cast<TMeshMorphTarget*>(&object);
    if (target == nullptr) return false;
    // Items read from an archive do not pass through Attach, so the back pointer is set here.
    target->owner_list_ = this;
    return true;
  });
}

TMorphableMeshObject& TMorphableMeshObject::CreateAttached(TMeshObjectList& owner) {
  // Attach returns a reference to the very object made here, so the downcast holds.
  return static_cast<TMorphableMeshObject&>(owner.Attach(std::make_unique<TMorphableMeshObject>()));
}

void TMorphableMeshObject::ClearGeometry() {
  // The targets go as well; left behind, they would still narrow IndexLimits, and ApplyTarget
  // could bring the old shape back.
  TargetList.ClearAll();
  TMeshObject::ClearGeometry();
}

void TMorphableMeshObject::ShiftBy(const TAffineVector& delta) {
  TMeshObject::ShiftBy(delta);
  // The targets move along with the object. Otherwise the next ApplyTarget or BlendTargets would
  // put it back at its unshifted place.
  for (int i = 0; i < TargetList.Count(); ++i) TargetList.ItemAt(i)->ShiftBy(delta);
}

void TMorphableMeshObject::ApplyTarget(int index) {
  if (index == 0 && TargetList.Count() == 0) return;
  // The unsigned cast covers both ends of the range in one comparison: -1 turns into 4294967295
  // and fails.
  PASEO_ASSERT(static_cast<unsigned>(index) < static_cast<unsigned>(TargetList.Count()));
  const TMeshMorphTarget& target = *TargetList.ItemAt(index);
  if (!target.Positions.Empty()) Positions.Assign(target.Positions);
  if (!target.VertexNormals.Empty()) VertexNormals.Assign(target.VertexNormals);
}

void TMorphableMeshObject::BlendTargets(int indexA, int indexB, float t) {
  const auto count = static_cast<unsigned>(TargetList.Count());
  PASEO_ASSERT(static_cast<unsigned>(indexA) < count && static_cast<unsigned>(indexB) < count);
  // At exactly 0 or 1 the result is a plain copy of one target, so its normals arrive as stored,
  // without being renormalised.
  if (t == 0.0f) {
    ApplyTarget(indexA);
    return;
  }
  if (t == 1.0f) {
    ApplyTarget(indexB);
    return;
  }
  const TMeshMorphTarget& a = *TargetList.ItemAt(indexA);
  const TMeshMorphTarget& b = *TargetList.ItemAt(indexB);
  if (!a.Positions.Empty()) {
    // Blending pairs the positions by index, so both targets need the same number of them.
    PASEO_ASSERT(b.Positions.Count() == a.Positions.Count());
    // A coordinate of 2 in a and 6 in b gives 3 at t = 0.25, and 8 at t = 1.5, beyond b.
    Positions.Lerp(a.Positions, b.Positions, t);
  }
  if (!a.VertexNormals.Empty()) {
    VertexNormals.Lerp(a.VertexNormals, b.VertexNormals, t);
    // A blend of unit normals is usually shorter than 1: (1, 0, 0) and (0, 1, 0) at t = 0.5 give
    // (0.5, 0.5, 0), whose length is about 0.71.
    VertexNormals.Normalize();
  }
}

void TMorphableMeshObject::WriteArchive(TVirtualWriter* writer) {
  TMeshObject::WriteArchive(writer);
  writer->WriteInt(0);
  TargetList.WriteArchive(writer);
}

void TMorphableMeshObject::ReadArchive(TVirtualReader* reader) {
  TMeshObject::ReadArchive(reader);
  const std::int32_t version = reader->ReadInt();
  if (version != 0) RaiseUnknownVersion(version);
  TargetList.ReadArchive(reader);
  // Blending and applying targets need them all of one length.
  for (int i = 1; i < TargetList.Count(); ++i) {
    // Target 0 sets the length that the others must match, so a list of one target or none passes
    // without a comparison.
    const int first = TargetList.ItemAt(0)->Positions.Count();
    const int here = TargetList.ItemAt(i)->Positions.Count();
    if (here != first)
      throw EReadError(std::string(ClassName()) + ": morph target " + std::to_string(i) + " has " +
                       std::to_string(here) + " positions, the first has " + std::to_string(first));
  }
}

void TMorphableMeshObject::IndexLimits(int& positions, int& normals) const {
  TMeshObject::IndexLimits(positions, normals);
  // Applying a target replaces the object's lists with the target's.
  for (int i = 0; i < TargetList.Count(); ++i) {
    const TMeshMorphTarget& target = *TargetList.ItemAt(i);
    const auto narrow = [](int& limit, int count) {
      // An empty target list is skipped, since applying it leaves the object's list as it was. A
      // limit of 0 means no list so far and takes the target's count. An object with 8 positions
      // and targets of 6 and 0 gets the limit 6.
      if (count > 0) limit = limit == 0 ? count : std::min(limit, count);
    };
    narrow(positions, target.Positions.Count());
    narrow(normals, target.VertexNormals.Count());
  }
}

void TSkeletonMeshObject::SetWeightTableSize(int weightedVertexCount, int bonesPerVertex) {
  PASEO_ASSERT(weightedVertexCount >= 0 && bonesPerVertex >= 0);
  std::vector<TVertexBoneWeight> resized(static_cast<std::size_t>(weightedVertexCount) *
                                         static_cast<std::size_t>(bonesPerVertex));
  // Only the overlap of the old and new tables is copied; the remaining entries keep the zeros
  // they were created with. Going from 3 vertices with 2 bones to 2 vertices with 4 bones copies
  // two rows of two, and entry (1, 1) moves from position 3 to position 5.
  const int rows = std::min(weightedVertexCount, weighted_vertex_count_);
  const int columns = std::min(bonesPerVertex, bones_per_vertex_);
  for (int v = 0; v < rows; ++v)
    for (int b = 0; b < columns; ++b)
      resized[static_cast<std::size_t>(v) * static_cast<std::size_t>(bonesPerVertex) + static_cast<std::size_t>(b)] =
          VertexBoneWeight(v, b);
  // The sizes change only after the copy, because VertexBoneWeight uses the old ones to find
  // entries in the old table.
  weights_.swap(resized);
  weighted_vertex_count_ = weightedVertexCount;
  bones_per_vertex_ = bonesPerVertex;
}

TVertexBoneWeight& TSkeletonMeshObject::VertexBoneWeight(int vertex, int bone) {
  PASEO_ASSERT(vertex >= 0 && vertex < weighted_vertex_count_ && bone >= 0 && bone < bones_per_vertex_);
  return weights_[static_cast<std::size_t>(vertex) * static_cast<std::size_t>(bones_per_vertex_) +
                  static_cast<std::size_t>(bone)];
}

const TVertexBoneWeight& TSkeletonMeshObject::VertexBoneWeight(int vertex, int bone) const {
  // Casting const away changes nothing, as the other overload only checks the range and indexes
  // the table.
  return const_cast<TSkeletonMeshObject*>(this)->VertexBoneWeight(vertex, bone);
}

void TSkeletonMeshObject::WriteArchive(TVirtualWriter* writer) {
  TMorphableMeshObject::WriteArchive(writer);
  writer->WriteInt(0);
  writer->WriteInt(weighted_vertex_count_);
  writer->WriteInt(bones_per_vertex_);
  for (const TVertexBoneWeight& w : weights_) {
    // An entry takes 8 bytes, the bone id and then the weight, each with its low byte first
    // whatever the machine's own byte order. An id of 258 is written as 2, 1, 0, 0.
    std::uint8_t raw[8];
    const auto id = static_cast<std::uint32_t>(w.BoneId);
    std::uint32_t weight;
    // Copies the float's bit pattern rather than converting its value, so the weight is restored
    // bit for bit.
    std::memcpy(&weight, &w.Weight, 4);
    for (int k = 0; k < 4; ++k) {
      raw[k] = static_cast<std::uint8_t>(id >> (8 * k));
      raw[4 + k] = static_cast<std::uint8_t>(weight >> (8 * k));
    }
    writer->WriteBytes(raw, 8);
  }
}

void TSkeletonMeshObject::ReadArchive(TVirtualReader* reader) {
  TMorphableMeshObject::ReadArchive(reader);
  const std::int32_t version = reader->ReadInt();
  if (version != 0) RaiseUnknownVersion(version);
  const std::int32_t vertices = reader->ReadInt();
  const std::int32_t bones = reader->ReadInt();
  // Tested before the number is used as a row size, where a negative value would turn into a huge
  // unsigned one.
  if (bones < 0) throw EReadError(std::string(ClassName()) + ": negative bones per vertex " + std::to_string(bones));
  // Runs before the table is allocated. The row size of 8 bytes per bone matches what WriteArchive
  // puts out.
  reader->CheckCount(vertices, static_cast<std::int64_t>(bones) * 8, "weighted vertex count");
  SetWeightTableSize(vertices, bones);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(bones) * 8);
  for (int v = 0; v < vertices; ++v) {
    // With no bones per vertex a row is empty and there is nothing to read.
    if (!row.empty()) reader->ReadBytes(row.data(), row.size());
    for (int b = 0; b < bones; ++b) {
      const std::uint8_t* p = row.data() + static_cast<std::size_t>(b) * 8;
      // The top byte is widened to unsigned first, because a value of 128 or more shifted by 24
      // does not fit a signed int.
      const std::uint32_t id = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
      const std::uint32_t weight = p[4] | (p[5] << 8) | (p[6] << 16) | (static_cast<std::uint32_t>(p[7]) << 24);
      TVertexBoneWeight& entry = VertexBoneWeight(v, b);
      entry.BoneId = static_cast<std::int32_t>(id);
      std::memcpy(&entry.Weight, &weight, 4);
    }
  }
}

}  // namespace paseo

#pragma once

#include <memory>
#include <vector>

#include "models/mesh_object.h"

namespace paseo {

class TMeshMorphTargetList;
class TMorphableMeshObject;

// A complete set of positions and normals that a morphable mesh object can take on.
class TMeshMorphTarget : public TBaseMeshObject {
  PASEO_PERSISTENT_CLASS(TMeshMorphTarget)

public:
  static TMeshMorphTarget& CreateAttached(TMeshMorphTargetList& owner);

  TMeshMorphTargetList* OwnerList() const { return owner_list_; }

  void WriteArchive(TVirtualWriter* writer) override;
  void ReadArchive(TVirtualReader* reader) override;

private:
  friend class TMeshMorphTargetList;
  TMeshMorphTargetList* owner_list_ = nullptr;
};

// The morph targets of one morphable mesh object, owned.
class TMeshMorphTargetList : public TPersistentObjectList {
  PASEO_PERSISTENT_CLASS(TMeshMorphTargetList)

public:
  explicit TMeshMorphTargetList(TMorphableMeshObject* ownerMesh = nullptr) : owner_mesh_(ownerMesh) {}

  TMorphableMeshObject* OwnerMesh() const { return owner_mesh_; }
  TMeshMorphTarget* ItemAt(int index) const { return static_cast<TMeshMorphTarget*>(Items(index)); }

  TMeshMorphTarget& Attach(std::unique_ptr<TMeshMorphTarget> target);
  std::unique_ptr<TMeshMorphTarget> Detach(TMeshMorphTarget& target);
  void ClearAll() { Clear(); }

  // Only morph targets may enter; anything else in the data is an EReadError.
  void ReadArchive(TVirtualReader* reader) override;

private:
  using TPersistentObjectList::Add;
  using TPersistentObjectList::Insert;
  using TPersistentObjectList::SetItem;

  TMorphableMeshObject* owner_mesh_;
};

// A mesh object whose positions and normals are copied or blended from its morph targets.
class TMorphableMeshObject : public TMeshObject {
  PASEO_PERSISTENT_CLASS(TMorphableMeshObject)

public:
  static TMorphableMeshObject& CreateAttached(TMeshObjectList& owner);

  TMeshMorphTargetList TargetList{this};

  void ClearGeometry() override;
  void ShiftBy(const TAffineVector& delta) override;

  // Copies target index into Positions and VertexNormals; an empty list of the target leaves
  // the object's list as it was. Index 0 without targets does nothing.
  void ApplyTarget(int index);
  // Positions and normals a + (b - a) * t, in place: once the lists have reached the targets'
  // size no blend allocates. Normals are renormalised; t is not clamped.
  void BlendTargets(int indexA, int indexB, float t);

  void WriteArchive(TVirtualWriter* writer) override;
  void ReadArchive(TVirtualReader* reader) override;

protected:
  void IndexLimits(int& positions, int& normals) const override;
};

struct TVertexBoneWeight {
  std::int32_t BoneId = 0;
  float Weight = 0;
  friend bool operator==(const TVertexBoneWeight&, const TVertexBoneWeight&) = default;
};

// A skeleton-driven mesh object. Only its archive form is supported: it needs a skeleton to
// be used, and nothing in Paseo builds one, so mesh object lists refuse it when reading.
class TSkeletonMeshObject : public TMorphableMeshObject {
  PASEO_PERSISTENT_CLASS(TSkeletonMeshObject)

public:
  int WeightedVertexCount() const { return weighted_vertex_count_; }
  int BonesPerVertex() const { return bones_per_vertex_; }
  // Resizes the table; entries keep their values up to the smaller of the old and new sizes,
  // new ones are zero.
  void SetWeightTableSize(int weightedVertexCount, int bonesPerVertex);
  TVertexBoneWeight& VertexBoneWeight(int vertex, int bone);
  const TVertexBoneWeight& VertexBoneWeight(int vertex, int bone) const;

  void WriteArchive(TVirtualWriter* writer) override;
  void ReadArchive(TVirtualReader* reader) override;

private:
  int weighted_vertex_count_ = 0;
  int bones_per_vertex_ = 0;
  std::vector<TVertexBoneWeight> weights_;  // row by row
};

}  // namespace paseo

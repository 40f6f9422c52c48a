#pragma once

#include <memory>
#include <string>
#include <vector>

#include "archive/persistent_object.h"
#include "models/face_groups.h"
#include "models/mesh_enums.h"
#include "platform/core/vector_lists.h"

namespace paseo {

class TMaterialLibrary;
class TMeshObjectList;

// What mesh objects and morph targets share: a name, positions and normals.
class TBaseMeshObject : public TPersistentObject {
public:
  TBaseMeshObject() = default;
  const char* ClassName() const override { return "TBaseMeshObject"; }

  std::string MeshName;
  TAffineVectorList Positions;
  TAffineVectorList VertexNormals;
  bool IsShown = true;  // drawing skips hidden objects; bounds and triangles do not

  // Adds the sum of all positions to sum and their number to count.
  void AddToCentroidSum(TAffineVector& sum, int& count) const;
  virtual void ClearGeometry();
  virtual void ShiftBy(const TAffineVector& delta);
  // Recomputes VertexNormals from position indices read as mlTriangleList or mlTriangleStrip.
  // A degenerate triangle adds nothing, and a vertex that no proper triangle touches keeps the
  // normal (0, 0, 0).
  void RebuildNormals(const TIntegerList& indices, TMeshLayout layout);
  // The triangle corners, three per triangle; texOut and normalsOut (optional) receive the
  // matching texture points and normals.
  std::unique_ptr<TAffineVectorList> CollectTriangles(TAffineVectorList* texOut, TAffineVectorList* normalsOut);
  // CollectTriangles appending its corners to a list of the caller's; for a triangle list the
  // out lists are still replaced by copies of the object's own.
  virtual void AppendTriangles(TAffineVectorList& corners, TAffineVectorList* texOut, TAffineVectorList* normalsOut);

  void WriteArchive(TVirtualWriter* writer) override;
  void ReadArchive(TVirtualReader* reader) override;
};

enum TMeshObjectDrawOption : std::uint8_t { mdoGroupByMaterial = 1 };
using TMeshObjectDrawOptions = std::uint8_t;  // bits of TMeshObjectDrawOption

// A mesh object: parallel per-vertex lists and the face groups that index them.
class TMeshObject : public TBaseMeshObject {
  PASEO_PERSISTENT_CLASS(TMeshObject)

public:
  TMeshObject() = default;

  static TMeshObject& CreateAttached(TMeshObjectList& owner);

  TMeshObjectList* OwnerList() const { return owner_list_; }

  TAffineVectorList TexturePoints;  // (s, t, 0)
  TTexPointList LightMapPoints;
  TVectorList VertexColors;
  // Empty, or one per position, for normal maps: x, y, z the direction along which the
  // texture's s grows, across the normal, w the side (1 or -1) t grows on, so that the
  // bitangent is cross(normal, tangent) * w.
  TVectorList Tangents;
  TFaceGroups FaceGroupList{this};
  TMeshLayout Layout = mlTriangleList;
  TMeshObjectDrawOptions DrawOptions = 0;

  // Extra per-vertex texture sets, created on demand.
  int ExtraTextureSetCount() const { return static_cast<int>(extra_texture_points_.size()); }
  TVectorList& ExtraTexturePoints(int set);
  const TVectorList& ExtraTexturePoints(int set) const;

  std::int32_t AuxSetIndexA() const { return aux_set_index_a_; }
  std::int32_t AuxSetIndexB() const { return aux_set_index_b_; }
  // Never negative (assertion error).
  void SetAuxSetIndexA(std::int32_t value);
  void SetAuxSetIndexB(std::int32_t value);

  void ClearGeometry() override;
  void AppendTriangles(TAffineVectorList& corners, TAffineVectorList* texOut,
                       TAffineVectorList* normalsOut) override;
  virtual int CountTriangles() const;
  virtual void GetBounds(TAffineVector& min, TAffineVector& max) const;
  virtual bool HoldsPoint(const TAffineVector& point) const;

  void ResolveMaterials(TMaterialLibrary* library) { FaceGroupList.ResolveMaterials(library); }
  void ForgetMaterials() { FaceGroupList.ForgetMaterials(); }

  void WriteArchive(TVirtualWriter* writer) override;
  void ReadArchive(TVirtualReader* reader) override;

  // Raises EReadError when a face group indexes past a list, also past any morph target's
  // positions or normals; after reading, before anything uses the data.
  virtual void CheckIndices() const;

protected:
  // Item counts that face-group indices must stay below.
  virtual void IndexLimits(int& positions, int& normals) const;

private:
  friend class TMeshObjectList;
  TMeshObjectList* owner_list_ = nullptr;
  std::vector<std::unique_ptr<TVectorList>> extra_texture_points_;
  std::int32_t aux_set_index_a_ = 2;
  std::int32_t aux_set_index_b_ = 1;
};

}  // namespace paseo

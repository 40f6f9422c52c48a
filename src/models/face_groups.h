#pragma once

#include <memory>
#include <string>

#include "archive/persistent_object_list.h"
#include "models/mesh_enums.h"
#include "platform/core/vector_lists.h"

namespace paseo {

class TFaceGroups;
class TLibMaterial;
class TMaterialLibrary;
class TMeshObject;

// One material's share of a mesh object: corners of triangles given as indices into the mesh
// object's lists, which it reaches through its owner list.
class TFaceGroup : public TPersistentObject {
public:
  TFaceGroup() = default;
  const char* ClassName() const override { return "TFaceGroup"; }

  TFaceGroups* OwnerGroups() const { return owner_groups_; }
  // The mesh object of the owner list; none while detached.
  TMeshObject* OwnerMesh() const;

  std::string MaterialKey;
  std::int32_t LightMapSlot = -1;  // -1: no light map
  std::int32_t DrawPassTag = 0;

  TLibMaterial* ResolvedMaterial() const { return resolved_material_; }
  // The library material named exactly MaterialKey, or none (empty key, no library, no match).
  void ResolveMaterials(TMaterialLibrary* library);
  void ForgetMaterials() { resolved_material_ = nullptr; }

  // Appends the group's triangle corners to whichever lists are given.
  virtual void CollectTriangles(TAffineVectorList* posOut, TAffineVectorList* texOut,
                                TAffineVectorList* normalsOut);
  virtual int CountTriangles() const = 0;

  void WriteArchive(TVirtualWriter* writer) override;
  void ReadArchive(TVirtualReader* reader) override;

  // Raises EReadError unless every index addresses an item of the list it reads from, given
  // the item counts of the mesh object's lists (empty texture points or normals are never
  // indexed).
  virtual void CheckIndices(int positions, int texturePoints, int normals) const = 0;

private:
  friend class TFaceGroups;
  TFaceGroups* owner_groups_ = nullptr;
  TLibMaterial* resolved_material_ = nullptr;
};

// Corner indices into Positions (and, for this class, TexturePoints and VertexNormals too).
class TFGVertexIndexList : public TFaceGroup {
  PASEO_PERSISTENT_CLASS(TFGVertexIndexList)

public:
  static TFGVertexIndexList& CreateAttached(TFaceGroups& owner);

  TIntegerList PositionIndices;
  TFaceGroupPrimitive Primitive = fgpTriangleList;

  // Appends to PositionIndices; answers the new item's position in it.
  int AddIndex(std::int32_t index) { return PositionIndices.Add(index); }

  void CollectTriangles(TAffineVectorList* posOut, TAffineVectorList* texOut,
                        TAffineVectorList* normalsOut) override;
  int CountTriangles() const override;

  void WriteArchive(TVirtualWriter* writer) override;
  void ReadArchive(TVirtualReader* reader) override;
  void CheckIndices(int positions, int texturePoints, int normals) const override;
};

// Normals and texture points through their own index lists; an empty one means that
// PositionIndices serve instead when drawing.
class TFGVertexNormalTexIndexList : public TFGVertexIndexList {
  PASEO_PERSISTENT_CLASS(TFGVertexNormalTexIndexList)

public:
  static TFGVertexNormalTexIndexList& CreateAttached(TFaceGroups& owner);

  TIntegerList NormalIndexList;
  TIntegerList TexturePointIndexList;

  void CollectTriangles(TAffineVectorList* posOut, TAffineVectorList* texOut,
                        TAffineVectorList* normalsOut) override;

  void WriteArchive(TVirtualWriter* writer) override;
  void ReadArchive(TVirtualReader* reader) override;
  void CheckIndices(int positions, int texturePoints, int normals) const override;
};

// A texture point (s, t, 0) per corner, so one position can carry different texture
// coordinates in different triangles.
class TFGIndexTexCoordList : public TFGVertexIndexList {
  PASEO_PERSISTENT_CLASS(TFGIndexTexCoordList)

public:
  static TFGIndexTexCoordList& CreateAttached(TFaceGroups& owner);

  TAffineVectorList CornerTexturePoints;

  // Appends the texture point (s, t, 0), then the position index.
  void AddCorner(std::int32_t index, float s, float t);

  void CollectTriangles(TAffineVectorList* posOut, TAffineVectorList* texOut,
                        TAffineVectorList* normalsOut) override;

  void WriteArchive(TVirtualWriter* writer) override;
  void ReadArchive(TVirtualReader* reader) override;
  void CheckIndices(int positions, int texturePoints, int normals) const override;
};

// The face groups of one mesh object, owned.
class TFaceGroups : public TPersistentObjectList {
  PASEO_PERSISTENT_CLASS(TFaceGroups)

public:
  explicit TFaceGroups(TMeshObject* ownerMesh = nullptr) : owner_mesh_(ownerMesh) {}
  ~TFaceGroups() override;

  TMeshObject* OwnerMesh() const { return owner_mesh_; }
  TFaceGroup* ItemAt(int index) const { return static_cast<TFaceGroup*>(Items(index)); }

  // Takes the group over and answers it.
  TFaceGroup& Attach(std::unique_ptr<TFaceGroup> group);
  // Hands a group back to the caller, detached.
  std::unique_ptr<TFaceGroup> Detach(TFaceGroup& group);
  void ClearAll() { Clear(); }

  void CollectTriangles(TAffineVectorList* posOut, TAffineVectorList* texOut, TAffineVectorList* normalsOut);
  void ResolveMaterials(TMaterialLibrary* library);
  void ForgetMaterials();

  // Only face groups may enter; anything else in the data is an EReadError.
  void ReadArchive(TVirtualReader* reader) override;

private:
  using TPersistentObjectList::Add;
  using TPersistentObjectList::Insert;
  using TPersistentObjectList::SetItem;

  TMeshObject* owner_mesh_;
};

}  // namespace paseo

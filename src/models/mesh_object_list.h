#pragma once

#include <memory>

#include "models/mesh_object.h"

namespace paseo {

class TBaseMesh;
class TMaterialLibrary;

// The model of a base mesh: its mesh objects, owned, in drawing order.
class TMeshObjectList : public TPersistentObjectList {
  PASEO_PERSISTENT_CLASS(TMeshObjectList)

public:
  explicit TMeshObjectList(TBaseMesh* ownerMesh = nullptr) : owner_mesh_(ownerMesh) {}
  ~TMeshObjectList() override;

  TBaseMesh* OwnerMesh() const { return owner_mesh_; }
  TMeshObject* ItemAt(int index) const { return static_cast<TMeshObject*>(Items(index)); }

  TMeshObject& Attach(std::unique_ptr<TMeshObject> meshObject);
  std::unique_ptr<TMeshObject> Detach(TMeshObject& meshObject);
  // Forgets resolved materials, then frees every mesh object.
  void ClearAll();

  // Per-axis bounds of every mesh object, shown or not; (1e30, -1e30) on each axis when there
  // are no positions.
  void GetBounds(TAffineVector& min, TAffineVector& max) const;
  void ShiftAllBy(const TAffineVector& delta);
  // The corners of every mesh object's triangles; texOut and normalsOut are appended to.
  std::unique_ptr<TAffineVectorList> CollectAllTriangles(TAffineVectorList* texOut = nullptr,
                                                         TAffineVectorList* normalsOut = nullptr);
  int CountTriangles() const;

  // The morphable items only, in list order.
  void ApplyTargetAll(int index);
  void BlendTargetsAll(int indexA, int indexB, float t);
  // The smallest target count of the morphable items; 0 without any.
  int CommonTargetCount() const;

  void ResolveMaterials(TMaterialLibrary* library);
  void ForgetMaterials();

  // Only mesh objects may enter, and no skeleton mesh object (Paseo has no skeleton to drive
  // it); every face-group index is checked. Violations are EReadError; the objects read before
  // stay in the list.
  void ReadArchive(TVirtualReader* reader) override;

private:
  using TPersistentObjectList::Add;
  using TPersistentObjectList::Insert;
  using TPersistentObjectList::SetItem;

  TBaseMesh* owner_mesh_;
};

}  // namespace paseo

#include "models/mesh_object_list.h"

#include <algorithm>

#include "models/morphable_mesh_object.h"
#include "models/owned_list_reading.h"

namespace paseo {

TMeshObjectList::~TMeshObjectList() { Clear(); }

TMeshObject& TMeshObjectList::Attach(std::unique_ptr<TMeshObject> meshObject) {
  PASEO_ASSERT(meshObject != nullptr);
  TMeshObject& attached = *meshObject;
  attached.owner_list_ = this;
  Add(std::move(meshObject));
  return attached;
}

std::unique_ptr<TMeshObject> TMeshObjectList::Detach(TMeshObject& meshObject) {
  const int index = IndexOf(&meshObject);
  PASEO_ASSERT(index >= 0);
  std::unique_ptr<TPersistentObject> item = Extract(index);
  meshObject.owner_list_ = nullptr;
  return std::unique_ptr<TMeshObject>(static_cast<TMeshObject*>(item.release()));
}

void TMeshObjectList::ClearAll() {
  ForgetMaterials();
  Clear();
}

void TMeshObjectList::GetBounds(TAffineVector& min, TAffineVector& max) const {
  min = {1e30f, 1e30f, 1e30f};
  max = {-1e30f, -1e30f, -1e30f};
  for (int i = 0; i < Count(); ++i) {
    TAffineVector objectMin, objectMax;
    ItemAt(i)->GetBounds(objectMin, objectMax);
    for (int axis = 0; axis < 3; ++axis) {
      if (!(objectMin[axis] >= min[axis])) min[axis] = objectMin[axis];
      if (objectMax[axis] > max[axis]) max[axis] = objectMax[axis];
    }
  }
}

void TMeshObjectList::ShiftAllBy(const TAffineVector& delta) {
  for (int i = 0; i < Count(); ++i) ItemAt(i)->ShiftBy(delta);
}

std::unique_ptr<TAffineVectorList> TMeshObjectList::CollectAllTriangles(TAffineVectorList* texOut,
                                                                        TAffineVectorList* normalsOut) {
  auto result = std::make_unique<TAffineVectorList>();
  TAffineVectorList texScratch, normalsScratch;
  TAffineVectorList* tex = texOut != nullptr ? &texScratch : nullptr;
  TAffineVectorList* normals = normalsOut != nullptr ? &normalsScratch : nullptr;
  for (int i = 0; i < Count(); ++i) {
    const std::unique_ptr<TAffineVectorList> corners = ItemAt(i)->CollectTriangles(tex, normals);
    result->AddList(*corners);
    if (tex != nullptr) {
      texOut->AddList(*tex);
      tex->SetCount(0);
    }
    if (normals != nullptr) {
      normalsOut->AddList(*normals);
      normals->SetCount(0);
    }
  }
  return result;
}

int TMeshObjectList::CountTriangles() const {
  int sum = 0;
  for (int i = 0; i < Count(); ++i) sum += ItemAt(i)->CountTriangles();
  return sum;
}

void TMeshObjectList::ApplyTargetAll(int index) {
  for (int i = 0; i < Count(); ++i)
    if (auto* morphable = dynamic_cast<TMorphableMeshObject*>(ItemAt(i))) morphable->ApplyTarget(index);
}

void TMeshObjectList::BlendTargetsAll(int indexA, int indexB, float t) {
  for (int i = 0; i < Count(); ++i)
    if (auto* morphable = dynamic_cast<TMorphableMeshObject*>(ItemAt(i)))
      morphable->BlendTargets(indexA, indexB, t);
}

int TMeshObjectList::CommonTargetCount() const {
  int common = -1;
  for (int i = 0; i < Count(); ++i)
    if (const auto* morphable = dynamic_cast<const TMorphableMeshObject*>(ItemAt(i)))
      common = common < 0 ? morphable->TargetList.Count() : std::min(common, morphable->TargetList.Count());
  return std::max(common, 0);
}

void TMeshObjectList::ResolveMaterials(TMaterialLibrary* library) {
  for (int i = 0; i < Count(); ++i) ItemAt(i)->ResolveMaterials(library);
}

void TMeshObjectList::ForgetMaterials() {
  for (int i = 0; i < Count(); ++i) ItemAt(i)->ForgetMaterials();
}

void TMeshObjectList::ReadArchive(TVirtualReader* reader) {
  // Indices are checked once an object is complete (its morph targets follow its face groups);
  // an object that fails the check leaves the list together with those after it.
  const auto keepCheckedObjects = [this] {
    for (int i = 0; i < Count(); ++i) {
      try {
        ItemAt(i)->CheckIndices();
      } catch (...) {
        SetCount(i);
        throw;
      }
    }
  };
  try {
    ReadOwnedItems(*this, reader, "mesh object", [this](TPersistentObject& object) {
      auto* meshObject = dynamic_cast<TMeshObject*>(&object);
      if (meshObject == nullptr) return false;
      if (dynamic_cast<TSkeletonMeshObject*>(meshObject) != nullptr)
        throw EReadError("TSkeletonMeshObject cannot be used: the mesh has no skeleton to drive it");
      meshObject->owner_list_ = this;
      return true;
    });
  } catch (...) {
    try {
      keepCheckedObjects();
    } catch (const Exception&) {
    }
    throw;
  }
  keepCheckedObjects();
}

}  // namespace paseo

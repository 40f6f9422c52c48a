/*
 * Holds a model's mesh objects as one owned list and answers whole-model requests by walking it in
 * order: bounds, shifting, triangle collection, morphing, materials and archive reading. Attach
 * and ReadArchive point an object back at this list and Detach clears that pointer, so ownership
 * and back pointer change together. ReadArchive works in two passes: it takes in the items first,
 * then checks their face-group indices and cuts the list off at the first object that fails.
 */
#include "models/mesh_object_list.h"

#include <algorithm>
#include <cstdint>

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
  // Extract moves ownership out of the list without freeing the object, so the reference stays
  // valid for the next line. The downcast holds because Attach and ReadArchive let nothing but
  // TMeshObject in.
  std::unique_ptr<TPersistentObject> item = Extract(index);
  meshObject.owner_list_ = nullptr;
  return std::unique_ptr<TMeshObject>(static_cast<TMeshObject*>(item.release()));
}

void TMeshObjectList::ClearAll() {
  // Has to come before Clear, since it reaches the materials through the items.
  ForgetMaterials();
  Clear();
}

void TMeshObjectList::GetBounds(TAffineVector& min, TAffineVector& max) const {
  // The range starts inverted so that the first object's bounds replace both ends. Objects
  // spanning 2 to 5 and -1 to 3 on an axis end as -1 to 5.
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
  // Room for every corner at once: the corners go straight into the result, and a model of a
  // million triangles is not copied list by list.
  std::int64_t corners = 0;
  // Widened to 64 bits before multiplying, so three corners per triangle cannot overflow an int in
  // a huge model.
  for (int i = 0; i < Count(); ++i) corners += 3 * static_cast<std::int64_t>(ItemAt(i)->CountTriangles());
  auto result = std::make_unique<TAffineVectorList>();
  const auto reserve = [corners](TAffineVectorList& list) {
    // Counts what the caller's list already holds: 10 entries plus 4 triangles ask for 22. A total
    // above INT32_MAX does not fit the int capacity, so the reservation is skipped.
    const std::int64_t wanted = list.Count() + corners;
    if (wanted > list.Capacity() && wanted <= INT32_MAX) list.SetCapacity(static_cast<int>(wanted));
  };
  reserve(*result);
  if (texOut != nullptr) reserve(*texOut);
  if (normalsOut != nullptr) reserve(*normalsOut);
  // A triangle-list object replaces the out lists it is given, so it gets scratch lists that
  // are then appended; the other layouts append to the caller's lists themselves.
  TAffineVectorList texScratch, normalsScratch;
  for (int i = 0; i < Count(); ++i) {
    TMeshObject& mesh = *ItemAt(i);
    if (mesh.Layout != mlTriangleList) {
      mesh.AppendTriangles(*result, texOut, normalsOut);
      continue;
    }
    // The scratch lists need no clearing between objects, because a triangle-list object replaces
    // their contents. A null out list stays null, so nothing is gathered for it.
    mesh.AppendTriangles(*result, texOut != nullptr ? &texScratch : nullptr,
                         normalsOut != nullptr ? &normalsScratch : nullptr);
    if (texOut != nullptr) texOut->AddList(texScratch);
    if (normalsOut != nullptr) normalsOut->AddList(normalsScratch);
  }
  return result;
}

int TMeshObjectList::CountTriangles() const {
  int sum = 0;
  for (int i = 0; i < Count(); ++i) sum += ItemAt(i)->CountTriangles();
  return sum;
}

// The index must fit the target list of each morphable item, which holds for values from 0 up to
// but not including CommonTargetCount.
void TMeshObjectList::ApplyTargetAll(int index) {
  for (int i = 0; i < Count(); ++i)
    if (auto* morphable = dynamic_cast<TMorphableMeshObject*>(ItemAt(i))) morphable->ApplyTarget(index);
}

// An item without targets fails the assertion in BlendTargets even for index 0, which
// ApplyTargetAll accepts.
void TMeshObjectList::BlendTargetsAll(int indexA, int indexB, float t) {
  for (int i = 0; i < Count(); ++i)
    if (auto* morphable = dynamic_cast<TMorphableMeshObject*>(ItemAt(i)))
      morphable->BlendTargets(indexA, indexB, t);
}

int TMeshObjectList::CommonTargetCount() const {
  // -1 means no morphable item seen yet, which keeps it apart from a real count of 0. Counts of 4,
  // 0 and 3 give 0, and a list without morphable items also ends at 0.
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
        // Cuts the list before rethrowing: if the object at index 2 of five fails, objects 0 and 1
        // remain.
        SetCount(i);
        throw;
      }
    }
  };
  try {
    ReadOwnedItems(*this, reader, "mesh object", [this](TPersistentObject& object) {
      auto* meshObject = dynamic_cast<TMeshObject*>(&object);
      if (meshObject == nullptr) return false;
      // A skeleton mesh object is also a TMeshObject and passes the cast above, so it needs a test
      // of its own.
      if (dynamic_cast<TSkeletonMeshObject*>(meshObject) != nullptr)
        throw EReadError("TSkeletonMeshObject cannot be used: the mesh has no skeleton to drive it");
      meshObject->owner_list_ = this;
      return true;
    });
  } catch (...) {
    // Objects read before the failure stay in the list, so their indices need checking too. An
    // Exception from that check is dropped once the list has been cut, and the outer throw then
    // reports the original read error.
    try {
      keepCheckedObjects();
    } catch (const Exception&) {
    }
    throw;
  }
  keepCheckedObjects();
}

}  // namespace paseo

#include <cstddef>
#include <cstdint>
#include <string>

#include "models/mesh_classes.h"
#include "models/mesh_object_list.h"

// Reads a native mesh file's object list and, when the read succeeds, runs the operations that
// index the lists with what was read: they must stay inside them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = [] {
    paseo::RegisterMeshClasses();
    return true;
  }();
  (void)registered;
  paseo::TMeshObjectList list;
  try {
    list.LoadArchiveFromString(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const paseo::Exception&) {
    return 0;
  }
  try {
    paseo::TAffineVectorList tex, normals;
    (void)list.CollectAllTriangles(&tex, &normals);
    paseo::TAffineVector min, max;
    list.GetBounds(min, max);
    (void)list.CountTriangles();
    const int targets = list.CommonTargetCount();
    if (targets > 0) {
      list.BlendTargetsAll(0, targets - 1, 0.5f);
      list.ApplyTargetAll(targets - 1);
      (void)list.CollectAllTriangles(&tex, &normals);
    }
  } catch (const paseo::EAssertionFailed&) {
    // Targets of one object may disagree in their counts; the blend refuses them.
  }
  return 0;
}

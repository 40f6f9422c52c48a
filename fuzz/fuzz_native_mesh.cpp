#include <cstddef>
#include <cstdint>
#include <string>

#include "models/base_mesh.h"
#include "models/models_startup.h"

// Loads a native mesh file into a freeform that scales and centres it and, when the load
// succeeds, runs the operations that index the lists with what was read: they must stay inside
// them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = [] {
    paseo::RegisterModelsModule();
    return true;
  }();
  (void)registered;
  paseo::TFreeForm mesh;
  mesh.SetAutoScaling({2, 1, 0.5f, 1});
  mesh.SetAutoCentering(paseo::macCenterX | paseo::macCenterZ);
  paseo::TMemoryStream stream(std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    mesh.LoadModelStream("fuzz.glsm", stream);
  } catch (const paseo::Exception&) {
    return 0;
  }
  paseo::TMeshObjectList& list = mesh.MeshObjects;
  try {
    paseo::TAffineVectorList tex, normals;
    (void)list.CollectAllTriangles(&tex, &normals);
    (void)mesh.UnscaledHalfExtents();
    (void)mesh.MeshBarycenter();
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

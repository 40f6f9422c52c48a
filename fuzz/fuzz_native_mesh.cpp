#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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
  // Only the errors the native reader documents for bad data; an assertion error or anything
  // else reaches the fuzzer.
  try {
    mesh.LoadModelStream("fuzz.glsm", stream);
  } catch (const paseo::EFilerException&) {  // read errors, unknown versions, unknown classes
    return 0;
  } catch (const paseo::EAssertionFailed&) {
    throw;
  } catch (const paseo::Exception& e) {
    if (std::string_view(e.what()) != "Broken ObjectList archive") throw;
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
  } catch (const paseo::EAssertionFailed& e) {
    // The assertions the model defines for readable data: a quad list with corner texture
    // points cannot be split into triangles, and targets whose normal lists differ in length
    // (one may have none) cannot be blended.
    const std::string_view what = e.what();
    if (what.find("Primitive != fgpQuadList") == std::string_view::npos &&
        what.find("a.Count() == b.Count()") == std::string_view::npos)
      throw;
  }
  return 0;
}

#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/collada/vector_file_collada.h"
#include "models/base_mesh.h"
#include "platform/materials/material_library.h"

// Loads arbitrary bytes as a COLLADA file (its XML in UTF-8 or UTF-16) into a freeform with a
// material library, checks every index of what was built against its lists, then reads it the way
// drawing does. ECOLLADAError is the one error bad data may raise. Pictures named by its
// materials are looked for beside fuzz.dae in the working folder and are not there: a warning.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = [] {
    paseo::RegisterCOLLADAModule();
    return true;
  }();
  (void)registered;
  paseo::TMaterialLibrary library;
  paseo::TFreeForm mesh;
  mesh.SetMaterialLibrary(&library);
  paseo::TMemoryStream stream(std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    mesh.LoadModelStream("fuzz.dae", stream);
  } catch (const paseo::ECOLLADAError&) {
    return 0;
  }
  for (int i = 0; i < mesh.MeshObjects.Count(); ++i) mesh.MeshObjects.ItemAt(i)->CheckIndices();
  paseo::TAffineVectorList tex, normals;
  (void)mesh.MeshObjects.CollectAllTriangles(&tex, &normals);
  (void)mesh.MeshObjects.CountTriangles();
  (void)mesh.ResolveMeshMaterials();
  return 0;
}

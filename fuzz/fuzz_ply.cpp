#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/ply/vector_file_ply.h"
#include "models/base_mesh.h"
#include "platform/materials/material_library.h"

// Loads arbitrary bytes as a PLY file (ASCII or binary) into a freeform with a material library,
// checks every index of what was built against its lists, then reads it the way drawing does.
// EPLYError is the one error bad data may raise.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = [] {
    paseo::RegisterPLYModule();
    return true;
  }();
  (void)registered;
  paseo::TMaterialLibrary library;
  paseo::TFreeForm mesh;
  mesh.SetMaterialLibrary(&library);
  paseo::TMemoryStream stream(std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    mesh.LoadModelStream("fuzz.ply", stream);
  } catch (const paseo::EPLYError&) {
    return 0;
  }
  for (int i = 0; i < mesh.MeshObjects.Count(); ++i) mesh.MeshObjects.ItemAt(i)->CheckIndices();
  paseo::TAffineVectorList tex, normals;
  (void)mesh.MeshObjects.CollectAllTriangles(&tex, &normals);
  (void)mesh.MeshObjects.CountTriangles();
  (void)mesh.ResolveMeshMaterials();
  return 0;
}

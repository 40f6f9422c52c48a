#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/gltf/vector_file_gltf.h"
#include "models/base_mesh.h"
#include "platform/materials/material_library.h"

// Loads arbitrary bytes as a binary glTF (or its JSON) into a freeform with a material library,
// then reads what was built the way drawing does. Buffers and pictures named as files are not
// there, so those paths end in the reader's error or a warning.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = [] {
    paseo::RegisterGLTFModule();
    return true;
  }();
  (void)registered;
  paseo::TMaterialLibrary library;
  paseo::TFreeForm mesh;
  mesh.SetMaterialLibrary(&library);
  paseo::TMemoryStream stream(std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    mesh.LoadModelStream("fuzz.glb", stream);
  } catch (const paseo::EGLTFError&) {
    return 0;
  }
  paseo::TAffineVectorList tex, normals;
  (void)mesh.MeshObjects.CollectAllTriangles(&tex, &normals);
  (void)mesh.MeshObjects.CountTriangles();
  (void)mesh.ResolveMeshMaterials();
  return 0;
}

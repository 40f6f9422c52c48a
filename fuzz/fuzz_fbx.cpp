#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/fbx/vector_file_fbx.h"
#include "models/base_mesh.h"
#include "platform/materials/material_library.h"

// Loads arbitrary bytes as an FBX file (binary or text, as the bytes tell) into a freeform with a
// material library, then reads what was built the way drawing does. Pictures named as files are
// not there, so those end in warnings; only the reader's own error is expected.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = [] {
    paseo::RegisterFBXModule();
    return true;
  }();
  (void)registered;
  paseo::TMaterialLibrary library;
  paseo::TFreeForm mesh;
  mesh.SetMaterialLibrary(&library);
  paseo::TMemoryStream stream(std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    mesh.LoadModelStream("fuzz.fbx", stream);
  } catch (const paseo::EFBXError&) {
    return 0;
  }
  paseo::TAffineVectorList tex, normals;
  (void)mesh.MeshObjects.CollectAllTriangles(&tex, &normals);
  (void)mesh.MeshObjects.CountTriangles();
  (void)mesh.ResolveMeshMaterials();
  return 0;
}

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/obj/obj_materials.h"
#include "formats/obj/vector_file_obj.h"
#include "models/base_mesh.h"
#include "platform/materials/material.h"
#include "platform/materials/material_library.h"

// Loads arbitrary bytes as an OBJ file into a freeform with a material library, then reads what
// was built the way drawing does and checks every index against its lists; the same bytes are
// read as a material library too. EOBJError is the one error bad data may raise: material
// libraries and pictures that cannot be read are warnings.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = [] {
    paseo::RegisterOBJModule();
    return true;
  }();
  (void)registered;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  {
    paseo::TMaterialLibrary library;
    paseo::TFreeForm mesh;
    mesh.SetMaterialLibrary(&library);
    paseo::TMemoryStream stream(bytes);
    try {
      mesh.LoadModelStream("fuzz.obj", stream);
      for (int i = 0; i < mesh.MeshObjects.Count(); ++i) mesh.MeshObjects.ItemAt(i)->CheckIndices();
      paseo::TAffineVectorList tex, normals;
      (void)mesh.MeshObjects.CollectAllTriangles(&tex, &normals);
      (void)mesh.MeshObjects.CountTriangles();
      (void)mesh.ResolveMeshMaterials();
    } catch (const paseo::EOBJError&) {
    }
  }
  try {
    for (const paseo::obj::MTLMaterial& record : paseo::obj::ParseMaterialLibrary(bytes, "fuzz.mtl")) {
      paseo::TMaterial material;
      paseo::obj::ApplyMaterial(record, material);
    }
  } catch (const paseo::EOBJError&) {
  }
  return 0;
}

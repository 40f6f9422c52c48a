#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/3ds/vector_file_3ds.h"
#include "models/base_mesh.h"
#include "platform/materials/material_library.h"

// Loads arbitrary bytes as a 3DS file into a freeform with a material library and a light-map
// library, texture errors ignored (no picture named by a fuzzed file exists), then reads what
// was built the way drawing does.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = [] {
    paseo::Register3DSModule();
    return true;
  }();
  (void)registered;
  paseo::TMaterialLibrary library, lightmaps;
  paseo::TFreeForm mesh;
  mesh.SetMaterialLibrary(&library);
  mesh.SetLightmapLibrary(&lightmaps);
  mesh.SetIgnoreTextureErrors(true);
  paseo::TMemoryStream stream(std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    mesh.LoadModelStream("fuzz.3ds", stream);
  } catch (const paseo::E3DSError&) {
    return 0;
  } catch (const paseo::EReadError&) {
    return 0;
  } catch (const paseo::EAssertionFailed& e) {
    // The one assertion a file can reach: a material group naming no material of the file.
    if (std::string(e.what()).find("is not defined in the file") == std::string::npos) throw;
    return 0;
  }
  paseo::TAffineVectorList tex, normals;
  (void)mesh.MeshObjects.CollectAllTriangles(&tex, &normals);
  (void)mesh.MeshObjects.CountTriangles();
  (void)mesh.ResolveMeshMaterials();
  return 0;
}

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "formats/obj/obj_materials.h"
#include "formats/obj/obj_pieces.h"
#include "formats/obj/vector_file_obj.h"
#include "models/base_mesh.h"
#include "platform/materials/material.h"
#include "platform/materials/material_library.h"

namespace {

// Everything a load left, byte for byte: the mesh objects, the warnings and the library's
// materials; or the error's message.
std::string Outcome(const std::function<void(paseo::TBaseMesh&)>& load) {
  paseo::TMaterialLibrary library;
  paseo::TFreeForm mesh;
  mesh.SetMaterialLibrary(&library);
  try {
    load(mesh);
  } catch (const paseo::EOBJError& e) {
    return std::string("error: ") + e.what();
  }
  std::string out;
  const auto bytesOf = [&out](const void* data, std::size_t count) {
    out.append(static_cast<const char*>(data), count);
  };
  for (int i = 0; i < mesh.MeshObjects.Count(); ++i) {
    paseo::TMeshObject& mo = *mesh.MeshObjects.ItemAt(i);
    mo.CheckIndices();
    out += "object " + mo.MeshName + "\n";
    bytesOf(mo.Positions.Data(), sizeof(paseo::TAffineVector) * static_cast<std::size_t>(mo.Positions.Count()));
    bytesOf(mo.VertexNormals.Data(), sizeof(paseo::TAffineVector) * static_cast<std::size_t>(mo.VertexNormals.Count()));
    bytesOf(mo.TexturePoints.Data(), sizeof(paseo::TAffineVector) * static_cast<std::size_t>(mo.TexturePoints.Count()));
    for (int g = 0; g < mo.FaceGroupList.Count(); ++g) {
      const auto& group = *static_cast<const paseo::TFGVertexIndexList*>(mo.FaceGroupList.Items(g));
      out += "group " + group.MaterialKey + "\n";
      bytesOf(group.PositionIndices.Data(), sizeof(std::int32_t) * static_cast<std::size_t>(group.PositionIndices.Count()));
    }
  }
  paseo::TAffineVectorList tex, normals;
  (void)mesh.MeshObjects.CollectAllTriangles(&tex, &normals);
  (void)mesh.MeshObjects.CountTriangles();
  (void)mesh.ResolveMeshMaterials();
  for (const std::string& warning : mesh.LoadWarnings()) out += "warning " + warning + "\n";
  for (int m = 0; m < library.Materials().Count(); ++m) out += "material " + library.Materials().Items(m).Name() + "\n";
  return out;
}

}  // namespace

// Loads arbitrary bytes as an OBJ file into a freeform with a material library, then reads what
// was built the way drawing does and checks every index against its lists. The same bytes are
// loaded as a file read in pieces side by side (pieces of a statement or two, two threads),
// which must leave exactly the same, and read as a material library too. EOBJError is the one
// error bad data may raise: material libraries and pictures that cannot be read are warnings.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = [] {
    paseo::RegisterOBJModule();
    paseo::obj::PieceReading() = {0, 16, 2};
    return true;
  }();
  (void)registered;
  static const std::string path = "/tmp/paseo-fuzz-obj-" + std::to_string(::getpid()) + ".obj";
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The file is there for both loads, so that a library naming it finds it either way.
  bool written = false;
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
    written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = std::fclose(file) == 0 && written;
  }
  const std::string alone = Outcome([&](paseo::TBaseMesh& mesh) {
    paseo::TMemoryStream stream(bytes);
    mesh.LoadModelStream(path, stream);
  });
  if (written) {
    const std::string inPieces = Outcome([&](paseo::TBaseMesh& mesh) { mesh.LoadModelFile(path); });
    if (inPieces != alone) {
      std::fprintf(stderr, "read in pieces:\n%s\nread alone:\n%s\n", inPieces.c_str(), alone.c_str());
      std::abort();
    }
  }
  std::remove(path.c_str());
  try {
    for (const paseo::obj::MTLMaterial& record : paseo::obj::ParseMaterialLibrary(bytes, "fuzz.mtl")) {
      paseo::TMaterial material;
      paseo::obj::ApplyMaterial(record, material);
    }
  } catch (const paseo::EOBJError&) {
  }
  return 0;
}

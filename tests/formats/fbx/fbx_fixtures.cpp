#include "fbx_fixtures.h"

#include "formats/fbx/vector_file_fbx.h"
#include "platform/core/streams.h"

namespace paseo::test {

LoadedFbx LoadFbx(const std::string& bytes, const std::string& name) {
  static const bool registered = [] {
    RegisterFBXModule();
    return true;
  }();
  (void)registered;
  LoadedFbx loaded;
  loaded.mesh->SetMaterialLibrary(loaded.library.get());
  TMemoryStream stream(bytes);
  loaded.mesh->LoadModelStream(name, stream);
  return loaded;
}

std::vector<FbxOutProperty> MetresYUp() {
  return {{"UpAxis", {1}, true}, {"UpAxisSign", {1}, true}, {"FrontAxis", {2}, true}, {"FrontAxisSign", {1}, true},
          {"CoordAxis", {0}, true}, {"CoordAxisSign", {1}, true}, {"UnitScaleFactor", {100}, false}};
}

FbxOutMesh UnitQuad() {
  FbxOutMesh mesh;
  mesh.name = "Quad";
  mesh.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  mesh.polygonIndex = {0, 1, 2, ~3};
  mesh.normals = {"ByPolygonVertex", "Direct", {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, {}};
  return mesh;
}

FbxOutScene OneModel(FbxOutMesh mesh, std::vector<FbxOutProperty> modelProperties) {
  FbxOutScene scene;
  scene.settings = MetresYUp();
  scene.meshes.push_back(std::move(mesh));
  scene.models.push_back({"Thing", 0, -1, {}, std::move(modelProperties)});
  return scene;
}

std::vector<TAffineVector> AllPositions(const TFreeForm& mesh) {
  std::vector<TAffineVector> positions;
  for (int i = 0; i < mesh.MeshObjects.Count(); ++i) {
    const TMeshObject& object = *mesh.MeshObjects.ItemAt(i);
    for (int k = 0; k < object.Positions.Count(); ++k) positions.push_back(object.Positions[k]);
  }
  return positions;
}

}  // namespace paseo::test

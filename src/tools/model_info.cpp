#include <chrono>
#include <memory>
#include <string>

#include "formats/model_file_formats.h"
#include "models/actor.h"
#include "models/base_mesh.h"
#include "models/model_formats.h"
#include "platform/core/ascii.h"
#include "models/morphable_mesh_object.h"
#include "platform/materials/material_library.h"
#include "tools/info_kinds.h"
#include "platform/core/code_page.h"

namespace paseo {

namespace {

// The mesh a model loads into: an actor for ".md2" files and with --actor, else a freeform.
std::unique_ptr<TBaseMesh> CreateModelMesh(const std::string& fileName, const TInfoOptions& options) {
  // The actor option forces an actor for any format. The choice also shows in the report, since
  // DescribeModel adds "animations" only when the mesh is a TActor.
  if (options.actor || SameText(ExtractFileExtension(fileName), "md2")) return std::make_unique<TActor>();
  return std::make_unique<TFreeForm>();
}

// The texture's file, or for a picture the model holds or names itself (a glTF image), what it
// is; null when the material has none.
nlohmann::ordered_json TextureFileName(const TTexture& texture) {
  const std::string& name = texture.Image().FileName();
  if (!name.empty()) return Cp1252ToUtf8(name);
  const TPicture& picture = texture.Image().Picture();
  if (texture.Disabled() || picture.Width() <= 0 || picture.Height() <= 0) return nullptr;
  return "picture " + std::to_string(picture.Width()) + "x" + std::to_string(picture.Height()) + " read with the model";
}

nlohmann::ordered_json FaceGroupJson(const TFaceGroup& group) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["class"] = group.ClassName();
  out["materialKey"] = Cp1252ToUtf8(group.MaterialKey);
  out["lightMapSlot"] = group.LightMapSlot;
  // "primitive" and "indices" exist only for groups derived from TFGVertexIndexList; a reader of
  // the report has to allow for their absence.
  if (const auto* indexed = dynamic_cast<const TFGVertexIndexList*>(&group)) {
    out["primitive"] = FaceGroupPrimitiveName(indexed->Primitive);
    out["indices"] = indexed->PositionIndices.Count();
  }
  out["triangles"] = group.CountTriangles();
  return out;
}

nlohmann::ordered_json MeshObjectJson(const TMeshObject& mesh) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["class"] = mesh.ClassName();
  out["name"] = Cp1252ToUtf8(mesh.MeshName);
  out["layout"] = MeshLayoutName(mesh.Layout);
  out["positions"] = mesh.Positions.Count();
  out["normals"] = mesh.VertexNormals.Count();
  out["texturePoints"] = mesh.TexturePoints.Count();
  out["lightMapPoints"] = mesh.LightMapPoints.Count();
  out["colors"] = mesh.VertexColors.Count();
  const auto* morphable = dynamic_cast<const TMorphableMeshObject*>(&mesh);
  // A mesh that cannot morph reports 0 targets instead of leaving the key out.
  out["targets"] = morphable != nullptr ? morphable->TargetList.Count() : 0;
  nlohmann::ordered_json groups = nlohmann::ordered_json::array();
  for (int i = 0; i < mesh.FaceGroupList.Count(); ++i) groups.push_back(FaceGroupJson(*mesh.FaceGroupList.ItemAt(i)));
  out["faceGroups"] = std::move(groups);
  return out;
}

nlohmann::ordered_json MaterialJson(const TLibMaterial& material) {
  const TFaceProperties& front = material.Material().FrontProperties();
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["name"] = Cp1252ToUtf8(material.Name());
  out["ambient"] = JsonVector(front.Ambient());
  out["diffuse"] = JsonVector(front.Diffuse());
  out["specular"] = JsonVector(front.Specular());
  out["shininess"] = front.Shininess();
  out["texture"] = TextureFileName(material.Material().Texture());
  return out;
}

}  // namespace

// True for every name and option, so wherever kinds are asked in turn this one has to come last.
bool ClaimsModel(const std::string&, const TInfoOptions&) { return true; }

void DescribeModel(const std::string& fileName, const TInfoOptions& options, TInfoFields& out) {
  // A format no reader knows is told with the formats Paseo does read.
  if (ModelFormats().FindByExtension(ExtractFileExtension(fileName)) == nullptr) {
    std::string formats = ModelFileExtensionList();
    if (ModelFormats().FindByExtension("md2") != nullptr) formats += ", and .md2 characters";
    throw EInvalidVectorFile(fileName + ": not a model Paseo reads (it reads " + formats + ")");
  }
  TMaterialLibrary library;
  const std::unique_ptr<TBaseMesh> mesh = CreateModelMesh(fileName, options);
  if (!options.noMaterials) mesh->SetMaterialLibrary(&library);
  mesh->SetIgnoreTextureErrors(true);
  const auto start = std::chrono::steady_clock::now();
  mesh->LoadModelFile(fileName);
  const std::chrono::duration<double, std::milli> loadTime = std::chrono::steady_clock::now() - start;

  // Read: from here on every entry goes out as it is made.
  out.BeginList("meshObjects");
  for (int i = 0; i < mesh->MeshObjects.Count(); ++i) out.Item(MeshObjectJson(*mesh->MeshObjects.ItemAt(i)));
  out.EndList();
  out.Field("triangles", mesh->MeshObjects.CountTriangles());
  TAffineVector min, max;
  mesh->MeshExtents(min, max);
  nlohmann::ordered_json minJson = JsonVector(min), maxJson = JsonVector(max);
  for (int axis = 0; axis < 3; ++axis)
    if (min[axis] > max[axis]) minJson[axis] = maxJson[axis] = nullptr;  // no position on this axis
  out.Field("bounds", {{"min", std::move(minJson)}, {"max", std::move(maxJson)}});
  out.BeginList("materials");
  for (const auto& material : library.Materials()) out.Item(MaterialJson(*material));
  out.EndList();
  if (const auto* actor = dynamic_cast<const TActor*>(mesh.get())) out.Field("animations", AnimationsJson(actor->Animations()));
  out.BeginList("warnings");
  for (const std::string& warning : mesh->LoadWarnings()) out.Item(Cp1252ToUtf8(warning));
  out.EndList();
  if (options.time) out.Field("loadMilliseconds", loadTime.count());
}

}  // namespace paseo

#include "platform/scene/scene_object.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/scene/component_resolver.h"
#include "platform/scene/scene_load_context.h"
#include "platform/scene/scene_properties.h"

namespace paseo {

namespace {

const std::initializer_list<TEnumName<TPolygonMode>> kPolygonModes = {
    {"pmFill", pmFill}, {"pmLines", pmLines}, {"pmPoints", pmPoints}};
const std::initializer_list<TEnumName<TBlendingMode>> kBlendingModes = {
    {"bmOpaque", bmOpaque},           {"bmTransparency", bmTransparency}, {"bmAdditive", bmAdditive},
    {"bmAlphaTest50", bmAlphaTest50}, {"bmAlphaTest100", bmAlphaTest100}, {"bmModulate", bmModulate}};
const std::initializer_list<TEnumName<TMaterialOption>> kMaterialOptions = {{"moIgnoreFog", moIgnoreFog},
                                                                            {"moNoLighting", moNoLighting}};
const std::initializer_list<TEnumName<TMinFilter>> kMinFilters = {
    {"miNearest", miNearest},
    {"miLinear", miLinear},
    {"miNearestMipmapNearest", miNearestMipmapNearest},
    {"miLinearMipmapNearest", miLinearMipmapNearest},
    {"miNearestMipmapLinear", miNearestMipmapLinear},
    {"miLinearMipmapLinear", miLinearMipmapLinear}};
const std::initializer_list<TEnumName<TMagFilter>> kMagFilters = {{"maNearest", maNearest}, {"maLinear", maLinear}};
const std::initializer_list<TEnumName<TTextureMode>> kTextureModes = {
    {"tmDecal", tmDecal}, {"tmModulate", tmModulate}, {"tmBlend", tmBlend}, {"tmReplace", tmReplace}};

void WriteFace(TPropertyWriter writer, const TFaceProperties& face) {
  writer.WriteVector4("ambient", face.Ambient());
  writer.WriteVector4("diffuse", face.Diffuse());
  writer.WriteVector4("emission", face.Emission());
  writer.WriteVector4("specular", face.Specular());
  writer.WriteInteger("shininess", face.Shininess());
  writer.WriteEnum("polygonMode", face.PolygonMode(), kPolygonModes);
}

void ReadFace(TPropertyReader& reader, TFaceProperties& face) {
  TVector colour;
  if (reader.ReadVector4("ambient", colour)) face.SetAmbient(colour);
  if (reader.ReadVector4("diffuse", colour)) face.SetDiffuse(colour);
  if (reader.ReadVector4("emission", colour)) face.SetEmission(colour);
  if (reader.ReadVector4("specular", colour)) face.SetSpecular(colour);
  std::int32_t shininess = 0;
  if (reader.ReadInteger("shininess", shininess)) {
    if (shininess < 0 || shininess > kMaxShininess)
      reader.Fail("shininess", "must lie between 0 and " + std::to_string(kMaxShininess));
    face.SetShininess(shininess);
  }
  TPolygonMode mode = pmFill;
  if (reader.ReadEnum("polygonMode", mode, kPolygonModes)) face.SetPolygonMode(mode);
  reader.CheckAllFieldsRead();
}

void WriteTexture(TPropertyWriter writer, const TTexture& texture) {
  writer.WriteBoolean("disabled", texture.Disabled());
  writer.WriteEnum("minFilter", texture.MinFilter(), kMinFilters);
  writer.WriteEnum("magFilter", texture.MagFilter(), kMagFilters);
  writer.WriteEnum("textureMode", texture.TextureMode(), kTextureModes);
}

void ReadTexture(TPropertyReader& reader, TTexture& texture) {
  bool disabled = true;
  if (reader.ReadBoolean("disabled", disabled)) texture.SetDisabled(disabled);
  TMinFilter minFilter = miNearest;
  if (reader.ReadEnum("minFilter", minFilter, kMinFilters)) texture.SetMinFilter(minFilter);
  TMagFilter magFilter = maNearest;
  if (reader.ReadEnum("magFilter", magFilter, kMagFilters)) texture.SetMagFilter(magFilter);
  TTextureMode mode = tmDecal;
  if (reader.ReadEnum("textureMode", mode, kTextureModes)) texture.SetTextureMode(mode);
  reader.CheckAllFieldsRead();
}

void ReadOptions(TPropertyReader& reader, TObjectMaterial& material) {
  const nlohmann::json* list = reader.ReadArray("materialOptions");
  if (list == nullptr) return;
  TMaterialOptions options;
  for (const auto& item : *list) {
    const auto* found = item.is_string()
                            ? std::find_if(kMaterialOptions.begin(), kMaterialOptions.end(),
                                           [&](const auto& n) { return item.get<std::string>() == n.name; })
                            : kMaterialOptions.end();
    if (found == kMaterialOptions.end())
      reader.Fail("materialOptions", "expected an array of moIgnoreFog and moNoLighting");
    options.Include(found->value);
  }
  material.SetMaterialOptions(options);
}

}  // namespace

void TObjectMaterial::SetMaterialLibrary(TMaterialLibrary* library, std::string componentName) {
  library_ = library;
  library_name_ = std::move(componentName);
  reference_.Bump();
}

void TObjectMaterial::SetLibMaterialName(std::string name) {
  lib_material_name_ = std::move(name);
  reference_.Bump();
}

const TLibMaterial* TObjectMaterial::LibMaterial() const {
  if (library_ == nullptr || lib_material_name_.empty()) return nullptr;
  return static_cast<const TMaterialLibrary*>(library_)->MaterialByName(lib_material_name_);
}

const TMaterial& TObjectMaterial::Effective() const {
  const TLibMaterial* lib = LibMaterial();
  return lib != nullptr ? lib->Material() : *this;
}

std::uint64_t TObjectMaterial::Revision() const {
  std::uint64_t r = std::max(TMaterial::Revision(), reference_.Value());
  if (library_ != nullptr) r = std::max(r, library_->Materials().Revision());
  if (const TLibMaterial* lib = LibMaterial()) r = std::max(r, lib->Revision());
  return r;
}

std::unique_ptr<TBaseSceneObject> TSceneObject::CreateInstance() const { return std::make_unique<TSceneObject>(); }

void TSceneObject::WriteProperties(TPropertyWriter& writer) const {
  TBaseSceneObject::WriteProperties(writer);
  TPropertyWriter m = writer.Object("material");
  if (!material_.MaterialLibraryName().empty()) m.WriteString("library", material_.MaterialLibraryName());
  if (!material_.LibMaterialName().empty()) m.WriteString("libMaterialName", material_.LibMaterialName());
  WriteFace(m.Object("front"), material_.FrontProperties());
  WriteFace(m.Object("back"), material_.BackProperties());
  m.WriteEnum("blendingMode", material_.BlendingMode(), kBlendingModes);
  std::vector<std::string> options;
  for (const auto& o : kMaterialOptions)
    if (material_.MaterialOptions().Contains(o.value)) options.emplace_back(o.name);
  m.WriteStringList("materialOptions", options);
  WriteTexture(m.Object("texture"), material_.Texture());
}

void TSceneObject::ReadProperties(TPropertyReader& reader) {
  TBaseSceneObject::ReadProperties(reader);
  std::optional<TPropertyReader> m = reader.ReadObject("material");
  if (!m) return;
  std::string library;
  m->ReadString("library", library);
  // Resolved with the rest of the tree; until then only the name is known.
  material_.SetMaterialLibrary(nullptr, library);
  std::string name;
  if (m->ReadString("libMaterialName", name)) material_.SetLibMaterialName(name);
  if (auto front = m->ReadObject("front")) ReadFace(*front, material_.FrontProperties());
  if (auto back = m->ReadObject("back")) ReadFace(*back, material_.BackProperties());
  TBlendingMode blending = bmOpaque;
  if (m->ReadEnum("blendingMode", blending, kBlendingModes)) material_.SetBlendingMode(blending);
  ReadOptions(*m, material_);
  if (auto texture = m->ReadObject("texture")) ReadTexture(*texture, material_.Texture());
  m->CheckAllFieldsRead();
}

void TSceneObject::ResolveReferences(TSceneLoadContext& context) {
  TBaseSceneObject::ResolveReferences(context);
  const std::string name = material_.MaterialLibraryName();
  if (name.empty() || context.Components() == nullptr) return;
  TMaterialLibrary* library = context.Components()->Find<TMaterialLibrary>(name);
  if (library == nullptr) {
    context.SetPlace(context.Place() + ", field \"material\"");
    context.Fail("library", "no material library is named \"" + name + "\"");
  }
  material_.SetMaterialLibrary(library, name);
}

}  // namespace paseo

/*
 * Joins an object's own material settings with an optional reference to a library material, and
 * stores both in scene files. A file holds the library's name, never the pointer: ReadProperties
 * keeps the name with a null library, and ResolveReferences later fills in the pointer through the
 * window's components. Until then, or when the lookup finds nothing, Effective() yields the
 * object's own settings.
 */
#include "platform/scene/scene_object.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/materials/material_properties.h"
#include "platform/scene/component_resolver.h"
#include "platform/scene/scene_load_context.h"
#include "platform/scene/scene_properties.h"

namespace paseo {

// Bumps the reference even if nothing differs, so resolving after a load also counts as a change.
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

// The largest revision can stand for all parts as long as each change takes a number above those
// already given out: 12, 15 and 9 give 15, and a change numbered 16 gives 16. The library's list
// is counted even when the name finds nothing, so that a material added later under that name is
// noticed.
std::uint64_t TObjectMaterial::Revision() const {
  std::uint64_t r = std::max(TMaterial::Revision(), reference_.Value());
  if (library_ != nullptr) r = std::max(r, library_->Materials().Revision());
  if (const TLibMaterial* lib = LibMaterial()) r = std::max(r, lib->Revision());
  return r;
}

std::unique_ptr<TBaseSceneObject> TSceneObject::CreateInstance() const { return std::make_unique<TSceneObject>(); }

// The own settings are written even while a library material replaces them, so they survive a save
// and return if the reference is cleared.
void TSceneObject::WriteProperties(TPropertyWriter& writer) const {
  TBaseSceneObject::WriteProperties(writer);
  TPropertyWriter m = writer.Object("material");
  if (!material_.MaterialLibraryName().empty()) m.WriteString("library", material_.MaterialLibraryName());
  if (!material_.LibMaterialName().empty()) m.WriteString("libMaterialName", material_.LibMaterialName());
  WriteFaceProperties(m.Object("front"), material_.FrontProperties());
  WriteFaceProperties(m.Object("back"), material_.BackProperties());
  m.WriteEnum("blendingMode", material_.BlendingMode(), kBlendingModeNames);
  WriteMaterialOptions(m, material_.MaterialOptions());
  WriteTextureSettings(m.Object("texture"), material_.Texture());
}

void TSceneObject::ReadProperties(TPropertyReader& reader) {
  TBaseSceneObject::ReadProperties(reader);
  std::optional<TPropertyReader> m = reader.ReadObject("material");
  // Without a material field the material stays as constructed.
  if (!m) return;
  std::string library;
  m->ReadString("library", library);
  // Resolved with the rest of the tree; until then only the name is known.
  material_.SetMaterialLibrary(nullptr, library);
  std::string name;
  if (m->ReadString("libMaterialName", name)) material_.SetLibMaterialName(name);
  if (auto front = m->ReadObject("front")) ReadFaceProperties(*front, material_.FrontProperties());
  if (auto back = m->ReadObject("back")) ReadFaceProperties(*back, material_.BackProperties());
  // The initial value is never applied by itself; the mode is set only if the field was read.
  TBlendingMode blending = bmOpaque;
  if (m->ReadEnum("blendingMode", blending, kBlendingModeNames)) material_.SetBlendingMode(blending);
  ReadMaterialOptions(*m, material_);
  if (auto texture = m->ReadObject("texture")) {
    ReadTextureSettings(*texture, material_.Texture());
    texture->CheckAllFieldsRead();
  }
  m->CheckAllFieldsRead();
}

void TSceneObject::ResolveReferences(TSceneLoadContext& context) {
  TBaseSceneObject::ResolveReferences(context);
  const std::string name = material_.MaterialLibraryName();
  // Without a resolver the name is kept unresolved, so a tool can still write it back.
  if (name.empty() || context.Components() == nullptr) return;
  TMaterialLibrary* library = context.Components()->Find<TMaterialLibrary>(name);
  if (library == nullptr) {
    // The library field sits inside the material object, so the place is extended first and the
    // message names both fields. A libMaterialName that the library lacks raises no error here.
    context.SetPlace(context.Place() + ", field \"material\"");
    context.Fail("library", "no material library is named \"" + name + "\"");
  }
  material_.SetMaterialLibrary(library, name);
}

}  // namespace paseo

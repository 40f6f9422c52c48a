#pragma once

#include <string>

#include "platform/materials/material.h"
#include "platform/materials/material_library.h"
#include "platform/materials/revision.h"
#include "platform/scene/base_scene_object.h"

namespace paseo {

// A scene object's material: its own settings, and optionally the name of a library material
// to use instead. The library is looked up by name whenever the material is drawn, so that a
// library reloaded later is seen.
class TObjectMaterial : public TMaterial {
public:
  // Not owned: a window component, which outlives the scenes that refer to it.
  TMaterialLibrary* MaterialLibrary() const { return library_; }
  // The library's component name, which a scene file stores; it is kept also when no library
  // was resolved (a tool that reads a scene file without the window).
  const std::string& MaterialLibraryName() const { return library_name_; }
  void SetMaterialLibrary(TMaterialLibrary* library, std::string componentName);
  const std::string& LibMaterialName() const { return lib_material_name_; }
  void SetLibMaterialName(std::string name);

  // The named library material, or none (no name, no library, or no such material).
  const TLibMaterial* LibMaterial() const;
  // What the object is drawn with: the named library material when there is one, otherwise
  // the object's own settings.
  const TMaterial& Effective() const;

  // Changes of the own settings or of the library reference.
  std::uint64_t Revision() const;

private:
  TMaterialLibrary* library_ = nullptr;
  std::string library_name_;
  std::string lib_material_name_;
  TRevision reference_;
};

// A scene object with a material.
class TSceneObject : public TBaseSceneObject {
public:
  static constexpr const char* StaticClassName() { return "TSceneObject"; }
  const char* ClassName() const override { return StaticClassName(); }
  std::unique_ptr<TBaseSceneObject> CreateInstance() const override;

  TObjectMaterial& Material() { return material_; }
  const TObjectMaterial& Material() const { return material_; }

  void WriteProperties(TPropertyWriter& writer) const override;
  void ReadProperties(TPropertyReader& reader) override;
  void ResolveReferences(TSceneLoadContext& context) override;

private:
  TObjectMaterial material_;
};

}  // namespace paseo

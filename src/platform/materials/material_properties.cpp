/*
 * Converts face colours, texture settings and material options to and from JSON fields, using the
 * shared name tables for enumeration values. Writers put out every field, while readers call a
 * setter only for a field that was present, so absent ones leave the target as it was. A reader
 * applies fields one after another, so an error can leave earlier ones already changed.
 */
#include "platform/materials/material_properties.h"

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace paseo {

void WriteFaceProperties(TPropertyWriter writer, const TFaceProperties& face) {
  writer.WriteVector4("ambient", face.Ambient());
  writer.WriteVector4("diffuse", face.Diffuse());
  writer.WriteVector4("emission", face.Emission());
  writer.WriteVector4("specular", face.Specular());
  writer.WriteInteger("shininess", face.Shininess());
  writer.WriteEnum("polygonMode", face.PolygonMode(), kPolygonModeNames);
}

void ReadFaceProperties(TPropertyReader& reader, TFaceProperties& face) {
  TVector colour;
  if (reader.ReadVector4("ambient", colour)) face.SetAmbient(colour);
  if (reader.ReadVector4("diffuse", colour)) face.SetDiffuse(colour);
  if (reader.ReadVector4("emission", colour)) face.SetEmission(colour);
  if (reader.ReadVector4("specular", colour)) face.SetSpecular(colour);
  std::int32_t shininess = 0;
  if (reader.ReadInteger("shininess", shininess)) {
    // The setter would clamp; a value the property cannot have is refused instead.
    if (shininess < 0 || shininess > kMaxShininess)
      reader.Fail("shininess", "must lie between 0 and " + std::to_string(kMaxShininess));
    // Both ends of the range, 0 and kMaxShininess, are accepted.
    face.SetShininess(shininess);
  }
  TPolygonMode mode = pmFill;
  if (reader.ReadEnum("polygonMode", mode, kPolygonModeNames)) face.SetPolygonMode(mode);
  // Comes last, once every known field has been asked for, so that only unknown ones remain to be
  // reported.
  reader.CheckAllFieldsRead();
}

void WriteTextureSettings(TPropertyWriter writer, const TTexture& texture) {
  writer.WriteBoolean("disabled", texture.Disabled());
  writer.WriteEnum("minFilter", texture.MinFilter(), kMinFilterNames);
  writer.WriteEnum("magFilter", texture.MagFilter(), kMagFilterNames);
  writer.WriteEnum("textureMode", texture.TextureMode(), kTextureModeNames);
}

void ReadTextureSettings(TPropertyReader& reader, TTexture& texture) {
  // The starting values of these locals never reach the texture by themselves; they only give the
  // reader somewhere to store its result.
  bool disabled = true;
  if (reader.ReadBoolean("disabled", disabled)) texture.SetDisabled(disabled);
  TMinFilter minFilter = miNearest;
  if (reader.ReadEnum("minFilter", minFilter, kMinFilterNames)) texture.SetMinFilter(minFilter);
  TMagFilter magFilter = maNearest;
  if (reader.ReadEnum("magFilter", magFilter, kMagFilterNames)) texture.SetMagFilter(magFilter);
  TTextureMode mode = tmDecal;
  if (reader.ReadEnum("textureMode", mode, kTextureModeNames)) texture.SetTextureMode(mode);
}

void WriteMaterialOptions(TPropertyWriter& writer, TMaterialOptions options) {
  std::vector<std::string> names;
  // Follows the table's order, and writes an empty list when no option is set. Reading that list
  // back clears the options, whereas leaving the field out keeps them.
  for (const auto& o : kMaterialOptionNames)
    if (options.Contains(o.value)) names.emplace_back(o.name);
  writer.WriteStringList("materialOptions", names);
}

void ReadMaterialOptions(TPropertyReader& reader, TMaterial& material) {
  const nlohmann::json* list = reader.ReadArray("materialOptions");
  if (list == nullptr) return;
  TMaterialOptions options;
  for (const auto& item : *list) {
    // The type is tested first because get<std::string>() throws the JSON library's own error for
    // other types; here a number or null ends up as an unknown name instead.
    const auto* found = item.is_string()
                            ? std::find_if(kMaterialOptionNames.begin(), kMaterialOptionNames.end(),
                                           [&](const auto& n) { return item.get<std::string>() == n.name; })
                            : kMaterialOptionNames.end();
    if (found == kMaterialOptionNames.end())
      reader.Fail("materialOptions", "expected an array of moIgnoreFog and moNoLighting");
    // Fail must not return, as found would then be the table's end. Naming an option twice has the
    // same effect as naming it once.
    options.Include(found->value);
  }
  // Set only after the whole list has been accepted, so a bad entry leaves the old options in
  // place.
  material.SetMaterialOptions(options);
}

}  // namespace paseo

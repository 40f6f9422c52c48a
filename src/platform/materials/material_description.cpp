#include "platform/materials/material_description.h"

#include <optional>
#include <utility>

#include "platform/core/code_page.h"
#include "platform/core/json_properties.h"
#include "platform/materials/material_properties.h"

namespace paseo {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// "picture" is null when the texture has no graphic, otherwise an object with the size and, when
// there is a namer, the file. The namer is called only for a texture that has a graphic.
ordered_json Texture(const TTexture& texture, const std::function<std::string()>& file) {
  ordered_json out = ordered_json::object();
  WriteTextureSettings(TPropertyWriter(out), texture);
  const TPicture& picture = texture.Image().Picture();
  if (!picture.HasGraphic()) {
    out["picture"] = nullptr;
    return out;
  }
  ordered_json described = ordered_json::object();
  if (file) described["file"] = file();
  described["width"] = picture.Width();
  described["height"] = picture.Height();
  out["picture"] = std::move(described);
  return out;
}

// Names the picture's file through the namer, when there is one.
std::function<std::string()> PictureFile(const TPictureFileNamer& namePicture, const TLibMaterial& material,
                                         std::int32_t extra, const TTexture& texture) {
  // An empty function tells Texture() to leave out "file".
  if (!namePicture) return nullptr;
  // The namer, material and texture are held by reference, so the function must be called while
  // they live; DescribeLibMaterial uses it up within the same statement.
  return [&namePicture, &material, extra, &texture] {
    return namePicture(material, extra, texture.Image().Picture());
  };
}

// A name kept in the single-byte code page; refused when a character would be lost on the way.
std::string ReadCodePageText(TPropertyReader& reader, const char* field, const std::string& utf8) {
  // Converting there and back shows a loss: a Cyrillic letter has no place in Windows-1252, so it
  // cannot return unchanged.
  std::string text = Utf8ToCp1252(utf8);
  if (Cp1252ToUtf8(text) != utf8)
    reader.Fail(field, "a character that the library's text (Windows-1252) cannot hold");
  return text;
}

// The picture a texture's "picture" names; none for null or no field.
std::optional<TPicture> ReadPicture(const json& raw, TPropertyReader& texture, const TPictureFileLoader& load) {
  // An explicit null is handled before ReadObject, which is for objects, and is marked so that the
  // final check counts it as read. contains() comes first because indexing a const json object
  // needs an existing key.
  if (raw.contains("picture") && raw["picture"].is_null()) {
    texture.MarkRead("picture");
    return std::nullopt;
  }
  std::optional<TPropertyReader> described = texture.ReadObject("picture");
  if (!described) return std::nullopt;
  std::string file;
  // The file is required, while width and height are optional and serve only as a cross-check.
  if (!described->ReadUtf8("file", file)) described->Fail("file", "missing field: the picture is read from a file");
  if (file.empty()) described->Fail("file", "empty file name");
  std::int32_t width = 0, height = 0;
  const bool hasWidth = described->ReadInteger("width", width);
  const bool hasHeight = described->ReadInteger("height", height);
  // Checked before loading, so a wrong field is reported without opening the file.
  described->CheckAllFieldsRead();
  TPicture picture;
  try {
    picture = load(file);
  } catch (const Exception& e) {
    // The loader's message is passed on with the place of the "file" field added.
    described->Fail("file", e.what());
  }
  // A size that disagrees with the file says the description names the wrong picture.
  if (hasWidth && width != picture.Width())
    described->Fail("width", "the picture in the file is " + std::to_string(picture.Width()) + " pixels wide");
  if (hasHeight && height != picture.Height())
    described->Fail("height", "the picture in the file is " + std::to_string(picture.Height()) + " pixels high");
  return picture;
}

// A texture as a library file gives it back: with a picture it is enabled, and the material's
// own texture modulates (extra textures keep the new texture's decal).
void ReadTexture(const json& raw, TPropertyReader& texture, TTexture& target, bool own,
                 const TPictureFileLoader& load) {
  if (std::optional<TPicture> picture = ReadPicture(raw, texture, load)) {
    target.Image().SetPicture(std::move(*picture));
    target.SetDisabled(false);
    if (own) target.SetTextureMode(tmModulate);
  }
  // Runs after the defaults above, so that a setting given in the description wins over them.
  ReadTextureSettings(texture, target);
  if (target.Disabled() && target.Image().Picture().HasGraphic())
    texture.Fail("disabled", "a library file keeps no picture of a disabled texture");
  texture.CheckAllFieldsRead();
}

void ReadExtraTextures(TPropertyReader& material, const json& list, TMaterial& target,
                       const TPictureFileLoader& load) {
  for (std::size_t k = 0; k < list.size(); ++k) {
    const json& raw = list[k];
    // Messages count items from 1, while k counts from 0.
    if (!raw.is_object()) material.Fail("textureEx", "item " + std::to_string(k + 1) + " is not an object");
    TPropertyReader item(raw, material.Place() + ", field \"textureEx\", item " + std::to_string(k + 1));
    TTextureExItem& extra = target.AddTextureEx();
    std::int32_t index = 0;
    if (item.ReadInteger("textureIndex", index)) {
      // The setter would turn a negative index into 0.
      if (index < 0) item.Fail("textureIndex", "expected 0 or more");
      extra.SetTextureIndex(index);
    }
    // Shared by both reads; each setter runs only when its own read succeeded, so an offset is
    // never applied as a scale.
    TAffineVector v;
    if (item.ReadVector("textureOffset", v)) extra.SetTextureOffset(v);
    if (item.ReadVector("textureScale", v)) extra.SetTextureScale(v);
    if (std::optional<TPropertyReader> texture = item.ReadObject("texture"))
      ReadTexture(raw["texture"], *texture, extra.Texture(), false, load);
    item.CheckAllFieldsRead();
  }
}

// The fields of a glTF surface's maps, in TSurfaceMap's order.
constexpr const char* kSurfaceMapFields[kSurfaceMapCount] = {"normalMap", "occlusionMap", "emissionMap", "metallicRoughnessMap"};

// A description's "surface": the factors, each in the range its material keeps, and the maps.
void ReadSurface(const json& raw, TPropertyReader& described, TSurface& surface, const TPictureFileLoader& load) {
  surface.SetPresent(true);
  const auto factor = [&](const char* field, float high, void (TSurface::*set)(float)) {
    float value = 0;
    if (!described.ReadFloat(field, value)) return;
    if (!(value >= 0 && value <= high)) described.Fail(field, "must lie between 0 and " + std::to_string(static_cast<int>(high)));
    (surface.*set)(value);
  };
  factor("metallic", 1, &TSurface::SetMetallic);
  factor("roughness", 1, &TSurface::SetRoughness);
  factor("normalScale", 8, &TSurface::SetNormalScale);
  factor("occlusionStrength", 1, &TSurface::SetOcclusionStrength);
  TAffineVector emission;
  if (described.ReadVector("emissionFactor", emission)) {
    for (int i = 0; i < 3; ++i)
      if (!(emission[i] >= 0 && emission[i] <= 1)) described.Fail("emissionFactor", "each part must lie between 0 and 1");
    surface.SetEmissionFactor(emission);
  }
  for (int map = 0; map < kSurfaceMapCount; ++map)
    if (std::optional<TPropertyReader> texture = described.ReadObject(kSurfaceMapFields[map]))
      ReadTexture(raw[kSurfaceMapFields[map]], *texture, surface.Map(static_cast<TSurfaceMap>(map)), false, load);
  described.CheckAllFieldsRead();
}

void ReadMaterial(const json& raw, std::size_t index, const std::string& place, const TPictureFileLoader& load,
                  TMaterialLibrary& library) {
  std::string shownName;  // as the description writes it; empty until read
  TPropertyReader material(raw, [&place, index, &shownName] {
    return place + ", material " + std::to_string(index + 1) + (shownName.empty() ? "" : " \"" + shownName + "\"");
  });
  std::string utf8;
  if (!material.ReadUtf8("name", utf8)) material.Fail("name", "missing field");
  const std::string name = ReadCodePageText(material, "name", utf8);
  shownName = utf8;
  // A library file would read the second one back renamed.
  if (!library.Materials().NameIsFree(name, nullptr)) material.Fail("name", "another material has this name");
  TLibMaterial& lib = library.Materials().Add();
  lib.SetName(name);

  TMaterial& target = lib.Material();
  if (std::optional<TPropertyReader> face = material.ReadObject("front"))
    ReadFaceProperties(*face, target.FrontProperties());
  if (std::optional<TPropertyReader> face = material.ReadObject("back"))
    ReadFaceProperties(*face, target.BackProperties());
  TBlendingMode blending = bmOpaque;
  if (material.ReadEnum("blendingMode", blending, kBlendingModeNames)) target.SetBlendingMode(blending);
  ReadMaterialOptions(material, target);
  bool oneSided = false;
  if (material.ReadBoolean("oneSided", oneSided)) target.SetOneSided(oneSided);
  if (std::optional<TPropertyReader> texture = material.ReadObject("texture"))
    ReadTexture(raw["texture"], *texture, target.Texture(), true, load);
  TAffineVector v;
  if (material.ReadVector("textureOffset", v)) lib.SetTextureOffset(v);
  if (material.ReadVector("textureScale", v)) lib.SetTextureScale(v);
  if (material.ReadUtf8("texture2Name", utf8)) lib.SetTexture2Name(ReadCodePageText(material, "texture2Name", utf8));
  if (const json* extras = material.ReadArray("textureEx")) ReadExtraTextures(material, *extras, target, load);
  if (std::optional<TPropertyReader> surface = material.ReadObject("surface"))
    ReadSurface(raw["surface"], *surface, target.Surface(), load);
  material.CheckAllFieldsRead();
}

}  // namespace

ordered_json DescribeLibMaterial(const TLibMaterial& lib, const TPictureFileNamer& namePicture) {
  const TMaterial& m = lib.Material();
  ordered_json entry = ordered_json::object();
  TPropertyWriter writer(entry);
  writer.WriteString("name", lib.Name());
  WriteFaceProperties(writer.Object("front"), m.FrontProperties());
  WriteFaceProperties(writer.Object("back"), m.BackProperties());
  writer.WriteEnum("blendingMode", m.BlendingMode(), kBlendingModeNames);
  WriteMaterialOptions(writer, m.MaterialOptions());
  // Told only when it is so: most materials are two-sided, and their descriptions stay as
  // they were.
  if (m.OneSided()) writer.WriteBoolean("oneSided", true);
  entry["texture"] = Texture(m.Texture(), PictureFile(namePicture, lib, -1, m.Texture()));
  writer.WriteVector("textureOffset", lib.TextureOffset());
  writer.WriteVector("textureScale", lib.TextureScale());
  writer.WriteString("texture2Name", lib.Texture2Name());
  ordered_json& extras = entry["textureEx"] = ordered_json::array();
  for (std::int32_t i = 0; i < m.TextureExCount(); ++i) {
    const TTextureExItem& item = m.TextureEx(i);
    ordered_json& extra = extras.emplace_back(ordered_json::object());
    TPropertyWriter extraWriter(extra);
    extraWriter.WriteInteger("textureIndex", item.TextureIndex());
    extraWriter.WriteVector("textureOffset", item.TextureOffset());
    extraWriter.WriteVector("textureScale", item.TextureScale());
    extra["texture"] = Texture(item.Texture(), PictureFile(namePicture, lib, i, item.Texture()));
  }
  // Only glTF materials have one; the descriptions of the others stay as they were.
  if (m.Surface().Present()) {
    const TSurface& surface = m.Surface();
    ordered_json& described = entry["surface"] = ordered_json::object();
    TPropertyWriter surfaceWriter(described);
    surfaceWriter.WriteFloat("metallic", surface.Metallic());
    surfaceWriter.WriteFloat("roughness", surface.Roughness());
    surfaceWriter.WriteFloat("normalScale", surface.NormalScale());
    surfaceWriter.WriteFloat("occlusionStrength", surface.OcclusionStrength());
    surfaceWriter.WriteVector("emissionFactor", surface.EmissionFactor());
    for (int map = 0; map < kSurfaceMapCount; ++map) {
      const TTexture& texture = surface.Map(static_cast<TSurfaceMap>(map));
      if (texture.Image().Picture().HasGraphic())
        described[kSurfaceMapFields[map]] = Texture(texture, PictureFile(namePicture, lib, SurfaceMapPicture(map), texture));
    }
  }
  return entry;
}

ordered_json DescribeMaterialLibrary(const TMaterialLibrary& library, const TPictureFileNamer& namePicture) {
  ordered_json materials = ordered_json::array();
  for (const auto& lib : library.Materials()) materials.push_back(DescribeLibMaterial(*lib, namePicture));
  // The braces around a string and a value make an object with one key, not an array.
  return {{"materials", materials}};
}

void ReadMaterialDescription(const json& materials, const std::string& place, const TPictureFileLoader& load,
                             TMaterialLibrary& library) {
  if (!materials.is_array()) throw EJsonError(place + ", field \"materials\": expected an array");
  // Materials are added one at a time in array order, and an error in one leaves the earlier ones
  // in the library.
  for (std::size_t i = 0; i < materials.size(); ++i) {
    if (!materials[i].is_object())
      throw EJsonError(place + ", material " + std::to_string(i + 1) + ": expected an object");
    ReadMaterial(materials[i], i, place, load, library);
  }
}

}  // namespace paseo

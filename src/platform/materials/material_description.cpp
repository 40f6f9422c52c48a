#include "platform/materials/material_description.h"

#include "platform/core/code_page.h"

namespace paseo {

namespace {

using nlohmann::ordered_json;

ordered_json Colour(const TVector& c) { return ordered_json::array({c.x, c.y, c.z, c.w}); }
ordered_json Triple(const TAffineVector& v) { return ordered_json::array({v.x, v.y, v.z}); }

const char* PolygonModeName(TPolygonMode mode) {
  static constexpr const char* kNames[] = {"pmFill", "pmLines", "pmPoints"};
  return kNames[mode];
}

const char* BlendingModeName(TBlendingMode mode) {
  static constexpr const char* kNames[] = {"bmOpaque",      "bmTransparency", "bmAdditive",
                                           "bmAlphaTest50", "bmAlphaTest100", "bmModulate"};
  return kNames[mode];
}

const char* MinFilterName(TMinFilter filter) {
  static constexpr const char* kNames[] = {"miNearest",              "miLinear",
                                           "miNearestMipmapNearest", "miLinearMipmapNearest",
                                           "miNearestMipmapLinear",  "miLinearMipmapLinear"};
  return kNames[filter];
}

const char* TextureModeName(TTextureMode mode) {
  static constexpr const char* kNames[] = {"tmDecal", "tmModulate", "tmBlend", "tmReplace"};
  return kNames[mode];
}

ordered_json Face(const TFaceProperties& face) {
  return {{"ambient", Colour(face.Ambient())},   {"diffuse", Colour(face.Diffuse())},
          {"emission", Colour(face.Emission())}, {"specular", Colour(face.Specular())},
          {"shininess", face.Shininess()},       {"polygonMode", PolygonModeName(face.PolygonMode())}};
}

ordered_json Texture(const TTexture& texture) {
  ordered_json out = {{"disabled", texture.Disabled()},
                      {"minFilter", MinFilterName(texture.MinFilter())},
                      {"magFilter", texture.MagFilter() == maLinear ? "maLinear" : "maNearest"},
                      {"textureMode", TextureModeName(texture.TextureMode())}};
  const TPicture& picture = texture.Image().Picture();
  if (picture.HasGraphic())
    out["picture"] = {{"width", picture.Width()}, {"height", picture.Height()}};
  else
    out["picture"] = nullptr;
  return out;
}

}  // namespace

ordered_json DescribeMaterialLibrary(const TMaterialLibrary& library) {
  ordered_json materials = ordered_json::array();
  for (const auto& lib : library.Materials()) {
    const TMaterial& m = lib->Material();
    ordered_json options = ordered_json::array();
    if (m.MaterialOptions().Contains(moIgnoreFog)) options.push_back("moIgnoreFog");
    if (m.MaterialOptions().Contains(moNoLighting)) options.push_back("moNoLighting");
    ordered_json extra = ordered_json::array();
    for (std::int32_t i = 0; i < m.TextureExCount(); ++i) {
      const TTextureExItem& item = m.TextureEx(i);
      extra.push_back({{"textureIndex", item.TextureIndex()},
                       {"textureOffset", Triple(item.TextureOffset())},
                       {"textureScale", Triple(item.TextureScale())},
                       {"texture", Texture(item.Texture())}});
    }
    materials.push_back({{"name", Cp1252ToUtf8(lib->Name())},
                         {"front", Face(m.FrontProperties())},
                         {"back", Face(m.BackProperties())},
                         {"blendingMode", BlendingModeName(m.BlendingMode())},
                         {"materialOptions", options},
                         {"texture", Texture(m.Texture())},
                         {"textureOffset", Triple(lib->TextureOffset())},
                         {"textureScale", Triple(lib->TextureScale())},
                         {"texture2Name", Cp1252ToUtf8(lib->Texture2Name())},
                         {"textureEx", extra}});
  }
  return {{"materials", materials}};
}

}  // namespace paseo

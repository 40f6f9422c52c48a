#include "platform/materials/material_description.h"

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

// Names are bytes in the archive's single-byte code page; bytes outside ASCII are shown as
// escapes so that the description is always valid UTF-8.
std::string Printable(const std::string& name) {
  std::string out;
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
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
    materials.push_back({{"name", Printable(lib->Name())},
                         {"front", Face(m.FrontProperties())},
                         {"back", Face(m.BackProperties())},
                         {"blendingMode", BlendingModeName(m.BlendingMode())},
                         {"materialOptions", options},
                         {"texture", Texture(m.Texture())},
                         {"textureOffset", Triple(lib->TextureOffset())},
                         {"textureScale", Triple(lib->TextureScale())},
                         {"texture2Name", Printable(lib->Texture2Name())},
                         {"textureEx", extra}});
  }
  return {{"materials", materials}};
}

}  // namespace paseo

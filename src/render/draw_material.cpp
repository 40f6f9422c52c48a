#include "render/draw_material.h"

#include <algorithm>

#include "platform/materials/material.h"
#include "platform/materials/material_library.h"
#include "platform/materials/texture.h"

namespace paseo {

namespace {

DrawFace MakeDrawFace(const TFaceProperties& face) {
  DrawFace f;
  f.ambient = face.Ambient();
  f.diffuse = face.Diffuse();
  f.specular = face.Specular();
  f.emission = face.Emission();
  f.shininess = static_cast<float>(face.Shininess());
  return f;
}

TextureEnv EnvOf(TTextureMode mode) {
  switch (mode) {
    case tmDecal: return TextureEnv::Decal;
    case tmModulate: return TextureEnv::Modulate;
    case tmBlend: return TextureEnv::Blend;
    case tmReplace: return TextureEnv::Replace;
  }
  // Reached only by a value outside the cases above, which then counts as Modulate.
  return TextureEnv::Modulate;
}

BlendKind BlendOf(TBlendingMode mode) {
  switch (mode) {
    case bmOpaque: return BlendKind::Opaque;
    case bmTransparency: return BlendKind::Transparency;
    case bmAdditive: return BlendKind::Additive;
    case bmAlphaTest50: return BlendKind::AlphaTest50;
    case bmAlphaTest100: return BlendKind::AlphaTest100;
    case bmModulate: return BlendKind::Modulate;
  }
  return BlendKind::Opaque;
}

FillKind FillOf(TPolygonMode mode) {
  switch (mode) {
    case pmFill: return FillKind::Fill;
    case pmLines: return FillKind::Lines;
    case pmPoints: return FillKind::Points;
  }
  return FillKind::Fill;
}

}  // namespace

DrawTexture MakeDrawTexture(const TTexture& texture, const TAffineVector& offset, const TAffineVector& scale) {
  DrawTexture t;
  const TPicture& picture = texture.Image().Picture();
  // Returning the untouched default is how a texture says it is not present; MakeDrawMaterial
  // relies on this when it tests Present() on a layer.
  if (texture.Disabled() || !picture.HasGraphic()) return t;
  t.key = &texture;
  t.revision = texture.Revision();
  t.width = picture.Width();
  t.height = picture.Height();
  t.rgba = picture.Pixels().data();
  // Caps the upper end only, so a filter value past LinearMipmapLinear is drawn as that one.
  t.minFilter = static_cast<MinFilterKind>(std::min<int>(texture.MinFilter(), static_cast<int>(MinFilterKind::LinearMipmapLinear)));
  t.magLinear = texture.MagFilter() == maLinear;
  t.mode = EnvOf(texture.TextureMode());
  t.offset = offset;
  t.scale = scale;
  return t;
}

DrawMaterial MakeDrawMaterial(const TMaterial& material, const TLibMaterial* libMaterial) {
  DrawMaterial m;
  m.front = MakeDrawFace(material.FrontProperties());
  m.back = MakeDrawFace(material.BackProperties());
  m.fill = FillOf(material.FrontProperties().PolygonMode());
  m.blend = BlendOf(material.BlendingMode());
  m.lighting = !material.MaterialOptions().Contains(moNoLighting);
  m.fog = !material.MaterialOptions().Contains(moIgnoreFog);
  m.cullBack = material.OneSided();
  const TAffineVector offset = libMaterial != nullptr ? libMaterial->TextureOffset() : TAffineVector{0, 0, 0};
  const TAffineVector scale = libMaterial != nullptr ? libMaterial->TextureScale() : TAffineVector{1, 1, 1};
  m.texture = MakeDrawTexture(material.Texture(), offset, scale);
  for (std::int32_t i = 0; i < material.TextureExCount() && m.layerCount < kMaxTextureLayers; ++i) {
    const TTextureExItem& item = material.TextureEx(i);
    DrawTexture layer = MakeDrawTexture(item.Texture(), item.TextureOffset(), item.TextureScale());
    if (!layer.Present()) continue;
    layer.coordSet = static_cast<std::uint8_t>(std::clamp<std::int32_t>(item.TextureIndex(), 0, kMaxExtraCoordSets));
    m.layers[m.layerCount++] = layer;
  }
  const TSurface& surface = material.Surface();
  if (surface.Present()) {
    m.surface.present = true;
    m.surface.metallic = surface.Metallic();
    m.surface.roughness = surface.Roughness();
    m.surface.normalScale = surface.NormalScale();
    m.surface.occlusionStrength = surface.OcclusionStrength();
    m.surface.emissionFactor = surface.EmissionFactor();
    for (int i = 0; i < kSurfaceMapKinds; ++i)
      m.surface.maps[static_cast<std::size_t>(i)] = MakeDrawTexture(surface.Map(static_cast<TSurfaceMap>(i)), offset, scale);
  }
  return m;
}

DrawTexture MakeLightMapTexture(const TLibMaterial* lightMapMaterial) {
  if (lightMapMaterial == nullptr) return {};
  return MakeDrawTexture(lightMapMaterial->Material().Texture(), lightMapMaterial->TextureOffset(),
                         lightMapMaterial->TextureScale());
}

}  // namespace paseo

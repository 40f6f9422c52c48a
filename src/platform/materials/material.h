#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/core/vector_types.h"
#include "platform/materials/revision.h"
#include "platform/materials/texture.h"

namespace paseo {

enum TPolygonMode : std::uint8_t { pmFill, pmLines, pmPoints };

enum TBlendingMode : std::uint8_t {
  bmOpaque,
  bmTransparency,
  bmAdditive,
  bmAlphaTest50,
  bmAlphaTest100,
  bmModulate,
};

enum TMaterialOption : std::uint8_t { moIgnoreFog, moNoLighting };

// A set of TMaterialOption in one byte: bit 0 moIgnoreFog, bit 1 moNoLighting.
class TMaterialOptions {
public:
  static constexpr std::uint8_t kAllBits = 0b11;

  constexpr TMaterialOptions() = default;
  constexpr TMaterialOptions(std::initializer_list<TMaterialOption> options) {
    for (TMaterialOption o : options) bits_ = static_cast<std::uint8_t>(bits_ | (1u << o));
  }
  // Bits that name no option are dropped.
  static constexpr TMaterialOptions FromByte(std::uint8_t byte) {
    TMaterialOptions o;
    o.bits_ = static_cast<std::uint8_t>(byte & kAllBits);
    return o;
  }
  constexpr std::uint8_t AsByte() const { return bits_; }
  constexpr bool Contains(TMaterialOption o) const { return (bits_ >> o) & 1u; }
  constexpr void Include(TMaterialOption o) { bits_ = static_cast<std::uint8_t>(bits_ | (1u << o)); }
  constexpr void Exclude(TMaterialOption o) { bits_ = static_cast<std::uint8_t>(bits_ & ~(1u << o)); }
  friend constexpr bool operator==(TMaterialOptions, TMaterialOptions) = default;

private:
  std::uint8_t bits_ = 0;
};

inline constexpr std::int32_t kMaxShininess = 128;

// Lighting of one side of a face. Colours are RGBA in x, y, z, w.
class TFaceProperties {
public:
  TFaceProperties() = default;
  TFaceProperties(const TFaceProperties&) = delete;
  TFaceProperties& operator=(const TFaceProperties&) = delete;

  const TVector& Ambient() const { return ambient_; }
  void SetAmbient(const TVector& colour);
  const TVector& Diffuse() const { return diffuse_; }
  void SetDiffuse(const TVector& colour);
  const TVector& Emission() const { return emission_; }
  void SetEmission(const TVector& colour);
  const TVector& Specular() const { return specular_; }
  void SetSpecular(const TVector& colour);
  std::int32_t Shininess() const { return shininess_; }
  // Clamped to 0 .. kMaxShininess.
  void SetShininess(std::int32_t shininess);
  TPolygonMode PolygonMode() const { return polygonMode_; }
  // An ordinal outside the enumeration raises EAssertionFailed.
  void SetPolygonMode(TPolygonMode mode);

  std::uint64_t Revision() const { return revision_.Value(); }
  void Assign(const TFaceProperties& source);

private:
  TVector ambient_{0.2f, 0.2f, 0.2f, 1.0f};
  TVector diffuse_{0.8f, 0.8f, 0.8f, 1.0f};
  TVector emission_{0, 0, 0, 1.0f};
  TVector specular_{0, 0, 0, 1.0f};
  std::int32_t shininess_ = 0;
  TPolygonMode polygonMode_ = pmFill;
  TRevision revision_;
};

// What daylight draws of a glTF metallic-roughness material beyond the colours of its faces:
// how metallic and how rough it is, which shape its highlight and how much diffuse light it
// takes, and its maps. The face properties keep their own approximation (specular colour and
// shininess from the roughness, the emission colour), which the generic lighting and readers
// that know nothing of this use. Absent (the default) for materials of other formats: daylight
// then lights them by their specular colour and shininess.
enum TSurfaceMap : std::uint8_t {
  smNormal,       // tangent-space normals, RGB as x, y, z from -1 to 1 (not sRGB)
  smOcclusion,    // red: how much of the sky fill reaches the surface (not sRGB)
  smEmission,     // sRGB colour, times EmissionFactor
  smMetalRough,   // green: roughness, blue: metallic, times the factors (not sRGB)
};
inline constexpr int kSurfaceMapCount = 4;

class TSurface {
public:
  TSurface() = default;
  TSurface(const TSurface&) = delete;
  TSurface& operator=(const TSurface&) = delete;

  bool Present() const { return present_; }
  void SetPresent(bool present);
  // Each clamped to 0 .. 1 (normal scale: 0 .. 8); a value that is not a number becomes the default.
  float Metallic() const { return metallic_; }
  void SetMetallic(float value);
  float Roughness() const { return roughness_; }
  void SetRoughness(float value);
  float NormalScale() const { return normalScale_; }
  void SetNormalScale(float value);
  float OcclusionStrength() const { return occlusionStrength_; }
  void SetOcclusionStrength(float value);
  // Linear light the emission map is multiplied by; each part clamped to 0 .. 1.
  const TAffineVector& EmissionFactor() const { return emissionFactor_; }
  void SetEmissionFactor(const TAffineVector& factor);

  TTexture& Map(TSurfaceMap map) { return maps_[map]; }
  const TTexture& Map(TSurfaceMap map) const { return maps_[map]; }

  std::uint64_t Revision() const;
  void Assign(const TSurface& source);

private:
  void SetFactor(float& field, float value, float high, float fallback);

  bool present_ = false;
  float metallic_ = 0, roughness_ = 1, normalScale_ = 1, occlusionStrength_ = 1;
  TAffineVector emissionFactor_{1, 1, 1};
  TTexture maps_[kSurfaceMapCount];
  TRevision revision_;
};

// How a surface looks: both faces' lighting, blending, options, the texture and any extra
// texture layers.
class TMaterial {
public:
  TMaterial() = default;
  TMaterial(const TMaterial&) = delete;
  TMaterial& operator=(const TMaterial&) = delete;

  TFaceProperties& FrontProperties() { return front_; }
  const TFaceProperties& FrontProperties() const { return front_; }
  TFaceProperties& BackProperties() { return back_; }
  const TFaceProperties& BackProperties() const { return back_; }

  TBlendingMode BlendingMode() const { return blendingMode_; }
  // An ordinal outside the enumeration raises EAssertionFailed.
  void SetBlendingMode(TBlendingMode mode);
  TMaterialOptions MaterialOptions() const { return options_; }
  void SetMaterialOptions(TMaterialOptions options);
  // A one-sided surface is seen from the front only: its back faces are not drawn. Materials
  // are two-sided unless their file says otherwise (glTF's doubleSided false), since many
  // exporters leave faces turned either way.
  bool OneSided() const { return oneSided_; }
  void SetOneSided(bool oneSided);

  TTexture& Texture() { return texture_; }
  const TTexture& Texture() const { return texture_; }

  TSurface& Surface() { return surface_; }
  const TSurface& Surface() const { return surface_; }

  // The extra texture layers, in order.
  std::int32_t TextureExCount() const { return static_cast<std::int32_t>(textureEx_.size()); }
  TTextureExItem& TextureEx(std::int32_t index);
  const TTextureExItem& TextureEx(std::int32_t index) const;
  TTextureExItem& AddTextureEx();
  void ClearTextureEx();

  // The newest stamp of the material and everything it holds.
  std::uint64_t Revision() const;

  // A deep copy of the source, extra layers included.
  void Assign(const TMaterial& source);

private:
  TFaceProperties front_;
  TFaceProperties back_;
  TBlendingMode blendingMode_ = bmOpaque;
  TMaterialOptions options_;
  bool oneSided_ = false;
  TTexture texture_;
  TSurface surface_;
  std::vector<std::unique_ptr<TTextureExItem>> textureEx_;
  TRevision revision_;
};

}  // namespace paseo

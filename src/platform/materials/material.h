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
  std::vector<std::unique_ptr<TTextureExItem>> textureEx_;
  TRevision revision_;
};

}  // namespace paseo

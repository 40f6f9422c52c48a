#include "platform/materials/material.h"

#include <algorithm>
#include <cmath>

#include "platform/core/exceptions.h"

namespace paseo {

void TFaceProperties::SetAmbient(const TVector& colour) {
  ambient_ = colour;
  revision_.Bump();
}

void TFaceProperties::SetDiffuse(const TVector& colour) {
  diffuse_ = colour;
  revision_.Bump();
}

void TFaceProperties::SetEmission(const TVector& colour) {
  emission_ = colour;
  revision_.Bump();
}

void TFaceProperties::SetSpecular(const TVector& colour) {
  specular_ = colour;
  revision_.Bump();
}

void TFaceProperties::SetShininess(std::int32_t shininess) {
  shininess_ = std::clamp(shininess, 0, kMaxShininess);
  revision_.Bump();
}

void TFaceProperties::SetPolygonMode(TPolygonMode mode) {
  // Checked before the store, so a refused mode changes neither the value nor the stamp.
  PASEO_ASSERT(mode <= pmPoints);
  polygonMode_ = mode;
  revision_.Bump();
}

void TFaceProperties::Assign(const TFaceProperties& source) {
  if (&source == this) return;
  ambient_ = source.ambient_;
  diffuse_ = source.diffuse_;
  emission_ = source.emission_;
  specular_ = source.specular_;
  shininess_ = source.shininess_;
  polygonMode_ = source.polygonMode_;
  // The source's stamp is not copied; being assigned to is a change of this object.
  revision_.Bump();
}

void TMaterial::SetBlendingMode(TBlendingMode mode) {
  PASEO_ASSERT(mode <= bmModulate);
  blendingMode_ = mode;
  revision_.Bump();
}

namespace {

float Clamped(float value, float low, float high, float fallback) {
  return std::isnan(value) ? fallback : std::clamp(value, low, high);
}

}  // namespace

void TSurface::SetPresent(bool present) {
  present_ = present;
  revision_.Bump();
}

void TSurface::SetFactor(float& field, float value, float high, float fallback) {
  field = Clamped(value, 0, high, fallback);
  revision_.Bump();
}

void TSurface::SetMetallic(float value) { SetFactor(metallic_, value, 1, 0); }
void TSurface::SetRoughness(float value) { SetFactor(roughness_, value, 1, 1); }
void TSurface::SetNormalScale(float value) { SetFactor(normalScale_, value, 8, 1); }
void TSurface::SetOcclusionStrength(float value) { SetFactor(occlusionStrength_, value, 1, 1); }

void TSurface::SetEmissionFactor(const TAffineVector& factor) {
  emissionFactor_ = {Clamped(factor.x, 0, 1, 1), Clamped(factor.y, 0, 1, 1), Clamped(factor.z, 0, 1, 1)};
  revision_.Bump();
}

std::uint64_t TSurface::Revision() const {
  std::uint64_t newest = revision_.Value();
  for (const TTexture& map : maps_) newest = std::max(newest, map.Revision());
  return newest;
}

void TSurface::Assign(const TSurface& source) {
  if (&source == this) return;
  present_ = source.present_;
  metallic_ = source.metallic_;
  roughness_ = source.roughness_;
  normalScale_ = source.normalScale_;
  occlusionStrength_ = source.occlusionStrength_;
  emissionFactor_ = source.emissionFactor_;
  for (int i = 0; i < kSurfaceMapCount; ++i) maps_[i].Assign(source.maps_[i]);
  revision_.Bump();
}

void TMaterial::SetMaterialOptions(TMaterialOptions options) {
  options_ = options;
  revision_.Bump();
}

void TMaterial::SetOneSided(bool oneSided) {
  oneSided_ = oneSided;
  revision_.Bump();
}

TTextureExItem& TMaterial::TextureEx(std::int32_t index) {
  PASEO_ASSERT(index >= 0 && index < TextureExCount());
  return *textureEx_[static_cast<std::size_t>(index)];
}

const TTextureExItem& TMaterial::TextureEx(std::int32_t index) const {
  return const_cast<TMaterial*>(this)->TextureEx(index);
}

TTextureExItem& TMaterial::AddTextureEx() {
  // Each layer has its own allocation, so references handed out earlier stay valid when the vector
  // grows, until the layers are cleared.
  textureEx_.push_back(std::make_unique<TTextureExItem>());
  revision_.Bump();
  return *textureEx_.back();
}

void TMaterial::ClearTextureEx() {
  textureEx_.clear();
  // The removed layers' stamps no longer count in Revision(), so the material's own stamp has to
  // record the removal.
  revision_.Bump();
}

std::uint64_t TMaterial::Revision() const {
  std::uint64_t newest =
      std::max({revision_.Value(), front_.Revision(), back_.Revision(), texture_.Revision(), surface_.Revision()});
  for (const auto& item : textureEx_) newest = std::max(newest, item->Revision());
  return newest;
}

void TMaterial::Assign(const TMaterial& source) {
  if (&source == this) return;
  front_.Assign(source.front_);
  back_.Assign(source.back_);
  blendingMode_ = source.blendingMode_;
  options_ = source.options_;
  oneSided_ = source.oneSided_;
  texture_.Assign(source.texture_);
  surface_.Assign(source.surface_);
  textureEx_.clear();
  for (const auto& item : source.textureEx_) AddTextureEx().Assign(*item);
  revision_.Bump();
}

}  // namespace paseo

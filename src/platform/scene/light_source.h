#pragma once

#include <cstdint>

#include "platform/scene/base_scene_object.h"

namespace paseo {

enum TLightStyle : std::uint8_t { lsSpot, lsOmni, lsParallel };

// A light. An omni light shines from its position in every direction; a spot light shines
// from its position along SpotDirection within SpotCutOff degrees; a parallel light shines
// along SpotDirection from infinitely far away. Directions are in the light's own frame.
class TLightSource : public TBaseSceneObject {
  PASEO_SCENE_OBJECT_CLASS(TLightSource)

public:
  TLightStyle LightStyle() const { return style_; }
  void SetLightStyle(TLightStyle style);
  bool Shining() const { return shining_; }
  void SetShining(bool shining);

  const TVector& Ambient() const { return ambient_; }
  void SetAmbient(const TVector& colour);
  const TVector& Diffuse() const { return diffuse_; }
  void SetDiffuse(const TVector& colour);
  const TVector& Specular() const { return specular_; }
  void SetSpecular(const TVector& colour);

  const TAffineVector& SpotDirection() const { return spot_direction_; }
  void SetSpotDirection(const TAffineVector& direction);
  // Degrees from the spot direction: 0 to 90, or 180 for no cone. Other values are ignored.
  float SpotCutOff() const { return spot_cut_off_; }
  void SetSpotCutOff(float degrees);
  // 0 to 128; other values are ignored.
  float SpotExponent() const { return spot_exponent_; }
  void SetSpotExponent(float exponent);

  // The light fades as 1 / (constant + linear d + quadratic d^2); negative factors are ignored.
  float ConstAttenuation() const { return const_attenuation_; }
  void SetConstAttenuation(float factor);
  float LinearAttenuation() const { return linear_attenuation_; }
  void SetLinearAttenuation(float factor);
  float QuadraticAttenuation() const { return quadratic_attenuation_; }
  void SetQuadraticAttenuation(float factor);

  static bool ValidSpotCutOff(float degrees) { return (degrees >= 0 && degrees <= 90) || degrees == 180; }
  static bool ValidSpotExponent(float exponent) { return exponent >= 0 && exponent <= 128; }

  void WriteProperties(TPropertyWriter& writer) const override;
  void ReadProperties(TPropertyReader& reader) override;

private:
  TLightStyle style_ = lsOmni;
  bool shining_ = true;
  TVector ambient_{0, 0, 0, 1};
  TVector diffuse_{1, 1, 1, 1};
  TVector specular_{1, 1, 1, 1};
  TAffineVector spot_direction_{0, 0, -1};
  float spot_cut_off_ = 180;
  float spot_exponent_ = 0;
  float const_attenuation_ = 1;
  float linear_attenuation_ = 0;
  float quadratic_attenuation_ = 0;
};

}  // namespace paseo

/*
 * Holds a light's style, colours, cone and attenuation, and saves and loads them. Each setter that
 * accepts its value stores it and notifies the scene object's change mechanism. The range rules
 * for the cone are shared by setters and loading, but with different outcomes: a setter silently
 * drops a bad value, while ReadProperties reports it through the reader.
 */
#include "platform/scene/light_source.h"

#include "platform/scene/scene_properties.h"

namespace paseo {

namespace {

// Used for both writing and reading, so a saved style is found again under the same name. A new
// style needs an entry here.
const std::initializer_list<TEnumName<TLightStyle>> kLightStyles = {
    {"lsSpot", lsSpot}, {"lsOmni", lsOmni}, {"lsParallel", lsParallel}};

}  // namespace

void TLightSource::SetLightStyle(TLightStyle style) {
  // Relies on lsParallel being the last enumerator; a style added after it would fail this check.
  PASEO_ASSERT(style <= lsParallel);
  style_ = style;
  NotifyChange();
}

void TLightSource::SetShining(bool shining) {
  shining_ = shining;
  NotifyChange();
}

void TLightSource::SetAmbient(const TVector& colour) {
  ambient_ = colour;
  NotifyChange();
}

void TLightSource::SetDiffuse(const TVector& colour) {
  diffuse_ = colour;
  NotifyChange();
}

void TLightSource::SetSpecular(const TVector& colour) {
  specular_ = colour;
  NotifyChange();
}

void TLightSource::SetSpotDirection(const TAffineVector& direction) {
  spot_direction_ = direction;
  NotifyChange();
}

void TLightSource::SetSpotCutOff(float degrees) {
  // A refused value leaves the old one in place and sends no notification: 90 and 180 pass, 120
  // does not.
  if (!ValidSpotCutOff(degrees)) return;
  spot_cut_off_ = degrees;
  NotifyChange();
}

void TLightSource::SetSpotExponent(float exponent) {
  if (!ValidSpotExponent(exponent)) return;
  spot_exponent_ = exponent;
  NotifyChange();
}

void TLightSource::SetConstAttenuation(float factor) {
  // Written as a negated test so that NaN is refused along with negative factors; zero is allowed
  // and removes the term. The other two attenuation setters follow the same rule.
  if (!(factor >= 0)) return;
  const_attenuation_ = factor;
  NotifyChange();
}

void TLightSource::SetLinearAttenuation(float factor) {
  if (!(factor >= 0)) return;
  linear_attenuation_ = factor;
  NotifyChange();
}

void TLightSource::SetQuadraticAttenuation(float factor) {
  if (!(factor >= 0)) return;
  quadratic_attenuation_ = factor;
  NotifyChange();
}

void TLightSource::WriteProperties(TPropertyWriter& writer) const {
  TBaseSceneObject::WriteProperties(writer);
  writer.WriteEnum("lightStyle", style_, kLightStyles);
  writer.WriteBoolean("shining", shining_);
  writer.WriteVector4("ambient", ambient_);
  writer.WriteVector4("diffuse", diffuse_);
  writer.WriteVector4("specular", specular_);
  writer.WriteVector("spotDirection", spot_direction_);
  writer.WriteFloat("spotCutOff", spot_cut_off_);
  writer.WriteFloat("spotExponent", spot_exponent_);
  writer.WriteFloat("constAttenuation", const_attenuation_);
  writer.WriteFloat("linearAttenuation", linear_attenuation_);
  writer.WriteFloat("quadraticAttenuation", quadratic_attenuation_);
}

void TLightSource::ReadProperties(TPropertyReader& reader) {
  TBaseSceneObject::ReadProperties(reader);
  reader.ReadEnum("lightStyle", style_, kLightStyles);
  reader.ReadBoolean("shining", shining_);
  reader.ReadVector4("ambient", ambient_);
  reader.ReadVector4("diffuse", diffuse_);
  reader.ReadVector4("specular", specular_);
  reader.ReadVector("spotDirection", spot_direction_);
  // The reader writes straight into the field, so the check comes after the value is stored, and
  // no setter or notification is involved.
  if (reader.ReadFloat("spotCutOff", spot_cut_off_) && !ValidSpotCutOff(spot_cut_off_))
    reader.Fail("spotCutOff", "must lie between 0 and 90 or be 180");
  if (reader.ReadFloat("spotExponent", spot_exponent_) && !ValidSpotExponent(spot_exponent_))
    reader.Fail("spotExponent", "must lie between 0 and 128");
  // Paired by index with the factors below: both arrays must keep the same order, or a value would
  // land in the wrong field.
  const char* attenuations[] = {"constAttenuation", "linearAttenuation", "quadraticAttenuation"};
  float* factors[] = {&const_attenuation_, &linear_attenuation_, &quadratic_attenuation_};
  for (int i = 0; i < 3; ++i)
    if (reader.ReadFloat(attenuations[i], *factors[i]) && *factors[i] < 0)
      reader.Fail(attenuations[i], "must not be negative");
}

}  // namespace paseo

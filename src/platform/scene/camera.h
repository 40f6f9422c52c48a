#pragma once

#include "platform/scene/base_scene_object.h"

namespace paseo {

// The view volume of a perspective projection, in eye space: the extents of the near plane
// and the distances of the near and far planes.
struct TFrustum {
  float left = 0, right = 0, bottom = 0, top = 0, znear = 0, zfar = 0;
};

// A viewpoint. With a target object the camera looks at the target's position; without one
// it looks along its own direction.
class TCamera : public TBaseSceneObject {
  PASEO_SCENE_OBJECT_CLASS(TCamera)

public:
  // Not owned; turns to none when the target is destroyed.
  TBaseSceneObject* TargetObject() const { return target_.Get(); }
  void SetTargetObject(TBaseSceneObject* target);

  // In millimetres: the larger side of the view spans 2 atan(18 / FocalLength), the field of
  // view of a lens of that focal length on 36 mm film.
  float FocalLength() const { return focal_length_; }
  void SetFocalLength(float value);
  // Distance from the near plane to the far plane.
  float DepthOfView() const { return depth_of_view_; }
  void SetDepthOfView(float value);
  // The near plane lies at 0.1 x NearPlaneBias.
  float NearPlaneBias() const { return near_plane_bias_; }
  void SetNearPlaneBias(float value);

  TFrustum PerspectiveFrustum(int viewportWidth, int viewportHeight) const;
  // World to eye space (row vectors): the eye looks down -z with y up.
  TMatrix ViewMatrix() const;

  // Orbits the camera around its target: the pitch delta (degrees) raises or lowers it, the
  // turn delta (degrees) carries it around the camera's up axis; the distance is kept and the
  // pitch from the up axis stays within 0.025 and pi - 0.025 radians. Only the position
  // changes. Without a target nothing happens.
  void OrbitTarget(float pitchDelta, float turnDelta);

  void WriteProperties(TPropertyWriter& writer) const override;
  void ReadProperties(TPropertyReader& reader) override;
  void ResolveReferences(TSceneLoadContext& context) override;

private:
  TSceneObjectRef<> target_;
  std::string pending_target_name_;
  float focal_length_ = 50;
  float depth_of_view_ = 100;
  float near_plane_bias_ = 1;
};

}  // namespace paseo

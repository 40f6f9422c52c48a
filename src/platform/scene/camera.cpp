/*
 * Derives a view matrix and a perspective frustum from the camera's world matrix, its optional
 * target and three lens values, and moves the camera around that target. Both results are computed
 * afresh at each call, so the setters only store a value and notify. Loading takes two steps:
 * ReadProperties keeps the target's name, and ResolveReferences later turns it into an object.
 */
#include "platform/scene/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/scene_load_context.h"
#include "platform/scene/scene_properties.h"

namespace paseo {

namespace {

// Keeps the orbit off both poles, where the up axis and the offset are parallel and their cross
// product gives no pitch axis. At either limit that product still has length sin 0.025, well above
// the 0.001 tested in OrbitTarget.
constexpr float kMinPitch = 0.025f;
constexpr float kMaxPitch = 3.1165926f;  // pi - 0.025

}  // namespace

void TCamera::SetTargetObject(TBaseSceneObject* target) {
  target_ = target;
  NotifyChange();
}

void TCamera::SetFocalLength(float value) {
  focal_length_ = value;
  NotifyChange();
}

void TCamera::SetDepthOfView(float value) {
  depth_of_view_ = value;
  NotifyChange();
}

void TCamera::SetNearPlaneBias(float value) {
  near_plane_bias_ = value;
  NotifyChange();
}

TFrustum TCamera::PerspectiveFrustum(int viewportWidth, int viewportHeight) const {
  // A viewport side of zero or less counts as 1, so the ratios below never divide by zero.
  const float w = static_cast<float>(std::max(viewportWidth, 1));
  const float h = static_cast<float>(std::max(viewportHeight, 1));
  TFrustum f;
  f.znear = 0.1f * near_plane_bias_;
  f.zfar = f.znear + depth_of_view_;
  // Half the near plane's extent along the larger viewport side; the smaller side shrinks in
  // proportion. With bias 1, focal length 50 and a viewport of 800 x 400, halfWidth is 0.1 * 18 /
  // 50 = 0.036 and halfHeight 0.018.
  const float halfLarger = f.znear * 18.0f / focal_length_;
  const float halfWidth = w >= h ? halfLarger : halfLarger * w / h;
  const float halfHeight = h >= w ? halfLarger : halfLarger * h / w;
  f.left = -halfWidth;
  f.right = halfWidth;
  f.bottom = -halfHeight;
  f.top = halfHeight;
  return f;
}

TMatrix TCamera::ViewMatrix() const {
  const TMatrix world = WorldMatrix();
  const TAffineVector eye = world.Row(3);
  TAffineVector forward = world.Row(2);
  if (const TBaseSceneObject* target = TargetObject()) {
    const TAffineVector toTarget = target->WorldPosition() - eye;
    // A target exactly at the eye gives no direction, so the camera's own one stays in use.
    if (Length(toTarget) > 0) forward = toTarget;
  }
  forward = Normalized(forward);
  TAffineVector right = Normalized(Cross(forward, Normalized(world.Row(1))));
  // Looking straight along the up axis: any right angle to the view will do.
  if (Length(right) == 0.0f) right = Normalized(Cross(forward, Normalized(world.Row(0))));
  const TAffineVector up = Cross(right, forward);
  TMatrix v;
  for (int i = 0; i < 3; ++i) {
    v.m[i][0] = right[i];
    v.m[i][1] = up[i];
    v.m[i][2] = -forward[i];
    v.m[i][3] = 0;
  }
  // The eye's position in the new axes, negated; the third term is positive because that axis is
  // already -forward. With the eye at (0, 0, 5) looking along (0, 0, -1) it is -5, which puts the
  // world origin 5 in front of the eye.
  v.SetRow(3, {-Dot(right, eye), -Dot(up, eye), Dot(forward, eye)}, 1);
  return v;
}

void TCamera::OrbitTarget(float pitchDelta, float turnDelta) {
  const TBaseSceneObject* target = TargetObject();
  if (target == nullptr) return;
  const TMatrix world = WorldMatrix();
  const TAffineVector targetPosition = target->WorldPosition();
  const TAffineVector offset = world.Row(3) - targetPosition;
  const float distance = Length(offset);
  const TAffineVector n = Normalized(offset);
  const TAffineVector up = Normalized(world.Row(1));
  TAffineVector axis = Cross(up, n);
  // With the camera straight above or below the target along its up axis, the cross product is
  // nearly zero, and the x axis stands in for it.
  axis = Length(axis) < 0.001f ? TAffineVector{1, 0, 0} : Normalized(axis);
  // Rounding can carry the cosine of parallel unit vectors past 1, and arccos would answer
  // NaN, which would then become the camera's position.
  const float cosine = std::clamp(Dot(up, n), -1.0f, 1.0f);
  // The angle is measured from the up axis, so a positive delta leads away from up: 60 degrees
  // with a delta of 10 becomes 70.
  const float pitch = std::clamp(std::acos(cosine) + DegToRad(pitchDelta), kMinPitch, kMaxPitch);
  // Built from the up axis by the whole clamped pitch, not by turning the old offset by the delta,
  // so the limits hold for the result. The turn about up that follows leaves this pitch unchanged.
  TAffineVector v = RotateAround(up, axis, -pitch);
  v = RotateAround(v, up, -DegToRad(turnDelta));
  v = v * distance;
  // Old place plus the change, rather than target + v, which rounds differently.
  SetWorldPosition(world.Row(3) + (v - offset));
}

void TCamera::WriteProperties(TPropertyWriter& writer) const {
  TBaseSceneObject::WriteProperties(writer);
  const TBaseSceneObject* target = TargetObject();
  writer.WriteString("targetObject", target != nullptr ? target->Name() : std::string());
  writer.WriteFloat("focalLength", focal_length_);
  writer.WriteFloat("depthOfView", depth_of_view_);
  writer.WriteFloat("nearPlaneBias", near_plane_bias_);
}

void TCamera::ReadProperties(TPropertyReader& reader) {
  TBaseSceneObject::ReadProperties(reader);
  reader.ReadString("targetObject", pending_target_name_);
  // The negated comparison also catches NaN, which fails every ordering test.
  if (reader.ReadFloat("focalLength", focal_length_) && !(focal_length_ > 0))
    reader.Fail("focalLength", "must be greater than 0");
  if (reader.ReadFloat("depthOfView", depth_of_view_) && !(depth_of_view_ > 0))
    reader.Fail("depthOfView", "must be greater than 0");
  if (reader.ReadFloat("nearPlaneBias", near_plane_bias_) && !(near_plane_bias_ > 0))
    reader.Fail("nearPlaneBias", "must be greater than 0");
}

void TCamera::ResolveReferences(TSceneLoadContext& context) {
  TBaseSceneObject::ResolveReferences(context);
  std::string name = std::move(pending_target_name_);
  // A moved-from string has no guaranteed content; clearing it keeps a second call from resolving
  // a leftover name.
  pending_target_name_.clear();
  // No pending name leaves the present target as it is.
  if (name.empty()) return;
  TBaseSceneObject* target = context.FindSceneObject(name);
  if (target == nullptr) context.Fail("targetObject", "no object is named \"" + name + "\"");
  target_ = target;
}

}  // namespace paseo

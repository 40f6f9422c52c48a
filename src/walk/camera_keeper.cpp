#include "walk/camera_keeper.h"

#include <algorithm>
#include <cmath>

#include "platform/core/matrix.h"
#include "platform/scene/camera.h"

namespace paseo {

CameraKeeper::CameraKeeper(const LevelTriangles& level, TCamera& camera) : level_(level), camera_(camera) {
  rest_ = applied_ = camera.Position();
  const TBaseSceneObject* target = camera.TargetObject();
  const TAffineVector at = target != nullptr && target->Parent() == camera.Parent() ? target->Position() : TAffineVector{0, 0, 0};
  rest_distance_ = distance_ = Length(rest_ - at);
  third_person_rest_ = rest_;
  third_person_target_ = target != nullptr ? target->Position() : TAffineVector{0, 0, 0};
}

void CameraKeeper::SetFirstPerson(bool on, float eyeHeight) {
  TBaseSceneObject* target = camera_.TargetObject();
  if (on == first_person_ || target == nullptr || target->Parent() != camera_.Parent()) return;
  first_person_ = on;
  if (on) {
    third_person_rest_ = rest_;
    third_person_target_ = target->Position();
    // At the eyes, a little ahead of the face so that the head is not in the way, looking ahead.
    target->SetPosition({0, eyeHeight, 3});
    rest_ = {0, eyeHeight, 0.35f};
  } else {
    target->SetPosition(third_person_target_);
    rest_ = third_person_rest_;
  }
  rest_distance_ = Length(rest_ - target->Position());
  distance_ = rest_distance_;
  camera_.SetPosition(rest_);
  applied_ = rest_;
}

void CameraKeeper::Update(float dt) {
  const TBaseSceneObject* target = camera_.TargetObject();
  const TBaseSceneObject* parent = camera_.Parent();
  if (target == nullptr || parent == nullptr || target->Parent() != parent) return;
  const TAffineVector at = target->Position();
  // An orbit moved the camera since the last frame: its new direction, at the kept distance.
  if (!(camera_.Position() == applied_)) {
    const TAffineVector offset = camera_.Position() - at;
    const float length = Length(offset);
    if (length > 1e-6f) rest_ = at + offset * (rest_distance_ / length);
  }
  const TMatrix world = parent->WorldMatrix();
  const TAffineVector from = TransformPoint(at, world);
  const TAffineVector to = TransformPoint(rest_, world);
  const TAffineVector line = to - from;
  const float length = Length(line);
  if (!(length > 1e-6f) || !std::isfinite(length)) return;
  const TAffineVector direction = line * (1 / length);
  // What the line from the target meets, with the margin beyond the camera's place.
  float allowed = rest_distance_;
  RayHit hit;
  if (level_.Raycast(from, direction, length + kMargin, hit)) allowed = std::max(kNearest, hit.distance - kMargin);
  allowed = std::min(allowed, rest_distance_);
  if (allowed < distance_ || !std::isfinite(distance_)) {
    distance_ = allowed;  // at once: never a frame behind the wall
  } else {
    const float t = std::isfinite(dt) && dt > 0 ? 1 - std::exp(-kReturnRate * dt) : 0;
    distance_ = std::min(allowed, distance_ + (allowed - distance_) * t);
  }
  const TAffineVector place = at + (rest_ - at) * (distance_ / rest_distance_);
  camera_.SetPosition(place);
  applied_ = camera_.Position();
}

}  // namespace paseo

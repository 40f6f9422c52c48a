/*
 * Steers one object by rewriting its direction, up and position. Turn, Advance and Sidestep share
 * one vertical axis, from which Right and the level forward vector are derived by cross products.
 */
#include "platform/scene/navigator.h"

#include "platform/core/matrix.h"

namespace paseo {

TAffineVector TNavigator::VerticalAxis(const TBaseSceneObject& object) const {
  return use_virtual_up_ ? virtual_up_.Affine() : object.Up();
}

TAffineVector TNavigator::Right(const TBaseSceneObject& object) const {
  return Normalized(Cross(object.Direction(), VerticalAxis(object)));
}

void TNavigator::Turn(float angle) {
  TBaseSceneObject* object = MovingObject();
  if (object == nullptr) return;
  // Taken as a copy before the object changes, so direction and up turn about the same axis even
  // when that axis is the object's own up.
  const TAffineVector axis = VerticalAxis(*object);
  // Upside down is judged against the virtual up even when UseVirtualUp is off.
  if (invert_when_upside_down_ && Dot(object->Up(), virtual_up_.Affine()) < 0) angle = -angle;
  const float radians = DegToRad(angle);
  object->SetDirection(RotateAround(object->Direction(), axis, radians));
  object->SetUp(RotateAround(object->Up(), axis, radians));
}

void TNavigator::Advance(float distance) {
  TBaseSceneObject* object = MovingObject();
  if (object == nullptr) return;
  // For the tilted direction (0, 0.6, 0.8) and up (0, 1, 0), right is (-1, 0, 0) and forward (0,
  // 0, 1).
  const TAffineVector forward = move_up_when_moving_forward_ ? Normalized(object->Direction())
                                                             : Cross(VerticalAxis(*object), Right(*object));
  object->SetPosition(object->Position() + forward * distance);
}

void TNavigator::Sidestep(float distance) {
  TBaseSceneObject* object = MovingObject();
  if (object == nullptr) return;
  object->SetPosition(object->Position() + Right(*object) * distance);
}

}  // namespace paseo

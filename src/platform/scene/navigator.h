#pragma once

#include "platform/scene/base_scene_object.h"

namespace paseo {

// Turns and moves one scene object (the moving object) in its parent's frame. Without a
// moving object every operation does nothing.
class TNavigator {
public:
  TBaseSceneObject* MovingObject() const { return moving_object_.Get(); }
  // Not owned; turns to none when the object is destroyed.
  void SetMovingObject(TBaseSceneObject* object) { moving_object_ = object; }

  const TVector& VirtualUp() const { return virtual_up_; }
  void SetVirtualUp(const TVector& up) { virtual_up_ = up; }
  bool UseVirtualUp() const { return use_virtual_up_; }
  void SetUseVirtualUp(bool use) { use_virtual_up_ = use; }
  bool MoveUpWhenMovingForward() const { return move_up_when_moving_forward_; }
  void SetMoveUpWhenMovingForward(bool move) { move_up_when_moving_forward_ = move; }
  bool InvertHorizontalSteeringWhenUpsideDown() const { return invert_when_upside_down_; }
  void SetInvertHorizontalSteeringWhenUpsideDown(bool invert) { invert_when_upside_down_ = invert; }
  // Kept for the window's settings; the three operations below do not depend on them.
  bool AutoUpdateObject() const { return auto_update_object_; }
  void SetAutoUpdateObject(bool update) { auto_update_object_ = update; }
  bool AngleLock() const { return angle_lock_; }
  void SetAngleLock(bool lock) { angle_lock_ = lock; }

  // Rotates direction and up about the vertical axis (VirtualUp, or the object's own up when
  // UseVirtualUp is off) by the angle in degrees; a positive angle takes (0, 0, 1) to
  // (-sin, 0, cos). The position stays.
  void Turn(float angle);
  // Moves along forward = VirtualUp x normalise(direction x VirtualUp): horizontally, by the
  // full distance, whatever the direction's tilt. With MoveUpWhenMovingForward it moves along
  // the direction itself instead.
  void Advance(float distance);
  // Moves along right = normalise(direction x VirtualUp); for the direction (0, 0, 1) right
  // is (-1, 0, 0).
  void Sidestep(float distance);

private:
  TAffineVector VerticalAxis(const TBaseSceneObject& object) const;
  TAffineVector Right(const TBaseSceneObject& object) const;

  TSceneObjectRef<> moving_object_;
  TVector virtual_up_{0, 1, 0, 0};
  bool use_virtual_up_ = true;
  bool move_up_when_moving_forward_ = false;
  bool invert_when_upside_down_ = false;
  bool auto_update_object_ = false;
  bool angle_lock_ = false;
};

}  // namespace paseo

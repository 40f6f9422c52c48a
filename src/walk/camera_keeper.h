#pragma once

#include "platform/core/vector_types.h"
#include "walk/level_triangles.h"

namespace paseo {

class TCamera;

// Keeps a camera that follows the character inside the rooms: when a wall, floor or ceiling
// comes between the camera's place and its target, the camera comes closer along that line,
// and goes back smoothly when the way is clear, so that the view never shows the outside of a
// closed room or the top of a ceiling. Orbiting the camera (which moves it round its target)
// keeps working: the place it is kept from is where the orbit left it, at its own distance.
// In first person the camera stands at the character's eyes and looks ahead.
class CameraKeeper {
public:
  // How far the camera keeps from what it met, and its nearest to the target.
  static constexpr float kMargin = 0.25f;
  static constexpr float kNearest = 0.3f;
  // How quickly it goes back once the way is clear (per second, of the gap left).
  static constexpr float kReturnRate = 3.0f;

  CameraKeeper(const LevelTriangles& level, TCamera& camera);

  // After the character moved: places the camera for the next frame; dt in seconds.
  void Update(float dt);
  void SetFirstPerson(bool on, float eyeHeight);
  bool FirstPerson() const { return first_person_; }
  // The distance from the target the camera is kept at now, and the one it would take.
  float Distance() const { return distance_; }
  float RestDistance() const { return rest_distance_; }

private:
  const LevelTriangles& level_;
  TCamera& camera_;
  TAffineVector rest_;     // the camera's own place under its parent, away from walls
  TAffineVector applied_;  // the place last given to it
  float rest_distance_ = 0;
  float distance_ = 0;
  bool first_person_ = false;
  TAffineVector third_person_rest_, third_person_target_;
};

}  // namespace paseo

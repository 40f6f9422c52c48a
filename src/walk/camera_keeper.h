#pragma once

#include "platform/core/matrix.h"
#include "platform/core/vector_types.h"
#include "walk/level_triangles.h"

namespace paseo {

class TCamera;

// Keeps a camera that follows the character inside the rooms. The camera looks at its target
// (the character's chest) from the place the orbit gave it, its rest; the keeper decides how
// much of that it can have:
// - When a wall, floor or ceiling comes between the target and the rest, the camera comes
//   closer along that line at once, so that no frame shows the outside of a closed room, and
//   goes back out smoothly when the way is clear.
// - When the line leaves the character's room through an opening (a door or a window it has
//   just walked through, with the wall round the opening on both sides of the line and above
//   it), the camera comes in to the character's side of that wall, as if the line were blocked,
//   once the character is kNearestOpening through it.
// - When what is behind leaves less than kRiseBelow, the camera rises over the character and
//   looks down on it rather than pressing into its back, as high as the room lets it (a margin
//   below the ceiling), and comes down again when there is room.
// - It keeps kClearance from every surface and from the character's body, so its near plane
//   never cuts one, and never goes below the floor: orbiting it down stops where its line would
//   meet the floor.
// In first person the camera stands at the character's eyes and looks ahead, drawn back into
// the head when the face is against a wall.
class CameraKeeper {
public:
  // How far the camera keeps from what its line meets, from every surface, and its nearest to
  // the target.
  static constexpr float kMargin = 0.25f;
  static constexpr float kClearance = 0.2f;
  static constexpr float kNearest = 0.3f;
  // The kept distance under which the camera rises, and its highest elevation over the target
  // (radians above the horizontal; 80 degrees).
  static constexpr float kRiseBelow = 1.5f;
  static constexpr float kHighest = 1.3962634f;
  // The character's body, as the walker has it: an upright capsule from the parent's origin
  // (the feet), which the camera keeps kClearance out of too.
  static constexpr float kBodyRadius = 0.3f;
  static constexpr float kBodyHeight = 1.8f;
  // Openings nearer the target than this along the line are the one the character stands in:
  // the camera keeps looking through it from behind until the character is that far through.
  static constexpr float kNearestOpening = 0.6f;
  // How far below the ceiling over it the camera stays, and above the floor under it when
  // orbited down.
  static constexpr float kBelowCeiling = 0.3f;
  static constexpr float kAboveFloor = 0.3f;
  // In first person the target stands this far ahead of the eyes.
  static constexpr float kLookAhead = 3.0f;
  // How quickly it goes back once the way is clear, and rises (per second, of the gap left).
  static constexpr float kReturnRate = 3.0f;
  static constexpr float kRiseRate = 15.0f;

  CameraKeeper(const LevelTriangles& level, TCamera& camera);

  // After the character moved or the camera was orbited: places the camera for the next
  // frame; dt in seconds (0 places it without easing).
  void Update(float dt);
  void SetFirstPerson(bool on, float eyeHeight);
  // In first person, looks up (positive) or down by that many degrees: the target ahead of the
  // eyes rises or sinks.
  void SetFirstPersonPitch(float degrees);
  bool FirstPerson() const { return first_person_; }
  // The distance from the target the camera is kept at now, and the one it would take.
  float Distance() const { return distance_; }
  float RestDistance() const { return rest_distance_; }
  // The camera's elevation over its target now, and the one its rest has (radians above the
  // horizontal).
  float Elevation() const { return elevation_; }
  float RestElevation() const { return rest_elevation_; }

private:
  // Where a ray meets the level: its distance and the unit normal of the triangle met.
  struct Hit {
    bool found = false;
    float distance = 0;
    TAffineVector normal{0, 0, 0};
  };
  struct Fitted {
    TAffineVector place;
    float distance;  // from the target
    float along;     // how far along the line it was looked for
  };

  void UpdateFirstPerson(const TAffineVector& at);
  void FollowOrbit(const TAffineVector& target, const TMatrix& world);

  Hit Cast(const TAffineVector& origin, const TAffineVector& direction, float length) const;
  // The nearest surface point within reach of p; false when there is none.
  bool NearestSurface(const TAffineVector& p, float reach, TAffineVector& nearest) const;
  // Where the line from the target along direction leaves the target's room through an
  // opening in a wall: the distance to that wall's plane; false when it does not.
  bool OpeningCrossing(const TAffineVector& target, const TAffineVector& direction, float length, float& crossing) const;
  // The farthest the camera can be from the target along direction, up to the rest distance,
  // and its place there.
  Fitted Reach(const TAffineVector& target, const TAffineVector& direction, bool outOfBody = true) const;
  // The camera's place at about that distance along the direction, kClearance off every
  // surface and seen from the target; with outOfBody, out of the character's body too, or a
  // distance of 0 when there is no such place.
  Fitted Fit(const TAffineVector& target, const TAffineVector& direction, float distance, bool outOfBody = true) const;
  // The lowest elevation between from (reached) and to (lower) at which the camera stays
  // above the floor.
  float FloorStop(const TAffineVector& target, const TAffineVector& heading, float from, float to) const;

  const LevelTriangles& level_;
  TCamera& camera_;
  TAffineVector rest_;     // the camera's own place under its parent, away from walls
  TAffineVector applied_;  // the place last given to it
  float rest_distance_ = 0;
  float distance_ = 0;
  float along_ = 0;  // how far along its line the camera is kept, eased out
  float rest_elevation_ = 0;
  float elevation_ = 0;
  bool placed_ = false;  // elevation_ and distance_ hold a place given
  TAffineVector feet_{0, 0, 0}, head_{0, 0, 0};  // the body's axis this frame
  // The last search for the lowest elevation with room, kept while nothing moved.
  TAffineVector searched_target_{0, 0, 0}, searched_rest_{0, 0, 0};
  bool searched_ = false;
  float searched_elevation_ = 0;
  Fitted searched_best_{{0, 0, 0}, 0, 0};
  bool first_person_ = false;
  TAffineVector third_person_rest_, third_person_target_;
  float eye_height_ = 0;
};

}  // namespace paseo

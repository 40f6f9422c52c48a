#pragma once

#include <cstdint>

#include "walk/level_triangles.h"

namespace paseo {

// The character's body for walking on the level's own triangles: an upright capsule sized like
// a person (it passes a door 0.9 wide and a doorway 2.0 high), standing on its feet.
struct WalkerShape {
  float radius = 0.3f;
  float height = 1.8f;
  // The highest step it climbs (a stair's), and the steepest ground it stands on (45 degrees,
  // as the cosine of the slope).
  float step = 0.35f;
  float walkableCosine = 0.7071f;
};

// Where the character is: its feet, how fast it falls, whether it stands on ground.
struct WalkState {
  TAffineVector feet{0, 0, 0};
  float fallSpeed = 0;  // downwards positive, units per second
  bool onGround = false;
};

// Collide and slide on the level's triangles. Walls (anything that reaches the body above a
// step's height, steep slopes included) push the body out sideways, so that a wall met at an
// angle takes it along; the feet stand on the highest walkable surface under them, climb steps
// up to WalkerShape::step and come down them, and fall with gravity where there is none. Every
// move goes in sub-steps of at most kMaxSubstep, far less than the body's radius, so no tick,
// however long, carries it through a wall or a floor.
class Walker {
public:
  static constexpr float kMaxSubstep = 0.05f;
  static constexpr float kGravity = 9.81f;
  static constexpr float kMaxFallSpeed = 50.0f;

  explicit Walker(const LevelTriangles& level, WalkerShape shape = {}) : level_(level), shape_(shape) {}

  const WalkerShape& Shape() const { return shape_; }

  // Moves the feet by the horizontal part of wish and lets dt seconds of gravity act. Answers
  // the level mesh that turned or stopped the body last (-1: none).
  std::int32_t Move(WalkState& state, const TAffineVector& wish, float dt) const;

  // The highest walkable surface under the feet's column (the feet and four points round
  // them, half the radius out) from above down to below; false when there is none.
  bool GroundAt(const TAffineVector& feet, float above, float below, float& y) const;
  // Whether the body standing there touches a triangle (-1 in mesh when not).
  bool Touches(const TAffineVector& feet, std::int32_t& mesh) const;
  // Places the state on the ground under its feet (at most a step above or any depth below);
  // false when there is none.
  bool Settle(WalkState& state) const;

private:
  // Pushes the body out of the triangles it overlaps, sideways only; answers the mesh of the
  // last triangle that pushed, or -1.
  std::int32_t PushOut(TAffineVector& feet, const TAffineVector& from) const;

  const LevelTriangles& level_;
  WalkerShape shape_;
};

}  // namespace paseo

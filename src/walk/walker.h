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

// Collide and slide on the level's triangles. The body is a capsule: its lower sphere rests on
// the ground (the highest place it touches a walkable triangle, face, edge or corner, so that
// steps are climbed up to WalkerShape::step as a ramp and edges are rolled over), and anything
// else pushes it out: walls sideways, so that a wall met at an angle takes it along; ground
// steeper than the walkable slope along its own normal while the body is off the ground, so
// that gravity slides it down and away and never through. Every move goes in sub-steps of at
// most kMaxSubstep, far less than the body's radius, so no tick, however long, carries it
// through a wall or a floor.
class Walker {
public:
  static constexpr float kMaxSubstep = 0.05f;
  static constexpr float kGravity = 9.81f;
  static constexpr float kMaxFallSpeed = 50.0f;
  // How far below the lowest ground a body has fallen into the void.
  static constexpr float kVoidDepth = 20.0f;

  explicit Walker(const LevelTriangles& level, WalkerShape shape = {});

  const WalkerShape& Shape() const { return shape_; }

  // Moves the feet by the horizontal part of wish and lets dt seconds of gravity act. Answers
  // the level mesh that turned or stopped the body last (-1: none).
  std::int32_t Move(WalkState& state, const TAffineVector& wish, float dt) const;

  // Where the lower sphere rests on the ground over the feet's column: the feet's height y at
  // the highest contact whose touched point is at most above and whose feet are at least
  // below; false when there is none. The maker's GroundUnder (maker/walkthrough_maker.cpp) finds
  // the floor under a point for walking with boxes, where the feet stand on the triangle under
  // the point itself, on the lowest storey, with down-facing triangles left as undersides: the
  // two answers differ on purpose (its comment says how).
  bool GroundAt(const TAffineVector& feet, float above, float below, float& y) const;
  // Whether the body standing there touches a triangle above a step's height (-1 in mesh when
  // not).
  bool Touches(const TAffineVector& feet, std::int32_t& mesh) const;
  // Places the state on the ground under its feet (at most a step above or any depth below),
  // out of anything it stands inside (to the nearest free place, up first); false when there is
  // no ground.
  bool Settle(WalkState& state) const;
  // Moves a body found inside the level (after a teleport, a bad start) to the nearest place
  // where it stands free, preferring up; false when it is free already or no such place is near.
  bool Free(WalkState& state) const;

  // How far the body's lower sphere at feet is from the nearest triangle (negative: sunk into
  // it), looking no farther than reach; reach when nothing is that near.
  float SurfaceGap(const TAffineVector& feet, float reach) const;

  // The lowest walkable ground of the level (its lowest point when it has none), and whether a
  // body has fallen kVoidDepth below it.
  float LowestGround() const { return lowest_ground_; }
  bool InVoid(const WalkState& state) const { return state.feet.y < lowest_ground_ - kVoidDepth; }

private:
  // Pushes the upper body (above a step's height) out of the triangles it overlaps, sideways
  // only; answers the mesh of the last triangle that pushed, or -1. stuck tells whether it was
  // still inside after its last round.
  std::int32_t PushOut(TAffineVector& feet, const TAffineVector& from, bool& stuck) const;
  // Pushes the lower sphere out of what is no ground for it: sideways on the ground, along the
  // contact's normal in the air (the fall speed keeps only its part along the surface).
  std::int32_t PushLower(WalkState& state, const TAffineVector& from) const;
  // Whether the top of the head there meets something above it (a ceiling ends a jump).
  bool HeadMeets(const TAffineVector& feet) const;
  // Whether the body there overlaps the level by more than a sliver, resting contacts aside.
  bool Inside(const TAffineVector& feet) const;
  bool IsGround(const WalkTriangle& t) const { return t.normal.y >= shape_.walkableCosine; }

  const LevelTriangles& level_;
  WalkerShape shape_;
  float lowest_ground_ = 0;
};

}  // namespace paseo

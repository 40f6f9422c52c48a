#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "walk/camera_keeper.h"
#include "walk/level_triangles.h"
#include "walk/walker.h"

namespace paseo {

class TBaseMesh;
class TBaseSceneObject;
class TCamera;

// How one movement step of a tick makes the character's moves good. The walkthrough moves the
// character with its navigator (turns, sidesteps, advances, a route's step); the rule decides
// what of that stands.
class StepRule {
public:
  // What a step's end came to.
  struct StepEnd {
    const TBaseSceneObject* met = nullptr;  // the level mesh that turned or stopped the character
    bool backToStart = false;               // it fell into the void and came back to the start
    bool rose = false;                      // flying, it rose or sank
  };

  virtual ~StepRule() = default;
  // Before the step's moves.
  virtual void BeginStep() = 0;
  // Right after one advance of the step: whether it hit something, to be taken back at once.
  virtual bool AdvanceHits() = 0;
  // After the step's moves, dt seconds long; rise (units per second, up positive) lifts or
  // lowers a flying character.
  virtual StepEnd EndStep(double dt, float rise) = 0;
  // After a tick's steps, elapsed seconds in all.
  virtual void EndTick(float elapsed) = 0;
};

// Walking on the level's own triangles, whole: the level's triangles filed, the walker, where
// the character stands, flying, the start a fall into the void comes back to, and the camera
// kept inside the rooms (or at the eyes, in first person). The character is the scene object
// the walkthrough moves (its origin at the feet); the level meshes and the character must
// outlive the walk.
class TriangleWalk final : public StepRule {
public:
  // The character's eyes over its feet, for the first-person view; how high a jump lifts them.
  static constexpr float kEyeHeight = 1.65f;
  static constexpr float kJumpHeight = 0.4f;

  // Files the meshes' triangles and stands the character on the ground under it, out of
  // anything it starts inside; that place and heading are the walk's start. The camera is kept
  // when it hangs from the character (none, or one elsewhere, is left as it is).
  TriangleWalk(const std::vector<TBaseMesh*>& level, TBaseSceneObject& character, TCamera* camera);
  TriangleWalk(const TriangleWalk&) = delete;
  TriangleWalk& operator=(const TriangleWalk&) = delete;

  // The step: the walker decides where the step's whole move ends (nothing is taken back);
  // flying, the character goes where it was moved, rising at rise, through anything.
  void BeginStep() override;
  bool AdvanceHits() override { return false; }
  StepEnd EndStep(double dt, float rise) override;
  // The camera follows the character, easing over the elapsed time.
  void EndTick(float elapsed) override;

  // Places the camera again at once (after an orbit, before the view is drawn).
  void KeepCamera();
  bool KeepsCamera() const { return camera_ != nullptr; }
  // The camera at the character's eyes (true) or behind it; only when it keeps the camera.
  void SetFirstPerson(bool on);
  bool FirstPerson() const { return camera_ != nullptr && camera_->FirstPerson(); }
  // In first person, looks up (positive) or down by that many degrees.
  void SetFirstPersonPitch(float degrees);

  // Jumps kJumpHeight from the ground; false when flying or not on the ground.
  bool Jump();
  // Flying: no gravity and nothing in the way. Landing comes down to the ground below, out of
  // whatever the flight ended in.
  void SetFlying(bool on);
  // The flight ends where the character is, without landing: it falls from there.
  void StopFlying() { flying_ = false; }
  bool Flying() const { return flying_; }
  // Back to the start, heading as it did there; not flying.
  void GoHome();
  // The character stood on the ground at feet (a viewpoint), not flying.
  void PlaceAt(const TAffineVector& feet);

  const WalkState& State() const { return state_; }
  const LevelTriangles& Level() const { return level_; }
  // How far the feet (the body's lower sphere) are from the nearest surface, up to a metre: 0
  // standing, negative sunk into it.
  float FeetGap() const { return walker_->SurfaceGap(state_.feet, 1.0f); }
  // How often the character fell into the void and came back to the start.
  std::int32_t VoidReturns() const { return void_returns_; }

private:
  TBaseSceneObject& character_;
  LevelTriangles level_;
  std::unique_ptr<Walker> walker_;  // on level_, made once it is built
  WalkState state_;
  WalkState start_;
  TAffineVector start_direction_{0, 0, 1}, start_up_{0, 1, 0};
  std::unique_ptr<CameraKeeper> camera_;
  TAffineVector before_{0, 0, 0};  // where the step began
  bool flying_ = false;
  std::int32_t void_returns_ = 0;
};

}  // namespace paseo

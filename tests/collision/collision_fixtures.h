#pragma once

#include <memory>

#include "collision/collision_behaviour.h"
#include "platform/scene/base_scene_object.h"
#include "platform/scene/shapes.h"

namespace paseo::test {

// A box-shaped object: a TCube of the given half-extents at a position.
inline std::unique_ptr<TCube> MakeBox(const TAffineVector& position, const TAffineVector& half) {
  auto box = std::make_unique<TCube>();
  box->SetCubeWidth(2 * half.x);
  box->SetCubeHeight(2 * half.y);
  box->SetCubeDepth(2 * half.z);
  box->SetPosition(position);
  return box;
}

// A box of half-extents (h, h, h): BoundingRadius h * sqrt(3).
inline std::unique_ptr<TCube> MakeCube(const TAffineVector& position, float h) { return MakeBox(position, {h, h, h}); }

// An object whose BoundingRadius is exactly r (half-extents (r, 0, 0)), for calling the tests
// directly: it has no depth along z, so a manager would leave it out of its checks.
inline std::unique_ptr<TCube> MakeRadiusObject(const TAffineVector& position, float r) {
  return MakeBox(position, {r, 0, 0});
}

inline TBCollision& AddCollision(TBaseSceneObject& object, TCollisionBoundingMode mode, int group = 0) {
  auto& b = object.Behaviours().AddNew<TBCollision>();
  b.SetBoundingMode(mode);
  b.SetGroupIndex(group);
  return b;
}

}  // namespace paseo::test

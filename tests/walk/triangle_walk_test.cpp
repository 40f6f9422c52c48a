#include "walk/triangle_walk.h"

#include <gtest/gtest.h>

#include "platform/scene/camera.h"
#include "platform/scene/dummy_cube.h"
#include "test_level.h"

namespace paseo {
namespace {

using test::Level;

constexpr double kTick = 1.0 / 60;

// The character's rig as the maker writes it: "Actor" at the feet, facing +z, holding the
// camera's target at the chest and the camera behind and above.
struct Rig {
  TDummyCube actor;
  TDummyCube& target = actor.AddNewChild<TDummyCube>();
  TCamera& camera = actor.AddNewChild<TCamera>();
  explicit Rig(TAffineVector feet = {0, 0, 0}) {
    actor.SetPosition(feet);
    target.SetPosition({0, 1.1f, 0});
    camera.SetPosition({0, 3.3f, -4.4f});
    camera.SetTargetObject(&target);
  }
};

// One tick of a single step, as the walkthrough makes it: the character moved by `move`, then
// the walk's decision and the camera's.
StepRule::StepEnd Tick(TriangleWalk& walk, TBaseSceneObject& actor, TAffineVector move = {0, 0, 0}, float rise = 0) {
  walk.BeginStep();
  actor.SetPosition(actor.Position() + move);
  const StepRule::StepEnd end = walk.EndStep(kTick, rise);
  walk.EndTick(static_cast<float>(kTick));
  return end;
}

// A wall behind the character: the camera the orbit puts beyond it is kept this side from the
// start, and stays so while the character backs towards the wall, which stops it.
TEST(TriangleWalkTest, AWallBehindTheCharacterKeepsTheCameraOutOfIt) {
  Level level;
  level.AddFloor();
  level.AddBox({-5, 0, -2.2f}, {5, 3, -2});
  Rig rig({0, 0.5f, 0});  // a little above the floor: the walk stands it there
  TriangleWalk walk(level.Meshes(), rig.actor, &rig.camera);
  ASSERT_TRUE(walk.KeepsCamera());
  EXPECT_NEAR(rig.actor.Position().y, 0, 0.02f);
  EXPECT_GT(rig.camera.WorldPosition().z, -2 + CameraKeeper::kClearance - 1e-3f);
  const TBaseSceneObject* wall = level.Meshes()[1];
  const TBaseSceneObject* met = nullptr;
  for (int tick = 0; tick < 120; ++tick) {
    const StepRule::StepEnd end = Tick(walk, rig.actor, {0, 0, -2.0f / 60});
    if (end.met != nullptr) met = end.met;
    ASSERT_GT(rig.camera.WorldPosition().z, -2 + CameraKeeper::kClearance - 1e-3f) << "tick " << tick;
    ASSERT_GT(rig.actor.Position().z, -2 + 0.29f) << "tick " << tick;
  }
  EXPECT_EQ(met, wall);
  EXPECT_FALSE(walk.AdvanceHits());  // nothing is taken back: the walker decides
}

// The camera is kept only when it hangs from the character; the first-person view stands it at
// the eyes and gives it back behind the character.
TEST(TriangleWalkTest, FirstPersonAndACameraElsewhere) {
  Level level;
  level.AddFloor();
  {
    Rig rig;
    TCamera elsewhere;
    elsewhere.SetPosition({7, 8, 9});
    TriangleWalk walk(level.Meshes(), rig.actor, &elsewhere);
    EXPECT_FALSE(walk.KeepsCamera());
    walk.SetFirstPerson(true);
    Tick(walk, rig.actor);
    EXPECT_FALSE(walk.FirstPerson());
    EXPECT_EQ(elsewhere.Position().y, 8);
    EXPECT_FALSE(TriangleWalk(level.Meshes(), rig.actor, nullptr).KeepsCamera());
  }
  Rig rig;
  TriangleWalk walk(level.Meshes(), rig.actor, &rig.camera);
  const TAffineVector behind = rig.camera.WorldPosition();
  walk.SetFirstPerson(true);
  EXPECT_TRUE(walk.FirstPerson());
  EXPECT_NEAR(rig.camera.WorldPosition().y, TriangleWalk::kEyeHeight, 1e-4f);
  EXPECT_GT(rig.camera.WorldPosition().z, 0) << "ahead of the face";
  EXPECT_LT(rig.camera.WorldPosition().z, 0.5f);
  walk.SetFirstPerson(false);
  EXPECT_FALSE(walk.FirstPerson());
  EXPECT_NEAR(rig.camera.WorldPosition().y, behind.y, 1e-3f);
  EXPECT_NEAR(rig.camera.WorldPosition().z, behind.z, 1e-3f);
}

// Walked off a floor the character falls; far below it the walk begins again at the start,
// heading as it did there.
TEST(TriangleWalkTest, AFallIntoTheVoidComesBackToTheStart) {
  Level level;
  level.AddBox({-1, -0.2f, -1}, {1, 0, 1});
  Rig rig;
  TriangleWalk walk(level.Meshes(), rig.actor, &rig.camera);
  const TAffineVector start = rig.actor.Position();
  rig.actor.SetDirection({1, 0, 0});
  int returned = -1;
  for (int tick = 0; tick < 60 * 10 && returned < 0; ++tick)
    if (Tick(walk, rig.actor, {2.0f / 60, 0, 0}).backToStart) returned = tick;
  ASSERT_GE(returned, 0) << "never came back";
  EXPECT_GT(returned, 60) << "a fall of 20 m takes a while";
  EXPECT_EQ(walk.VoidReturns(), 1);
  EXPECT_NEAR(rig.actor.Position().x, start.x, 1e-5f);
  EXPECT_NEAR(rig.actor.Position().y, start.y, 1e-5f);
  EXPECT_NEAR(rig.actor.Direction().z, 1, 1e-5f);
  EXPECT_TRUE(walk.State().onGround);
}

// Flying goes through a ceiling and ends on the ground below the place it landed, out of
// what it flew into; a jump is only from the ground.
TEST(TriangleWalkTest, FlyingRisesThroughCeilingsAndLandsOnTheGround) {
  Level level;
  level.AddFloor();
  level.AddBox({-3, 2.5f, -3}, {3, 2.7f, 3});  // a slab overhead
  Rig rig;
  TriangleWalk walk(level.Meshes(), rig.actor, &rig.camera);
  ASSERT_TRUE(walk.Jump());
  EXPECT_FALSE(walk.Jump()) << "in the air";
  for (int tick = 0; tick < 60; ++tick) Tick(walk, rig.actor);
  EXPECT_TRUE(walk.State().onGround);
  walk.SetFlying(true);
  EXPECT_FALSE(walk.Jump());
  StepRule::StepEnd end;
  for (int tick = 0; tick < 60 * 3; ++tick) end = Tick(walk, rig.actor, {0, 0, 0}, 1.0f);
  EXPECT_TRUE(end.rose);
  EXPECT_NEAR(rig.actor.Position().y, 3, 0.05f);
  walk.SetFlying(false);
  EXPECT_FALSE(walk.Flying());
  EXPECT_GE(rig.actor.Position().y, 2.7f - 1e-3f) << "landed on the slab it stood in, not sunk into it";
  walk.GoHome();
  EXPECT_NEAR(rig.actor.Position().y, 0, 0.02f);
  walk.PlaceAt({10, 4, 10});
  EXPECT_NEAR(rig.actor.Position().y, 0, 0.02f) << "stood on the ground under the place";
}

}  // namespace
}  // namespace paseo

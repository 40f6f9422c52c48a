#include <gtest/gtest.h>

#include <cmath>

#include "test_level.h"
#include "platform/scene/camera.h"
#include "platform/scene/dummy_cube.h"
#include "walk/camera_keeper.h"

namespace paseo {
namespace {

using test::Level;

// The character's rig as the maker writes it: "Actor" at the feet holding the camera's target
// at the chest and the camera behind and above.
struct Rig {
  TDummyCube actor;
  TDummyCube& target = actor.AddNewChild<TDummyCube>();
  TCamera& camera = actor.AddNewChild<TCamera>();
  Rig() {
    target.SetPosition({0, 1.1f, 0});
    camera.SetPosition({0, 3.3f, -4.4f});
    camera.SetTargetObject(&target);
  }
};

// With nothing near, an orbit takes the camera where the orbit put it, at once, round either
// axis; the keeper only keeps what the level asks.
TEST(CameraKeeperTest, InTheOpenAnOrbitGoesWhereThePersonDraggedIt) {
  Level level;
  level.AddFloor();
  const LevelTriangles& triangles = level.Build();
  Rig rig;
  CameraKeeper keeper(triangles, rig.camera);
  keeper.Update(0);
  for (const auto& [pitch, turn] : {std::pair{-10.0f, 0.0f}, std::pair{0.0f, 40.0f}, std::pair{12.0f, -25.0f}}) {
    rig.camera.OrbitTarget(pitch, turn);
    const TAffineVector orbited = rig.camera.Position();
    keeper.Update(1.0f / 60);
    EXPECT_NEAR(rig.camera.Position().x, orbited.x, 1e-3f) << pitch << ", " << turn;
    EXPECT_NEAR(rig.camera.Position().y, orbited.y, 1e-3f) << pitch << ", " << turn;
    EXPECT_NEAR(rig.camera.Position().z, orbited.z, 1e-3f) << pitch << ", " << turn;
  }
}

// Backed against a wall the camera rises over the character; walked away from it, it comes
// back down to its rest within a couple of seconds.
TEST(CameraKeeperTest, RisenOverAWallItComesDownWhenThereIsRoom) {
  Level level;
  level.AddFloor();
  level.AddBox({-5, 0, -0.5f}, {5, 3, -0.3f});  // just behind the character
  const LevelTriangles& triangles = level.Build();
  Rig rig;
  CameraKeeper keeper(triangles, rig.camera);
  for (int tick = 0; tick < 60; ++tick) keeper.Update(1.0f / 60);
  EXPECT_GT(keeper.Elevation(), keeper.RestElevation() + 0.5f);
  EXPECT_GT(keeper.Distance(), 1.3f);
  EXPECT_LT(rig.camera.WorldPosition().z, 0) << "risen in front of the character";
  rig.actor.SetPosition({0, 0, 8});
  for (int tick = 0; tick < 120; ++tick) keeper.Update(1.0f / 60);
  EXPECT_NEAR(keeper.Elevation(), keeper.RestElevation(), 0.02f);
  EXPECT_NEAR(keeper.Distance(), keeper.RestDistance(), 0.1f);
}

// In first person the camera stands ahead of the face, but never beyond a wall the face is
// against, nor one between the face and the point it looks at.
TEST(CameraKeeperTest, InFirstPersonTheEyesStayThisSideOfAWall) {
  for (const float wall : {0.32f, 1.5f}) {
    SCOPED_TRACE(wall);
    Level level;
    level.AddFloor();
    level.AddBox({-5, 0, wall}, {5, 3, wall + 0.2f});
    const LevelTriangles& triangles = level.Build();
    Rig rig;
    CameraKeeper keeper(triangles, rig.camera);
    keeper.SetFirstPerson(true, 1.65f);
    keeper.Update(1.0f / 60);
    const TAffineVector eyes = rig.camera.WorldPosition();
    EXPECT_LT(eyes.z, wall - 0.1f);
    EXPECT_GT(eyes.z, -0.01f);
    EXPECT_NEAR(eyes.y, 1.65f, 1e-4f);
  }
}

}  // namespace
}  // namespace paseo

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "house_model.h"
#include "test_level.h"
#include "platform/scene/camera.h"
#include "platform/scene/dummy_cube.h"
#include "walk/camera_keeper.h"
#include "walk/walker.h"

namespace paseo {
namespace {

using test::Level;
using test::Quad;

// Walks in steps of a sixtieth of a second at 2 units a second, as the walkthrough does.
std::int32_t Walk(const Walker& walker, WalkState& state, const TAffineVector& towards, float distance) {
  const TAffineVector step = Normalized(towards) * (2.0f / 60);
  std::int32_t met = -1;
  for (int i = 0; i < static_cast<int>(distance / (2.0f / 60)); ++i) {
    const std::int32_t mesh = walker.Move(state, step, 1.0f / 60);
    if (mesh >= 0) met = mesh;
  }
  return met;
}

TEST(WalkerTest, WalksOnAFloorAndStopsAtAWall) {
  Level level;
  level.AddFloor();
  level.AddBox({3, 0, -5}, {3.2f, 3, 5});
  const Walker walker(level.Build());
  WalkState state{{0, 0, 0}, 0, true};
  Walk(walker, state, {1, 0, 0}, 2);
  EXPECT_NEAR(state.feet.x, 2, 0.05);
  EXPECT_FLOAT_EQ(state.feet.y, 0);
  EXPECT_TRUE(state.onGround);
  EXPECT_EQ(Walk(walker, state, {1, 0, 0}, 3), 1);
  EXPECT_NEAR(state.feet.x, 3 - walker.Shape().radius, 0.01);
}

// A wall met at 30 degrees takes the character along it: what the wall does not stop of the
// step is kept.
TEST(WalkerTest, AWallMetAtAnAngleTakesTheCharacterAlongIt) {
  Level level;
  level.AddFloor();
  level.AddBox({1, 0, -10}, {1.2f, 3, 10});
  const Walker walker(level.Build());
  WalkState state{{0, 0, 0}, 0, true};
  const float angle = 30 * 3.14159265f / 180;
  Walk(walker, state, {std::sin(angle), 0, std::cos(angle)}, 6);
  EXPECT_LE(state.feet.x, 1 - walker.Shape().radius + 0.01f);
  EXPECT_GT(state.feet.z, 6 * std::cos(angle) - 0.2f);
}

TEST(WalkerTest, StepsAreClimbedAndATableIsAWall) {
  struct Case {
    const char* what;
    float height;
    bool climbed;
  };
  const Case cases[] = {{"a stair's step", 0.2f, true}, {"the highest step", 0.34f, true}, {"a table", 0.75f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Level level;
    level.AddFloor();
    level.AddBox({1, 0, -2}, {3, c.height, 2});
    const Walker walker(level.Build());
    WalkState state{{0, 0, 0}, 0, true};
    Walk(walker, state, {1, 0, 0}, 2);
    if (c.climbed) {
      EXPECT_GT(state.feet.x, 1.5f);
      EXPECT_FLOAT_EQ(state.feet.y, c.height);
    } else {
      EXPECT_NEAR(state.feet.x, 1 - walker.Shape().radius, 0.01);
      EXPECT_FLOAT_EQ(state.feet.y, 0);
    }
  }
}

TEST(WalkerTest, ARampOfThirtyDegreesIsWalkedOneOfSixtyIsNot) {
  for (const float degrees : {30.0f, 60.0f}) {
    SCOPED_TRACE(degrees);
    const float rise = std::tan(degrees * 3.14159265f / 180);
    Level level;
    level.AddFloor();
    // A ramp from x = 1 rising rise per unit, 2 units long, with its sides and back.
    level.Add({{{{1, 0, -2}, {1, 0, 2}, {3, 2 * rise, 2}, {3, 2 * rise, -2}}}, {{{3, 0, -2}, {3, 2 * rise, -2}, {3, 2 * rise, 2}, {3, 0, 2}}}});
    const Walker walker(level.Build());
    WalkState state{{0, 0, 0}, 0, true};
    Walk(walker, state, {1, 0, 0}, 2.5f);
    if (degrees < 45) {
      EXPECT_NEAR(state.feet.x, 2.5f, 0.1);
      EXPECT_NEAR(state.feet.y, 1.5f * rise, 0.1) << state.feet.x;
    } else {
      // Stopped at the ramp's foot: the body meets it a step's height up.
      EXPECT_LT(state.feet.x, 1.3f);
      EXPECT_LT(state.feet.y, 0.36f);
    }
  }
}

TEST(WalkerTest, FallsFromALedgeAndLands) {
  Level level;
  level.AddFloor();
  level.AddBox({-2, 0, -2}, {1, 2, 2});
  const Walker walker(level.Build());
  WalkState state{{0, 2, 0}, 0, true};
  Walk(walker, state, {1, 0, 0}, 1.5f);
  EXPECT_GT(state.feet.x, 1.4f);
  // Gone over the edge: a fall of 2 takes about 0.64 s.
  for (int i = 0; i < 60; ++i) walker.Move(state, {0, 0, 0}, 1.0f / 60);
  EXPECT_FLOAT_EQ(state.feet.y, 0);
  EXPECT_TRUE(state.onGround);
}

// No tick, however long, takes the body through a wall or a floor: a wall without thickness,
// crossed in one move of 10 units, and a fall of 5 seconds onto a thin floor.
TEST(WalkerTest, LongStepsGoThroughNothing) {
  Level level;
  level.Add({{{{-20, 0, -20}, {-20, 0, 20}, {20, 0, 20}, {20, 0, -20}}}});
  level.Add({{{{2, 0, -5}, {2, 3, -5}, {2, 3, 5}, {2, 0, 5}}}});
  const Walker walker(level.Build());
  WalkState state{{0, 0, 0}, 0, true};
  walker.Move(state, {10, 0, 0}, 1);
  EXPECT_LT(state.feet.x, 2);
  WalkState falling{{-5, 10, 0}, 0, false};
  walker.Move(falling, {0, 0, 0}, 5);
  EXPECT_FLOAT_EQ(falling.feet.y, 0);
  EXPECT_TRUE(falling.onGround);
}

TEST(WalkerTest, DoorsWideEnoughAreWalkedThrough) {
  for (const float width : {0.9f, 0.5f}) {
    SCOPED_TRACE(width);
    Level level;
    level.AddFloor();
    // A wall at x = 2 with a door of that width round z = 0, 2.0 high.
    level.AddBox({2, 0, -5}, {2.2f, 3, -width / 2});
    level.AddBox({2, 0, width / 2}, {2.2f, 3, 5});
    level.AddBox({2, 2.0f, -width / 2}, {2.2f, 3, width / 2});
    const Walker walker(level.Build());
    WalkState state{{0, 0, 0}, 0, true};
    Walk(walker, state, {1, 0, 0}, 4);
    if (width > 0.6f)
      EXPECT_GT(state.feet.x, 3.5f);
    else
      EXPECT_LT(state.feet.x, 2);
  }
}

TEST(WalkerTest, FollowsATerrain) {
  // A bumpy terrain of 0.5 squares, heights 0.3 * sin(x) * cos(z).
  const auto height = [](float x, float z) { return 0.3f * std::sin(x) * std::cos(z); };
  std::vector<Quad> quads;
  for (float x = -10; x < 10; x += 0.5f)
    for (float z = -10; z < 10; z += 0.5f)
      quads.push_back({{{x, height(x, z), z}, {x, height(x, z + 0.5f), z + 0.5f}, {x + 0.5f, height(x + 0.5f, z + 0.5f), z + 0.5f}, {x + 0.5f, height(x + 0.5f, z), z}}});
  Level level;
  level.Add(quads);
  const Walker walker(level.Build());
  WalkState state{{0, 0, 0.3f}, 0, true};
  walker.Settle(state);
  for (int i = 0; i < 120; ++i) {
    walker.Move(state, {2.0f / 60, 0, 0}, 1.0f / 60);
    // The highest of the feet's probes, at most a quarter of a unit away, on a gentle terrain.
    EXPECT_NEAR(state.feet.y, height(state.feet.x, state.feet.z), 0.1f) << state.feet.x;
    EXPECT_TRUE(state.onGround);
  }
  EXPECT_NEAR(state.feet.x, 4, 0.05);
}

// The house: in at the west room, through the door, up the stairs to the upper east wall, and
// back down.
TEST(WalkerTest, WalksThroughTheHouseAndUpItsStairs) {
  const test::House house = test::MakeHouse();
  Level level;
  for (const test::HouseMesh& mesh : house.meshes) level.Add(mesh.quads);
  const Walker walker(level.Build());
  WalkState state{{2.5f, 0.2f, 3.45f}, 0, true};
  Walk(walker, state, {1, 0, 0}, 3.2f);  // through the door at z 3..3.9
  EXPECT_GT(state.feet.x, 5.3f);
  EXPECT_FLOAT_EQ(state.feet.y, house.slabTop);
  Walk(walker, state, {-1, 0, 0}, 0.3f);
  Walk(walker, state, {0, 0, -1}, 2.75f);  // to the foot of the stairs
  EXPECT_NEAR(state.feet.z, 0.7f, 0.05);
  const std::int32_t met = Walk(walker, state, {1, 0, 0}, 6);  // up, to the upper east wall
  EXPECT_NEAR(state.feet.y, 3.2f, 1e-4);
  EXPECT_NEAR(state.feet.x, 9.8f - walker.Shape().radius, 0.02);
  EXPECT_EQ(met, 3) << "the upper storey's walls";
  Walk(walker, state, {-1, 0, 0}, 6);  // and down again
  EXPECT_LT(state.feet.y, 0.41f);
  EXPECT_LT(state.feet.x, 5.6f);
}

// How far the lower sphere of the body standing at feet is from the level: negative when it
// sinks into a triangle.
float SurfaceGap(const LevelTriangles& level, const TAffineVector& feet, float radius) {
  const TAffineVector centre{feet.x, feet.y + radius, feet.z};
  float nearest = 1e30f;
  for (std::size_t i = 0; i < level.Count(); ++i) {
    const WalkTriangle& t = level.Triangle(i);
    nearest = std::min(nearest, Length(centre - ClosestPointOnTriangle(centre, t.a, t.b, t.c)));
  }
  return nearest - radius;
}

// A floor (top at 0) with a ridge along z at x = 0 whose sides rise at the given slope to the
// given height.
void AddRidge(Level& level, float degrees, float height) {
  const float run = height / std::tan(degrees * 3.14159265f / 180);
  level.AddFloor();
  level.Add({{{{-run, 0, -10}, {-run, 0, 10}, {0, height, 10}, {0, height, -10}}}, {{{0, height, -10}, {0, height, 10}, {run, 0, 10}, {run, 0, -10}}}});
}

// Steep ground (over 45 degrees) is no ground and no hole: the body stands at its foot with its
// feet still, never sinks into it, and slides down off it.
TEST(WalkerTest, SteepGroundIsNeitherStoodOnNorSunkInto) {
  struct Case {
    const char* what;
    float degrees, height;
    TAffineVector start, towards;
  };
  const Case cases[] = {
      {"the foot of a steep rock, walked along at an angle", 75, 3, {-1.5f, 0, -5}, {0.5f, 0, 1}},
      {"bumps of 66 degrees walked into", 66, 0.6f, {-1.5f, 0, 0}, {1, 0, 0.2f}},
      {"a low bump of 66 degrees, under a step's height", 66, 0.3f, {-1.5f, 0, 0}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Level level;
    AddRidge(level, c.degrees, c.height);
    const LevelTriangles& triangles = level.Build();
    const Walker walker(triangles);
    WalkState state{c.start, 0, true};
    const TAffineVector step = Normalized(c.towards) * (2.0f / 60);
    for (int i = 0; i < 240; ++i) {
      walker.Move(state, step, 1.0f / 60);
      ASSERT_TRUE(state.onGround) << "tick " << i;
      // The feet stay on the floor: no bobbing up the rock, no climbing the bump.
      ASSERT_FLOAT_EQ(state.feet.y, 0) << "tick " << i;
      ASSERT_GT(SurfaceGap(triangles, state.feet, walker.Shape().radius), -0.005f) << "tick " << i << " at x " << state.feet.x;
    }
    EXPECT_LT(state.feet.x, 0);
  }
  // Dropped on the steep side, the body slides down and away to the floor.
  Level level;
  AddRidge(level, 66, 2);
  const LevelTriangles& triangles = level.Build();
  const Walker walker(triangles);
  WalkState state{{-0.45f, 1.2f, 0}, 0, false};
  for (int i = 0; i < 180; ++i) {
    walker.Move(state, {0, 0, 0}, 1.0f / 60);
    ASSERT_GT(SurfaceGap(triangles, state.feet, walker.Shape().radius), -0.005f) << "tick " << i;
  }
  EXPECT_TRUE(state.onGround);
  EXPECT_FLOAT_EQ(state.feet.y, 0);
  EXPECT_LT(state.feet.x, -0.9f);
}

// A trench 0.3 deep with sides of 55 degrees in a floor: a body stopped over it bridges it or
// rests in it, and never passes through its sides or the floor.
TEST(WalkerTest, ATrenchOfSteepSidesHoldsTheBody) {
  const float depth = 0.3f, half = depth / std::tan(55 * 3.14159265f / 180);
  for (const float width : {0.0f, 1.0f}) {  // a V, and a trench with a flat bottom of 1
    SCOPED_TRACE(width);
    const float w = width / 2;
    Level level;
    level.Add({{{{-20, 0, -20}, {-20, 0, 20}, {-w - half, 0, 20}, {-w - half, 0, -20}}},
               {{{-w - half, 0, -20}, {-w - half, 0, 20}, {-w, -depth, 20}, {-w, -depth, -20}}},
               {{{w, -depth, -20}, {w, -depth, 20}, {w + half, 0, 20}, {w + half, 0, -20}}},
               {{{w + half, 0, -20}, {w + half, 0, 20}, {20, 0, 20}, {20, 0, -20}}}});
    if (width > 0) level.Add({{{{-w, -depth, -20}, {-w, -depth, 20}, {w, -depth, 20}, {w, -depth, -20}}}});
    const LevelTriangles& triangles = level.Build();
    const Walker walker(triangles);
    for (const float x : {0.0f, 0.2f, w + half * 0.5f}) {
      SCOPED_TRACE(x);
      WalkState state{{x, 0.1f, 0}, 0, false};
      for (int i = 0; i < 180; ++i) {
        walker.Move(state, {0, 0, 0}, 1.0f / 60);
        ASSERT_GT(SurfaceGap(triangles, state.feet, walker.Shape().radius), -0.005f) << "tick " << i;
      }
      EXPECT_GE(state.feet.y, -depth - 1e-3f);
      EXPECT_LT(std::fabs(state.fallSpeed), 0.5f);
      // Walking out over the floor beyond.
      for (int i = 0; i < 60; ++i) walker.Move(state, {2.0f / 60, 0, 0}, 1.0f / 60);
      EXPECT_GE(state.feet.y, -depth - 1e-3f);
    }
  }
}

// A jump rises about as high as its speed carries it and comes down; a ceiling over the head
// ends the rise there, and the head never goes into it.
TEST(WalkerTest, AJumpStopsAtTheCeiling) {
  for (const float ceiling : {3.0f, 2.0f}) {
    SCOPED_TRACE(ceiling);
    Level level;
    level.AddFloor();
    level.AddBox({-5, ceiling, -5}, {5, ceiling + 0.2f, 5});
    const Walker walker(level.Build());
    WalkState state{{0, 0, 0}, -std::sqrt(2 * Walker::kGravity * 0.4f), false};
    float highest = 0;
    for (int i = 0; i < 90; ++i) {
      walker.Move(state, {0, 0, 0}, 1.0f / 60);
      highest = std::max(highest, state.feet.y);
      ASSERT_LE(state.feet.y + walker.Shape().height, ceiling + 1e-3f) << "tick " << i;
    }
    EXPECT_NEAR(highest, std::min(0.4f, ceiling - walker.Shape().height), 0.05f);
    EXPECT_TRUE(state.onGround);
    EXPECT_FLOAT_EQ(state.feet.y, 0);
  }
}

// A body found inside the level (a teleport, a bad start) comes out at the nearest free place,
// up first: on top of the box it was in, or beside a wall too high to stand on.
TEST(WalkerTest, ABodyInsideTheLevelIsFreed) {
  Level level;
  level.AddFloor();
  level.AddBox({0, 0, 0}, {2, 1, 2});        // a crate a metre high
  level.AddBox({5, 0, -5}, {5.2f, 8, 5});    // a wall higher than the look upwards
  const LevelTriangles& triangles = level.Build();
  const Walker walker(triangles);
  WalkState crate{{1, 0.2f, 1}, 0, true};
  EXPECT_TRUE(walker.Free(crate));
  EXPECT_FLOAT_EQ(crate.feet.y, 1);
  EXPECT_TRUE(crate.onGround);
  WalkState wall{{5.1f, 0, 0}, 0, true};
  EXPECT_TRUE(walker.Free(wall));
  EXPECT_FLOAT_EQ(wall.feet.y, 0);
  EXPECT_TRUE(wall.feet.x < 5 - 0.29f || wall.feet.x > 5.2f + 0.29f) << wall.feet.x;
  WalkState free{{-3, 0, 0}, 0, true};
  EXPECT_FALSE(walker.Free(free));
  EXPECT_FLOAT_EQ(free.feet.x, -3);
}

// The camera behind and above the character in a closed room comes in under the ceiling and
// off the wall, and goes back out when the way is clear.
TEST(CameraKeeperTest, StaysInsideAClosedRoom) {
  Level level;
  // A room 6 x 6 x 2.8 (walls, floor and ceiling 0.2 thick).
  level.AddBox({-3, -0.2f, -3}, {3, 0, 3});
  level.AddBox({-3, 2.8f, -3}, {3, 3, 3});
  level.AddBox({-3.2f, 0, -3}, {-3, 2.8f, 3});
  level.AddBox({3, 0, -3}, {3.2f, 2.8f, 3});
  level.AddBox({-3, 0, -3.2f}, {3, 2.8f, -3});
  level.AddBox({-3, 0, 3}, {3, 2.8f, 3.2f});
  const LevelTriangles& triangles = level.Build();
  TDummyCube actor;
  auto& target = actor.AddNewChild<TDummyCube>();
  target.SetPosition({0, 1.1f, 0});
  auto& camera = actor.AddNewChild<TCamera>();
  camera.SetPosition({0, 3.3f, -4.4f});
  camera.SetTargetObject(&target);
  actor.SetPosition({0, 0, -1});
  CameraKeeper keeper(triangles, camera);
  const auto inside = [&] {
    const TAffineVector at = camera.WorldPosition();
    return at.x > -3 && at.x < 3 && at.y > 0 && at.y < 2.8f && at.z > -3 && at.z < 3;
  };
  keeper.Update(1.0f / 60);
  EXPECT_TRUE(inside()) << camera.WorldPosition().x << " " << camera.WorldPosition().y << " " << camera.WorldPosition().z;
  // Orbiting keeps it inside too.
  for (int i = 0; i < 36; ++i) {
    camera.OrbitTarget(0, 10);
    keeper.Update(1.0f / 60);
    EXPECT_TRUE(inside()) << "after " << (i + 1) * 10 << " degrees";
  }
  // Walked away from the wall behind it, the camera goes back out smoothly.
  actor.SetPosition({0, 0, 2});
  const float near = keeper.Distance();
  keeper.Update(1.0f / 60);
  EXPECT_GE(keeper.Distance(), near);
  EXPECT_LE(keeper.Distance(), keeper.RestDistance());
}

}  // namespace
}  // namespace paseo

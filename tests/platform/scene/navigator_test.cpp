/*
 * A navigator turns and moves an object it does not own, and these tests check the object's
 * direction, up vector and position afterwards. The fixture links the navigator to a cube at (1,
 * 2, 3) that belongs to no scene, so the cube's position can be read directly. Exact comparison is
 * used where the arithmetic has no rounding, and a tolerance after turns. Further tests cover a
 * parent frame, a missing object and movement that follows a tilted direction.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/scene/dummy_cube.h"
#include "platform/scene/navigator.h"
#include "platform/scene/scene.h"
#include "support/vector_expect.h"

namespace paseo {
namespace {

using test::ExpectNear;

struct NavigatorTest : ::testing::Test {
  NavigatorTest() {
    actor.SetPosition({1, 2, 3});
    navigator.SetMovingObject(&actor);
  }
  TDummyCube actor;
  TNavigator navigator;
};

TEST_F(NavigatorTest, DefaultsAreTheWindowsSettings) {
  TNavigator n;
  EXPECT_EQ(n.MovingObject(), nullptr);
  EXPECT_EQ(n.VirtualUp(), (TVector{0, 1, 0, 0}));
  EXPECT_TRUE(n.UseVirtualUp());
  EXPECT_FALSE(n.MoveUpWhenMovingForward());
  EXPECT_FALSE(n.InvertHorizontalSteeringWhenUpsideDown());
}

TEST_F(NavigatorTest, TurnRotatesDirectionAndUpInThePositiveSenseAndKeepsThePosition) {
  const float a = 30;
  const float s = std::sin(DegToRad(a)), c = std::cos(DegToRad(a));
  // This up vector has length 1.414 and is not perpendicular to the direction. The expected (-s,
  // 1, c) shows that it is rotated about y without being normalized or straightened.
  actor.SetUp({0, 1, 1});  // a tilted up turns too
  navigator.Turn(a);
  ExpectNear(actor.Direction(), {-s, 0, c});
  ExpectNear(actor.Up(), {-s, 1, c});
  EXPECT_EQ(actor.Position(), (TAffineVector{1, 2, 3}));
  navigator.Turn(-a);
  ExpectNear(actor.Direction(), {0, 0, 1});
  navigator.Turn(90);
  ExpectNear(actor.Direction(), {-1, 0, 0});
}

TEST_F(NavigatorTest, AdvanceMovesAlongTheHeadingAndSidestepAlongRight) {
  navigator.Advance(2);
  EXPECT_EQ(actor.Position(), (TAffineVector{1, 2, 5}));
  navigator.Advance(-2);
  EXPECT_EQ(actor.Position(), (TAffineVector{1, 2, 3}));
  // For the direction (0, 0, 1) right is (-1, 0, 0).
  navigator.Sidestep(3);
  EXPECT_EQ(actor.Position(), (TAffineVector{-2, 2, 3}));
  navigator.Sidestep(-3);
  EXPECT_EQ(actor.Position(), (TAffineVector{1, 2, 3}));
  navigator.Turn(90);  // now facing (-1, 0, 0)
  navigator.Advance(5);
  ExpectNear(actor.Position(), {-4, 2, 3});
  navigator.Sidestep(1);  // right = (-1,0,0) x (0,1,0) = (0, 0, -1)
  ExpectNear(actor.Position(), {-4, 2, 2});
}

TEST_F(NavigatorTest, AnUpwardTiltedDirectionStillAdvancesHorizontallyByTheFullDistance) {
  // Only the horizontal part of the direction counts: (0, 3, 4) becomes the heading (0, 0, 1), so
  // advancing by 2 takes z from 3 to 5 and leaves y at 2.
  actor.SetDirection({0, 3, 4});
  navigator.Advance(2);
  EXPECT_EQ(actor.Position().y, 2);
  ExpectNear(actor.Position(), {1, 2, 5});
  navigator.Sidestep(1);
  ExpectNear(actor.Position(), {0, 2, 5});
  // Straight up there is no heading: nothing moves, nothing becomes NaN.
  actor.SetDirection({0, 1, 0});
  navigator.Advance(2);
  ExpectNear(actor.Position(), {0, 2, 5});
}

TEST_F(NavigatorTest, MovesAreInTheParentsFrame) {
  TScene scene;
  TDummyCube& parent = scene.Objects().AddNewChild<TDummyCube>();
  // The child's local z axis now points along world x, so one step changes local z and world x.
  parent.SetDirection({1, 0, 0});
  TDummyCube& child = parent.AddNewChild<TDummyCube>();
  navigator.SetMovingObject(&child);
  navigator.Advance(1);
  ExpectNear(child.Position(), {0, 0, 1});
  ExpectNear(child.WorldPosition(), {1, 0, 0});
}

TEST_F(NavigatorTest, NothingHappensWithoutAMovingObjectOrAfterItIsDestroyed) {
  TNavigator empty;
  empty.Turn(10);
  empty.Advance(1);
  empty.Sidestep(1);
  auto gone = std::make_unique<TDummyCube>();
  navigator.SetMovingObject(gone.get());
  // The navigator still refers to the cube at this point; its link must become null, and the calls
  // below must do nothing.
  gone.reset();
  EXPECT_EQ(navigator.MovingObject(), nullptr);
  navigator.Turn(10);
  navigator.Advance(1);
  navigator.Sidestep(1);
}

TEST_F(NavigatorTest, MoveUpWhenMovingForwardFollowsTheDirection) {
  navigator.SetMoveUpWhenMovingForward(true);
  actor.SetDirection({0, 3, 4});
  // The direction is normalized to (0, 0.6, 0.8) first, so 5 units add 3 to y and 4 to z.
  navigator.Advance(5);
  ExpectNear(actor.Position(), {1, 5, 7});
}

}  // namespace
}  // namespace paseo

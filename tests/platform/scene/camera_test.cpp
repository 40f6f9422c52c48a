/*
 * A camera is turned around a target object and its resulting place, view matrix and frustum are
 * compared with values worked out by hand. The orbit tests share one scene with the target at (1,
 * 2, 3) and the camera five units away along z, so most results read as an offset from the target.
 * One test repeats the orbit calculation step by step and demands exact equality, while the others
 * allow a small tolerance. The frustum test needs no scene and uses a camera on its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/scene/camera.h"
#include "platform/scene/dummy_cube.h"
#include "platform/scene/scene.h"
#include "support/vector_expect.h"

namespace paseo {
namespace {

// Fixes the tolerance at 1e-4, since the sines, cosines and square roots here leave
// single-precision rounding errors.
void ExpectNear(const TAffineVector& actual, const TAffineVector& expected) {
  test::ExpectNear(actual, expected, 1e-4f);
}

struct OrbitTest : ::testing::Test {
  OrbitTest() : target(scene.Objects().AddNewChild<TDummyCube>()), camera(scene.Objects().AddNewChild<TCamera>()) {
    target.SetPosition({1, 2, 3});
    camera.SetPosition({1, 2, 8});
    camera.SetTargetObject(&target);
  }
  // Uses world positions, so it stays valid when the camera hangs below another object.
  TAffineVector Offset() const { return camera.WorldPosition() - target.WorldPosition(); }

  TScene scene;
  TDummyCube& target;
  TCamera& camera;
};

TEST_F(OrbitTest, NoMovementKeepsThePlace) {
  camera.OrbitTarget(0, 0);
  ExpectNear(Offset(), {0, 0, 5});
}

TEST_F(OrbitTest, APositiveTurnCarriesTheOffsetFromZTowardsX) {
  camera.OrbitTarget(0, 90);
  ExpectNear(Offset(), {5, 0, 0});
  camera.OrbitTarget(0, -45);
  // From (5, 0, 0) a turn of -45 goes halfway back towards z, so x and z both become 5 * 0.7071 =
  // 3.5355.
  const float h = 5 * std::sqrt(0.5f);
  ExpectNear(Offset(), {h, 0, h});
}

TEST_F(OrbitTest, APositivePitchLowersTheCameraAndTheDistanceStays) {
  camera.OrbitTarget(30, 0);
  // Pitch is the angle between the up axis and the offset. It starts at 90 degrees here, so adding
  // 30 gives 120: y = 5 * cos 120 = -2.5 and z = 5 * sin 120 = 4.33.
  const float p = DegToRad(120);
  ExpectNear(Offset(), {0, 5 * std::cos(p), 5 * std::sin(p)});
  EXPECT_NEAR(Length(Offset()), 5, 1e-4f);
  EXPECT_EQ(camera.Direction(), (TAffineVector{0, 0, 1}));  // only the position changes
}

TEST_F(OrbitTest, ThePitchIsClampedShortOfBothPoles) {
  // The upper limit 3.1165926 is pi less 0.025, which keeps the offset from becoming parallel to
  // up, where the pitch axis would be undefined.
  camera.OrbitTarget(1000, 0);
  ExpectNear(Offset(), {0, 5 * std::cos(3.1165926f), 5 * std::sin(3.1165926f)});
  camera.OrbitTarget(1000, 0);  // still there
  ExpectNear(Offset(), {0, 5 * std::cos(3.1165926f), 5 * std::sin(3.1165926f)});
  camera.OrbitTarget(-5000, 0);
  ExpectNear(Offset(), {0, 5 * std::cos(0.025f), 5 * std::sin(0.025f)});
  EXPECT_GT(Offset().y, 4.99f);
}

TEST_F(OrbitTest, ACameraRightAboveItsTargetOrbitsAboutX) {
  // The offset is parallel to up, so their cross product gives no axis and x is used instead. The
  // pitch starts at 0, and 10 degrees moves the camera from straight above towards positive z.
  camera.SetPosition({1, 2 + 7.3f, 3});
  camera.OrbitTarget(10, 0);
  const float p = DegToRad(10);
  ExpectNear(Offset(), {0, 7.3f * std::cos(p), 7.3f * std::sin(p)});
  // The cosine passed to acos may round to just above 1 in this position, which would give NaN.
  // Several heights are tried because the rounding depends on the length.
  for (float y : {1e-3f, 0.1f, 3.3f, 1e4f}) {
    camera.SetPosition({1, 2 + y, 3});
    camera.OrbitTarget(0, 0);
    const TAffineVector o = Offset();
    EXPECT_FALSE(std::isnan(o.x) || std::isnan(o.y) || std::isnan(o.z)) << y;
  }
}

TEST_F(OrbitTest, TheTurnIsAboutTheCamerasOwnUpAxis) {
  camera.SetDirection({0, 0, -1});
  // With up along x, a quarter turn takes the offset from z to negative y. A turn about the
  // world's y axis would give (5, 0, 0) instead.
  camera.SetUp({1, 0, 0});
  camera.OrbitTarget(0, 90);
  ExpectNear(Offset(), {0, -5, 0});
}

TEST_F(OrbitTest, TheNewPlaceIsStoredInTheParentsFrame) {
  TDummyCube& rig = scene.Objects().AddNewChild<TDummyCube>();
  rig.SetPosition({1, 2, 3});
  rig.SetScale({2, 2, 2});
  // Ownership leaves the root's list and passes to the rig. The target link has to survive the
  // move, as the orbit below depends on it.
  auto moved = scene.Objects().ExtractChild(camera);
  TCamera& child = static_cast<TCamera&>(rig.AddChild(std::move(moved)));
  // The rig doubles lengths, so 2.5 in its frame is 5 in the world; after the turn the world
  // offset of 5 along x must be stored as 2.5 again.
  child.SetPosition({0, 0, 2.5f});
  child.OrbitTarget(0, 90);
  ExpectNear(child.WorldPosition(), {6, 2, 3});
  ExpectNear(child.Position(), {2.5f, 0, 0});
}

// The orbit's steps, in single precision: the new world position is the old one plus
// (v - offset), which need not round like target + v.
TAffineVector OrbitedPosition(const TCamera& camera, float pitchDelta, float turnDelta) {
  const TMatrix world = camera.WorldMatrix();
  const TAffineVector offset = world.Row(3) - camera.TargetObject()->WorldPosition();
  const TAffineVector n = Normalized(offset);
  const TAffineVector up = Normalized(world.Row(1));
  TAffineVector axis = Cross(up, n);
  axis = Length(axis) < 0.001f ? TAffineVector{1, 0, 0} : Normalized(axis);
  const float pitch = std::clamp(std::acos(Dot(up, n)) + DegToRad(pitchDelta), 0.025f, 3.1165926f);
  // The vector is rebuilt from up at the clamped angle rather than by turning the old offset, so
  // the limits apply to the final pitch. The turn about up follows and leaves that angle
  // unchanged.
  TAffineVector v = RotateAround(up, axis, -pitch);
  v = RotateAround(v, up, -DegToRad(turnDelta));
  v = v * Length(offset);
  return world.Row(3) + (v - offset);
}

TEST_F(OrbitTest, TheNewPlaceIsTheOldOnePlusTheRotatedOffsetLessTheOffset) {
  struct Case {
    TAffineVector target, camera;
    float pitch, turn;
  };
  const Case cases[] = {
      {{1, 2, 3}, {1, 2, 8}, 7, 13},
      {{0.3f, -1.1f, 2.7f}, {4.9f, 3.3f, -6.1f}, -11, 37},
      {{100.25f, 7, -3.5f}, {93.1f, 12.6f, 4.4f}, 3, -91},
      {{-2, 0.5f, 0}, {-2.7f, 1.9f, 0.6f}, 1, 1},
  };
  for (const Case& c : cases) {
    target.SetPosition(c.target);
    camera.SetPosition(c.camera);
    // Must be computed before OrbitTarget, because the helper reads the camera's current place.
    // The camera is a direct child of the root, so its world and local positions can be compared
    // exactly.
    const TAffineVector expected = OrbitedPosition(camera, c.pitch, c.turn);
    camera.OrbitTarget(c.pitch, c.turn);
    EXPECT_EQ(camera.Position(), expected) << c.pitch << " " << c.turn;
  }
}

TEST_F(OrbitTest, WithoutATargetNothingMoves) {
  camera.SetTargetObject(nullptr);
  camera.OrbitTarget(30, 40);
  EXPECT_EQ(camera.Position(), (TAffineVector{1, 2, 8}));
  camera.SetTargetObject(&target);
  // Resetting the extracted pointer destroys the target, and the camera's link must then read as
  // null instead of dangling.
  scene.Objects().ExtractChild(target).reset();
  EXPECT_EQ(camera.TargetObject(), nullptr);
  camera.OrbitTarget(30, 40);
  EXPECT_EQ(camera.Position(), (TAffineVector{1, 2, 8}));
}

TEST_F(OrbitTest, TheViewLooksAtTheTarget) {
  camera.SetDirection({1, 0, 0});  // ignored while there is a target
  // The view looks along negative z, so a target five units ahead lands at (0, 0, -5), and steps
  // of 1 along world x and y keep their axes.
  const TMatrix v = camera.ViewMatrix();
  ExpectNear(TransformPoint({1, 2, 3}, v), {0, 0, -5});
  ExpectNear(TransformPoint({2, 2, 3}, v), {1, 0, -5});
  ExpectNear(TransformPoint({1, 3, 3}, v), {0, 1, -5});
  camera.SetTargetObject(nullptr);
  camera.SetDirection({0, 0, -1});
  ExpectNear(TransformPoint({1, 2, 0}, camera.ViewMatrix()), {0, 0, -8});
}

TEST(Camera, PerspectiveFrustumFollowsFocalLengthAndViewport) {
  TCamera camera;
  const TFrustum f = camera.PerspectiveFrustum(400, 200);
  EXPECT_FLOAT_EQ(f.znear, 0.1f);
  EXPECT_FLOAT_EQ(f.zfar, 100.1f);
  // The larger viewport side gets the full extent: 0.1 * 18 / 50 = 0.036 for the width of 400, and
  // half of that, 0.018, for the height of 200. In the 200 by 400 case below the height is the
  // full one.
  EXPECT_FLOAT_EQ(f.right, 0.1f * 18 / 50);
  EXPECT_FLOAT_EQ(f.top, 0.1f * 18 / 50 / 2);
  EXPECT_FLOAT_EQ(f.left, -f.right);
  camera.SetFocalLength(100);
  EXPECT_FLOAT_EQ(camera.PerspectiveFrustum(200, 400).top, 0.1f * 18 / 100);
  // An empty viewport must not turn the aspect ratio into a division by zero.
  const TFrustum empty = camera.PerspectiveFrustum(0, 0);
  EXPECT_TRUE(std::isfinite(empty.right) && std::isfinite(empty.top));
}

}  // namespace
}  // namespace paseo

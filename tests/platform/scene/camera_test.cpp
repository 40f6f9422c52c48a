#include <gtest/gtest.h>

#include <cmath>

#include "platform/scene/camera.h"
#include "platform/scene/dummy_cube.h"
#include "platform/scene/scene.h"
#include "support/vector_expect.h"

namespace paseo {
namespace {

void ExpectNear(const TAffineVector& actual, const TAffineVector& expected) {
  test::ExpectNear(actual, expected, 1e-4f);
}

struct OrbitTest : ::testing::Test {
  OrbitTest() : target(scene.Objects().AddNewChild<TDummyCube>()), camera(scene.Objects().AddNewChild<TCamera>()) {
    target.SetPosition({1, 2, 3});
    camera.SetPosition({1, 2, 8});
    camera.SetTargetObject(&target);
  }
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
  const float h = 5 * std::sqrt(0.5f);
  ExpectNear(Offset(), {h, 0, h});
}

TEST_F(OrbitTest, APositivePitchLowersTheCameraAndTheDistanceStays) {
  camera.OrbitTarget(30, 0);
  const float p = DegToRad(120);
  ExpectNear(Offset(), {0, 5 * std::cos(p), 5 * std::sin(p)});
  EXPECT_NEAR(Length(Offset()), 5, 1e-4f);
  EXPECT_EQ(camera.Direction(), (TAffineVector{0, 0, 1}));  // only the position changes
}

TEST_F(OrbitTest, ThePitchIsClampedShortOfBothPoles) {
  camera.OrbitTarget(1000, 0);
  ExpectNear(Offset(), {0, 5 * std::cos(3.1165926f), 5 * std::sin(3.1165926f)});
  camera.OrbitTarget(1000, 0);  // still there
  ExpectNear(Offset(), {0, 5 * std::cos(3.1165926f), 5 * std::sin(3.1165926f)});
  camera.OrbitTarget(-5000, 0);
  ExpectNear(Offset(), {0, 5 * std::cos(0.025f), 5 * std::sin(0.025f)});
  EXPECT_GT(Offset().y, 4.99f);
}

TEST_F(OrbitTest, ACameraRightAboveItsTargetOrbitsAboutX) {
  camera.SetPosition({1, 2 + 7.3f, 3});
  camera.OrbitTarget(10, 0);
  const float p = DegToRad(10);
  ExpectNear(Offset(), {0, 7.3f * std::cos(p), 7.3f * std::sin(p)});
  for (float y : {1e-3f, 0.1f, 3.3f, 1e4f}) {
    camera.SetPosition({1, 2 + y, 3});
    camera.OrbitTarget(0, 0);
    const TAffineVector o = Offset();
    EXPECT_FALSE(std::isnan(o.x) || std::isnan(o.y) || std::isnan(o.z)) << y;
  }
}

TEST_F(OrbitTest, TheTurnIsAboutTheCamerasOwnUpAxis) {
  camera.SetDirection({0, 0, -1});
  camera.SetUp({1, 0, 0});
  camera.OrbitTarget(0, 90);
  ExpectNear(Offset(), {0, -5, 0});
}

TEST_F(OrbitTest, TheNewPlaceIsStoredInTheParentsFrame) {
  TDummyCube& rig = scene.Objects().AddNewChild<TDummyCube>();
  rig.SetPosition({1, 2, 3});
  rig.SetScale({2, 2, 2});
  auto moved = scene.Objects().ExtractChild(camera);
  TCamera& child = static_cast<TCamera&>(rig.AddChild(std::move(moved)));
  child.SetPosition({0, 0, 2.5f});
  child.OrbitTarget(0, 90);
  ExpectNear(child.WorldPosition(), {6, 2, 3});
  ExpectNear(child.Position(), {2.5f, 0, 0});
}

TEST_F(OrbitTest, WithoutATargetNothingMoves) {
  camera.SetTargetObject(nullptr);
  camera.OrbitTarget(30, 40);
  EXPECT_EQ(camera.Position(), (TAffineVector{1, 2, 8}));
  camera.SetTargetObject(&target);
  scene.Objects().ExtractChild(target).reset();
  EXPECT_EQ(camera.TargetObject(), nullptr);
  camera.OrbitTarget(30, 40);
  EXPECT_EQ(camera.Position(), (TAffineVector{1, 2, 8}));
}

TEST_F(OrbitTest, TheViewLooksAtTheTarget) {
  camera.SetDirection({1, 0, 0});  // ignored while there is a target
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
  EXPECT_FLOAT_EQ(f.right, 0.1f * 18 / 50);
  EXPECT_FLOAT_EQ(f.top, 0.1f * 18 / 50 / 2);
  EXPECT_FLOAT_EQ(f.left, -f.right);
  camera.SetFocalLength(100);
  EXPECT_FLOAT_EQ(camera.PerspectiveFrustum(200, 400).top, 0.1f * 18 / 100);
  const TFrustum empty = camera.PerspectiveFrustum(0, 0);
  EXPECT_TRUE(std::isfinite(empty.right) && std::isfinite(empty.top));
}

}  // namespace
}  // namespace paseo

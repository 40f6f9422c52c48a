#include <gtest/gtest.h>

#include <cmath>

#include "offscreen_harness.h"
#include "render/view_math.h"
#include "test_shapes.h"

namespace paseo::test {
namespace {

// A floor of one colour seen from above in daylight, a board held over it and the sun coming
// down at 45 degrees from -x, so that the board's shadow falls beside it, at +x.
class DaylightTest : public ::testing::Test {
protected:
  static constexpr int kSize = 96;
  OffscreenHarness& harness = OffscreenHarness::Get();
  DrawList list;
  TestShape floor = MakeFloor(3, 6);
  TestShape board = MakeQuad();

  void SetUp() override {
    list.Clear();
    SetCamera(list, {0, 6, 0.01f}, {0, 0, 0});
    list.view.daylight = true;
    AddSun(list, {1, -1, 0}, 0.6f);
    AddShape(list, floor, IdentityMatrix(), LitMaterial(kFloor));
    AddBoard(-1.2f, false);
  }

  static constexpr TVector kFloor{0.55f, 0.73f, 0.48f, 1};  // sRGB, grass green

  // The board, 1 square, lying 1 above the floor with its middle over x.
  void AddBoard(float x, bool moving) {
    const TMatrix model = CreateScaleMatrix({0.5f, 0.5f, 0.5f}) * CreateRotationMatrix({1, 0, 0}, -1.5708f) *
                          CreateTranslationMatrix({x, 1, 0});
    AddShape(list, board, model, LitMaterial({0.3f, 0.3f, 0.7f, 1}), moving);
  }

  std::array<int, 2> PixelOf(const TAffineVector& world) const { return PixelOfPoint(list, world, kSize); }
  std::array<int, 3> ColourAt(const RgbaImage& image, const TAffineVector& world) const {
    return ColourAtPoint(image, list, world, kSize);
  }
};

int Luminance(const std::array<int, 3>& c) { return (2 * c[0] + 7 * c[1] + c[2]) / 10; }

// In the sun the floor shows its own colour, within a few steps and never much brighter; in the
// board's shadow the same colour, darker but far from black, the hue kept.
TEST_F(DaylightTest, SunlitFloorKeepsItsColourAndTheShadowDarkensIt) {
  const RgbaImage image = harness.Draw(list, kSize, kSize);
  EXPECT_EQ(harness.Renderer().LastFrameStats().glError, 0u);
  const std::array<int, 3> lit = ColourAt(image, {-2.2f, 0, 1.2f});
  const std::array<int, 3> shade = ColourAt(image, {-0.2f, 0, 0});
  const float base[3] = {kFloor.x * 255, kFloor.y * 255, kFloor.z * 255};
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(lit[c], base[c], 0.12f * base[c]) << "sunlit channel " << c;
    EXPECT_LE(lit[c], base[c] * 1.08f) << "sunlit channel " << c;
    EXPECT_GT(shade[c], 0.55f * base[c]) << "shaded channel " << c;
  }
  EXPECT_LT(Luminance(shade), 0.85f * Luminance(lit)) << "no shadow beside the board";
  EXPECT_GT(shade[1], shade[0] + 20) << "the shadow lost the floor's green";
  // Far from the board, on the side away from its shadow, the floor is lit alike.
  EXPECT_NEAR(Luminance(ColourAt(image, {2.2f, 0, -1.2f})), Luminance(lit), 3);
}

// The edge of the shadow is soft: between the shadow and the sun the floor passes through
// values between the two rather than jumping from one to the other.
TEST_F(DaylightTest, TheShadowsEdgeIsSoft) {
  SetCamera(list, {0.3f, 0.15f, 0.001f}, {0.3f, 0, 0});
  const RgbaImage image = harness.Draw(list, kSize, kSize);
  const int shadowLum = Luminance(ColourAt(image, {0.25f, 0, 0}));
  const int sunLum = Luminance(ColourAt(image, {0.35f, 0, 0}));
  ASSERT_LT(shadowLum, sunLum - 20);
  int between = 0;
  const auto [x0, y0] = PixelOf({0.25f, 0, 0});
  const auto [x1, y1] = PixelOf({0.35f, 0, 0});
  for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) {
    const std::uint8_t* p = image.PixelAt(x, y0);
    const int lum = Luminance({p[0], p[1], p[2]});
    between += lum > shadowLum + 4 && lum < sunLum - 4;
  }
  EXPECT_GE(between, 3) << "a hard edge";
}

// The static level's map is drawn once and then kept; moving a static object draws it again.
// What moves casts its shadow from where it is each frame, and the place it left is sunlit again.
TEST_F(DaylightTest, TheLevelsMapIsDrawnOnceAndWhatMovesIsShadowedEachFrame) {
  harness.Draw(list, kSize, kSize);
  harness.Draw(list, kSize, kSize);
  EXPECT_EQ(harness.Renderer().LastFrameStats().shadowMapBuilds, 0);
  list.items[1].model = CreateScaleMatrix({0.5f, 0.5f, 0.5f}) * CreateRotationMatrix({1, 0, 0}, -1.5708f) *
                        CreateTranslationMatrix({-1.0f, 1, 0});
  harness.Draw(list, kSize, kSize);
  EXPECT_EQ(harness.Renderer().LastFrameStats().shadowMapBuilds, 1);

  list.items.pop_back();
  list.batches.pop_back();
  list.materials.pop_back();
  AddBoard(-1.2f, true);
  const RgbaImage first = harness.Draw(list, kSize, kSize);
  EXPECT_EQ(harness.Renderer().LastFrameStats().shadowMapBuilds, 1) << "the board left the static level";
  list.items[1].model = CreateScaleMatrix({0.5f, 0.5f, 0.5f}) * CreateRotationMatrix({1, 0, 0}, -1.5708f) *
                        CreateTranslationMatrix({0.8f, 1, 0});
  const RgbaImage second = harness.Draw(list, kSize, kSize);
  EXPECT_EQ(harness.Renderer().LastFrameStats().shadowMapBuilds, 0);
  const int before = Luminance(ColourAt(first, {-0.2f, 0, 0}));
  const int left = Luminance(ColourAt(second, {-0.2f, 0, 0}));
  const int now = Luminance(ColourAt(second, {1.8f, 0, 0}));
  const int sun = Luminance(ColourAt(second, {-2.2f, 0, 1.2f}));
  EXPECT_LT(before, sun - 20) << "no shadow of what moves";
  EXPECT_NEAR(left, sun, 3) << "the shadow stayed where the board was";
  EXPECT_LT(now, sun - 20) << "the shadow did not follow the board";
}

// Hand-written walkthroughs are lit as before: the same list without daylight draws what the
// scene's lights give (a parallel light per vertex with no shadow).
TEST_F(DaylightTest, WithoutDaylightNothingCastsAShadow) {
  list.view.daylight = false;
  const RgbaImage image = harness.Draw(list, kSize, kSize);
  EXPECT_EQ(ColourAt(image, {-0.2f, 0, 0}), ColourAt(image, {-2.2f, 0, 1.2f}));
  EXPECT_EQ(harness.Renderer().LastFrameStats().shadowMapBuilds, 0);
}

}  // namespace
}  // namespace paseo::test

#include <gtest/gtest.h>

#include <cmath>

#include "offscreen_harness.h"
#include "render/view_math.h"
#include "test_shapes.h"

namespace paseo::test {
namespace {

// glTF surfaces in daylight: a floor facing up, its tangents along +x (s grows along x, t
// along -z, as MakeFloor lays its texture points), under a sun coming down at 45 degrees from
// -x, seen from straight above; a board over the floor's -x half shades part of it.
class SurfaceMapsTest : public ::testing::Test {
protected:
  static constexpr int kSize = 96;
  OffscreenHarness& harness = OffscreenHarness::Get();
  DrawList list;
  TestShape floor = TangentFloor();
  TestShape board = MakeQuad();

  static constexpr TVector kGrey{0.6f, 0.6f, 0.6f, 1};

  static TestShape TangentFloor() {
    TestShape s = MakeFloor(3, 6);
    s.data.tangents.assign(s.data.VertexCount(), TVector{1, 0, 0, 1});
    return s;
  }

  // One colour all over, as a picture of 4 x 4 pixels.
  static TestPicture Plain(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const std::uint8_t c[4] = {r, g, b, 255};
    return MakeChecker(4, 4, c, c);
  }

  // A glTF surface of that colour: not metallic, rough, no maps yet.
  static DrawMaterial Surface(const TVector& colour) {
    DrawMaterial m = LitMaterial(colour);
    m.surface.present = true;
    return m;
  }

  void SetUpScene(const DrawMaterial& floorMaterial, bool withBoard) {
    list.Clear();
    SetCamera(list, {0, 6, 0.01f}, {0, 0, 0});
    list.view.daylight = true;
    AddSun(list, {1, -1, 0}, 0.6f);
    AddShape(list, floor, IdentityMatrix(), floorMaterial);
    if (withBoard) {
      const TMatrix model = CreateScaleMatrix({0.5f, 0.5f, 0.5f}) * CreateRotationMatrix({1, 0, 0}, -1.5708f) *
                            CreateTranslationMatrix({-1.2f, 1, 0});
      AddShape(list, board, model, LitMaterial({0.3f, 0.3f, 0.7f, 1}));
    }
  }

  std::array<int, 3> ColourAt(const RgbaImage& image, const TAffineVector& world) const {
    return ColourAtPoint(image, list, world, kSize);
  }

  RgbaImage Draw() {
    const RgbaImage image = harness.Draw(list, kSize, kSize);
    EXPECT_EQ(harness.Renderer().LastFrameStats().glError, 0u);
    return image;
  }

  // Sunlit floor away from the board, and the floor in its shadow.
  static constexpr TAffineVector kSunlit{2.2f, 0, -1.2f}, kShade{-0.2f, 0, 0};
};

int Luminance(const std::array<int, 3>& c) { return (2 * c[0] + 7 * c[1] + c[2]) / 10; }

// An 8-bit sRGB value as linear light.
float Linear(int v) {
  const float c = static_cast<float>(v) / 255;
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// The normal map turns the light per pixel: a map leaning the normal towards the sun (-x) lights
// the floor more than the flat floor, one leaning it away less, one leaning it along z (across
// the sun's way) about as much as the flat floor's cosine times the lean; a flat map draws what
// no map draws.
TEST_F(SurfaceMapsTest, TheNormalMapTurnsTheSunlightPerPixel) {
  SetUpScene(LitMaterial(kGrey), false);
  const int plain = Luminance(ColourAt(Draw(), kSunlit));
  struct Case {
    const char* name;
    std::uint8_t r, g, b;
    int low, high;  // the sunlit luminance's bounds, relative to the floor without a map
  };
  const Case cases[] = {
      {"flat", 128, 128, 255, -2, 2},
      {"towards the sun", 38, 128, 218, 8, 80},
      {"away from the sun", 218, 128, 218, -80, -15},
      // Along t (towards -z): the sun's cosine falls with the normal's upright part alone.
      {"across the sun's way", 128, 218, 218, -40, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestPicture map = Plain(c.r, c.g, c.b);
    DrawMaterial m = Surface(kGrey);
    m.surface.maps[kNormalMap] = map.Texture(TextureEnv::Modulate);
    SetUpScene(m, false);
    const int lit = Luminance(ColourAt(Draw(), kSunlit));
    EXPECT_GE(lit - plain, c.low);
    EXPECT_LE(lit - plain, c.high);
  }
  // Geometry without tangents ignores the map.
  const TestPicture towards = Plain(38, 128, 218);
  TestShape bare = MakeFloor(3, 6);
  floor = bare;
  floor.revision = TestShape::NewRevision();
  DrawMaterial m = Surface(kGrey);
  m.surface.maps[kNormalMap] = towards.Texture(TextureEnv::Modulate);
  SetUpScene(m, false);
  EXPECT_NEAR(Luminance(ColourAt(Draw(), kSunlit)), plain, 2);
}

// The occlusion map takes away sky fill alone: where the sun shines and in the board's shadow
// the floor loses the same light (in linear terms), so the sunlit floor stays bright while the
// shadow goes nearly black. Half strength takes half as much.
TEST_F(SurfaceMapsTest, TheOcclusionMapDarkensOnlyTheSkyFill) {
  SetUpScene(Surface(kGrey), true);
  const RgbaImage open = Draw();
  const TestPicture black = Plain(0, 0, 0);
  DrawMaterial m = Surface(kGrey);
  m.surface.maps[kOcclusionMap] = black.Texture(TextureEnv::Modulate);
  SetUpScene(m, true);
  const RgbaImage occluded = Draw();
  m.surface.occlusionStrength = 0.5f;
  SetUpScene(m, true);
  const RgbaImage half = Draw();

  const float litLoss = Linear(ColourAt(open, kSunlit)[1]) - Linear(ColourAt(occluded, kSunlit)[1]);
  const float shadeLoss = Linear(ColourAt(open, kShade)[1]) - Linear(ColourAt(occluded, kShade)[1]);
  ASSERT_GT(shadeLoss, 0.05f);
  EXPECT_NEAR(litLoss, shadeLoss, 0.25f * shadeLoss) << "the sun's light was darkened too";
  EXPECT_GT(Luminance(ColourAt(occluded, kSunlit)), 0.6f * Luminance(ColourAt(open, kSunlit)));
  EXPECT_LT(Linear(ColourAt(occluded, kShade)[1]), 0.3f * Linear(ColourAt(open, kShade)[1]));
  const float halfLoss = Linear(ColourAt(open, kShade)[1]) - Linear(ColourAt(half, kShade)[1]);
  EXPECT_NEAR(halfLoss, 0.5f * shadeLoss, 0.15f * shadeLoss);
}

// The emission map shows in shadow as in the sun, times the factor; without the map the floor
// in shadow is dark.
TEST_F(SurfaceMapsTest, TheEmissionMapShowsInShadow) {
  const TestPicture red = Plain(255, 0, 0);
  DrawMaterial m = Surface({0.1f, 0.1f, 0.1f, 1});
  SetUpScene(m, true);
  const std::array<int, 3> dark = ColourAt(Draw(), kShade);
  m.surface.maps[kEmissionMap] = red.Texture(TextureEnv::Modulate);
  SetUpScene(m, true);
  const std::array<int, 3> glowing = ColourAt(Draw(), kShade);
  EXPECT_GT(glowing[0], 200);
  EXPECT_LT(glowing[1], dark[1] + 3);
  EXPECT_LT(dark[0], 60);
  m.surface.emissionFactor = {0.2f, 0.2f, 0.2f};
  SetUpScene(m, true);
  const std::array<int, 3> faint = ColourAt(Draw(), kShade);
  EXPECT_GT(faint[0], dark[0] + 30);
  EXPECT_LT(faint[0], glowing[0] - 60);
}

// Seen where the sun's reflection lies, a smooth surface shows a brighter spot than a rough
// one; a metal's highlight takes its base colour, and away from the spot a metal takes less
// light than a dielectric of the same colour. The metallic-roughness map's green and blue
// scale the factors.
TEST_F(SurfaceMapsTest, SmoothSurfacesShineAndMetalsTintTheirHighlight) {
  const TVector red{0.8f, 0.2f, 0.2f, 1};
  const auto peak = [&](const DrawMaterial& m) {
    SetUpScene(m, false);
    SetCamera(list, {3, 3, 0.01f}, {0, 0, 0});
    const RgbaImage image = Draw();
    std::array<int, 3> best{0, 0, 0};
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const std::uint8_t* p = image.PixelAt(x, y);
        if (Luminance({p[0], p[1], p[2]}) > Luminance(best)) best = {p[0], p[1], p[2]};
      }
    return best;
  };
  DrawMaterial rough = Surface(red), smooth = Surface(red), metal = Surface(red);
  rough.surface.roughness = 0.8f;
  smooth.surface.roughness = 0.3f;
  // Rough enough for its spot not to go white through the tone curve.
  metal.surface.roughness = 0.6f;
  metal.surface.metallic = 1;
  const std::array<int, 3> roughPeak = peak(rough), smoothPeak = peak(smooth), metalPeak = peak(metal);
  EXPECT_GT(Luminance(smoothPeak), Luminance(roughPeak) + 30);
  // The dielectric's highlight is white light over red, the metal's red light.
  EXPECT_GT(smoothPeak[1], 150);
  EXPECT_GT(metalPeak[0], metalPeak[1] + 80);
  EXPECT_GT(metalPeak[0], 200);

  // A metallic-roughness map of green 255 (roughness as the factor) and blue 0 (no metal) turns
  // the metal into the smooth dielectric.
  const TestPicture dielectric = Plain(0, 255, 0);
  DrawMaterial mapped = smooth;
  mapped.surface.metallic = 1;
  mapped.surface.maps[kMetalRoughMap] = dielectric.Texture(TextureEnv::Modulate);
  const std::array<int, 3> mappedPeak = peak(mapped);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(mappedPeak[c], smoothPeak[c], 6) << "channel " << c;

  // Away from the spot (the camera overhead), the metal takes less light than the dielectric.
  SetUpScene(metal, false);
  const int metalLit = Luminance(ColourAt(Draw(), kSunlit));
  SetUpScene(smooth, false);
  const int dielectricLit = Luminance(ColourAt(Draw(), kSunlit));
  EXPECT_LT(metalLit, dielectricLit - 15);
}

// Without daylight the maps draw nothing: the generic lighting keeps its pixels.
TEST_F(SurfaceMapsTest, OnlyDaylightReadsTheSurface) {
  SetUpScene(LitMaterial(kGrey), true);
  list.view.daylight = false;
  const RgbaImage plain = Draw();
  const TestPicture map = Plain(38, 128, 218), black = Plain(0, 0, 0), red = Plain(255, 0, 0);
  DrawMaterial m = Surface(kGrey);
  m.surface.metallic = 1;
  m.surface.maps[kNormalMap] = map.Texture(TextureEnv::Modulate);
  m.surface.maps[kOcclusionMap] = black.Texture(TextureEnv::Modulate);
  m.surface.maps[kEmissionMap] = red.Texture(TextureEnv::Modulate);
  SetUpScene(m, true);
  list.view.daylight = false;
  EXPECT_EQ(Draw().pixels, plain.pixels);
}

}  // namespace
}  // namespace paseo::test

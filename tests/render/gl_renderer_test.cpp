#include <gtest/gtest.h>

#include <cmath>

#include "golden.h"
#include "offscreen_harness.h"
#include "platform/core/exceptions.h"
#include "render/internal/gpu_cache.h"
#include "render/render_error.h"
#include "render/view_math.h"
#include "test_shapes.h"

namespace paseo::test {
namespace {

constexpr std::uint8_t kWhite[4] = {255, 255, 255, 255};
constexpr std::uint8_t kBlue[4] = {40, 60, 200, 255};

TMatrix At(float x, float y, float z, float scale = 1) {
  return CreateScaleMatrix({scale, scale, scale}) * CreateTranslationMatrix({x, y, z});
}

std::array<int, 4> Pixel(const RgbaImage& image, int x, int y) {
  const std::uint8_t* p = image.PixelAt(x, y);
  return {p[0], p[1], p[2], p[3]};
}

class GlRendererTest : public ::testing::Test {
protected:
  OffscreenHarness& harness = OffscreenHarness::Get();
  DrawList list;

  void SetUp() override {
    list.Clear();
    SetCamera(list, {0, 0, 3}, {0, 0, 0});
  }
};

TEST_F(GlRendererTest, ClearsToTheBackgroundAndDrawsAnUnlitQuad) {
  list.view.background = {0, 0, 1, 1};
  const TestShape quad = MakeQuad();
  AddShape(list, quad, At(0, 0, 0, 0.5f), Unlit({1, 0, 0, 1}));
  const RgbaImage image = harness.Draw(list, 32, 32);
  EXPECT_EQ(Pixel(image, 16, 16), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(Pixel(image, 1, 1), (std::array<int, 4>{0, 0, 255, 255}));
}

// The sky fills the view behind what is drawn: the horizon's colour at and below the horizon,
// more of the zenith's the higher a pixel looks, so it turns with the camera; what is drawn
// covers it, and it adds no draw call and no error.
TEST_F(GlRendererTest, TheSkyLiesBehindEverythingAndTurnsWithTheCamera) {
  list.view.sky = true;
  list.view.skyHorizon = {0.8f, 0.85f, 0.9f, 1};
  list.view.skyZenith = {0.2f, 0.4f, 0.8f, 1};
  const auto red = [](const RgbaImage& image, int x, int y) { return Pixel(image, x, y)[0]; };
  // Looking level, the view reaches 30 degrees up and down.
  SetCamera(list, {0, 0, 0}, {0, 0, -1});
  const TestShape quad = MakeQuad();
  AddShape(list, quad, At(0.6f, 0.6f, -2, 0.2f), Unlit({1, 0, 0, 1}));
  const RgbaImage level = harness.Draw(list, 64, 64);
  EXPECT_EQ(harness.Renderer().LastFrameStats().drawCalls, 1);
  EXPECT_EQ(harness.Renderer().LastFrameStats().glError, 0u);
  EXPECT_EQ(Pixel(level, 48, 16), (std::array<int, 4>{255, 0, 0, 255})) << "the quad is behind the sky";
  // Below the horizon, the horizon's colour; above it, a gradient to near the top, whose
  // 30 degrees (a sine of 1/2) take 3/4 of the way to the zenith's colour (red 0.8 -> 0.35).
  for (const int y : {40, 50, 63}) EXPECT_NEAR(red(level, 10, y), 204, 2) << "row " << y;
  EXPECT_NEAR(red(level, 32, 0), 89, 6);
  for (int y = 1; y < 32; ++y) EXPECT_GE(red(level, 10, y), red(level, 10, y - 1)) << "row " << y;
  EXPECT_LT(red(level, 10, 16), red(level, 10, 31) - 20);
  // Looking 80 degrees up it is the zenith's colour all but; looking down, the horizon's.
  SetCamera(list, {0, 0, 0}, {0, 5.67f, -1});
  const RgbaImage up = harness.Draw(list, 64, 64);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(Pixel(up, 32, 32)[c], (std::array<int, 3>{51, 102, 204})[c], 1) << "channel " << c;
  SetCamera(list, {0, 0, 0}, {0, -1, -1});
  const RgbaImage down = harness.Draw(list, 64, 64);
  for (const int y : {0, 32, 63}) EXPECT_NEAR(red(down, 32, y), 204, 2) << "row " << y;
}

// Omni, spot and parallel lights on spheres and a floor, with specular highlights. Lighting is
// per vertex, so the floor is fine enough for the spot's pool to keep its round edge.
TEST_F(GlRendererTest, LightKinds) {
  const TestShape sphere = MakeSphere(24, 16);
  const TestShape floor = MakeFloor(3, 30);
  SetCamera(list, {0, 2.2f, 4.5f}, {0, 0.2f, 0}, 1.5f);
  DrawMaterial shiny;
  shiny.front.diffuse = {0.9f, 0.5f, 0.2f, 1};
  shiny.front.specular = {1, 1, 1, 1};
  shiny.front.shininess = 32;
  DrawMaterial matte;
  matte.front.diffuse = {0.7f, 0.7f, 0.7f, 1};
  AddShape(list, floor, At(0, -0.6f, 0), matte);
  AddShape(list, sphere, At(-1.2f, 0, 0, 0.6f), shiny);
  AddShape(list, sphere, At(1.2f, 0, 0, 0.6f), shiny);

  DrawLight omni;
  omni.kind = LightKind::Omni;
  omni.position = {-2, 2, 2};
  omni.diffuse = {0.8f, 0.8f, 0.8f, 1};
  omni.linearAttenuation = 0.1f;
  DrawLight spot;
  spot.kind = LightKind::Spot;
  spot.position = {1.2f, 3, 0};
  spot.direction = {0, -1, 0};
  spot.spotCutoff = 20;
  spot.spotExponent = 4;
  spot.diffuse = {0.4f, 0.6f, 1, 1};
  DrawLight sun;
  sun.kind = LightKind::Parallel;
  sun.direction = {1, -1, -0.5f};
  sun.diffuse = {0.3f, 0.3f, 0.2f, 1};
  sun.specular = {0, 0, 0, 1};
  list.lights = {omni, spot, sun};
  EXPECT_TRUE(MatchesGolden(harness.Draw(list, 96, 64), "light_kinds"));
}

// Batches are drawn with programs made for what they use; the generic program, which reads
// every feature from uniforms, must draw the same pixels.
TEST_F(GlRendererTest, SpecialisedProgramsDrawWhatTheGenericOneDraws) {
  const TestShape sphere = MakeSphere(24, 16);
  const TestShape floor = MakeFloor(3, 6);
  const TestShape quad = MakeQuad();
  SetCamera(list, {0, 2.2f, 4.5f}, {0, 0.2f, 0}, 1.5f);
  list.view.fog = true;
  list.view.fogStart = 3;
  list.view.fogEnd = 9;
  list.view.fogColour = {0.6f, 0.6f, 0.7f, 1};
  constexpr std::uint8_t clear[4] = {255, 255, 255, 0};
  const TestPicture checker = MakeChecker(4, 2, kWhite, kBlue);
  const TestPicture holes = MakeChecker(4, 2, kWhite, clear);
  DrawMaterial shiny;
  shiny.front.diffuse = {0.9f, 0.5f, 0.2f, 1};
  shiny.front.specular = {1, 1, 1, 1};
  shiny.front.shininess = 32;
  DrawMaterial tiles;
  tiles.texture = checker.Texture(TextureEnv::Modulate);
  DrawMaterial cutOut = Unlit({0.2f, 0.8f, 0.2f, 1});
  cutOut.texture = holes.Texture(TextureEnv::Modulate);
  cutOut.blend = BlendKind::AlphaTest50;
  cutOut.fog = false;
  AddShape(list, floor, At(0, -0.6f, 0), tiles);
  AddShape(list, sphere, At(-1.2f, 0, 0, 0.6f), shiny);
  AddShape(list, quad, At(1.2f, 0, 0, 0.6f), cutOut);
  // Dim lights, so that no colour reaches its clamp and every term shows.
  DrawLight omni;
  omni.position = {-2, 2, 2};
  omni.diffuse = {0.4f, 0.4f, 0.4f, 1};
  omni.linearAttenuation = 0.1f;
  DrawLight spot;
  spot.kind = LightKind::Spot;
  spot.position = {1.2f, 3, 0};
  spot.direction = {0, -1, 0};
  spot.spotCutoff = 20;
  spot.spotExponent = 4;
  spot.diffuse = {0.2f, 0.3f, 0.4f, 1};
  DrawLight sun;
  sun.kind = LightKind::Parallel;
  sun.direction = {1, -1, -0.5f};
  sun.diffuse = {0.3f, 0.3f, 0.2f, 1};
  for (const std::vector<DrawLight>& lights : {std::vector<DrawLight>{}, std::vector<DrawLight>{omni},
                                               std::vector<DrawLight>{omni, spot, sun}}) {
    list.lights = lights;
    const RgbaImage specialised = harness.Draw(list, 96, 64);
    EXPECT_EQ(harness.Renderer().LastFrameStats().specialisedDraws, harness.Renderer().LastFrameStats().drawCalls);
    harness.Renderer().SetSpecialisedPrograms(false);
    const RgbaImage generic = harness.Draw(list, 96, 64);
    harness.Renderer().SetSpecialisedPrograms(true);
    EXPECT_LE(CompareImages(specialised, generic, 1).pixelsOver, 0) << lights.size() << " lights";
    EXPECT_EQ(harness.Renderer().LastFrameStats().glError, 0u);
  }
}

// A floor running from the eye into the distance: clear up to the fog start, fog colour from
// its end on. The right half ignores fog.
TEST_F(GlRendererTest, LinearFogRamp) {
  const TestShape floor = MakeFloor(1, 1);
  SetCamera(list, {0, 10, 0}, {0, 0, -20});
  list.view.fog = true;
  list.view.fogStart = 4;
  list.view.fogEnd = 40;
  list.view.fogColour = {0.75f, 0.75f, 0.75f, 1};
  list.view.background = {0.75f, 0.75f, 0.75f, 1};
  DrawMaterial fogged = Unlit({0.1f, 0.3f, 0.1f, 1});
  DrawMaterial clear = Unlit({0.3f, 0.1f, 0.1f, 1});
  clear.fog = false;
  AddShape(list, floor, CreateScaleMatrix({10, 1, 30}) * CreateTranslationMatrix({-10, 0, -30}), fogged);
  AddShape(list, floor, CreateScaleMatrix({10, 1, 30}) * CreateTranslationMatrix({10, 0, -30}), clear);
  const RgbaImage image = harness.Draw(list, 64, 64);
  EXPECT_TRUE(MatchesGolden(image, "fog_ramp"));
}

// Each blending mode draws a quad whose texture's alpha rises from left to right over a
// checkered background.
TEST_F(GlRendererTest, BlendingModes) {
  const TestShape quad = MakeQuad();
  const TestPicture checker = MakeChecker(8, 1, kWhite, kBlue);
  const TestPicture ramp = MakeAlphaRamp(16, {255, 96, 0});
  SetCamera(list, {0, 0, 5}, {0, 0, 0}, 3.0f);
  DrawMaterial background = Unlit({1, 1, 1, 1});
  background.texture = checker.Texture(TextureEnv::Modulate);
  background.texture.scale = {4, 1, 1};
  AddShape(list, quad, CreateScaleMatrix({8, 2.5f, 1}) * CreateTranslationMatrix({0, 0, -0.5f}), background);
  const BlendKind kinds[] = {BlendKind::Opaque, BlendKind::Transparency, BlendKind::Additive,
                             BlendKind::AlphaTest50, BlendKind::AlphaTest100, BlendKind::Modulate};
  for (int i = 0; i < 6; ++i) {
    DrawMaterial m = Unlit({1, 1, 1, 1});
    m.blend = kinds[i];
    m.texture = ramp.Texture(TextureEnv::Modulate);
    AddShape(list, quad, At(-6.25f + 2.5f * static_cast<float>(i), 0, 0, 1.1f), m);
  }
  EXPECT_TRUE(MatchesGolden(harness.Draw(list, 192, 64), "blending_modes"));
}

// Decal, modulate, blend and replace of a half-transparent checker over an orange surface.
TEST_F(GlRendererTest, TextureModes) {
  const TestShape quad = MakeQuad();
  constexpr std::uint8_t clearWhite[4] = {255, 255, 255, 128};
  constexpr std::uint8_t solidBlue[4] = {40, 60, 200, 255};
  const TestPicture checker = MakeChecker(4, 1, clearWhite, solidBlue);
  SetCamera(list, {0, 0, 5}, {0, 0, 0}, 2.0f);
  const TextureEnv modes[] = {TextureEnv::Decal, TextureEnv::Modulate, TextureEnv::Blend, TextureEnv::Replace};
  for (int i = 0; i < 4; ++i) {
    DrawMaterial m = Unlit({1, 0.6f, 0.2f, 1});
    m.texture = checker.Texture(modes[i]);
    AddShape(list, quad, At(-3.3f + 2.2f * static_cast<float>(i), 0, 0), m);
  }
  EXPECT_TRUE(MatchesGolden(harness.Draw(list, 128, 64), "texture_modes"));
}

// Fill, lines and points, lit; the far side's edges and corners show the back material.
TEST_F(GlRendererTest, PolygonModes) {
  const TestShape sphere = MakeSphere(12, 8);
  SetCamera(list, {0, 0, 5}, {0, 0, 0}, 3.0f);
  DrawLight light;
  light.position = {0, 3, 5};
  list.lights = {light};
  const FillKind fills[] = {FillKind::Fill, FillKind::Lines, FillKind::Points};
  for (int i = 0; i < 3; ++i) {
    DrawMaterial m;
    m.front.diffuse = {0.3f, 0.9f, 0.4f, 1};
    m.back.diffuse = {0.9f, 0.3f, 0.4f, 1};
    m.fill = fills[i];
    AddShape(list, sphere, At(-2.6f + 2.6f * static_cast<float>(i), 0, 0, 1.1f), m);
  }
  EXPECT_TRUE(MatchesGolden(harness.Draw(list, 144, 48), "polygon_modes"));
}

// A face seen from behind is lit with the back material; clockwise winding swaps the sides.
TEST_F(GlRendererTest, BackFacesUseTheBackMaterialAndWindingCanBeInverted) {
  TestShape quad = MakeQuad();
  DrawLight light;
  light.position = {0, 0, 5};
  list.lights = {light};
  DrawMaterial m;
  m.front.diffuse = {1, 0, 0, 1};
  m.front.ambient = {0, 0, 0, 1};
  m.back.diffuse = {0, 1, 0, 1};
  m.back.ambient = {0, 0, 0, 1};
  AddShape(list, quad, At(0, 0, 0, 0.5f), m);
  const auto front = Pixel(harness.Draw(list, 16, 16), 8, 8);
  EXPECT_GT(front[0], 200);
  EXPECT_EQ(front[1], 0);
  // Inverted winding comes with inverted normals (the readers build them so).
  TestShape invertedQuad = MakeQuad();
  for (TAffineVector& n : invertedQuad.normals) n = -n;
  list.items[0].geometry = invertedQuad.Ref();
  list.items[0].invertWinding = true;
  const auto inverted = Pixel(harness.Draw(list, 16, 16), 8, 8);
  EXPECT_EQ(inverted[0], 0);
  EXPECT_GT(inverted[1], 200);
  // Turned away from the eye: the back face shows, its normal facing the light.
  list.items[0].invertWinding = false;
  list.items[0].geometry = quad.Ref();
  list.items[0].model = CreateRotationMatrix({0, 1, 0}, DegToRad(180)) * At(0, 0, 0, 0.5f);
  const auto back = Pixel(harness.Draw(list, 16, 16), 8, 8);
  EXPECT_EQ(back[0], 0);
  EXPECT_GT(back[1], 200);
}

// A one-sided material's back faces are not drawn, whichever winding faces the viewer; a
// two-sided one in the same list still shows its back.
TEST_F(GlRendererTest, OneSidedMaterialsDrawNoBackFaces) {
  TestShape quad = MakeQuad();
  DrawMaterial oneSided;
  oneSided.lighting = false;
  oneSided.front.diffuse = oneSided.back.diffuse = {1, 0, 0, 1};
  oneSided.cullBack = true;
  list.view.background = {0, 0, 1, 1};
  const TMatrix turned = CreateRotationMatrix({0, 1, 0}, DegToRad(180));
  struct Case {
    const char* what;
    bool turnedAway, invertWinding, cullBack;
    bool drawn;
  };
  const Case cases[] = {
      {"front", false, false, true, true},
      {"back", true, false, true, false},
      {"front of inverted winding", true, true, true, true},
      {"back of inverted winding", false, true, true, false},
      {"back, two-sided", true, false, false, true},
  };
  for (const Case& c : cases) {
    list.items.clear();
    list.batches.clear();
    list.materials.clear();
    DrawMaterial m = oneSided;
    m.cullBack = c.cullBack;
    AddShape(list, quad, (c.turnedAway ? turned : IdentityMatrix()) * At(0, 0, 0, 0.5f), m);
    list.items[0].invertWinding = c.invertWinding;
    const auto pixel = Pixel(harness.Draw(list, 16, 16), 8, 8);
    EXPECT_EQ(pixel[0] > 200, c.drawn) << c.what;
    EXPECT_EQ(pixel[2] > 200, !c.drawn) << c.what;
  }
}

// Layers combine after the texture and the light map, each with its own mode, transform and
// coordinate set; vertex colours stand for the material's colour.
TEST_F(GlRendererTest, TextureLayersAndVertexColours) {
  TestShape quad = MakeQuad();
  quad.data.colours = {{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}};
  // The second coordinate set maps the whole quad to the texture's left half; the texture
  // points would reach its right half at the centre.
  quad.data.extraCoords[0] = {{0.25f, 0}, {0.25f, 0}, {0.25f, 1}, {0.25f, 1}};
  constexpr std::uint8_t grey[4] = {128, 128, 128, 255};
  constexpr std::uint8_t yellow[4] = {255, 255, 0, 255};
  const TestPicture halfGrey = MakeChecker(2, 2, grey, grey);
  TestPicture halves = MakeChecker(2, 2, kWhite, kWhite);
  for (std::size_t k = 0; k < 4; ++k) halves.rgba[k] = halves.rgba[8 + k] = yellow[k];
  DrawMaterial m = Unlit({1, 0, 0, 1});  // replaced by the vertex colour, blue
  m.layers[0] = halfGrey.Texture(TextureEnv::Replace);
  m.layers[1] = halves.Texture(TextureEnv::Modulate);
  m.layers[1].coordSet = 1;
  m.layerCount = 2;
  AddShape(list, quad, At(0, 0, 0, 0.5f), m);
  EXPECT_EQ(Pixel(harness.Draw(list, 16, 16), 8, 8), (std::array<int, 4>{128, 128, 0, 255}));
  // Without layers the vertex colour shows.
  list.materials[0].layerCount = 0;
  EXPECT_EQ(Pixel(harness.Draw(list, 16, 16), 8, 8), (std::array<int, 4>{0, 0, 255, 255}));
}

// A fine checker seen small: mipmaps average it to grey, nearest sampling picks black or white.
TEST_F(GlRendererTest, MipmapFiltersAverageDistantTextures) {
  const TestShape quad = MakeQuad();
  constexpr std::uint8_t black[4] = {0, 0, 0, 255};
  const TestPicture fine = MakeChecker(64, 1, kWhite, black);
  DrawMaterial m = Unlit({1, 1, 1, 1});
  m.texture = fine.Texture(TextureEnv::Replace);
  m.texture.minFilter = MinFilterKind::LinearMipmapLinear;
  AddShape(list, quad, At(0, 0, 0, 0.5f), m);
  int r = Pixel(harness.Draw(list, 16, 16), 8, 8)[0];
  EXPECT_NEAR(r, 128, 24);
  list.materials[0].texture.minFilter = MinFilterKind::Nearest;
  list.materials[0].texture.revision = TestShape::NewRevision();
  r = Pixel(harness.Draw(list, 16, 16), 8, 8)[0];
  EXPECT_TRUE(r == 0 || r == 255) << r;
}

TEST_F(GlRendererTest, StaticGeometryAndTexturesUploadOncePerChange) {
  TestShape quad = MakeQuad();
  const TestPicture checker = MakeChecker(4, 1, kWhite, kBlue);
  DrawMaterial m = Unlit({1, 1, 1, 1});
  m.texture = checker.Texture(TextureEnv::Modulate);
  AddShape(list, quad, At(0, 0, 0), m);
  harness.Draw(list, 16, 16);
  harness.Draw(list, 16, 16);
  const RenderStats& stats = harness.Renderer().LastFrameStats();
  EXPECT_EQ(stats.geometryUploads, 0);
  EXPECT_EQ(stats.textureUploads, 0);
  EXPECT_EQ(stats.uploadedBytes, 0);
  EXPECT_EQ(stats.drawCalls, 1);

  quad.revision = TestShape::NewRevision();
  list.items[0].geometry = quad.Ref();
  list.materials[0].texture.revision = TestShape::NewRevision();
  harness.Draw(list, 16, 16);
  EXPECT_EQ(harness.Renderer().LastFrameStats().geometryUploads, 1);
  EXPECT_EQ(harness.Renderer().LastFrameStats().textureUploads, 1);
}

// A kind of batch gets its program the first time it is drawn, and only then (a renderer of
// its own, since the shared one has drawn other tests' batches).
TEST_F(GlRendererTest, ProgramsAreBuiltOnFirstUse) {
  const TestShape quad = MakeQuad();
  AddShape(list, quad, At(0, 0, 0), Unlit({1, 0, 0, 1}));
  harness.Draw(list, 16, 16);  // makes the harness's context current with a framebuffer
  GlRenderer renderer;
  renderer.Render(list, 16, 16);
  EXPECT_EQ(renderer.LastFrameStats().programLinks, 1);
  renderer.Render(list, 16, 16);
  EXPECT_EQ(renderer.LastFrameStats().programLinks, 0);
  EXPECT_EQ(renderer.LastFrameStats().drawCalls, 1);
}

TEST_F(GlRendererTest, DynamicGeometryIsRefreshedEveryFrame) {
  TestShape quad = MakeQuad();
  AddShape(list, quad, At(0, 0, 0, 0.4f), Unlit({1, 1, 1, 1}), true);
  RgbaImage image = harness.Draw(list, 32, 32);
  EXPECT_EQ(Pixel(image, 6, 16)[0], 0);
  for (TAffineVector& p : quad.positions) p.x *= 3;
  image = harness.Draw(list, 32, 32);
  EXPECT_EQ(Pixel(image, 6, 16)[0], 255);
  const RenderStats& stats = harness.Renderer().LastFrameStats();
  EXPECT_EQ(stats.geometryUploads, 0);
  EXPECT_EQ(stats.dynamicUploads, 1);
  EXPECT_EQ(stats.uploadedBytes, static_cast<std::int64_t>(8 * sizeof(TAffineVector)));
}

// A static mesh with buffers of its own sends its normals packed; lit, it draws as the same
// mesh sent with float normals (a moving one), and once it starts moving its buffer is built
// anew for floats, its new normals showing.
TEST_F(GlRendererTest, PackedNormalsLightAsFloatOnesAndGiveWayWhenTheMeshMoves) {
  harness.Renderer().SetSharedBuffers(false);
  TestShape quad = MakeQuad();
  const TAffineVector leaning = Normalized(TAffineVector{0.3f, -0.4f, 0.866f});
  for (TAffineVector& n : quad.normals) n = leaning;
  DrawMaterial lit;
  lit.front.diffuse = {0.9f, 0.8f, 0.7f, 1};
  AddShape(list, quad, At(0, 0, 0, 0.6f), lit);
  DrawLight light;
  light.kind = LightKind::Parallel;
  light.direction = {-0.5f, 0.2f, -1};
  list.lights = {light};
  const RgbaImage packed = harness.Draw(list, 32, 32);
  EXPECT_EQ(harness.Renderer().LastFrameStats().glError, 0u);
  list.items[0].geometry.dynamic = true;
  const RgbaImage floats = harness.Draw(list, 32, 32);
  EXPECT_EQ(harness.Renderer().LastFrameStats().glError, 0u);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(Pixel(packed, 16, 16)[c], Pixel(floats, 16, 16)[c], 1) << c;
  for (TAffineVector& n : quad.normals) n = {0, 0, 1};
  const RgbaImage turned = harness.Draw(list, 32, 32);
  EXPECT_EQ(harness.Renderer().LastFrameStats().glError, 0u);
  EXPECT_NE(Pixel(turned, 16, 16), Pixel(floats, 16, 16));
  harness.Renderer().SetSharedBuffers(true);
}

TEST(PackNormalsTest, TenBitsAComponentClampedAndNumbersOnly) {
  const TAffineVector normals[] = {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {2, -3, 0.5f}, {NAN, 0, 1}};
  std::vector<std::uint32_t> out;
  render_internal::PackNormals(normals, 5, out);
  const std::uint32_t expected[] = {511u, 513u << 10, 511u << 20, 511u | (513u << 10) | (256u << 20), 511u << 20};
  ASSERT_EQ(out.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(out[static_cast<std::size_t>(i)], expected[i]) << i;
}

TEST_F(GlRendererTest, OneDrawCallPerBatch) {
  const TestShape quad = MakeQuad();
  AddShape(list, quad, At(0, 0, 0), Unlit({1, 0, 0, 1}));
  list.items[0].batchCount = 2;
  list.batches[0].indexCount = 3;
  list.batches.push_back({3, 3, static_cast<std::uint32_t>(list.materials.size())});
  list.materials.push_back(Unlit({0, 1, 0, 1}));
  const RgbaImage image = harness.Draw(list, 32, 32);
  EXPECT_EQ(harness.Renderer().LastFrameStats().drawCalls, 2);
  // The first triangle (lower right) is red, the second (upper left) green.
  EXPECT_EQ(Pixel(image, 24, 24), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(Pixel(image, 8, 8), (std::array<int, 4>{0, 255, 0, 255}));
}

TEST_F(GlRendererTest, RejectsIndicesOutsideTheGeometryAndBatchesOutsideTheIndices) {
  TestShape quad = MakeQuad();
  quad.data.indices.push_back(4);
  quad.data.indices.push_back(0);
  quad.data.indices.push_back(1);
  AddShape(list, quad, At(0, 0, 0), Unlit({1, 0, 0, 1}));
  EXPECT_THROW(harness.Draw(list, 16, 16), EAssertionFailed);

  list.Clear();
  SetCamera(list, {0, 0, 3}, {0, 0, 0});
  const TestShape good = MakeQuad();
  AddShape(list, good, At(0, 0, 0), Unlit({1, 0, 0, 1}));
  list.batches[0].indexCount = 9;
  EXPECT_THROW(harness.Draw(list, 16, 16), EAssertionFailed);
}

TEST(GatherPositionsNormalsTest, SourcesOutsideTheListsGiveZeroPositionsAndTheDefaultNormal) {
  GeometryData data;
  data.positionSource = {0, 1, 7};
  data.normalSource = {1, GeometryData::kNoSource, 9};
  const TAffineVector positions[2] = {{1, 2, 3}, {4, 5, 6}};
  const TAffineVector normals[2] = {{1, 0, 0}, {0, 1, 0}};
  GeometryRef ref;
  ref.data = &data;
  ref.positions = positions;
  ref.positionCount = 2;
  ref.normals = normals;
  ref.normalCount = 2;
  std::vector<TAffineVector> out;
  render_internal::GatherPositionsNormals(ref, out);
  const std::vector<TAffineVector> expected = {{1, 2, 3}, {4, 5, 6}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}};
  EXPECT_EQ(out, expected);
}

// EGL has one display per process; a second context that comes and goes must not end it for
// the first.
TEST(OffscreenContextTest, ContextsOutliveOthersOnTheSameDisplay) {
  OffscreenHarness& harness = OffscreenHarness::Get();
  { OffscreenContext other(8, 8); }
  DrawList list;
  SetCamera(list, {0, 0, 3}, {0, 0, 0});
  list.view.background = {0, 1, 0, 1};
  EXPECT_EQ(harness.Draw(list, 4, 4).PixelAt(2, 2)[1], 255);
}

TEST(OffscreenContextTest, RefusesSizesOutOfRange) {
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  EXPECT_THROW(OffscreenContext(0, 10), ERenderError);
  EXPECT_THROW(OffscreenContext(10, 9000), ERenderError);
  EXPECT_THROW(OffscreenHarness::Get().Context().Resize(-1, 4), ERenderError);
}

}  // namespace
}  // namespace paseo::test

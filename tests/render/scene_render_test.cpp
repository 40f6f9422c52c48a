#include <gtest/gtest.h>

#include "golden.h"
#include "models/actor.h"
#include "models/base_mesh.h"
#include "models/face_groups.h"
#include "models/mesh_object.h"
#include "models/mesh_object_list.h"
#include "models/morphable_mesh_object.h"
#include "offscreen_harness.h"
#include "platform/materials/material_library.h"
#include "platform/scene/camera.h"
#include "platform/scene/dummy_cube.h"
#include "platform/scene/light_source.h"
#include "platform/scene/scene.h"
#include "platform/scene/shapes.h"
#include "render/scene_draw_list.h"
#include "render/scene_renderer.h"

namespace paseo::test {
namespace {

TPicture Checker(int size, int cell, TVector a, TVector b) {
  TPicture picture(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Cells whose column and row numbers add up to an even number take the first colour, so the
      // cell at (0, 0) has colour a.
      const TVector& c = ((x / cell + y / cell) % 2 == 0) ? a : b;
      std::uint8_t* p = picture.PixelAt(x, y);
      // Colours run from 0 to 1; adding a half rounds to the nearest byte, so 0.2 becomes 51 and
      // 0.8 becomes 204.
      for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(c[k] * 255.0f + 0.5f);
    }
  return picture;
}

void EnableTexture(TTexture& texture, TPicture picture, TTextureMode mode) {
  texture.Image().SetPicture(std::move(picture));
  texture.SetDisabled(false);
  texture.SetTextureMode(mode);
  // Nearest filtering keeps texel edges hard and leaves mipmaps out. A caller that wants a smooth
  // picture sets the magnifying filter again after this call.
  texture.SetMinFilter(miNearest);
  texture.SetMagFilter(maNearest);
}

// A camera, a light and room for objects.
// A morphable triangle of two frames: small about the view's centre (frame 0, applied), then
// eight times larger, so that it covers the corner pixel (1, 14) of a 16 x 16 view.
void AddGrowingTriangle(TBaseMesh& mesh) {
  TMorphableMeshObject& mo = TMorphableMeshObject::CreateAttached(mesh.MeshObjects);
  mo.Layout = mlTriangleList;
  TMeshMorphTarget& small = TMeshMorphTarget::CreateAttached(mo.TargetList);
  TMeshMorphTarget& large = TMeshMorphTarget::CreateAttached(mo.TargetList);
  for (const TAffineVector& p : {TAffineVector{-0.2f, -0.2f, 0}, TAffineVector{0.2f, -0.2f, 0}, TAffineVector{0, 0.2f, 0}}) {
    small.Positions.Add(p);
    // The corner at (-0.2, -0.2) goes to (-1.6, -1.6), with the same corner order and the same
    // facing in both frames.
    large.Positions.Add(p * 8);
  }
  // Puts frame 0 into the object before the change is announced, so that the first build finds
  // positions to work with.
  mo.ApplyTarget(0);
  mesh.NotifyStructureChanged();
}

class SceneRenderTest : public ::testing::Test {
protected:
  OffscreenHarness& harness = OffscreenHarness::Get();
  TScene scene;
  // The scene owns the objects made here and must be declared before these references, whose
  // initialisers add to it.
  TCamera& camera = scene.Objects().AddNewChild<TCamera>();
  TLightSource& light = scene.Objects().AddNewChild<TLightSource>();
  SceneDrawListBuilder builder;
  DrawList list;

  void SetUp() override {
    // Looks down the negative z axis, so an object at the origin lies 4 units ahead.
    camera.SetPosition({0, 0, 4});
    camera.SetDirection({0, 0, -1});
    light.SetPosition({2, 3, 4});
  }

  RgbaImage Draw(int width, int height, const ViewSettings& settings = {}) {
    // Build starts the list afresh, so nothing of an earlier frame is left in it.
    builder.Build(scene, camera, width, height, settings, list);
    return harness.Draw(list, width, height);
  }

  // The model drawn by a mesh scene object, without the scene walk.
  RgbaImage DrawModel(const MeshDrawSource& source, int width, int height) {
    // Sets up the view and the lights and has to come first: the mesh objects are then added to
    // the list it began.
    builder.Build(scene, camera, width, height, {}, list);
    builder.AddMeshObjects(source, source.owner->WorldMatrix(), list);
    return harness.Draw(list, width, height);
  }
};

TEST_F(SceneRenderTest, LitTexturedCubeModulatesTheLitColour) {
  // Off all three axes, so that three faces of the cube show at once with different light on them.
  camera.SetPosition({2.2f, 1.8f, 3});
  TCube& cube = scene.Objects().AddNewChild<TCube>();
  camera.SetTargetObject(&cube);
  cube.Material().FrontProperties().SetDiffuse({1, 0.8f, 0.6f, 1});
  EnableTexture(cube.Material().Texture(), Checker(4, 1, {1, 1, 1, 1}, {0.2f, 0.4f, 0.9f, 1}), tmModulate);
  EXPECT_TRUE(MatchesGolden(Draw(64, 64), "textured_cube"));
}

TEST_F(SceneRenderTest, UnchangedScenesUploadNothingAndChangesUploadOnce) {
  TCube& cube = scene.Objects().AddNewChild<TCube>();
  EnableTexture(cube.Material().Texture(), Checker(4, 1, {1, 1, 1, 1}, {0, 0, 1, 1}), tmModulate);
  TSphere& sphere = scene.Objects().AddNewChild<TSphere>();
  sphere.SetPosition({1, 0, 0});
  Draw(16, 16);
  // The first frame may upload the new shapes and the texture; this second one, with nothing
  // changed, is the frame that is measured.
  Draw(16, 16);
  EXPECT_EQ(harness.Renderer().LastFrameStats().uploadedBytes, 0);
  EXPECT_EQ(harness.Renderer().LastFrameStats().drawCalls, 2);

  // Only the cube's shape changes, so one geometry upload also shows that the sphere was left
  // alone.
  cube.SetCubeWidth(2);
  Draw(16, 16);
  EXPECT_EQ(harness.Renderer().LastFrameStats().geometryUploads, 1);
  EXPECT_EQ(harness.Renderer().LastFrameStats().textureUploads, 0);

  // A new picture is a change of texture only; the cube's shape must stay on the GPU as it is.
  cube.Material().Texture().Image().SetPicture(Checker(2, 1, {1, 0, 0, 1}, {0, 1, 0, 1}));
  Draw(16, 16);
  EXPECT_EQ(harness.Renderer().LastFrameStats().geometryUploads, 0);
  EXPECT_EQ(harness.Renderer().LastFrameStats().textureUploads, 1);
}

TEST_F(SceneRenderTest, InvisibleObjectsHideTheirSubtreeAndDummiesDrawNothing) {
  TDummyCube& dummy = scene.Objects().AddNewChild<TDummyCube>();
  // Visible even at run time, the dummy itself still adds no item, so the one item expected is its
  // child sphere.
  dummy.SetVisibleAtRunTime(true);
  dummy.AddNewChild<TSphere>();
  Draw(16, 16);
  EXPECT_EQ(list.items.size(), 1u);
  dummy.SetVisible(false);
  Draw(16, 16);
  EXPECT_TRUE(list.items.empty());
}

// Objects whose materials are their own but alike share one material of the list (a model of
// tens of thousands of objects otherwise holds as many); one that differs keeps its own, and
// each batch draws with the look of its object.
TEST_F(SceneRenderTest, MaterialsThatDrawAlikeShareOneEntryOfTheList) {
  TSphere* spheres[3];
  for (int i = 0; i < 3; ++i) {
    spheres[i] = &scene.Objects().AddNewChild<TSphere>();
    spheres[i]->SetPosition({static_cast<float>(i) - 1.0f, 0, 0});
    spheres[i]->Material().FrontProperties().SetDiffuse({0.2f, 0.6f, 0.3f, 1});
  }
  spheres[2]->Material().FrontProperties().SetDiffuse({0.9f, 0.1f, 0.1f, 1});
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    Draw(16, 16);
    ASSERT_EQ(list.items.size(), 3u);
    ASSERT_EQ(list.materials.size(), 2u);
    const auto materialOf = [&](std::size_t item) { return list.batches[list.items[item].firstBatch].material; };
    EXPECT_EQ(materialOf(0), materialOf(1));
    EXPECT_NE(materialOf(0), materialOf(2));
    EXPECT_EQ(list.materials[materialOf(2)].front.diffuse, (TVector{0.9f, 0.1f, 0.1f, 1}));
  }
  // A change parts them.
  spheres[1]->Material().FrontProperties().SetDiffuse({0.2f, 0.6f, 0.4f, 1});
  Draw(16, 16);
  EXPECT_EQ(list.materials.size(), 3u);
}

TEST_F(SceneRenderTest, LightsComeFromTheSceneInWorldSpace) {
  TDummyCube& holder = scene.Objects().AddNewChild<TDummyCube>();
  holder.SetPosition({10, 0, 0});
  TLightSource& spot = holder.AddNewChild<TLightSource>();
  spot.SetLightStyle(lsSpot);
  spot.SetPosition({1, 2, 3});
  spot.SetSpotDirection({0, -1, 0});
  spot.SetSpotCutOff(30);
  TLightSource& off = scene.Objects().AddNewChild<TLightSource>();
  // A light that does not shine is left out of the list, which then holds the fixture's own light
  // at index 0 and the spot at index 1.
  off.SetShining(false);
  Draw(8, 8);
  ASSERT_EQ(list.lights.size(), 2u);
  EXPECT_EQ(list.lights[1].kind, LightKind::Spot);
  // The holder's offset is added: x is 10 + 1, while y and z stay 2 and 3.
  EXPECT_EQ(list.lights[1].position, (TAffineVector{11, 2, 3}));
  EXPECT_EQ(list.lights[1].spotCutoff, 30);
}

// A face group with a light map: the surface colour times the light map's texture, read
// through the light-map points.
TEST_F(SceneRenderTest, LightMappedFaceGroup) {
  // Nothing is attached to this object; it only lends its world matrix to the mesh drawn by
  // DrawModel.
  TDummyCube& owner = scene.Objects().AddNewChild<TDummyCube>();
  TMaterialLibrary materials, lightMaps;
  TLibMaterial& wall = materials.Materials().Add();
  // Without lighting the picture depends on the diffuse colour, the chequer and the light map
  // alone.
  wall.Material().SetMaterialOptions({moNoLighting});
  wall.Material().FrontProperties().SetDiffuse({0.9f, 0.8f, 0.6f, 1});
  EnableTexture(wall.Material().Texture(), Checker(8, 1, {1, 1, 1, 1}, {0.8f, 0.8f, 0.8f, 1}), tmModulate);
  TLibMaterial& shadow = lightMaps.Materials().Add();
  TPicture ramp(8, 1);
  for (int x = 0; x < 8; ++x) {
    std::uint8_t* p = ramp.PixelAt(x, 0);
    // Grey rises from 40 at the left to 250 at x = 7, which still fits a byte.
    p[0] = p[1] = p[2] = static_cast<std::uint8_t>(40 + x * 30);
    p[3] = 255;
  }
  EnableTexture(shadow.Material().Texture(), std::move(ramp), tmModulate);
  // Overrides the nearest filter just set, so that the eight steps of the ramp blend into each
  // other.
  shadow.Material().Texture().SetMagFilter(maLinear);

  TMeshObjectList model;
  TMeshObject& mo = TMeshObject::CreateAttached(model);
  mo.Layout = mlFaceGroups;
  const TAffineVector corners[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  for (const TAffineVector& c : corners) {
    mo.Positions.Add(c);
    mo.VertexNormals.Add({0, 0, 1});
    // Maps corner coordinates from -1..1 to 0..1, so both textures cover the square exactly once.
    mo.TexturePoints.Add({(c.x + 1) / 2, (c.y + 1) / 2, 0});
    mo.LightMapPoints.Add({(c.x + 1) / 2, (c.y + 1) / 2});
  }
  TFGVertexIndexList& group = TFGVertexIndexList::CreateAttached(mo.FaceGroupList);
  // Slot 0 selects the first material of the light-map library, the ramp added above.
  group.LightMapSlot = 0;
  group.Primitive = fgpQuadList;
  for (int i : {0, 1, 2, 3}) group.AddIndex(i);

  MeshDrawSource source;
  source.owner = &owner;
  source.meshObjects = &model;
  source.material = &wall.Material();
  source.libMaterial = &wall;
  source.lightMapLibrary = &lightMaps;
  camera.SetPosition({0, 0, 2.5f});
  EXPECT_TRUE(MatchesGolden(DrawModel(source, 48, 48), "light_mapped_face_group"));
}

// Two targets, a flat square and a pinched one, blended halfway; the object is re-uploaded
// every frame without rebuilding its geometry.
TEST_F(SceneRenderTest, MorphableMeshObjectBlendedHalfway) {
  TDummyCube& owner = scene.Objects().AddNewChild<TDummyCube>();
  // Stands outside the scene and serves only as the holder of a material.
  TSceneObject material;
  material.Material().FrontProperties().SetDiffuse({0.3f, 0.7f, 1, 1});
  TMeshObjectList model;
  TMorphableMeshObject& mo = TMorphableMeshObject::CreateAttached(model);
  mo.Layout = mlFaceGroups;
  TMeshMorphTarget& a = TMeshMorphTarget::CreateAttached(mo.TargetList);
  TMeshMorphTarget& b = TMeshMorphTarget::CreateAttached(mo.TargetList);
  const TAffineVector flat[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  // Halfway to this shape the bottom edge runs from -0.6 to 0.6, the mean of 1 and 0.2, and the
  // top edge from -1.2 to 1.2.
  const TAffineVector pinched[4] = {{-0.2f, -1, 0}, {0.2f, -1, 0}, {1.4f, 1, 0}, {-1.4f, 1, 0}};
  for (int i = 0; i < 4; ++i) {
    a.Positions.Add(flat[i]);
    a.VertexNormals.Add({0, 0, 1});
    b.Positions.Add(pinched[i]);
    b.VertexNormals.Add({0, 0, 1});
  }
  TFGVertexIndexList& group = TFGVertexIndexList::CreateAttached(mo.FaceGroupList);
  group.Primitive = fgpTriangleFan;
  for (int i : {0, 1, 2, 3}) group.AddIndex(i);

  MeshDrawSource source;
  source.owner = &owner;
  source.meshObjects = &model;
  source.material = &material.Material();
  mo.ApplyTarget(0);
  // This frame brings the geometry to the GPU; without it the blended frame below would count as a
  // first upload.
  DrawModel(source, 48, 48);
  mo.BlendTargets(0, 1, 0.5f);
  EXPECT_TRUE(MatchesGolden(DrawModel(source, 48, 48), "morph_halfway"));
  // The statistics belong to the blended frame: the changed positions and normals go up as one
  // dynamic upload.
  EXPECT_EQ(harness.Renderer().LastFrameStats().geometryUploads, 0);
  EXPECT_EQ(harness.Renderer().LastFrameStats().dynamicUploads, 1);
}

// A reader asked for inverted normals builds them pointing the other way and leaves the corner
// order; drawing with inverted winding then shows those faces' back material, lit through the
// normals turned back. Left: counter-clockwise with its normal away from the eye; right:
// clockwise with its normal towards the eye. Inverting swaps which one is lit and with what.
TEST_F(SceneRenderTest, InvertedWindingShowsTheBackMaterial) {
  TDummyCube& owner = scene.Objects().AddNewChild<TDummyCube>();
  TSceneObject material;
  material.Material().FrontProperties().SetDiffuse({1, 0.3f, 0.2f, 1});
  material.Material().BackProperties().SetDiffuse({0.2f, 0.9f, 0.3f, 1});
  TMeshObjectList model;
  TMeshObject& mo = TMeshObject::CreateAttached(model);
  // With this layout and no face groups the six positions are read three at a time, giving the
  // left and the right triangle.
  mo.Layout = mlTriangleList;
  const TAffineVector left[3] = {{-1.6f, -0.8f, 0}, {-0.1f, -0.8f, 0}, {-0.85f, 0.8f, 0}};
  const TAffineVector right[3] = {{0.1f, -0.8f, 0}, {0.85f, 0.8f, 0}, {1.6f, -0.8f, 0}};
  for (const TAffineVector& p : left) {
    mo.Positions.Add(p);
    mo.VertexNormals.Add({0, 0, -1});
  }
  for (const TAffineVector& p : right) {
    mo.Positions.Add(p);
    mo.VertexNormals.Add({0, 0, 1});
  }
  MeshDrawSource source;
  source.owner = &owner;
  source.meshObjects = &model;
  source.material = &material.Material();
  const RgbaImage plain = DrawModel(source, 64, 32);
  // Only this flag differs between the two pictures; positions, normals and corner order stay as
  // they were.
  source.invertWinding = true;
  const RgbaImage inverted = DrawModel(source, 64, 32);
  EXPECT_TRUE(MatchesGolden(plain, "winding_default"));
  EXPECT_TRUE(MatchesGolden(inverted, "winding_inverted"));
}

// A freeform's model as the scene walk draws it: a quad per face group, each with its library
// material; the second also light-mapped from the mesh's light-map library.
class FreeFormRenderTest : public SceneRenderTest {
protected:
  TMaterialLibrary materials, lightMaps;
  TFreeForm& freeform = scene.Objects().AddNewChild<TFreeForm>();
  TMeshObject& mo = TMeshObject::CreateAttached(freeform.MeshObjects);

  void SetUp() override {
    // The base sets camera and light first; the camera position below then replaces the one it
    // chose.
    SceneRenderTest::SetUp();
    camera.SetPosition({0, 0, 3.2f});
    TLibMaterial& red = materials.Materials().Add();
    red.SetName("red");
    red.Material().FrontProperties().SetDiffuse({1, 0.2f, 0.1f, 1});
    TLibMaterial& chequer = materials.Materials().Add();
    chequer.SetName("chequer");
    EnableTexture(chequer.Material().Texture(), Checker(4, 1, {1, 1, 1, 1}, {0.2f, 0.5f, 1, 1}), tmModulate);
    chequer.SetTextureScale({2, 2, 1});
    TLibMaterial& spot = lightMaps.Materials().Add();
    TPicture glow(4, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        std::uint8_t* p = glow.PixelAt(x, y);
        // The four middle texels are full white and the twelve around them dim, so the light map
        // is a bright spot with a dark rim.
        p[0] = p[1] = p[2] = static_cast<std::uint8_t>((x == 1 || x == 2) && (y == 1 || y == 2) ? 255 : 60);
        p[3] = 255;
      }
    EnableTexture(spot.Material().Texture(), std::move(glow), tmModulate);
    spot.Material().Texture().SetMagFilter(maLinear);

    mo.Layout = mlFaceGroups;
    const TAffineVector corners[8] = {{-1.6f, -0.7f, 0}, {-0.1f, -0.7f, 0}, {-0.1f, 0.7f, 0}, {-1.6f, 0.7f, 0},
                                      {0.1f, -0.7f, 0},  {1.6f, -0.7f, 0},  {1.6f, 0.7f, 0},  {0.1f, 0.7f, 0}};
    for (int i = 0; i < 8; ++i) {
      mo.Positions.Add(corners[i]);
      mo.VertexNormals.Add({0, 0, 1});
      // Corners run counter-clockwise from the bottom left in both quads. Corner 6 gives 6 % 4 =
      // 2, hence (1, 1), which belongs to the top right at (1.6, 0.7).
      const float s = (i % 4 == 1 || i % 4 == 2) ? 1.0f : 0.0f, t = (i % 4 >= 2) ? 1.0f : 0.0f;
      mo.TexturePoints.Add({s, t, 0});
      mo.LightMapPoints.Add({s, t});
    }
    TFGVertexIndexList& left = TFGVertexIndexList::CreateAttached(mo.FaceGroupList);
    // The key has to equal the name of a material in the library set below.
    left.MaterialKey = "red";
    left.Primitive = fgpQuadList;
    for (int i : {0, 1, 2, 3}) left.AddIndex(i);
    TFGVertexIndexList& right = TFGVertexIndexList::CreateAttached(mo.FaceGroupList);
    right.MaterialKey = "chequer";
    right.LightMapSlot = 0;
    right.Primitive = fgpTriangleStrip;
    // A strip needs the last two corners swapped: 4, 5, 7, 6 gives the triangles 4, 5, 7 and 6, 7,
    // 5, which fill the quad and face the same way. In the order 4, 5, 6, 7 they would overlap and
    // leave a gap.
    for (int i : {4, 5, 7, 6}) right.AddIndex(i);
    freeform.SetMaterialLibrary(&materials);
    freeform.SetLightmapLibrary(&lightMaps);
    // Announced last, once positions, groups and libraries are all in place.
    freeform.NotifyStructureChanged();
  }
};

TEST_F(FreeFormRenderTest, FaceGroupsDrawWithTheirLibraryMaterialsAndLightMaps) {
  EXPECT_TRUE(MatchesGolden(Draw(64, 32), "freeform_face_groups"));
  // One draw call per face group, as the two use different materials.
  EXPECT_EQ(harness.Renderer().LastFrameStats().drawCalls, 2);
}

TEST_F(FreeFormRenderTest, WithoutMeshMaterialsEveryGroupTakesTheMeshMaterial) {
  freeform.SetUseMeshMaterials(false);
  freeform.Material().FrontProperties().SetDiffuse({0.1f, 0.9f, 0.2f, 1});
  freeform.Material().SetMaterialOptions({moNoLighting});
  const RgbaImage image = Draw(64, 32);
  const std::uint8_t* left = image.PixelAt(16, 16);
  // The unlit diffuse colour as bytes: 0.1, 0.9 and 0.2 times 255, rounded, are 26, 230 and 51.
  EXPECT_EQ((std::array<int, 3>{left[0], left[1], left[2]}), (std::array<int, 3>{26, 230, 51}));
  // The right group still carries its light map, darkening the same green.
  const std::uint8_t* right = image.PixelAt(48, 16);
  EXPECT_LT(right[1], 230);
  // The light map is grey and scales red and green alike, so their ratio stays near 230 / 26,
  // about 8.8; a factor of 8 leaves room for rounding.
  EXPECT_GT(right[1], 8 * right[0]);
}

TEST_F(FreeFormRenderTest, GeometryIsRebuiltOnlyAfterAStructureChange) {
  Draw(16, 16);
  // Writing to a position announces nothing, so the next frame goes on using the geometry it has.
  mo.Positions[0] = {-3, -3, 0};
  Draw(16, 16);
  EXPECT_EQ(harness.Renderer().LastFrameStats().geometryUploads, 0);
  freeform.NotifyStructureChanged();
  Draw(16, 16);
  EXPECT_EQ(harness.Renderer().LastFrameStats().geometryUploads, 1);
  EXPECT_EQ(harness.Renderer().LastFrameStats().textureUploads, 0);
}

// Small static meshes are drawn as ranges of blocks they share: a second mesh object (a range
// after the first's in the same block, its indices counted from the block's start) and a mesh
// of vertex colours (a block of other streams) draw the same pixels as with buffers of their
// own, and so does the whole after a structure change moves them to new ranges.
TEST_F(FreeFormRenderTest, MeshesInSharedBlocksDrawAsWithBuffersOfTheirOwn) {
  camera.SetPosition({0, 0, 4});
  TMeshObject& below = TMeshObject::CreateAttached(freeform.MeshObjects);
  below.Layout = mlFaceGroups;
  for (int i = 0; i < mo.Positions.Count(); ++i) {
    below.Positions.Add(mo.Positions[i] * 0.5f + TAffineVector{0, -1.1f, 0});
    below.VertexNormals.Add({0, 0, 1});
    below.TexturePoints.Add(mo.TexturePoints[i]);
    below.LightMapPoints.Add(mo.LightMapPoints[i]);
  }
  TFGVertexIndexList& quads = TFGVertexIndexList::CreateAttached(below.FaceGroupList);
  quads.MaterialKey = "chequer";
  quads.Primitive = fgpQuadList;
  for (int i : {0, 1, 2, 3, 4, 5, 6, 7}) quads.AddIndex(i);
  TFreeForm& coloured = scene.Objects().AddNewChild<TFreeForm>();
  TMeshObject& triangle = TMeshObject::CreateAttached(coloured.MeshObjects);
  triangle.Layout = mlTriangleList;
  const TAffineVector corners[3] = {{-1.5f, 0.8f, 0}, {1.5f, 0.8f, 0}, {0, 1.6f, 0}};
  const TVector colours[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  for (int i = 0; i < 3; ++i) {
    triangle.Positions.Add(corners[i]);
    triangle.VertexColors.Add(colours[i]);
  }
  coloured.NotifyStructureChanged();
  freeform.NotifyStructureChanged();

  const auto drawWith = [&](bool shared) {
    GlRenderer renderer;
    renderer.SetSharedBuffers(shared);
    builder.Build(scene, camera, 64, 64, {}, list);
    const RgbaImage first = harness.Draw(renderer, list, 64, 64);
    freeform.NotifyStructureChanged();
    builder.Build(scene, camera, 64, 64, {}, list);
    const RgbaImage again = harness.Draw(renderer, list, 64, 64);
    EXPECT_EQ(renderer.LastFrameStats().geometryUploads, 2);
    EXPECT_EQ(first.pixels, again.pixels) << (shared ? "shared" : "own");
    return first;
  };
  const RgbaImage own = drawWith(false), shared = drawWith(true);
  EXPECT_EQ(own.pixels, shared.pixels);
  // Each of the three shows.
  for (const auto& [x, y] : {std::pair{16, 32}, {40, 46}, {32, 12}}) EXPECT_NE(own.PixelAt(x, y)[0] + own.PixelAt(x, y)[1], 0) << x << "," << y;
}

// Indices go to the GPU in 16 bits for up to 65,536 vertices and in 32 above: a triangle of
// a mesh's last three vertices, the others on the line of its base, shows in the view's middle
// either way (a last index of 65,536 narrowed would read the first vertex, and draw nothing).
TEST_F(SceneRenderTest, TheLastVerticesOfBigMeshesAreIndexedRight) {
  for (const int vertices : {3, 65536, 65537, 70000}) {
    TScene own;
    TCamera& eye = own.Objects().AddNewChild<TCamera>();
    eye.SetPosition({0, 0, 4});
    eye.SetDirection({0, 0, -1});
    TFreeForm& mesh = own.Objects().AddNewChild<TFreeForm>();
    mesh.SetUseMeshMaterials(false);
    mesh.Material().FrontProperties().SetDiffuse({0.1f, 0.9f, 0.2f, 1});
    mesh.Material().SetMaterialOptions({moNoLighting});
    TMeshObject& mo = TMeshObject::CreateAttached(mesh.MeshObjects);
    mo.Layout = mlFaceGroups;
    for (int i = 0; i < vertices - 3; ++i) mo.Positions.Add({5, -1, 0});
    for (const TAffineVector& p : {TAffineVector{-1, -1, 0}, TAffineVector{1, -1, 0}, TAffineVector{0, 1, 0}}) mo.Positions.Add(p);
    TFGVertexIndexList& group = TFGVertexIndexList::CreateAttached(mo.FaceGroupList);
    for (int i : {vertices - 3, vertices - 2, vertices - 1}) group.AddIndex(i);
    mesh.NotifyStructureChanged();
    builder.Build(own, eye, 16, 16, {}, list);
    const RgbaImage image = harness.Draw(list, 16, 16);
    const std::uint8_t* middle = image.PixelAt(8, 8);
    EXPECT_EQ((std::array<int, 3>{middle[0], middle[1], middle[2]}), (std::array<int, 3>{26, 230, 51})) << vertices;
  }
}

// A scene renderer lets a static mesh's CPU copy go once the GPU holds it; should the GPU let
// the geometry go (not drawn for a while, while the walk still keeps the mesh), the next frame
// builds it again rather than drawing from the empty copy.
TEST_F(FreeFormRenderTest, GeometryTheGpuLetGoIsBuiltAgainFromTheMesh) {
  SceneRenderer renderer;
  renderer.Gl().SetRetainFrames(1);
  renderer.Builder().SetRetainFrames(100);
  const auto draw = [&] {
    harness.Context().MakeCurrent();
    harness.Context().BindFramebuffer();
    renderer.Render(scene, &camera, 64, 64);
    EXPECT_EQ(renderer.LastFrameStats().glError, 0u);
    return harness.Context().ReadPixels();
  };
  if (harness.Context().Width() != 64 || harness.Context().Height() != 64) harness.Context().Resize(64, 64);
  const RgbaImage first = draw();
  EXPECT_EQ(renderer.LastFrameStats().geometryUploads, 1);
  freeform.SetVisible(false);
  for (int i = 0; i < 3; ++i) draw();
  freeform.SetVisible(true);
  const RgbaImage again = draw();
  EXPECT_EQ(renderer.LastFrameStats().geometryUploads, 1);
  EXPECT_EQ(first.pixels, again.pixels);
  // Drawn on without change, nothing is sent again.
  draw();
  EXPECT_EQ(renderer.LastFrameStats().geometryUploads, 0);
}

TEST_F(FreeFormRenderTest, InvertedNormalsOrientationInvertsTheWinding) {
  Draw(8, 8);
  // The two face groups share one item, being batches of the same mesh object.
  ASSERT_EQ(list.items.size(), 1u);
  EXPECT_FALSE(list.items[0].invertWinding);
  freeform.SetNormalsOrientation(mnoInvert);
  Draw(8, 8);
  EXPECT_TRUE(list.items[0].invertWinding);
}

// Face groups whose boxes lie outside the view are listed but not drawn, and what they use
// stays on the GPU however long they are out of view.
TEST_F(FreeFormRenderTest, FaceGroupsOutOfViewAreKeptButNotDrawn) {
  // x = 0.85 is the middle of the right quad, which spans 0.1 to 1.6. The left quad ends at -0.1,
  // which is 0.95 to the side at a distance of 1.
  camera.SetPosition({0.85f, 0, 1});  // close to the right group; the left one is out of view
  Draw(16, 16);
  ASSERT_EQ(list.batches.size(), 2u);
  EXPECT_FALSE(list.batches[0].inView);
  EXPECT_TRUE(list.batches[1].inView);
  EXPECT_EQ(harness.Renderer().LastFrameStats().drawCalls, 1);

  // Turned round at z = 1, the camera has both quads behind it, so these frames draw nothing at
  // all.
  camera.SetDirection({0, 0, 1});
  for (int i = 0; i < 130; ++i) Draw(8, 8);
  EXPECT_EQ(harness.Renderer().LastFrameStats().drawCalls, 0);
  camera.SetPosition({0, 0, 3.2f});
  camera.SetDirection({0, 0, -1});
  // Back at the fixture's camera and at the same size, the picture can share the reference of the
  // plain face-group test.
  EXPECT_TRUE(MatchesGolden(Draw(64, 32), "freeform_face_groups"));
  EXPECT_EQ(harness.Renderer().LastFrameStats().drawCalls, 2);
  // Nothing had to be uploaded again, so the long stretch out of view cost neither geometry nor
  // textures.
  EXPECT_EQ(harness.Renderer().LastFrameStats().uploadedBytes, 0);
}

TEST_F(FreeFormRenderTest, HiddenMeshObjectsAreSkipped) {
  // The freeform has just this one mesh object, so hiding it leaves the list empty, and no
  // structure change needs to be announced.
  mo.IsShown = false;
  Draw(8, 8);
  EXPECT_TRUE(list.items.empty());
}

// The draw step runs before the mesh is read: a blend made there is what the frame shows, and
// only positions and normals travel to the GPU.
TEST_F(SceneRenderTest, TheMeshDrawStepRunsBeforeTheMeshIsDrawn) {
  TFreeForm& mesh = scene.Objects().AddNewChild<TFreeForm>();
  mesh.Material().SetMaterialOptions({moNoLighting});
  AddGrowingTriangle(mesh);
  float blend = 0;
  // The step captures blend by reference, so assigning to the variable later changes what the next
  // frame shows.
  builder.SetMeshDrawStep([&](TBaseMesh& m) { m.MeshObjects.BlendTargetsAll(0, 1, blend); });
  EXPECT_EQ(Draw(16, 16).PixelAt(1, 14)[0], 0);
  blend = 1;
  // The large frame now covers the pixel. The material's colour was left at its default, which
  // reads 204 without lighting; 0 before was the background.
  EXPECT_EQ(Draw(16, 16).PixelAt(1, 14)[0], 204);
  EXPECT_EQ(harness.Renderer().LastFrameStats().geometryUploads, 0);
  EXPECT_EQ(harness.Renderer().LastFrameStats().dynamicUploads, 1);
}

// An actor is drawn with its current frame blended towards the next, by its own draw step.
TEST_F(SceneRenderTest, AnActorIsDrawnWithItsBlendedFrame) {
  TActor& actor = scene.Objects().AddNewChild<TActor>();
  actor.Material().SetMaterialOptions({moNoLighting});
  AddGrowingTriangle(actor);
  // Makes frame 1 part of the animated range, so that frame 0 has a next frame to blend towards.
  actor.SetEndFrame(1);
  EXPECT_EQ(Draw(16, 16).PixelAt(1, 14)[0], 0);
  actor.SetCurrentFrameDelta(1);  // all the way to the next frame
  EXPECT_EQ(Draw(16, 16).PixelAt(1, 14)[0], 204);
  actor.SetCurrentFrame(1);
  // With interpolation off, frame 1 is shown as it stands and must cover the pixel just as the
  // full blend from frame 0 did.
  actor.SetFrameInterpolation(afpNone);
  EXPECT_EQ(Draw(16, 16).PixelAt(1, 14)[0], 204);
  EXPECT_EQ(harness.Renderer().LastFrameStats().geometryUploads, 0);
}

TEST_F(SceneRenderTest, RenderToImageDrawsThroughTheCamera) {
  TSphere& sphere = scene.Objects().AddNewChild<TSphere>();
  sphere.Material().FrontProperties().SetDiffuse({1, 0, 0, 1});
  sphere.Material().SetMaterialOptions({moNoLighting});
  camera.SetTargetObject(&sphere);
  ViewSettings settings;
  // Blue behind a red sphere, so that one channel tells the sphere and the background apart.
  settings.backgroundColour = {0, 0, 1, 1};
  const RgbaImage image = RenderToImage(scene, camera, 24, 16, settings);
  ASSERT_EQ(image.width, 24);
  ASSERT_EQ(image.height, 16);
  // The camera is turned to the sphere, so the middle of the picture must be pure red; the corner
  // lies beyond its outline and shows the background.
  const std::uint8_t* centre = image.PixelAt(12, 8);
  EXPECT_EQ(centre[0], 255);
  EXPECT_EQ(centre[2], 0);
  const std::uint8_t* corner = image.PixelAt(0, 0);
  EXPECT_EQ(corner[0], 0);
  EXPECT_EQ(corner[2], 255);
}

}  // namespace
}  // namespace paseo::test

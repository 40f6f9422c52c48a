#include "formats/3ds/vector_file_3ds.h"

#include <cmath>
#include <limits>
#include <utility>

#include <gtest/gtest.h>

#include "formats/3ds/file_3ds_fixtures.h"
#include "models/base_mesh.h"
#include "models/model_formats.h"
#include "platform/materials/material_library.h"
#include "support/picture_files.h"
#include "support/temp_dir.h"

namespace paseo {
namespace {

using test::TriangleMesh;

void LoadBytes(TBaseMesh& mesh, const std::string& bytes, const std::string& name = "model.3ds") {
  // The static makes registration happen once, on the first load in the process. A test that looks
  // up a format must therefore load something first. The extension in the name selects the reader,
  // so the name matters although the bytes come from memory.
  static const bool registered = [] {
    Register3DSModule();
    return true;
  }();
  (void)registered;
  TMemoryStream stream(bytes);
  mesh.LoadModelStream(name, stream);
}

void Load(TBaseMesh& mesh, const Model3DSDescription& model, const std::string& name = "model.3ds") {
  LoadBytes(mesh, Write3DSFile(model), name);
}

const TFGVertexIndexList& Group(const TMeshObject& mo, int i) {
  // The item has to be a TFGVertexIndexList, because the cast result is dereferenced without a
  // check. The reference lives only as long as the mesh object's list does.
  return *dynamic_cast<const TFGVertexIndexList*>(mo.FaceGroupList.ItemAt(i));
}

std::vector<std::int32_t> Indices(const TFGVertexIndexList& group) {
  return std::vector<std::int32_t>(group.PositionIndices.begin(), group.PositionIndices.end());
}

// Two triangles sharing the edge 1-2, with the smoothing words given.
Mesh3DSDescription TwoTriangles(std::uint32_t first, std::uint32_t second) {
  Mesh3DSDescription mesh;
  mesh.name = "pair";
  mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}};
  // The second face runs along the shared edge in the opposite direction, so both have the same
  // winding. Vertex 3 is first used by face 1 and never needs a copy; vertices 1 and 2 do when the
  // faces are not smoothed together, and the copies become 4 and 5.
  mesh.faces = {{0, 1, 2}, {1, 3, 2}};
  mesh.smoothing = {first, second};
  return mesh;
}

// A cube of 8 vertices and 12 faces, wound outwards.
Mesh3DSDescription Cube() {
  Mesh3DSDescription mesh;
  mesh.name = "cube";
  // Bits 0, 1 and 2 of the index are x, y and z, so vertex 5 is (1, 0, 1).
  for (int i = 0; i < 8; ++i) mesh.vertices.push_back({float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
  // Each two consecutive faces make up one side of the cube.
  mesh.faces = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  return mesh;
}

TEST(Conversion3DS, RegisteredForBothExtensions) {
  TFreeForm mesh;
  // The load comes before the lookups because it also registers the format.
  Load(mesh, {.meshes = {TriangleMesh("t")}});
  EXPECT_EQ(ModelFormats().FindByExtension("3ds"), &T3DSVectorFile::Class());
  EXPECT_EQ(ModelFormats().FindByExtension("PRJ"), &T3DSVectorFile::Class());
  TFreeForm project;
  Load(project, {.meshes = {TriangleMesh("t")}}, "LEVEL.PRJ");
  EXPECT_EQ(project.MeshObjects.Count(), 1);
}

TEST(Conversion3DS, HiddenAndTooSmallMeshesMakeNoMeshObject) {
  Mesh3DSDescription hidden = TriangleMesh("hidden");
  hidden.hidden = true;
  Mesh3DSDescription line = TriangleMesh("line");
  // Two vertices are too few for a mesh object. Having no faces is not the reason: a mesh of three
  // vertices without faces is kept in a later test.
  line.vertices.resize(2);
  line.faces.clear();
  TFreeForm mesh;
  Load(mesh, {.meshes = {hidden, line, TriangleMesh("kept")}});
  ASSERT_EQ(mesh.MeshObjects.Count(), 1);
  const TMeshObject& mo = *mesh.MeshObjects.ItemAt(0);
  EXPECT_EQ(mo.MeshName, "kept");
  EXPECT_EQ(mo.Layout, mlFaceGroups);
  // A mesh without material groups still gets a face group holding its faces, with -1 for no light
  // map.
  ASSERT_EQ(mo.FaceGroupList.Count(), 1);
  EXPECT_EQ(Group(mo, 0).MaterialKey, "");
  EXPECT_EQ(Group(mo, 0).LightMapSlot, -1);
  EXPECT_EQ(Indices(Group(mo, 0)), (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_EQ(mo.VertexNormals[0], (TAffineVector{0, 0, 1}));
}

TEST(Conversion3DS, WithoutSmoothingEveryFaceIsFlat) {
  TFreeForm mesh;
  Load(mesh, {.meshes = {Cube()}});
  const TMeshObject& mo = *mesh.MeshObjects.ItemAt(0);
  // 12 faces of 3 corners share nothing, giving 36 positions: the first face to use a vertex keeps
  // it and the 28 later uses append copies.
  EXPECT_EQ(mo.Positions.Count(), 36);
  EXPECT_EQ(mo.VertexNormals.Count(), 36);
  EXPECT_EQ(mo.TexturePoints.Count(), 0);
  const std::vector<std::int32_t> corners = Indices(Group(mo, 0));
  ASSERT_EQ(corners.size(), 36u);
  for (std::size_t f = 0; f < 12; ++f) {
    const TAffineVector& n = mo.VertexNormals[corners[f * 3]];
    for (int j = 1; j < 3; ++j) EXPECT_EQ(mo.VertexNormals[corners[f * 3 + j]], n) << f;
    // For a unit normal along one axis the absolute components sum to 1. A normal blended over two
    // sides would give about 1.41, so this catches any smoothing across an edge.
    EXPECT_EQ(std::fabs(n.x) + std::fabs(n.y) + std::fabs(n.z), 1.0f) << f;
  }
}

TEST(Conversion3DS, OneSmoothingGroupSumsUnnormalisedFaceNormals) {
  // Face 1 has twice the area of face 0, so it weighs twice as much at the shared vertices.
  Mesh3DSDescription m;
  m.name = "fold";
  m.vertices = {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, 2}};
  m.faces = {{0, 1, 2}, {0, 3, 1}};
  m.smoothing = {1, 1};
  TFreeForm mesh;
  Load(mesh, {.meshes = {m}});
  const TMeshObject& mo = *mesh.MeshObjects.ItemAt(0);
  EXPECT_EQ(mo.Positions.Count(), 4);
  EXPECT_EQ(Indices(Group(mo, 0)), (std::vector<std::int32_t>{0, 1, 2, 0, 3, 1}));
  // Face normals q x p: (0, 0, 2) and (0, 4, 0); their sum (0, 4, 2) normalised.
  const TAffineVector shared = mo.VertexNormals[0];
  EXPECT_FLOAT_EQ(shared.x, 0);
  // The sum (0, 4, 2) has length 2 x sqrt(5), which gives 2 / sqrt(5) and 1 / sqrt(5). Had the
  // face normals been normalised before adding, y and z would be equal.
  EXPECT_FLOAT_EQ(shared.y, 2 / std::sqrt(5.0f));
  EXPECT_FLOAT_EQ(shared.z, 1 / std::sqrt(5.0f));
  EXPECT_EQ(mo.VertexNormals[1], shared);
  // Vertex 2 belongs to face 0 alone, so it keeps that face's normal.
  EXPECT_EQ(mo.VertexNormals[2], (TAffineVector{0, 0, 1}));
}

TEST(Conversion3DS, OnlyTheLowestSmoothingBitDecidesSharing) {
  struct Case {
    std::uint32_t first, second;
    int positions;
    std::vector<std::int32_t> secondFace;
  };
  const Case cases[] = {
      {1, 3, 4, {1, 3, 2}},
      {2, 3, 6, {4, 3, 5}},
      {0, 0, 6, {4, 3, 5}},
      {1, 1, 4, {1, 3, 2}},
  };
  for (const Case& c : cases) {
    TFreeForm mesh;
    Load(mesh, {.meshes = {TwoTriangles(c.first, c.second)}});
    const TMeshObject& mo = *mesh.MeshObjects.ItemAt(0);
    EXPECT_EQ(mo.Positions.Count(), c.positions) << c.first << "," << c.second;
    const std::vector<std::int32_t> corners = Indices(Group(mo, 0));
    EXPECT_EQ(std::vector<std::int32_t>(corners.begin() + 3, corners.end()), c.secondFace) << c.first << "," << c.second;
    EXPECT_EQ(mo.VertexNormals.Count(), mo.Positions.Count());
    // Runs only when copies were made. Copy 4 must lie on vertex 1 and copy 5 on vertex 2.
    for (int k = 4; k < mo.Positions.Count(); ++k) EXPECT_EQ(mo.Positions[k], mo.Positions[k == 4 ? 1 : 2]);
  }
}

TEST(Conversion3DS, InvertReversesEveryNormal) {
  TFreeForm plain, inverted;
  // Set before loading, since the reversal shows up in the stored normals and not just when
  // drawing.
  inverted.SetNormalsOrientation(mnoInvert);
  Load(plain, {.meshes = {Cube()}});
  Load(inverted, {.meshes = {Cube()}});
  const TMeshObject& a = *plain.MeshObjects.ItemAt(0);
  const TMeshObject& b = *inverted.MeshObjects.ItemAt(0);
  ASSERT_EQ(a.VertexNormals.Count(), b.VertexNormals.Count());
  for (int i = 0; i < a.VertexNormals.Count(); ++i)
    EXPECT_EQ(b.VertexNormals[i], (TAffineVector{-a.VertexNormals[i].x, -a.VertexNormals[i].y, -a.VertexNormals[i].z}));
}

TEST(Conversion3DS, MaterialGroupsBecomeFaceGroupsWithLibraryMaterials) {
  Mesh3DSDescription m = TwoTriangles(1, 1);
  // Both spellings find the file's "Brick", so that lookup ignores case, yet each group's own
  // spelling becomes a library material. Face 1 is in both groups and is therefore listed in both,
  // in the order the group gives its faces.
  m.groups = {{"BRICK", {1}}, {"brick", {0, 1}}};
  TMaterialLibrary library;
  TFreeForm mesh;
  mesh.SetMaterialLibrary(&library);
  Load(mesh, {.materials = {{.name = "Brick",
                             .ambient = {51, 0, 0},
                             .diffuse = {255, 0, 0},
                             .specular = {255, 255, 255},
                             .shininessPercent = 25,
                             .shinStrengthPercent = 50,
                             .textureFile = " \t"}},
              .meshes = {m}});
  const TMeshObject& mo = *mesh.MeshObjects.ItemAt(0);
  ASSERT_EQ(mo.FaceGroupList.Count(), 2);
  EXPECT_EQ(Group(mo, 0).MaterialKey, "BRICK");
  EXPECT_EQ(Indices(Group(mo, 0)), (std::vector<std::int32_t>{1, 3, 2}));
  EXPECT_EQ(Group(mo, 1).MaterialKey, "brick");
  EXPECT_EQ(Indices(Group(mo, 1)), (std::vector<std::int32_t>{0, 1, 2, 1, 3, 2}));
  ASSERT_EQ(library.Materials().Count(), 2);
  const TLibMaterial* upper = library.MaterialByName("BRICK");
  ASSERT_NE(upper, nullptr);
  const TFaceProperties& front = upper->Material().FrontProperties();
  // Colour bytes are divided by 255: 51 / 255 = 0.2.
  EXPECT_EQ(front.Ambient(), (TVector{0.2f, 0, 0, 1}));
  EXPECT_EQ(front.Diffuse(), (TVector{1, 0, 0, 1}));
  // Specular is scaled by 1 - shininess, here 1 - 0.25 = 0.75, and the fourth component is scaled
  // with it. The shininess value comes from the strength instead: (1 - 0.5) x 128 = 64.
  EXPECT_EQ(front.Specular(), (TVector{0.75f, 0.75f, 0.75f, 0.75f}));
  EXPECT_EQ(front.Shininess(), 64);
  // A blank texture file name makes no texture.
  EXPECT_TRUE(upper->Material().Texture().Disabled());
  EXPECT_EQ(upper->Material().Texture().Image().FileName(), "");
}

TEST(Conversion3DS, ShininessIsRoundedAndNeverNegative) {
  // (1 - 0.99) x 128 = 1.28 rounds to 1; (1 - 0.5) x 128 = 64 exactly; strength above 100% gives 0.
  const std::pair<std::int16_t, std::int32_t> cases[] = {{99, 1}, {50, 64}, {0, 128}, {150, 0}};
  for (const auto& [strength, shininess] : cases) {
    Mesh3DSDescription m = TriangleMesh("t");
    m.groups = {{"M", {0}}};
    TMaterialLibrary library;
    TFreeForm mesh;
    mesh.SetMaterialLibrary(&library);
    Load(mesh, {.materials = {{.name = "M", .shinStrengthPercent = strength}}, .meshes = {m}});
    EXPECT_EQ(library.Materials()[0].Material().FrontProperties().Shininess(), shininess) << strength;
  }
}

TEST(Conversion3DS, ShininessOfAnyStrengthStaysInRange) {
  // (1 - strength) x 128, rounded half to even, as a float clamped before it becomes an integer:
  // strengths far below zero give the top, NaN and those above 1 give 0.
  const float inf = std::numeric_limits<float>::infinity();
  const std::pair<float, std::int32_t> cases[] = {
      {-inf, 128}, {-1e30f, 128}, {-3e9f, 128}, {std::nanf(""), 0}, {inf, 0}, {1e30f, 0},
      {0.99609375f, 0},  // 0.5 rounds to even 0
      {0.98828125f, 2},  // 1.5 to 2
      {0.98046875f, 2},  // 2.5 to 2
      {0.0f, 128},
  };
  for (const auto& [strength, shininess] : cases) {
    // The chunks are written by hand because the model description takes the strength as a whole
    // percentage, which cannot express NaN, infinity or these fractions.
    ChunkWriter3DS w;
    w.Begin(ckSceneFile);
    w.Begin(ckEditorData);
    w.Begin(ckMaterialEntry);
    w.String(ckMaterialName, "M");
    w.Begin(ckMaterialShinStrength);
    w.F32(ckPercentFloat, strength);
    w.End();
    w.End();
    Mesh3DSDescription m = TriangleMesh("t");
    m.groups = {{"M", {0}}};
    WriteMesh3DS(w, m);
    w.End();
    w.End();
    TMaterialLibrary library;
    TFreeForm mesh;
    mesh.SetMaterialLibrary(&library);
    LoadBytes(mesh, w.Finish());
    EXPECT_EQ(library.Materials()[0].Material().FrontProperties().Shininess(), shininess) << strength;
  }
}

TEST(Conversion3DS, ExistingLibraryMaterialsAreUsedUnchanged) {
  TMaterialLibrary library;
  TLibMaterial& existing = library.Materials().Add();
  existing.SetName("Stone");
  existing.Material().FrontProperties().SetShininess(7);
  Mesh3DSDescription m = TriangleMesh("t");
  m.groups = {{"Stone", {0}}};
  TFreeForm mesh;
  mesh.SetMaterialLibrary(&library);
  // Two meshes use the name, and neither adds a second "Stone" or overwrites the one already there
  // with the file's values.
  Load(mesh, {.materials = {{.name = "Stone"}}, .meshes = {m, m}});
  EXPECT_EQ(library.Materials().Count(), 1);
  EXPECT_EQ(existing.Material().FrontProperties().Shininess(), 7);
}

TEST(Conversion3DS, WithoutLibraryKeysAreEmptyButUndefinedMaterialsStillFail) {
  Mesh3DSDescription m = TriangleMesh("t");
  m.groups = {{"Known", {0}}};
  TFreeForm mesh;
  Load(mesh, {.materials = {{.name = "Known"}}, .meshes = {m}});
  EXPECT_EQ(Group(*mesh.MeshObjects.ItemAt(0), 0).MaterialKey, "");

  // The known group comes first, so one group has been handled before the undefined name stops the
  // load.
  m.groups = {{"Known", {0}}, {"Missing", {0}}};
  try {
    Load(mesh, {.materials = {{.name = "Known"}}, .meshes = {TriangleMesh("first"), m}});
    ADD_FAILURE();
  } catch (const EAssertionFailed& e) {
    // A result of 0 from this search means that the message begins with the text.
    EXPECT_EQ(std::string(e.what()).rfind("Assertion failure", 0), 0u);
    EXPECT_NE(std::string(e.what()).find("Missing"), std::string::npos);
  }
  // What was built stays: the first mesh and the one under construction with both groups.
  ASSERT_EQ(mesh.MeshObjects.Count(), 2);
  EXPECT_EQ(mesh.MeshObjects.ItemAt(1)->FaceGroupList.Count(), 2);
}

TEST(Conversion3DS, FacesOfNoGroupAreNotDrawnAndFacelessMeshesGetOneEmptyGroup) {
  Mesh3DSDescription grouped = TwoTriangles(0, 0);
  grouped.groups = {{"M", {1}}};
  Mesh3DSDescription faceless = TriangleMesh("points");
  faceless.faces.clear();
  TFreeForm mesh;
  Load(mesh, {.materials = {{.name = "M"}}, .meshes = {grouped, faceless}});
  const TMeshObject& a = *mesh.MeshObjects.ItemAt(0);
  ASSERT_EQ(a.FaceGroupList.Count(), 1);
  // Face 0 is in no group but was still processed first and kept the original vertices, so face 1
  // refers to the copies 4 and 5.
  EXPECT_EQ(Indices(Group(a, 0)), (std::vector<std::int32_t>{4, 3, 5}));
  const TMeshObject& b = *mesh.MeshObjects.ItemAt(1);
  EXPECT_EQ(b.Positions.Count(), 3);
  // No face contributes a normal, and normalising the zero sum has to leave zeros instead of
  // dividing by zero.
  EXPECT_EQ(b.VertexNormals[0], (TAffineVector{0, 0, 0}));
  ASSERT_EQ(b.FaceGroupList.Count(), 1);
  EXPECT_EQ(Group(b, 0).PositionIndices.Count(), 0);
}

class Conversion3DSTextures : public ::testing::Test {
protected:
  // cwd_ is built from the path of dir_, so dir_ must be declared first. Members are destroyed in
  // reverse order, which ends cwd_ while dir_ still exists.
  Conversion3DSTextures() : cwd_(dir_.path()) {
    // The two pictures differ in size, so a width of 4 proves that the texture and not the light
    // map was loaded.
    dir_.Write("wall.bmp", test::BitmapFile(test::TestPattern(4, 4)));
    dir_.Write("light.bmp", test::BitmapFile(test::TestPattern(2, 2)));
  }
  test::TempDir dir_;
  test::ScopedWorkingDir cwd_;
};

TEST_F(Conversion3DSTextures, TextureAndLightMap) {
  // Different smoothing words force copies of vertices 1 and 2, making 6 positions from 4, so the
  // copying of texture points is covered too.
  Mesh3DSDescription m = TwoTriangles(1, 2);
  m.texCoords = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  m.groups = {{"Lit", {0, 1}}, {"Plain", {1}}};
  TMaterialLibrary library, lightmaps;
  TFreeForm mesh;
  mesh.SetMaterialLibrary(&library);
  mesh.SetLightmapLibrary(&lightmaps);
  Load(mesh, {.materials = {{.name = "Lit", .textureFile = "wall.bmp", .selfIllumFile = "light.bmp"},
                            {.name = "Plain"}},
              .meshes = {m}});
  const TLibMaterial* lit = library.MaterialByName("Lit");
  ASSERT_NE(lit, nullptr);
  EXPECT_FALSE(lit->Material().Texture().Disabled());
  EXPECT_EQ(lit->Material().Texture().TextureMode(), tmModulate);
  EXPECT_EQ(lit->Material().Texture().Image().Picture().Width(), 4);
  ASSERT_EQ(lightmaps.Materials().Count(), 1);
  EXPECT_EQ(lightmaps.Materials()[0].Name(), "light.bmp");
  EXPECT_FALSE(lightmaps.Materials()[0].Material().Texture().Disabled());
  const TMeshObject& mo = *mesh.MeshObjects.ItemAt(0);
  // The slot is the position of the material in the light-map library, which is named after its
  // picture file. A material without such a file gets -1.
  EXPECT_EQ(Group(mo, 0).LightMapSlot, 0);
  EXPECT_EQ(Group(mo, 1).LightMapSlot, -1);
  // Light-map points are the texture points, copies included.
  ASSERT_EQ(mo.TexturePoints.Count(), 6);
  ASSERT_EQ(mo.LightMapPoints.Count(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(mo.LightMapPoints[i].s, mo.TexturePoints[i].x);
    EXPECT_EQ(mo.LightMapPoints[i].t, mo.TexturePoints[i].y);
  }
  // Entry 4 is the copy of vertex 1 and must carry its coordinates; the unused third component is
  // 0.
  EXPECT_EQ(mo.TexturePoints[4], (TAffineVector{1, 0, 0}));
}

TEST_F(Conversion3DSTextures, LightMapWithoutTextureCoordinatesGivesNoPoints) {
  Mesh3DSDescription m = TriangleMesh("t");
  m.groups = {{"Lit", {0}}};
  TMaterialLibrary lightmaps;
  TFreeForm mesh;
  mesh.SetLightmapLibrary(&lightmaps);
  Load(mesh, {.materials = {{.name = "Lit", .selfIllumFile = "light.bmp"}}, .meshes = {m}});
  const TMeshObject& mo = *mesh.MeshObjects.ItemAt(0);
  // The slot is assigned even though no material library is attached and the mesh has no texture
  // coordinates to derive points from.
  EXPECT_EQ(Group(mo, 0).LightMapSlot, 0);
  EXPECT_EQ(mo.LightMapPoints.Count(), 0);
}

TEST_F(Conversion3DSTextures, MissingPictureFailsUnlessTextureErrorsAreIgnored) {
  Mesh3DSDescription m = TriangleMesh("t");
  m.groups = {{"Gone", {0}}};
  const Model3DSDescription model{.materials = {{.name = "Gone", .diffuse = {0, 255, 0}, .textureFile = "gone.bmp"}},
                                  .meshes = {m}};
  TMaterialLibrary library;
  TFreeForm mesh;
  mesh.SetMaterialLibrary(&library);
  try {
    Load(mesh, model);
    ADD_FAILURE();
  } catch (const ETexture& e) {
    EXPECT_STREQ(e.what(), "Could not open file: gone.bmp");
  }
  ASSERT_EQ(library.Materials().Count(), 1);
  EXPECT_EQ(library.Materials()[0].Material().FrontProperties().Diffuse(), (TVector{0, 1, 0, 1}));

  TMaterialLibrary other;
  mesh.SetMaterialLibrary(&other);
  mesh.SetIgnoreTextureErrors(true);
  Load(mesh, model);
  EXPECT_EQ(mesh.MeshObjects.Count(), 1);
  EXPECT_EQ(mesh.LoadWarnings(), (std::vector<std::string>{"Could not open file: gone.bmp"}));
  // Left for the caller to judge, naming the picture.
  EXPECT_EQ(mesh.LoadWarningsWithKinds()[0].kind, pkPictureNotLoaded);
  EXPECT_EQ(mesh.LoadWarningsWithKinds()[0].file, "gone.bmp");
  EXPECT_TRUE(other.Materials()[0].Material().Texture().Disabled());
}

}  // namespace
}  // namespace paseo

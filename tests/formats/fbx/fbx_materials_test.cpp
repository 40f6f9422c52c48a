#include <gtest/gtest.h>

#include <string>

#include "fbx_fixtures.h"
#include "formats/fbx/vector_file_fbx.h"
#include "support/picture_files.h"
#include "support/temp_dir.h"

namespace paseo {
namespace {

using test::LoadFbx;
using test::OneModel;
using test::UnitQuad;

FbxOutScene WithMaterial(std::vector<FbxOutProperty> properties) {
  FbxOutScene scene = OneModel(UnitQuad());
  scene.materials.push_back({"Look", std::move(properties), -1});
  scene.models[0].materials = {0};
  return scene;
}

const TMaterial& OnlyMaterial(const test::LoadedFbx& loaded) {
  EXPECT_EQ(loaded.library->Materials().Count(), 1);
  return loaded.library->Materials().Items(0).Material();
}

// The colours and numbers of a material, each from the properties that give it.
TEST(FbxMaterials, ColoursFactorsAndOpacity) {
  struct Case {
    const char* what;
    std::vector<FbxOutProperty> properties;
    TVector diffuse;
    float emissionRed;
    int shininess;
    bool blended;
  };
  const Case cases[] = {
      {"nothing given", {}, {0.8f, 0.8f, 0.8f, 1}, 0, 20, false},
      {"diffuse times its factor", {{"DiffuseColor", {1, 0.5, 0}}, {"DiffuseFactor", {0.5}}}, {0.5f, 0.25f, 0, 1}, 0, 20, false},
      {"opacity", {{"Opacity", {0.25}}}, {0.8f, 0.8f, 0.8f, 0.25f}, 0, 20, true},
      {"opacity wins over transparency", {{"Opacity", {1}}, {"TransparencyFactor", {1}}}, {0.8f, 0.8f, 0.8f, 1}, 0, 20, false},
      {"transparency factor", {{"TransparencyFactor", {0.75}}}, {0.8f, 0.8f, 0.8f, 0.25f}, 0, 20, true},
      {"a black transparent colour is opaque", {{"TransparencyFactor", {1}}, {"TransparentColor", {0, 0, 0}}}, {0.8f, 0.8f, 0.8f, 1}, 0, 20, false},
      {"emission times its factor", {{"EmissiveColor", {1, 0, 0}}, {"EmissiveFactor", {0.5}}}, {0.8f, 0.8f, 0.8f, 1}, 0.5f, 20, false},
      {"shininess exponent", {{"ShininessExponent", {64}}, {"Shininess", {2}}}, {0.8f, 0.8f, 0.8f, 1}, 0, 64, false},
      {"shininess past the renderer's range", {{"Shininess", {1000}}}, {0.8f, 0.8f, 0.8f, 1}, 0, 128, false},
      {"colours past one are cut", {{"DiffuseColor", {3, -1, 0.5}}}, {1, 0, 0.5f, 1}, 0, 20, false},
      {"base colour of a physical material", {{"DiffuseColor", {1, 1, 1}}, {"3dsMax|main|basecolor", {0, 1, 0, 1}}, {"3dsMax|main|roughness", {1}}},
       {0, 1, 0, 1}, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test::LoadedFbx loaded = LoadFbx(FbxBinaryScene(WithMaterial(c.properties)));
    const TMaterial& m = OnlyMaterial(loaded);
    const TVector& d = m.FrontProperties().Diffuse();
    EXPECT_NEAR(d.x, c.diffuse.x, 1e-6f);
    EXPECT_NEAR(d.y, c.diffuse.y, 1e-6f);
    EXPECT_NEAR(d.z, c.diffuse.z, 1e-6f);
    EXPECT_NEAR(d.w, c.diffuse.w, 1e-6f);
    EXPECT_NEAR(m.FrontProperties().Emission().x, c.emissionRed, 1e-6f);
    EXPECT_EQ(m.FrontProperties().Shininess(), c.shininess);
    EXPECT_EQ(m.BlendingMode() == bmTransparency, c.blended);
  }
}

// The Definitions' material template gives what a material leaves out.
TEST(FbxMaterials, TemplateDefaults) {
  FbxOutScene scene = WithMaterial({{"DiffuseFactor", {0.5}}});
  scene.templates.push_back({"Material", {{"DiffuseColor", {1, 1, 0}}, {"DiffuseFactor", {1}}}});
  const test::LoadedFbx loaded = LoadFbx(FbxBinaryScene(scene));
  const TVector& d = OnlyMaterial(loaded).FrontProperties().Diffuse();
  EXPECT_FLOAT_EQ(d.x, 0.5f);
  EXPECT_FLOAT_EQ(d.z, 0);
}

// Two materials of one name keep their own looks; a material the library already has is used
// as it is.
TEST(FbxMaterials, NamesAreKeptApartAndExistingOnesUsed) {
  FbxOutMesh mesh = UnitQuad();
  mesh.polygonIndex = {0, 1, ~2, 0, 2, ~3};
  mesh.normals = {};
  mesh.materials = {"ByPolygon", "Direct", {0, 1}, {}};
  FbxOutScene scene = OneModel(mesh);
  scene.materials = {{"Same", {{"DiffuseColor", {1, 0, 0}}}, -1}, {"Same", {{"DiffuseColor", {0, 0, 1}}}, -1}};
  scene.models[0].materials = {0, 1};
  const test::LoadedFbx loaded = LoadFbx(FbxBinaryScene(scene));
  ASSERT_EQ(loaded.library->Materials().Count(), 2);
  EXPECT_NE(loaded.library->Materials().Items(0).Name(), loaded.library->Materials().Items(1).Name());
  EXPECT_FLOAT_EQ(loaded.library->Materials().Items(1).Material().FrontProperties().Diffuse().z, 1);
}

// A texture's picture: embedded in its video; else its relative name beside the model; else
// the last part of its file name beside the model (an absolute name is never opened); a
// picture found nowhere is a warning that leaves it to the caller to judge.
TEST(FbxMaterials, PicturesEmbeddedOrBesideTheModel) {
  const TPicture pattern = test::TestPattern(4, 2);
  const std::string png = test::PngFile(pattern);
  test::TempDir dir;
  dir.Write("maps/wall.png", png);
  dir.Write("beside.png", png);
  const std::string elsewhere = dir.Write("elsewhere/only.png", png);
  struct Case {
    const char* what;
    FbxOutTexture texture;
    bool shown;
  };
  const Case cases[] = {
      {"embedded", {"nowhere/x.png", "C:\\nowhere\\x.png", png}, true},
      {"relative name", {"maps\\wall.png", "C:\\work\\maps\\wall.png", ""}, true},
      {"file name's last part", {"gone/beside.png", "/home/someone/beside.png", ""}, true},
      {"the last part of an absolute relative name", {"C:\\work\\beside.png", "", ""}, true},
      {"an absolute name is not opened", {elsewhere, elsewhere, ""}, false},
      {"nowhere", {"gone/missing.png", "C:\\missing.png", ""}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FbxOutScene scene = WithMaterial({});
    scene.textures.push_back(c.texture);
    scene.materials[0].texture = 0;
    const std::string file = dir.Write("model.fbx", FbxBinaryScene(scene));
    TMaterialLibrary library;
    TFreeForm mesh;
    mesh.SetMaterialLibrary(&library);
    RegisterFBXModule();
    mesh.LoadModelFile(file);
    ASSERT_EQ(library.Materials().Count(), 1);
    const TTexture& texture = library.Materials().Items(0).Material().Texture();
    EXPECT_EQ(!texture.Disabled(), c.shown);
    if (c.shown) {
      EXPECT_EQ(texture.Image().Picture().Width(), 4);
      EXPECT_TRUE(mesh.LoadWarnings().empty());
    } else {
      ASSERT_EQ(mesh.LoadWarnings().size(), 1u);
      EXPECT_EQ(mesh.LoadWarnings()[0].rfind("Could not open file: ", 0), 0u) << mesh.LoadWarnings()[0];
      EXPECT_EQ(mesh.LoadWarningsWithKinds()[0].kind, pkPictureNotLoaded);
      EXPECT_EQ(mesh.LoadWarnings()[0], "Could not open file: " + mesh.LoadWarningsWithKinds()[0].file);
    }
  }
}

// An embedded picture that does not decode leaves the material its colours, with a warning
// naming the model.
TEST(FbxMaterials, DamagedEmbeddedPictureIsAWarning) {
  FbxOutScene scene = WithMaterial({{"DiffuseColor", {0, 1, 0}}});
  scene.textures.push_back({"x.png", "x.png", "not a picture"});
  scene.materials[0].texture = 0;
  const test::LoadedFbx loaded = LoadFbx(FbxBinaryScene(scene), "broken.fbx");
  EXPECT_TRUE(OnlyMaterial(loaded).Texture().Disabled());
  EXPECT_FLOAT_EQ(OnlyMaterial(loaded).FrontProperties().Diffuse().y, 1);
  ASSERT_EQ(loaded.mesh->LoadWarnings().size(), 1u);
  EXPECT_EQ(loaded.mesh->LoadWarnings()[0].rfind("broken.fbx: ", 0), 0u) << loaded.mesh->LoadWarnings()[0];
}

}  // namespace
}  // namespace paseo

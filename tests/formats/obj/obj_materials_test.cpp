/*
 * Checks how material libraries are read and how their materials reach a mesh. The
 * OBJMaterialRecords tests work on text alone: ParseMaterialLibrary turns it into records, and
 * ApplyMaterial turns a record into a TMaterial. The OBJMaterialsTest fixture covers the whole
 * path instead: files in a temporary folder are found through the model's mtllib line, their
 * materials go into library_, and problems that do not stop the load are collected in
 * LoadWarnings. Library files and pictures must be written before Load is called.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/obj/obj_materials.h"
#include "obj_fixtures.h"
#include "platform/materials/material_library.h"
#include "support/picture_files.h"
#include "support/temp_dir.h"

namespace paseo {
namespace {

using test::LoadOBJ;
using test::TempDir;

const std::string kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

// A folder holding model.obj (the triangle in the named materials) and whatever else the test
// writes; loads it into a freeform with a material library.
class OBJMaterialsTest : public ::testing::Test {
protected:
  void Load(const std::string& header, const std::vector<std::string>& materials) {
    std::string text = header + kTriangle;
    for (const std::string& m : materials) text += "usemtl " + m + "\nf 1 2 3\n";
    mesh_.SetMaterialLibrary(&library_);
    LoadOBJ(mesh_, text, dir_.File("model.obj"));
  }

  // Throws for an unknown name, so a material that was not created fails the test with its name
  // instead of a null pointer.
  const TMaterial& Material(const std::string& name) {
    const TLibMaterial* material = library_.MaterialByName(name);
    if (material == nullptr) throw std::runtime_error("no material " + name);
    return material->Material();
  }

  // The picture is 2 x 2, so a texture width of 2 shows that this file was really read.
  std::string Picture(const std::string& name) { return dir_.Write(name, BitmapFile(test::TestPattern(2, 2))); }

  // Members are destroyed in reverse order, so the mesh goes before the library it was given, and
  // the folder goes last.
  TempDir dir_;
  TMaterialLibrary library_;
  TFreeForm mesh_;
};

TEST_F(OBJMaterialsTest, ColoursAndShininess) {
  // Shininess ends up as a whole number from 0 to 128: 20.4 becomes 20, 1000 is held at 128 and -5
  // at 0.
  dir_.Write("lib.mtl", WriteMTL({{.name = "Red",
                                   .ambient = TAffineVector{0.1f, 0.2f, 0.3f},
                                   .diffuse = TAffineVector{0.9f, 0.1f, 0.1f},
                                   .specular = TAffineVector{0.5f, 0.5f, 0.5f},
                                   .shininess = 20.4f}}) +
                                  "newmtl Grey\nKd 0.5\nNs 1000\n"
                                  "newmtl Dull\nKd spectral curve.rfl\nKa xyz 1 1 1\nNs -5\n");
  Load("mtllib lib.mtl\n", {"Red", "Grey", "Dull"});
  EXPECT_EQ(mesh_.LoadWarnings(), std::vector<std::string>{});
  const TMaterial& red = Material("Red");
  EXPECT_EQ(red.FrontProperties().Ambient(), (TVector{0.1f, 0.2f, 0.3f, 1}));
  EXPECT_EQ(red.FrontProperties().Diffuse(), (TVector{0.9f, 0.1f, 0.1f, 1}));
  EXPECT_EQ(red.FrontProperties().Specular(), (TVector{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(red.FrontProperties().Shininess(), 20);
  EXPECT_EQ(red.BlendingMode(), bmOpaque);
  // The renderer draws both sides alike.
  EXPECT_EQ(red.BackProperties().Diffuse(), red.FrontProperties().Diffuse());
  EXPECT_EQ(red.BackProperties().Ambient(), red.FrontProperties().Ambient());
  EXPECT_EQ(red.BackProperties().Shininess(), 20);
  EXPECT_TRUE(red.Texture().Disabled());
  // One number is a grey; no Ka means the diffuse colour serves as ambient too.
  const TMaterial& grey = Material("Grey");
  EXPECT_EQ(grey.FrontProperties().Diffuse(), (TVector{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(grey.FrontProperties().Ambient(), (TVector{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(grey.FrontProperties().Shininess(), 128);
  // Colours as curves or CIE XYZ are passed over: defaults stay.
  const TMaterial& dull = Material("Dull");
  EXPECT_EQ(dull.FrontProperties().Diffuse(), (TVector{0.8f, 0.8f, 0.8f, 1}));
  EXPECT_EQ(dull.FrontProperties().Shininess(), 0);
}

TEST(OBJMaterialRecords, AmbientFallsBackToDiffuseWhenBlack) {
  struct Case {
    const char* text;
    TVector ambient;
  };
  // Ambient is replaced only if it is missing or black in all three channels; 0.1 in red alone is
  // enough to keep it. With no Kd either, the default diffuse of 0.8 is what gets copied.
  const Case cases[] = {
      {"newmtl m\nKd 0.4 0.5 0.6\n", {0.4f, 0.5f, 0.6f, 1}},
      {"newmtl m\nKa 0 0 0\nKd 0.4 0.5 0.6\n", {0.4f, 0.5f, 0.6f, 1}},
      {"newmtl m\nKa 0.1 0 0\nKd 0.4 0.5 0.6\n", {0.1f, 0, 0, 1}},
      {"newmtl m\nKa 0 0 0\n", {0.8f, 0.8f, 0.8f, 1}},
  };
  for (const Case& c : cases) {
    const std::vector<obj::MTLMaterial> records = obj::ParseMaterialLibrary(c.text, "t.mtl");
    ASSERT_EQ(records.size(), 1u);
    TMaterial material;
    obj::ApplyMaterial(records[0], material);
    EXPECT_EQ(material.FrontProperties().Ambient(), c.ambient) << c.text;
  }
}

TEST(OBJMaterialRecords, OpacityFromDissolveOrTransparency) {
  struct Case {
    const char* statements;
    float opacity;
  };
  // Tr counts the other way round from d, so Tr 0.25 leaves 0.75. Results are held between 0 and
  // 1: d 7 gives 1, and Tr 3, which would be -2, gives 0. When both are present d decides,
  // whichever comes first.
  const Case cases[] = {
      {"", 1},
      {"d 0.5\n", 0.5f},
      {"d -halo 0.25\n", 0.25f},
      {"Tr 0.25\n", 0.75f},
      {"d 1\nTr 1\n", 1},  // d wins over Tr
      {"Tr 1\nd 0.3\n", 0.3f},
      {"d 7\n", 1},
      {"Tr 3\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statements);
    const std::vector<obj::MTLMaterial> records =
        obj::ParseMaterialLibrary(std::string("newmtl m\nKd 1 1 1\n") + c.statements, "t.mtl");
    ASSERT_EQ(records.size(), 1u);
    TMaterial material;
    obj::ApplyMaterial(records[0], material);
    // Opacity is carried in the alpha of the diffuse colour, and blending is switched on only
    // below 1.
    EXPECT_FLOAT_EQ(material.FrontProperties().Diffuse().w, c.opacity);
    EXPECT_EQ(material.BlendingMode(), c.opacity < 1 ? bmTransparency : bmOpaque);
  }
}

TEST(OBJMaterialRecords, MapOptionsArePassedOver) {
  struct Case {
    const char* statement;
    const char* file;
  };
  // Options and their arguments are skipped until the file name begins. The -s option may have one
  // number or three, so the count cannot be fixed. An unknown option is skipped as a single word,
  // a lone dash belongs to the name, blanks inside a name stay and those at its end go.
  // Backslashes are kept at this stage.
  const Case cases[] = {
      {"map_Kd wood.png", "wood.png"},
      {"map_Kd -s 1 1 1 wood.png", "wood.png"},
      {"map_Kd -s 2 wood.png", "wood.png"},
      {"map_Kd -o 0.5 0.5 -clamp on wood.png", "wood.png"},
      {"map_Kd -bm 1 -blendu off -blendv on -mm 0 1 -texres 512 -imfchan m -boost 2 -cc off -t 0 0 0 wood.png",
       "wood.png"},
      {"map_Kd -s 1 1 1 old oak.png  ", "old oak.png"},
      {"map_Kd textures\\old oak.png", "textures\\old oak.png"},
      {"map_Kd -unknown wood.png", "wood.png"},
      {"map_Kd - wood.png", "- wood.png"},
      {"map_Kd -s 1 1 1", ""},
  };
  for (const Case& c : cases) {
    const std::vector<obj::MTLMaterial> records =
        obj::ParseMaterialLibrary(std::string("newmtl m\n") + c.statement + "\n", "t.mtl");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].diffuseMap, c.file) << c.statement;
  }
}

TEST(OBJMaterialRecords, StatementsBeforeAnyMaterialAndOtherStatementsArePassedOver) {
  // The Kd before newmtl has no material to belong to and is dropped. The lower-case kd counts, so
  // keywords ignore case, and neither the carriage returns nor the blanks around the name end up
  // in it. A bump map must not be taken for the diffuse map.
  const std::vector<obj::MTLMaterial> records = obj::ParseMaterialLibrary(
      "# made by hand\r\nKd 1 0 0\r\nnewmtl  Two words \r\n\tillum 2\r\nmap_Bump b.png\r\nKe 1 1 1\r\n"
      "kd 0 1 0\r\n",
      "t.mtl");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name, "Two words");
  EXPECT_EQ(records[0].diffuse, (TAffineVector{0, 1, 0}));
  EXPECT_TRUE(records[0].diffuseMap.empty());
}

TEST_F(OBJMaterialsTest, PicturesLoadRelativeToTheirLibrary) {
  Picture("materials/tex/wood.bmp");
  Picture("materials/old oak.bmp");
  Picture("materials/beside.bmp");
  // The picture names are relative to the materials folder, where the library is, not to the
  // folder of model.obj. For Far only the last part of the path, beside.bmp, can be found there.
  dir_.Write("materials/lib.mtl",
             WriteMTL({{.name = "Wood", .diffuse = TAffineVector{1, 1, 1}, .diffuseMap = "tex/wood.bmp",
                        .diffuseMapOptions = "-s 1 1 1 -clamp on"},
                       {.name = "Oak", .diffuseMap = "old oak.bmp", .diffuseMapOptions = "-bm 1 -o 0.5 0.5"},
                       // Exported elsewhere: the folder is not here, the picture is beside the library.
                       {.name = "Far", .diffuseMap = "C:\\Users\\me\\beside.bmp"}}));
  Load("mtllib materials/lib.mtl\n", {"Wood", "Oak", "Far"});
  EXPECT_EQ(mesh_.LoadWarnings(), std::vector<std::string>{});
  for (const char* name : {"Wood", "Oak", "Far"}) {
    const TTexture& texture = Material(name).Texture();
    EXPECT_FALSE(texture.Disabled()) << name;
    EXPECT_EQ(texture.TextureMode(), tmModulate) << name;
    EXPECT_EQ(texture.Image().Picture().Width(), 2) << name;
  }
}

TEST_F(OBJMaterialsTest, SeveralLibrariesAndNamesWithBlanks) {
  dir_.Write("a.mtl", WriteMTL({{.name = "A", .diffuse = TAffineVector{1, 0, 0}}}));
  dir_.Write("my lib.mtl", WriteMTL({{.name = "B", .diffuse = TAffineVector{0, 1, 0}},
                                     {.name = "A", .diffuse = TAffineVector{0, 0, 1}}}));
  dir_.Write("last one", WriteMTL({{.name = "C", .diffuse = TAffineVector{0, 0, 1}}}));
  // Blanks both separate the names and occur inside them, and the last name has no extension. The
  // line must still come apart as a.mtl, my lib.mtl and last one; a wrong split would leave a
  // warning or a missing material.
  Load("mtllib a.mtl my lib.mtl  last one\n", {"A", "B", "C"});
  EXPECT_EQ(mesh_.LoadWarnings(), std::vector<std::string>{});
  // The first definition of a name wins.
  EXPECT_EQ(Material("A").FrontProperties().Diffuse(), (TVector{1, 0, 0, 1}));
  EXPECT_EQ(Material("B").FrontProperties().Diffuse(), (TVector{0, 1, 0, 1}));
  EXPECT_EQ(Material("C").FrontProperties().Diffuse(), (TVector{0, 0, 1, 1}));
}

TEST_F(OBJMaterialsTest, ExistingMaterialsAreUsedUnchanged) {
  // The material is in the library before the load and blue where the file says red, so its colour
  // afterwards tells which definition was kept.
  TLibMaterial& existing = library_.Materials().Add();
  existing.SetName("Red");
  existing.Material().FrontProperties().SetDiffuse({0, 0, 1, 1});
  dir_.Write("lib.mtl", WriteMTL({{.name = "Red", .diffuse = TAffineVector{1, 0, 0}}}));
  Load("mtllib lib.mtl\n", {"Red", "Red"});
  EXPECT_EQ(library_.Materials().Count(), 1);
  EXPECT_EQ(Material("Red").FrontProperties().Diffuse(), (TVector{0, 0, 1, 1}));
  // Resolving turns the face group's key into a pointer to the library entry, which must be the
  // very object added above and not a copy.
  EXPECT_TRUE(mesh_.ResolveMeshMaterials());
  EXPECT_EQ(mesh_.MeshObjects.ItemAt(0)->FaceGroupList.ItemAt(0)->ResolvedMaterial(), &existing);
}

TEST_F(OBJMaterialsTest, WhatCannotBeFoundIsAWarning) {
  dir_.Write("lib.mtl", WriteMTL({{.name = "Lost", .diffuse = TAffineVector{1, 0, 0}, .diffuseMap = "lost.png"},
                                  {.name = "Lost too", .diffuseMap = "lost.png"},
                                  {.name = "Broken", .diffuseMap = "broken.png"}}));
  dir_.Write("broken.png", "not a picture");
  Load("mtllib lib.mtl missing.mtl\n", {"Lost", "Lost too", "Broken", "Nowhere", "Nowhere"});
  const std::vector<std::string>& warnings = mesh_.LoadWarnings();
  ASSERT_EQ(warnings.size(), 4u);
  const std::string model = dir_.File("model.obj");
  EXPECT_EQ(warnings[0], model + ":1: material library \"missing.mtl\" could not be read: File not found: \"" +
                             dir_.File("missing.mtl") + "\"");
  // One warning per picture, however many materials show it.
  EXPECT_EQ(warnings[1], "material \"Lost\": Could not open file: " + dir_.File("lost.png"));
  // This file exists but holds no picture, and is reported in the same words as a missing one.
  EXPECT_EQ(warnings[2], "material \"Broken\": Could not open file: " + dir_.File("broken.png"));
  EXPECT_EQ(warnings[3],
            model + ":11: material \"Nowhere\" is defined in no material library; it is drawn in default colours");
  // The materials are there all the same, without pictures.
  EXPECT_EQ(Material("Lost").FrontProperties().Diffuse(), (TVector{1, 0, 0, 1}));
  EXPECT_TRUE(Material("Lost").Texture().Disabled());
  EXPECT_TRUE(Material("Broken").Texture().Disabled());
  EXPECT_EQ(Material("Nowhere").FrontProperties().Diffuse(), (TVector{0.8f, 0.8f, 0.8f, 1}));
  // One triangle for each usemtl: a missing picture or an undefined material does not remove its
  // faces.
  EXPECT_EQ(mesh_.MeshObjects.CountTriangles(), 5);
}

TEST(OBJMaterialsWithoutLibrary, KeysAreSetAndLibrariesNotRead) {
  TFreeForm mesh;
  // With no material library attached, the missing file is not even looked for, so there is no
  // warning, yet the face group still records its key for later use.
  LoadOBJ(mesh, "mtllib missing.mtl\n" + kTriangle + "usemtl Red\nf 1 2 3\n");
  EXPECT_EQ(mesh.LoadWarnings(), std::vector<std::string>{});
  EXPECT_EQ(test::GroupOf(*mesh.MeshObjects.ItemAt(0), 0).MaterialKey, "Red");
}

TEST_F(OBJMaterialsTest, Utf8NamesMatchAcrossFiles) {
  dir_.Write("lib.mtl", "newmtl Caf\xC3\xA9\nKd 1 0 0\n");
  Load("mtllib lib.mtl\n", {"Caf\xC3\xA9"});
  EXPECT_EQ(mesh_.LoadWarnings(), std::vector<std::string>{});
  // The two UTF-8 bytes C3 A9 in both files are one character, found here under the single byte
  // E9: names are converted on reading, so code that looks them up must use the converted form.
  EXPECT_EQ(Material("Caf\xE9").FrontProperties().Diffuse(), (TVector{1, 0, 0, 1}));
}

}  // namespace
}  // namespace paseo

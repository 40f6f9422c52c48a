#include <gtest/gtest.h>

#include <cmath>

#include "collada_fixtures.h"
#include "formats/collada/collada_effects.h"
#include "formats/collada/vector_file_collada.h"
#include "models/model_formats.h"
#include "support/fuzz_seeds.h"
#include "support/picture_files.h"
#include "support/temp_dir.h"

namespace paseo {
namespace {

using test::AreaAlong;
using test::LoadedCollada;
using test::OneNodeModel;
using test::SquareGeometry;
using test::TriangleCorners;

class ColladaReaderTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { RegisterCOLLADAModule(); }
};

void ExpectNear(const TAffineVector& got, const TAffineVector& want, float tolerance = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST_F(ColladaReaderTest, RegisteredForDae) {
  const TVectorFileClass* reader = ModelFormats().FindByExtension("DAE");
  ASSERT_NE(reader, nullptr);
  EXPECT_STREQ(reader->ClassName, "TCOLLADAVectorFile");
}

// --- Primitives ---

TEST_F(ColladaReaderTest, EveryKindOfPrimitiveDrawsTheSquare) {
  for (const char* kind : {"triangles", "polylist", "polygons", "trifans", "tristrips"}) {
    SCOPED_TRACE(kind);
    LoadedCollada loaded;
    loaded.Load(WriteCollada(OneNodeModel(SquareGeometry(kind))));
    ASSERT_EQ(loaded.mesh.MeshObjects.Count(), 1);
    TMeshObject& object = loaded.Object(0);
    EXPECT_EQ(object.CountTriangles(), 2);
    // Covered once, facing +z, from the four corners the file has.
    EXPECT_FLOAT_EQ(AreaAlong(TriangleCorners(object), {0, 0, 1}), 1);
    EXPECT_EQ(object.Positions.Count(), 4);
    ASSERT_EQ(object.VertexNormals.Count(), 4);
    for (const TAffineVector& n : object.VertexNormals) ExpectNear(n, {0, 0, 1});
    ASSERT_EQ(object.TexturePoints.Count(), 4);
    for (int v = 0; v < 4; ++v) ExpectNear(object.TexturePoints[v], {object.Positions[v].x, object.Positions[v].y, 0});
    EXPECT_TRUE(loaded.mesh.LoadWarnings().empty());
  }
}

TEST_F(ColladaReaderTest, LinesArePassedOverWithAWarning) {
  ColladaOutGeometry geometry = SquareGeometry("triangles");
  geometry.primitives.push_back({"lines", "", {{0, 1}, {1, 2}}});
  LoadedCollada loaded;
  loaded.Load(WriteCollada(OneNodeModel(geometry)));
  EXPECT_EQ(loaded.mesh.MeshObjects.CountTriangles(), 2);
  ASSERT_EQ(loaded.mesh.LoadWarnings().size(), 1u);
  EXPECT_NE(loaded.mesh.LoadWarnings()[0].find("lines are not drawn"), std::string::npos);
}

// An L of six corners, as polylist and as polygons: a fan from its first corner would cover
// the notch; ear clipping covers the L exactly.
TEST_F(ColladaReaderTest, ConcavePolygonsAreSplitByEarClipping) {
  for (const char* kind : {"polylist", "polygons"}) {
    SCOPED_TRACE(kind);
    ColladaOutGeometry g;
    g.id = "ell";
    g.positions = {{3, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}, {0, 0, 0}, {3, 0, 0}};
    g.primitives.push_back({kind, "", {{0, 1, 2, 3, 4, 5}}});
    LoadedCollada loaded;
    loaded.Load(WriteCollada(OneNodeModel(g)));
    const std::vector<TAffineVector> corners = TriangleCorners(loaded.Object(0));
    ASSERT_EQ(corners.size(), 12u);
    for (std::size_t i = 0; i < corners.size(); i += 3) {
      EXPECT_GT(Cross(corners[i + 1] - corners[i], corners[i + 2] - corners[i]).z, 0) << "triangle " << i / 3;
      const TAffineVector centre = (corners[i] + corners[i + 1] + corners[i + 2]) * (1.0f / 3);
      EXPECT_FALSE(centre.x > 1 && centre.y > 1) << "triangle " << i / 3 << " covers the notch";
    }
    EXPECT_FLOAT_EQ(AreaAlong(corners, {0, 0, 1}), 5);
    // No normals in the file: built ones, facing the way the polygon turns.
    for (const TAffineVector& n : loaded.Object(0).VertexNormals) ExpectNear(n, {0, 0, 1});
  }
}

// Positions, normals and two sets of texture coordinates indexed apart (offsets 0, 1, 2, 3 in
// each corner's tuple), the normals' accessor with an offset and a place it does not read; the
// material's texture asks for UVSET1, which the instance binds to set 1.
TEST_F(ColladaReaderTest, InputsWithOffsetsAndSets) {
  const std::string text = R"(<?xml version="1.0"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
<library_images><image id="img"><init_from>pic.png</init_from></image></library_images>
<library_effects><effect id="fx"><profile_COMMON>
  <newparam sid="surf"><surface type="2D"><init_from>img</init_from></surface></newparam>
  <newparam sid="samp"><sampler2D><source>surf</source></sampler2D></newparam>
  <technique sid="t"><lambert><diffuse><texture texture="samp" texcoord="UVSET1"/></diffuse></lambert></technique>
</profile_COMMON></effect></library_effects>
<library_materials><material id="mat" name="Madera"><instance_effect url="#fx"/></material></library_materials>
<library_geometries><geometry id="g"><mesh>
  <source id="pos"><float_array id="pa" count="9">0 0 0 1 0 0 0 1 0</float_array>
    <technique_common><accessor source="#pa" count="3" stride="3"><param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
  <source id="nor"><float_array id="na" count="10">9 9 7 0 0 1 7 0 0 -1</float_array>
    <technique_common><accessor source="#na" count="2" offset="2" stride="4"><param type="float"/><param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
  <source id="uv0"><float_array id="u0a" count="2">0.25 0.75</float_array>
    <technique_common><accessor source="#u0a" count="1" stride="2"><param name="S" type="float"/><param name="T" type="float"/></accessor></technique_common></source>
  <source id="uv1"><float_array id="u1a" count="6">0 0 1 0 0 1</float_array>
    <technique_common><accessor source="#u1a" count="3" stride="2"><param name="S" type="float"/><param name="T" type="float"/></accessor></technique_common></source>
  <vertices id="v"><input semantic="POSITION" source="#pos"/></vertices>
  <triangles count="1" material="m">
    <input semantic="VERTEX" source="#v" offset="0"/><input semantic="NORMAL" source="#nor" offset="1"/>
    <input semantic="TEXCOORD" source="#uv0" offset="2" set="0"/><input semantic="TEXCOORD" source="#uv1" offset="3" set="1"/>
    <p>0 0 0 0  1 0 0 1  2 0 0 2</p>
  </triangles>
</mesh></geometry></library_geometries>
<library_visual_scenes><visual_scene id="s"><node id="n" name="Mesa"><instance_geometry url="#g"><bind_material><technique_common>
  <instance_material symbol="m" target="#mat"><bind_vertex_input semantic="UVSET1" input_semantic="TEXCOORD" input_set="1"/></instance_material>
</technique_common></bind_material></instance_geometry></node></visual_scene></library_visual_scenes>
<scene><instance_visual_scene url="#s"/></scene>
</COLLADA>)";
  LoadedCollada loaded;
  loaded.Load(text);
  ASSERT_EQ(loaded.mesh.MeshObjects.Count(), 1);
  TMeshObject& object = loaded.Object(0);
  EXPECT_EQ(object.MeshName, "Mesa");
  ASSERT_EQ(object.Positions.Count(), 3);
  for (const TAffineVector& n : object.VertexNormals) ExpectNear(n, {0, 0, 1});
  ASSERT_EQ(object.TexturePoints.Count(), 3);
  ExpectNear(object.TexturePoints[1], {1, 0, 0});
  ExpectNear(object.TexturePoints[2], {0, 1, 0});
  const auto& group = static_cast<const TFGVertexIndexList&>(*object.FaceGroupList.ItemAt(0));
  EXPECT_EQ(group.MaterialKey, "Madera");
  ASSERT_NE(loaded.library.MaterialByName("Madera"), nullptr);
}

// Corners that share a position but not a normal get vertices of their own; those that share
// all three share one.
TEST_F(ColladaReaderTest, CornersShareAVertexOnlyWhenAllTheirDataAgree) {
  ColladaOutGeometry g = SquareGeometry("triangles");
  g.positions.push_back({0, 0, 0});  // 4: a second copy of corner 0's position
  g.normals.push_back({0, 0, -1});
  g.texCoords.push_back({0, 0});
  g.primitives[0].faces.push_back({4, 3, 2});
  LoadedCollada loaded;
  loaded.Load(WriteCollada(OneNodeModel(g)));
  EXPECT_EQ(loaded.Object(0).Positions.Count(), 5);
  EXPECT_EQ(loaded.Object(0).CountTriangles(), 3);
}

// --- The node tree ---

// Where the point (1, 1, 1) of a geometry lands under a node's transform elements.
TEST_F(ColladaReaderTest, TransformElementsPlaceTheGeometry) {
  struct Case {
    const char* name;
    std::string transforms;
    TAffineVector expected;
  };
  const Case cases[] = {
      {"none", "", {1, 1, 1}},
      {"translate", "<translate>1 2 3</translate>", {2, 3, 4}},
      {"rotate", "<rotate>0 0 1 90</rotate>", {-1, 1, 1}},
      {"scale", "<scale>2 3 4</scale>", {2, 3, 4}},
      {"matrix, written by rows", "<matrix>1 0 0 5  0 1 0 6  0 0 1 7  0 0 0 1</matrix>", {6, 7, 8}},
      {"in the order written: the last applies first", "<translate>1 0 0</translate><rotate>0 0 1 90</rotate>", {0, 1, 1}},
      {"lookat from +z", "<lookat>0 0 5  0 0 0  0 1 0</lookat>", {1, 1, 6}},
      // From +x towards the origin: the node's -z looks along -x, its x turns to -z.
      {"lookat from +x", "<lookat>5 0 0  0 0 0  0 1 0</lookat>", {6, 1, -1}},
      // Up along the view leaves the sides open: some upright frame, never one of no numbers.
      {"lookat with up along the view", "<lookat>0 0 5  0 0 0  0 0 1</lookat>", {1, -1, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColladaOutGeometry g;
    g.id = "point";
    g.positions = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    g.primitives.push_back({"triangles", "", {{0, 1, 2}}});
    LoadedCollada loaded;
    loaded.Load(WriteCollada(OneNodeModel(g, c.transforms)));
    ASSERT_EQ(loaded.mesh.MeshObjects.Count(), 1);
    ExpectNear(loaded.Object(0).Positions[0], c.expected);
  }
}

// A parent's transform applies to its children; a library node instanced twice shows twice,
// each time where its instance stands; the mesh objects are named after their nodes.
TEST_F(ColladaReaderTest, NodeTreesAndInstancedNodes) {
  ColladaOutModel model;
  model.geometries.push_back(SquareGeometry("triangles"));
  ColladaOutNode shown{.id = "lib", .name = "Silla", .transforms = "<scale>2 2 2</scale>", .geometries = {"square"}};
  model.libraryNodes.push_back(shown);
  ColladaOutNode child{.id = "child", .name = "Hija", .transforms = "<translate>0 0 1</translate>", .geometries = {"square"}};
  ColladaOutNode left{.id = "left", .transforms = "<translate>10 0 0</translate>", .instanceNodes = {"lib"}, .children = {child}};
  ColladaOutNode right{.id = "right", .transforms = "<translate>-10 0 0</translate>", .instanceNodes = {"lib"}};
  model.scene = {left, right};
  LoadedCollada loaded;
  loaded.Load(WriteCollada(model));
  ASSERT_EQ(loaded.mesh.MeshObjects.Count(), 3);
  EXPECT_EQ(loaded.Object(0).MeshName, "Silla");
  ExpectNear(loaded.Object(0).Positions[2], {12, 2, 0});
  EXPECT_EQ(loaded.Object(1).MeshName, "Hija");
  ExpectNear(loaded.Object(1).Positions[2], {11, 1, 1});
  ExpectNear(loaded.Object(2).Positions[2], {-8, 2, 0});
}

// A mirroring node turns the corners round, so that faces and normals keep facing out.
TEST_F(ColladaReaderTest, MirroredNodesKeepFacesFacingOut) {
  LoadedCollada loaded;
  loaded.Load(WriteCollada(OneNodeModel(SquareGeometry("triangles"), "<scale>1 1 -1</scale>")));
  TMeshObject& object = loaded.Object(0);
  for (const TAffineVector& n : object.VertexNormals) ExpectNear(n, {0, 0, -1});
  EXPECT_FLOAT_EQ(AreaAlong(TriangleCorners(object), {0, 0, -1}), 1);
}

// --- Units and axes: the model arrives y up, in metres ---

TEST_F(ColladaReaderTest, UnitsAndUpAxesAreApplied) {
  struct Case {
    const char* unit;
    const char* up;
    TAffineVector expected;  // where (1, 2, 3) lands
  };
  const Case cases[] = {
      {"", "", {1, 2, 3}},
      {"1", "Y_UP", {1, 2, 3}},
      {"0.01", "Y_UP", {0.01f, 0.02f, 0.03f}},
      {"0,01", "", {0.01f, 0.02f, 0.03f}},  // a decimal comma
      {"", "Z_UP", {1, 3, -2}},
      {"0.0254", "Z_UP", {0.0254f, 0.0762f, -0.0508f}},  // SketchUp: inches, z up
      {"2", "X_UP", {-4, 2, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.unit) + " " + c.up);
    ColladaOutGeometry g;
    g.id = "point";
    g.positions = {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}};
    g.primitives.push_back({"triangles", "", {{0, 1, 2}}});
    ColladaOutModel model = OneNodeModel(g);
    model.unit = c.unit;
    model.upAxis = c.up;
    LoadedCollada loaded;
    loaded.Load(WriteCollada(model));
    ExpectNear(loaded.Object(0).Positions[0], c.expected, 1e-6f);
  }
}

// A z-up file's normals turn with it.
TEST_F(ColladaReaderTest, NormalsTurnWithTheUpAxis) {
  ColladaOutModel model = OneNodeModel(SquareGeometry("triangles"));
  model.upAxis = "Z_UP";
  LoadedCollada loaded;
  loaded.Load(WriteCollada(model));
  for (const TAffineVector& n : loaded.Object(0).VertexNormals) ExpectNear(n, {0, 1, 0});
}

// --- Materials ---

TEST_F(ColladaReaderTest, EffectsGiveColoursOpacityAndShading) {
  struct Case {
    const char* shading;
    std::string transparent;
    float transparency;
    float opacity;
    bool transparentBlending;
  };
  const Case cases[] = {
      {"phong", "", -1, 1, false},
      {"blinn", "", 0.25f, 0.25f, true},
      {"lambert", "<transparent opaque=\"A_ONE\"><color>1 1 1 0.5</color></transparent>", 1, 0.5f, true},
      {"lambert", "<transparent opaque=\"RGB_ZERO\"><color>0.4 0.4 0.4 1</color></transparent>", 1, 0.6f, true},
      // Exporters that write "transparency 0" mean an opaque material.
      {"phong", "<transparent opaque=\"A_ONE\"><color>0 0 0 1</color></transparent>", 0, 1, false},
      {"constant", "", -1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.shading) + " " + c.transparent + " " + std::to_string(c.transparency));
    ColladaOutModel model = OneNodeModel(SquareGeometry("triangles", "sym"));
    model.materials.push_back({.id = "m", .name = "Pintura", .shading = c.shading, .diffuse = {0.5f, 0.25f, 1, 1},
                               .transparent = c.transparent, .transparency = c.transparency});
    model.scene[0].bindings = {{"sym", "m"}};
    LoadedCollada loaded;
    loaded.Load(WriteCollada(model));
    const TLibMaterial* material = loaded.library.MaterialByName("Pintura");
    ASSERT_NE(material, nullptr);
    const TVector& diffuse = material->Material().FrontProperties().Diffuse();
    EXPECT_FLOAT_EQ(diffuse.x, 0.5f);
    EXPECT_FLOAT_EQ(diffuse.y, 0.25f);
    EXPECT_NEAR(diffuse.w, c.opacity, 1e-5f);
    EXPECT_EQ(material->Material().BlendingMode() == bmTransparency, c.transparentBlending);
    EXPECT_EQ(material->Material().MaterialOptions().Contains(moNoLighting), std::string(c.shading) == "constant");
  }
}

// The diffuse texture's picture, found beside the model through its sampler and surface (1.4)
// or its instance_image (1.5); a picture that is not there is a warning and the material keeps
// its colours.
TEST_F(ColladaReaderTest, TexturesLoadTheirPicturesFromBesideTheModel) {
  test::TempDir dir;
  dir.Write("pic.png", test::PngFile(test::TestPattern(4, 2)));
  for (const char* version : {"1.4.1", "1.5.0"}) {
    for (const char* picture : {"pic.png", "missing.png"}) {
      SCOPED_TRACE(std::string(version) + " " + picture);
      ColladaOutModel model = OneNodeModel(SquareGeometry("triangles", "sym"));
      model.version = version;
      model.materials.push_back({.id = "m", .name = "Foto", .picture = picture});
      model.scene[0].bindings = {{"sym", "m"}};
      const std::string file = dir.Write("model.dae", WriteCollada(model));
      LoadedCollada loaded;
      loaded.mesh.LoadModelFile(file);
      const TLibMaterial* material = loaded.library.MaterialByName("Foto");
      ASSERT_NE(material, nullptr);
      const TTexture& texture = material->Material().Texture();
      if (std::string(picture) == "pic.png") {
        EXPECT_FALSE(texture.Disabled());
        EXPECT_EQ(texture.Image().Picture().Width(), 4);
        EXPECT_TRUE(loaded.mesh.LoadWarnings().empty());
      } else {
        EXPECT_TRUE(texture.Disabled());
        ASSERT_EQ(loaded.mesh.LoadWarnings().size(), 1u);
        EXPECT_EQ(loaded.mesh.LoadWarnings()[0], "Could not open file: " + dir.File("missing.png"));
        EXPECT_EQ(loaded.mesh.LoadWarningsWithKinds()[0].kind, pkPictureNotLoaded);
        EXPECT_EQ(loaded.mesh.LoadWarningsWithKinds()[0].file, dir.File("missing.png"));
      }
    }
  }
}

// A picture's URI names a file in the model's folder, or a file by its name alone: nothing
// outside the folder is read.
TEST(ColladaPictureNames, StayInTheModelsFolder) {
  const std::pair<const char*, const char*> cases[] = {
      {"pic.png", "pic.png"},
      {"./maps/pic.png", "maps/pic.png"},
      {"maps\\pic.png", "maps/pic.png"},
      {"my%20pic.png", "my pic.png"},
      {"../other/pic.png", "pic.png"},
      {"maps/../../pic.png", "pic.png"},
      {"/etc/pic.png", "pic.png"},
      {"file:///C:/Users/ana/pic.png", "pic.png"},
      {"C:\\Users\\ana\\pic.png", "pic.png"},
      {"http://example.com/pic.png", "pic.png"},
  };
  for (const auto& [uri, expected] : cases) EXPECT_EQ(collada::PictureNameBeside(uri), expected) << uri;
}

// Two materials of one name keep their own looks.
TEST_F(ColladaReaderTest, MaterialsOfOneNameStayApart) {
  ColladaOutGeometry g = SquareGeometry("triangles", "a");
  g.primitives.push_back({"triangles", "b", {{0, 2, 3}}});
  ColladaOutModel model = OneNodeModel(g);
  model.materials.push_back({.id = "m1", .name = "Igual", .diffuse = {1, 0, 0, 1}});
  model.materials.push_back({.id = "m2", .name = "Igual", .diffuse = {0, 1, 0, 1}});
  model.scene[0].bindings = {{"a", "m1"}, {"b", "m2"}};
  LoadedCollada loaded;
  loaded.Load(WriteCollada(model));
  ASSERT_EQ(loaded.Object(0).FaceGroupList.Count(), 2);
  const auto key = [&](int g) { return static_cast<const TFGVertexIndexList&>(*loaded.Object(0).FaceGroupList.ItemAt(g)).MaterialKey; };
  EXPECT_EQ(key(0), "Igual");
  EXPECT_EQ(key(1), "Igual_2");
  EXPECT_FLOAT_EQ(loaded.library.MaterialByName("Igual_2")->Material().FrontProperties().Diffuse().y, 1);
}

// The fuzz target's seeds: a scene of nested and instanced nodes, every primitive kind, a
// material with a texture, a unit and an up axis; and the same in UTF-16. Every seed loads.
TEST_F(ColladaReaderTest, FuzzSeedsAreTheWritersFiles) {
  ColladaOutModel scene;
  scene.unit = "0.0254";
  scene.upAxis = "Z_UP";
  for (const char* kind : {"triangles", "polylist", "polygons", "trifans", "tristrips"}) {
    ColladaOutGeometry g = SquareGeometry(kind, "sym");
    g.id = kind;
    scene.geometries.push_back(g);
  }
  scene.materials.push_back({.id = "m", .name = "Madera", .picture = "madera.png"});
  scene.libraryNodes.push_back({.id = "lib", .transforms = "<rotate>0 0 1 30</rotate>", .geometries = {"polylist", "tristrips"}});
  scene.scene.push_back({.id = "a", .name = "A", .transforms = "<lookat>2 2 2 0 0 0 0 0 1</lookat><scale>1 2 1</scale>",
                         .geometries = {"triangles", "polygons", "trifans"}, .instanceNodes = {"lib"}, .bindings = {{"sym", "m"}},
                         .children = {{.id = "b", .transforms = "<matrix>1 0 0 1 0 1 0 0 0 0 1 0 0 0 0 1</matrix>", .instanceNodes = {"lib"}}}});
  const std::string text = WriteCollada(scene);
  // UTF-16, little-endian with its byte order mark, as some exporters write.
  std::string utf16 = "\xFF\xFE";
  for (const char c : text) utf16 += std::string{c, '\0'};
  const std::vector<std::pair<std::string, std::string>> seeds = {{"scene.dae", text}, {"scene_utf16.dae", utf16}};
  if (!test::CheckFuzzSeeds("fuzz_collada", seeds)) GTEST_SKIP() << "PASEO_SOURCE_DIR is not set";
  for (const auto& [name, bytes] : seeds) {
    SCOPED_TRACE(name);
    LoadedCollada loaded;
    ASSERT_NO_THROW(loaded.Load(bytes));
    EXPECT_EQ(loaded.mesh.MeshObjects.CountTriangles(), 2 * 3 + 2 * 2 * 2);
  }
}

}  // namespace
}  // namespace paseo

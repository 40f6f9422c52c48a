#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "maker/walkthrough_maker.h"
#include "platform/core/file_open.h"
#include "models/base_mesh.h"
#include "models/mesh_fixtures.h"
#include "support/material_file_writer.h"
#include "support/picture_files.h"
#include "support/temp_dir.h"
#include "tools/info_report.h"
#include "formats/register_formats.h"
#include "writers/animation_list_writer.h"
#include "writers/md2_writer.h"

namespace paseo {
namespace {

using nlohmann::ordered_json;

// A scene file with the walkthrough's fixed names and two level meshes, one of which is not a
// freeform.
constexpr const char* kSceneFile = R"({"format": "paseo-scene", "version": 1, "objects": [
  {"class": "TDummyCube", "name": "Actor", "position": [1, 0, 2.5], "children": [
    {"class": "TCamera", "name": "CamActor", "position": [0, 3, -6], "targetObject": "Actor"},
    {"class": "TDummyCube", "name": "col_personaje", "position": [0, 0.9, 0], "cubeSize": 0.4}]},
  {"class": "TLightSource", "name": "Luz"},
  {"class": "TFreeForm", "name": "Suelo", "materialLibrary": "MaterialLibrary1"},
  {"class": "TCube", "name": "Caja"}]})";

// Fixture with the writers that several tests share. GoogleTest builds a new fixture for each
// test, so every test starts with its own dir_ and must write whatever its description names.
class WalkthroughInfoTest : public ::testing::Test {
protected:
  // Runs once, before the first test of the suite. Model files are recognised by their extension,
  // so the formats have to be registered before a model is described.
  static void SetUpTestSuite() { RegisterModelFormats(); }

  // A level mesh spanning x from 0 to 4: its collision box reaches 4 on both sides.
  void WriteModel(const std::string& name) {
    TFreeForm mesh;
    // The x range 0 to 4 is deliberately not centred on the origin: tests rely on the box being 8
    // wide there while the geometry is only 4 wide.
    test::AddTriangleObject(mesh.MeshObjects, {{0, 0, -1}, {4, 0, -1}, {0, 0.5f, 1}});
    mesh.SaveModelFile(dir_.File(name));
  }

  // Writes two contrasting materials: "Suelo" with a picture, colours, options and an extra
  // texture, and "Pared" with no picture at all. Returns the path, ready for DescribeFile. Tests
  // rely on the names and on their order.
  std::string WriteMaterials(const std::string& name) {
    test::MaterialRecord suelo;
    suelo.name = "Suelo";
    suelo.picture = BitmapFile(test::TestPattern(4, 2));
    suelo.front.diffuse = {0.1f, 0.2f, 0.3f, 1};
    suelo.blendingMode = 1;
    // Only the bit of value 2 is set, and the report must turn that into the single option
    // moNoLighting.
    suelo.optionBytes = std::string(1, '\x02');
    test::ExtraTextureRecord extra;
    extra.picture = BitmapFile(test::TestPattern(2, 2));
    extra.textureIndex = 1;
    suelo.extras.push_back(extra);
    test::MaterialRecord plain;
    plain.name = "Pared";
    // No material called "Otra" is in this library; the name is still expected in the report as
    // written.
    plain.texture2Name = "Otra";
    return dir_.Write(name, test::MaterialLibraryFile(2, {suelo, plain}));
  }

  test::TempDir dir_;
};

TEST_F(WalkthroughInfoTest, MaterialLibraryFilesAreDescribedWhenAskedFor) {
  const std::string file = WriteMaterials("materiales.lib");
  EXPECT_NE(DescribeFile(file, {})["error"].get<std::string>().find("materiales.lib: not a model Paseo reads"), std::string::npos);
  TInfoOptions options;
  options.as = "materials";
  const ordered_json report = DescribeFile(file, options);
  ASSERT_EQ(report["kind"], "materials") << report.dump(2);
  ASSERT_EQ(report["materials"].size(), 2u);
  const ordered_json& suelo = report["materials"][0];
  EXPECT_EQ(suelo["name"], "Suelo");
  EXPECT_EQ(suelo["front"]["diffuse"], ordered_json::parse("[0.1, 0.2, 0.3, 1]"));
  EXPECT_EQ(suelo["blendingMode"], "bmTransparency");
  EXPECT_EQ(suelo["materialOptions"], ordered_json::parse(R"(["moNoLighting"])"));
  EXPECT_EQ(suelo["texture"]["picture"], ordered_json::parse(R"({"width": 4, "height": 2})"));
  EXPECT_EQ(suelo["texture"]["textureMode"], "tmModulate");
  ASSERT_EQ(suelo["textureEx"].size(), 1u);
  EXPECT_EQ(suelo["textureEx"][0]["textureIndex"], 1);
  EXPECT_EQ(suelo["textureEx"][0]["texture"]["picture"]["width"], 2);
  const ordered_json& pared = report["materials"][1];
  EXPECT_EQ(pared["texture"]["picture"], nullptr);
  EXPECT_EQ(pared["texture2Name"], "Otra");
  EXPECT_EQ(report.dump().find("0.20000000"), std::string::npos);  // single-precision values, shortest form
}

TEST_F(WalkthroughInfoTest, SceneFilesShowTheirObjectTree) {
  const std::string file = dir_.Write("escena.json", kSceneFile);
  const ordered_json report = DescribeFile(file, {});
  ASSERT_EQ(report["kind"], "scene") << report.dump(2);
  const ordered_json& objects = report["objects"];
  // Only the four top-level objects are counted; the camera and col_personaje appear under their
  // parent's "children".
  ASSERT_EQ(objects.size(), 4u);
  EXPECT_EQ(objects[0]["class"], "TDummyCube");
  EXPECT_EQ(objects[0]["name"], "Actor");
  EXPECT_EQ(objects[0]["position"], ordered_json::parse("[1, 0, 2.5]"));
  EXPECT_EQ(objects[0]["behaviours"], ordered_json::array());
  ASSERT_EQ(objects[0]["children"].size(), 2u);
  EXPECT_EQ(objects[0]["children"][0]["class"], "TCamera");
  EXPECT_EQ(objects[0]["children"][1]["name"], "col_personaje");
  EXPECT_EQ(objects[2]["class"], "TFreeForm");

  // The scene is well formed apart from its version, so the error has to name the file, the field
  // and the value refused.
  const std::string broken = dir_.Write("rota.json", R"({"format": "paseo-scene", "version": 2, "objects": []})");
  EXPECT_EQ(DescribeFile(broken, {})["error"],
            "Scene file \"" + broken + "\", field \"version\": unsupported version 2");
}

TEST_F(WalkthroughInfoTest, TheKindNamedByAsWinsOverTheName) {
  const std::string scene = dir_.Write("escena.txt", kSceneFile);
  TInfoOptions options;
  options.as = "scene";
  EXPECT_EQ(DescribeFile(scene, options)["kind"], "scene");
  options.as = "model";
  EXPECT_NE(DescribeFile(dir_.Write("modelo.json", "x"), options)["error"].get<std::string>().find("modelo.json: not a model Paseo reads"),
            std::string::npos);
  options.as = "description";
  const ordered_json described = DescribeFile(dir_.Write("paseo.ini", "[General]\n"), options);
  EXPECT_EQ(described["kind"], "scene-description") << described.dump(2);
  options.as = "sound";
  EXPECT_EQ(DescribeFile(scene, options)["error"], "No kind of file named sound");
}

// A whole walkthrough checked before it is opened: a named file missing, a mesh object of the
// wrong kind, names in other letter cases, quoted values and a count in hexadecimal.
TEST_F(WalkthroughInfoTest, SceneDescriptionsReadLikeTheViewerAndCheckWhatTheyName) {
  WriteModel("suelo.glsm");
  WriteMaterials("materiales.lib");
  dir_.Write("escena.json", kSceneFile);
  // The count 0x3 covers Malla0 to Malla2. Malla1 has no section and must read as empty strings,
  // while Malla3 lies past the count and must not appear anywhere in the report.
  const std::string scn = dir_.Write("paseo.scn",
                                     "[GENERAL]\r\n"
                                     "file = \"escena.json\"\r\n"
                                     "Materials=materiales.lib\r\n"
                                     "number_of_mallas=0x3\r\n"
                                     "[malla0]\r\nFILE=suelo.glsm\r\nname=SUELO\r\n"
                                     "[Malla2]\r\nFile=caja.glsm\r\nName=Caja\r\n"
                                     "[Malla3]\r\nFile=never.glsm\r\n");
  // Relative names resolve against the description's folder, wherever the tool runs.
  const std::filesystem::path before = std::filesystem::current_path();
  const ordered_json report = DescribeFile(scn, {});
  // Resolving names against the description's folder must leave the process's working directory as
  // the caller had it.
  EXPECT_EQ(std::filesystem::current_path(), before);
  ASSERT_EQ(report["kind"], "scene-description") << report.dump(2);

  // Keys come out in their fixed spelling whatever the file used, quotes are dropped and the
  // hexadecimal count becomes the number 3.
  EXPECT_EQ(report["values"], ordered_json::parse(R"({"File": "escena.json", "Materials": "materiales.lib",
    "Actor_File": "", "Number_of_Mallas": 3,
    "Mallas": [{"File": "suelo.glsm", "Name": "SUELO"}, {"File": "", "Name": ""},
               {"File": "caja.glsm", "Name": "Caja"}]})"));
  EXPECT_EQ(report["files"], ordered_json::parse(R"([
    {"role": "materials", "name": "materiales.lib", "exists": true},
    {"role": "scene", "name": "escena.json", "exists": true},
    {"role": "mesh", "name": "suelo.glsm", "exists": true},
    {"role": "mesh", "name": "", "exists": false},
    {"role": "mesh", "name": "caja.glsm", "exists": false}])"));
  EXPECT_EQ(report["materials"], ordered_json::parse(R"({"names": ["Suelo", "Pared"]})"));
  // "SUELO" finds the object "Suelo" because names match without regard to case, yet it is
  // reported as the description spells it. A missing object has a null class; "Caja" exists but is
  // a TCube, so it is unsuitable too. "personaje" is not looked up, as no Actor_File is given.
  EXPECT_EQ(report["scene"]["objects"], ordered_json::parse(R"([
    {"name": "CamActor", "needs": "TCamera", "class": "TCamera", "suitable": true},
    {"name": "Actor", "needs": "any", "class": "TDummyCube", "suitable": true},
    {"name": "SUELO", "needs": "TFreeForm", "class": "TFreeForm", "suitable": true},
    {"name": "", "needs": "TFreeForm", "class": null, "suitable": false},
    {"name": "Caja", "needs": "TFreeForm", "class": "TCube", "suitable": false}])"));

  const ordered_json& meshes = report["meshes"];
  ASSERT_EQ(meshes.size(), 3u);
  EXPECT_EQ(meshes[0]["triangles"], 1);
  EXPECT_EQ(meshes[0]["bounds"]["max"], ordered_json::parse("[4, 0.5, 1]"));
  // Each half extent is the largest absolute coordinate on its axis: x runs from 0 to 4, giving 4,
  // not half the width, 2.
  EXPECT_EQ(meshes[0]["halfExtents"], ordered_json::parse("[4, 0.5, 1]"));
  // An empty file name means there is no model to load, so this entry has neither an error nor a
  // triangle count, although "files" lists it as not existing.
  EXPECT_FALSE(meshes[1].contains("error"));
  EXPECT_FALSE(meshes[1].contains("triangles"));
  EXPECT_EQ(meshes[2]["error"], "File not found: \"caja.glsm\"");
  EXPECT_FALSE(report.contains("character"));
}

// A figure of two frames, "stand1" and "run1", as a character.
std::string TwoFrameCharacter() {
  MD2Model model;
  model.skinWidth = model.skinHeight = 8;
  model.texCoords = {{0, 0}, {8, 0}, {0, 8}};
  model.triangles = {{{0, 1, 2}, {0, 1, 2}}};
  // The two frames differ only in the height of the third vertex, 2 against 1. Their order gives
  // the frame numbers 0 and 1 that the animation list uses.
  model.frames = {PackMD2Frame("stand1", {{0, 0, 0}, {1, 0, 0}, {0, 0, 2}}),
                  PackMD2Frame("run1", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}})};
  return WriteMD2(model);
}

// The character loads into "personaje" when the scene has a TActor of that name, otherwise into
// an actor of the tool's own; the animation list is read either way, even after the model fails.
TEST_F(WalkthroughInfoTest, TheCharacterIsCheckedWithItsAnimationList) {
  WriteMaterials("materiales.lib");
  dir_.Write("escena.json", kSceneFile);  // no "personaje" at all
  dir_.Write("heroe.md2", TwoFrameCharacter());
  // The reference is left empty here and is expected back as "aarMorph".
  dir_.Write("Quake2Animations.aaf", WriteAnimationList({{"stand", 0, 0, ""}, {"run", 1, 1, ""}}));
  const std::string scn =
      dir_.Write("paseo.scn", "[General]\nFile=escena.json\nMaterials=materiales.lib\nActor_File=heroe.md2\n");
  const ordered_json report = DescribeFile(scn, {});
  ASSERT_EQ(report["kind"], "scene-description") << report.dump(2);
  // The missing "personaje" is reported as unsuitable, but that must not keep the character's
  // model from being loaded and counted below.
  EXPECT_EQ(report["scene"]["objects"][1],
            ordered_json::parse(R"({"name": "personaje", "needs": "TActor", "class": null, "suitable": false})"));
  const ordered_json& character = report["character"];
  EXPECT_EQ(character["triangles"], 1) << character.dump(2);
  EXPECT_EQ(character["animations"], ordered_json::parse(R"([
    {"name": "stand", "start": 0, "end": 0, "reference": "aarMorph"},
    {"name": "run", "start": 1, "end": 1, "reference": "aarMorph"}])"));

  // Both files are replaced by broken ones: a model that ends after its four-byte signature, and a
  // list whose count is not a number.
  dir_.Write("heroe.md2", "IDP2");
  dir_.Write("Quake2Animations.aaf", "AAF\r\nmany\r\n");
  // Taken by value because the report is a temporary; a reference into it would dangle after this
  // line.
  const ordered_json broken = DescribeFile(scn, {})["character"];
  EXPECT_TRUE(broken.contains("error")) << broken.dump(2);
  // The list's error sits inside "animations", apart from the model's own error, so both failures
  // are visible at once.
  EXPECT_EQ(broken["animations"]["error"], "'many' is not a valid integer value");
}

// What will stop the walk: "Pared" already holds the character's sphere where it starts, and
// "Vacia", without a model, has a box of 1e30 about its origin; "Suelo" is modelled from 0 to
// 4 along x, so its box is about four times its geometry. "Caja" is centred and far off.
TEST_F(WalkthroughInfoTest, SceneDescriptionsWarnOfWhatWillStopTheWalk) {
  WriteModel("suelo.glsm");
  TFreeForm box;
  // The corners reach -1 and 1 on every axis, so the collision box equals the geometry and this
  // model never earns a size warning. Placed at (0, 1, 0.5) as "Pared" it spans y 0 to 2 and z
  // -0.5 to 1.5, which contains the sphere's centre at (0, 0.9, 0).
  test::AddTriangleObject(box.MeshObjects, {{-1, -1, -1}, {1, 1, 1}, {1, -1, 1}});
  box.SaveModelFile(dir_.File("caja.glsm"));
  WriteMaterials("materiales.lib");
  dir_.Write("escena.json", R"({"format": "paseo-scene", "version": 1, "objects": [
    {"class": "TDummyCube", "name": "Actor", "children": [
      {"class": "TDummyCube", "name": "col_personaje", "position": [0, 0.9, 0], "cubeSize": 0.4}]},
    {"class": "TFreeForm", "name": "Pared", "position": [0, 1, 0.5]},
    {"class": "TFreeForm", "name": "Vacia"},
    {"class": "TFreeForm", "name": "Suelo", "position": [10, 0, 10]},
    {"class": "TFreeForm", "name": "Caja", "position": [-10, 0, -10]}]})");
  const std::string mallas =
      "Number_of_Mallas=4\n[Malla0]\nFile=caja.glsm\nName=Pared\n[Malla1]\nName=Vacia\n"
      "[Malla2]\nFile=suelo.glsm\nName=Suelo\n[Malla3]\nFile=caja.glsm\nName=Caja\n";
  // heroe.md2 is not written in this test: naming a character is enough for the check at the
  // start, even when its model cannot be loaded.
  const std::string scn =
      dir_.Write("paseo.scn", "[General]\nFile=escena.json\nMaterials=materiales.lib\nActor_File=heroe.md2\n" + mallas);
  const ordered_json report = DescribeFile(scn, {});
  ASSERT_EQ(report["kind"], "scene-description") << report.dump(2);

  std::map<std::string, ordered_json> warnings;
  // Keyed by the last object named, which is the level mesh in both kinds of warning, so the
  // checks below do not depend on the order of the warnings.
  for (const ordered_json& warning : report["walkWarnings"]) warnings[warning["objects"].back()] = warning;
  ASSERT_EQ(warnings.size(), 3u) << report["walkWarnings"].dump(2);
  for (const char* name : {"Pared", "Vacia"}) {
    const ordered_json& warning = warnings[name];
    EXPECT_EQ(warning["warning"], "collisionAtStart");
    EXPECT_EQ(warning["objects"], ordered_json::array({"col_personaje", name}));
  }
  EXPECT_EQ(warnings["Pared"]["message"],
            "The character's sphere (\"col_personaje\") already meets the collision box of \"Pared\" before the "
            "first step: every step after which they still meet is taken back, so the character cannot walk");
  const ordered_json& suelo = warnings["Suelo"];
  EXPECT_EQ(suelo["warning"], "boxMuchLargerThanBounds");
  // The box measures 8 by 1 by 2 and the geometry 4 by 0.5 by 2. With 0.04 added to each size the
  // ratio is 1.990 * 1.926, about 3.83; z is the same in both and cancels out.
  EXPECT_NEAR(suelo["boxToBounds"].get<double>(), (8.04 / 4.04) * (1.04 / 0.54), 1e-3);
  // The middle of the geometry, from x 0 to 4, y 0 to 0.5 and z -1 to 1, which shows how far it
  // lies from its origin.
  EXPECT_EQ(suelo["middle"], ordered_json::parse("[2, 0.25, 0]"));
  EXPECT_EQ(suelo["message"].get<std::string>().rfind("The collision box of \"Suelo\" is 3.83 times", 0), 0u)
      << suelo["message"];

  // Without a character nothing has a sphere, so nothing meets at the start.
  dir_.Write("paseo.scn", "[General]\nFile=escena.json\nMaterials=materiales.lib\n" + mallas);
  const ordered_json alone = DescribeFile(scn, {});
  // Only "Suelo" is left, since its warning compares box and geometry and needs no sphere. "Vacia"
  // has no geometry to compare, so its huge box brings no size warning.
  ASSERT_EQ(alone["walkWarnings"].size(), 1u) << alone["walkWarnings"].dump(2);
  EXPECT_EQ(alone["walkWarnings"][0]["warning"], "boxMuchLargerThanBounds");
}

TEST_F(WalkthroughInfoTest, SceneDescriptionFailuresAreReportedPerFile) {
  // "10 mallas" is not a whole number and must read as 0, not as 10. File and Materials are
  // absent, so they are looked up as empty names.
  const std::string scn = dir_.Write("sola.scn", "[General]\nActor_File=heroe.md2\nNumber_of_Mallas=10 mallas\n");
  const ordered_json report = DescribeFile(scn, {});
  ASSERT_EQ(report["kind"], "scene-description") << report.dump(2);
  EXPECT_EQ(report["values"]["Number_of_Mallas"], 0);
  EXPECT_EQ(report["materials"]["error"], "File not found: \"\"");
  EXPECT_EQ(report["scene"]["error"], "File not found: \"\"");
  // Naming a character adds the animation list to the files under its fixed name, though the
  // description never mentions it.
  EXPECT_EQ(report["files"].back(), ordered_json::parse(
                                        R"({"role": "animations", "name": "Quake2Animations.aaf", "exists": false})"));
  EXPECT_EQ(report["character"]["error"], "File not found: \"heroe.md2\"");

  // When the description itself is missing, the error is at the top of the report and gives the
  // full path passed in.
  const std::string missing = dir_.File("nada.scn");
  EXPECT_EQ(DescribeFile(missing, {})["error"], "File not found: \"" + missing + "\"");
}

// A walkthrough that walks on the level's triangles is judged by that walk: a body that stands
// free warns of nothing (its level meshes' boxes would have), one inside a wall or over the void
// is told so; the description's Walk value is listed.
TEST_F(WalkthroughInfoTest, ATriangleWalkthroughIsJudgedByItsOwnWalk) {
  RegisterModelFormats();
  const std::string model = dir_.Write("modelo/sala.obj",
                                       "o Suelo\nv -5 0 -5\nv -5 0 5\nv 5 0 5\nv 5 0 -5\nf 1 2 3 4\n"
                                       "o Poste\nv 2 0 2\nv 2 2 2\nv 2.4 2 2\nv 2.4 0 2\nv 2 0 2.4\nv 2 2 2.4\nv 2.4 2 2.4\nv 2.4 0 2.4\n"
                                       "f 5 6 7 8\nf 9 12 11 10\nf 5 9 10 6\nf 8 7 11 12\nf 6 10 11 7\n");
  WalkthroughOptions options;
  options.models = {model};
  MakeWalkthrough(dir_.File("paseo"), options);
  const std::string scene = dir_.File("paseo/escena.json");
  const std::string original = ReadWholeFile(scene);
  struct Case {
    const char* what;
    std::optional<TAffineVector> at;
    const char* warning;  // "" for none
  };
  const Case cases[] = {{"where the maker put it", std::nullopt, ""},
                        {"inside a post", TAffineVector{2.2f, 0, 2.2f}, "touchingAtStart"},
                        {"over the void", TAffineVector{40, 0, 40}, "noGroundAtStart"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ordered_json doc = ordered_json::parse(original);
    if (c.at)
      for (auto& object : doc["objects"])
        if (object["name"] == "Actor") object["position"] = {c.at->x, c.at->y, c.at->z};
    dir_.Write("paseo/escena.json", doc.dump());
    const ordered_json report = DescribeFile(dir_.File("paseo/paseo.scn"), {});
    EXPECT_EQ(report["values"]["Walk"], "triangles");
    EXPECT_EQ(report["values"]["Sky"], "gradient");
    if (*c.warning == '\0') {
      EXPECT_EQ(report["walkWarnings"], ordered_json::array()) << report["walkWarnings"].dump(2);
    } else {
      ASSERT_EQ(report["walkWarnings"].size(), 1u) << report["walkWarnings"].dump(2);
      EXPECT_EQ(report["walkWarnings"][0]["warning"], c.warning);
    }
  }
}

}  // namespace
}  // namespace paseo

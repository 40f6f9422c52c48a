/*
 * Scenes are saved, loaded again and compared, both as text and through the links that text cannot
 * show. The fixture offers a material library and a manager by name through a resolver, and
 * BuildEverything fills the scene with varied objects for most tests. Loading creates new objects,
 * resolves names to objects and components, and then replaces the old tree; tests observe this
 * through the behaviour log, the manager's client list and references to old objects. The rest
 * cover failed loads, loading without a resolver, default values, text encoding and the tree
 * listing.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/scene/camera.h"
#include "platform/scene/component_resolver.h"
#include "platform/scene/dummy_cube.h"
#include "platform/scene/light_source.h"
#include "platform/scene/navigator.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_description.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/shapes.h"
#include "recording_behaviour.h"
#include "platform/core/file_open.h"
#include "platform/scene/scene_properties.h"
#include "support/temp_dir.h"

namespace paseo {
namespace {

using test::FakeManager;
using test::RecordingBehaviour;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

struct SceneFileTest : ::testing::Test {
  SceneFileTest() {
    RegisterBehaviourClass<RecordingBehaviour>();
    // The log is shared by the whole process, so entries from behaviours destroyed in earlier
    // tests have to be removed first.
    RecordingBehaviour::Log().clear();
    library.Materials().Add().SetName("Suelo");
    components.Register("MaterialLibrary1", &library);
    components.Register("CollisionManager1", &manager);
    // The library, manager and resolver are declared before the scene and so outlive it. That
    // order matters: a behaviour destroyed with the scene removes itself from the manager's client
    // list.
    scene.SetComponentResolver(&components);
  }

  // A scene with every class and every property away from its default.
  void BuildEverything() {
    TDummyCube& actor = scene.Objects().AddNewChild<TDummyCube>();
    actor.SetName("Actor");
    // The tiny z value checks that numbers needing an exponent survive as well as ordinary
    // fractions.
    actor.SetPosition({1.5f, -2.25f, 1e-7f});
    actor.SetDirection({0.6f, 0, 0.8f});
    actor.SetUp({0, 1, 0.1f});
    actor.SetScale({2, 3, 4});
    actor.SetVisible(false);
    actor.SetCubeSize(0.75f);
    actor.SetVisibleAtRunTime(true);
    auto& b = actor.Behaviours().AddNew<RecordingBehaviour>();
    b.label = "sphere";
    // Only the name is set, so this behaviour is not among the manager's clients. A link appears
    // when a loaded copy resolves the name.
    b.pendingManagerName = "CollisionManager1";
    b.group = -3;

    TCamera& cam = actor.AddNewChild<TCamera>();
    cam.SetName("CamActor");
    // The target is the camera's own parent and is saved by name, so loading has to find an object
    // of the new tree.
    cam.SetTargetObject(&actor);
    cam.SetFocalLength(35);
    cam.SetDepthOfView(250);
    cam.SetNearPlaneBias(0.5f);

    TLightSource& light = scene.Objects().AddNewChild<TLightSource>();
    light.SetName("Sun");
    light.SetLightStyle(lsSpot);
    light.SetShining(false);
    light.SetAmbient({0.1f, 0.2f, 0.3f, 0.4f});
    light.SetDiffuse({0.5f, 0.6f, 0.7f, 0.8f});
    light.SetSpecular({0.9f, 1, 0, 0.5f});
    light.SetSpotDirection({0, -1, 0});
    light.SetSpotCutOff(45);
    light.SetSpotExponent(12);
    light.SetConstAttenuation(0.5f);
    light.SetLinearAttenuation(0.25f);
    light.SetQuadraticAttenuation(0.125f);

    TPlane& plane = scene.Objects().AddNewChild<TPlane>();
    plane.SetName("Floor");
    plane.SetWidth(40);
    plane.SetHeight(30);
    // Both the library and its name are given, since the name is what the file can hold and what
    // the resolver looks up later.
    plane.Material().SetMaterialLibrary(&library, "MaterialLibrary1");
    plane.Material().SetLibMaterialName("Suelo");

    // This cube has no name on purpose, so that the listing and path tests below meet an unnamed
    // object.
    TCube& cube = scene.Objects().AddNewChild<TCube>();
    cube.SetCubeWidth(2);
    cube.SetCubeHeight(3);
    cube.SetCubeDepth(4);
    TObjectMaterial& m = cube.Material();
    m.FrontProperties().SetAmbient({1, 0, 0, 1});
    m.FrontProperties().SetDiffuse({0, 1, 0, 1});
    m.FrontProperties().SetEmission({0, 0, 1, 1});
    m.FrontProperties().SetSpecular({1, 1, 0, 1});
    m.FrontProperties().SetShininess(64);
    m.FrontProperties().SetPolygonMode(pmLines);
    // The back side gets values different from the front, so a mix-up of the two would change the
    // saved text.
    m.BackProperties().SetDiffuse({0.25f, 0.25f, 0.25f, 0.5f});
    m.BackProperties().SetPolygonMode(pmPoints);
    m.SetBlendingMode(bmAlphaTest50);
    m.SetMaterialOptions({moIgnoreFog, moNoLighting});
    m.Texture().SetDisabled(false);
    m.Texture().SetMinFilter(miNearestMipmapLinear);
    m.Texture().SetMagFilter(maNearest);
    m.Texture().SetTextureMode(tmReplace);

    TSphere& sphere = cube.AddNewChild<TSphere>();
    sphere.SetName("Ball");
    sphere.SetRadius(0.3f);
    sphere.SetSlices(7);
    sphere.SetStacks(5);
  }

  TMaterialLibrary library;
  FakeManager manager;
  TComponentResolver components;
  TScene scene;
};

TEST_F(SceneFileTest, EveryPropertySurvivesARoundTrip) {
  BuildEverything();
  const std::string text = scene.SaveSceneText();
  TScene copy;
  copy.SetComponentResolver(&components);
  copy.LoadSceneText(text, "copy.json");
  // Comparing the second save with the first covers all written properties at once, but not a
  // property that is missing from both texts, so BuildEverything has to be extended along with the
  // format.
  EXPECT_EQ(copy.SaveSceneText(), text);

  // What a text comparison cannot see: names resolved to objects and components.
  auto* cam = dynamic_cast<TCamera*>(copy.FindSceneObject("CamActor"));
  ASSERT_NE(cam, nullptr);
  // The lookup is made in the copy: a camera still pointing at the original scene's actor would
  // fail here.
  EXPECT_EQ(cam->TargetObject(), copy.FindSceneObject("Actor"));
  auto* floor = dynamic_cast<TPlane*>(copy.FindSceneObject("Floor"));
  ASSERT_NE(floor, nullptr);
  EXPECT_EQ(floor->Material().MaterialLibrary(), &library);
  EXPECT_EQ(floor->Material().LibMaterial(), library.MaterialByName("Suelo"));
  // Compares addresses, which shows that the plane uses the library's material itself and not an
  // equal copy.
  EXPECT_EQ(&floor->Material().Effective(), &library.MaterialByName("Suelo")->Material());
  auto& behaviour = static_cast<RecordingBehaviour&>(copy.FindSceneObject("Actor")->Behaviours()[0]);
  EXPECT_EQ(behaviour.manager, &manager);
  EXPECT_EQ(behaviour.OwnerBaseSceneObject(), copy.FindSceneObject("Actor"));
  EXPECT_EQ(copy.Objects().Children(0).Scene(), &copy);
}

TEST_F(SceneFileTest, AFileThroughTheDisk) {
  BuildEverything();
  test::TempDir dir;
  const std::string name = dir.File("scene.json");
  scene.SaveSceneFile(name);
  TScene copy;
  copy.SetComponentResolver(&components);
  copy.LoadSceneFile(name);
  EXPECT_EQ(copy.SaveSceneText(), scene.SaveSceneText());
}

TEST_F(SceneFileTest, AMissingFileIsFileNotFoundAndChangesNothing) {
  BuildEverything();
  // The scene is filled first, so a load that cleared it before opening the file would be noticed.
  const std::string before = scene.SaveSceneText();
  try {
    scene.LoadSceneFile("no-such-scene.json");
    FAIL();
  } catch (const EFOpenError& e) {
    // The message must contain the name exactly as it was passed, without a directory added.
    EXPECT_STREQ(e.what(), "File not found: \"no-such-scene.json\"");
  }
  EXPECT_EQ(scene.SaveSceneText(), before);
}

TEST_F(SceneFileTest, LoadingReplacesEveryObjectAndTheOldBehavioursLeaveTheirManager) {
  BuildEverything();
  TNavigator navigator;
  // The navigator and the reference below both point into the old tree, and both must become null
  // when it is destroyed.
  navigator.SetMovingObject(scene.FindSceneObject("Actor"));
  TSceneObjectRef<> oldBall(scene.FindSceneObject("Ball"));
  const std::string text = scene.SaveSceneText();
  scene.LoadSceneText(text, "again.json");
  // The old behaviour was never attached, so the single client comes from the load.
  ASSERT_EQ(manager.clients.size(), 1u);  // the new behaviour only
  EXPECT_EQ(manager.clients[0], &scene.FindSceneObject("Actor")->Behaviours()[0]);
  EXPECT_EQ(navigator.MovingObject(), nullptr);
  EXPECT_EQ(oldBall.Get(), nullptr);
  // The roots are the actor, the light, the plane and the unnamed cube; the camera and the sphere
  // are children.
  EXPECT_EQ(scene.Objects().Count(), 4);
  // The order shows that the new tree's hooks run before the old tree is destroyed, which is what
  // allows a failing hook to leave the old scene in place.
  EXPECT_THAT(RecordingBehaviour::Log(), ElementsAre("loaded sphere", "destroy sphere"));
}

TEST_F(SceneFileTest, AFailingAfterLoadHookLeavesTheSceneAndTheManagerAsTheyWere) {
  BuildEverything();
  const std::string text = scene.SaveSceneText();
  scene.LoadSceneText(text, "first.json");  // attach the loaded behaviour to the manager
  // Copies the list, so the comparison below checks for the same pointers in the same order.
  const auto clients = manager.clients;
  TSceneObjectRef<> actor(scene.FindSceneObject("Actor"));
  // Object A names a real manager while B makes its Loaded hook throw. If A has been attached by
  // then, destroying the abandoned tree has to detach it again.
  const std::string broken = R"({"format": "paseo-scene", "version": 1, "objects": [
      {"class": "TDummyCube", "name": "A", "behaviours": [
        {"class": "RecordingBehaviour", "version": 1, "label": "a", "manager": "CollisionManager1", "groupIndex": 0}]},
      {"class": "TDummyCube", "name": "B", "behaviours": [
        {"class": "RecordingBehaviour", "version": 1, "label": "b", "manager": "Explode", "groupIndex": 0}]}]})";
  EXPECT_THROW(scene.LoadSceneText(broken, "broken.json"), Exception);
  EXPECT_EQ(manager.clients, clients);
  // A scene rebuilt from its saved text would pass the text comparison; the live reference proves
  // that the actor is still the same object.
  EXPECT_NE(actor.Get(), nullptr);
  EXPECT_EQ(scene.SaveSceneText(), text);
}

TEST_F(SceneFileTest, WithoutAResolverComponentNamesAreKeptUnresolved) {
  BuildEverything();
  const std::string text = scene.SaveSceneText();
  // This scene gets no resolver, as a tool that does not have the game's components would use it.
  TScene tool;
  tool.LoadSceneText(text, "tool.json");
  auto* floor = dynamic_cast<TPlane*>(tool.FindSceneObject("Floor"));
  ASSERT_NE(floor, nullptr);
  EXPECT_EQ(floor->Material().MaterialLibrary(), nullptr);
  EXPECT_EQ(floor->Material().MaterialLibraryName(), "MaterialLibrary1");
  EXPECT_EQ(static_cast<RecordingBehaviour&>(tool.FindSceneObject("Actor")->Behaviours()[0]).manager, nullptr);
  // Names that could not be resolved must be written back unchanged, or saving from such a tool
  // would lose the links.
  EXPECT_EQ(tool.SaveSceneText(), text);
}

// Reads the collision behaviour's record as docs/scene-file.md states it.
class StandInCollision : public TBehaviour {
  // The macro receives the class name that scene files use, which differs from the C++ name.
  PASEO_BEHAVIOUR_CLASS(TBCollision)

public:
  void ReadFromFiler(TPropertyReader& reader) override {
    version = reader.RequireInteger("version");
    manager = reader.RequireString("manager");
    mode = reader.RequireInteger("boundingMode");
    // The group is required for version 1 alone; for other versions the field stays at -1.
    if (version == 1) group = reader.RequireInteger("groupIndex");
  }
  // The value -1 marks a number that has not been read, so the checks for mode 1 and group 0
  // cannot pass by default.
  std::int32_t version = -1, mode = -1, group = -1;
  std::string manager;
};

TEST_F(SceneFileTest, TheDocumentedExampleLoads) {
  RegisterBehaviourClass<StandInCollision>();
  // The environment variable takes precedence over the source path compiled into the test, so the
  // tests can run against a tree in another place.
  const char* source = std::getenv("PASEO_SOURCE_DIR");
  if (source == nullptr) source = PASEO_SOURCE_ROOT;
  const std::string doc = ReadWholeFile(std::string(source) + "/docs/scene-file.md");
  // Takes the last JSON block of the document. The opening fence with its line break is 8
  // characters long, hence start + 8 for the first character of the text, and a length of end -
  // start - 8 to stop before the closing fence.
  const auto start = doc.rfind("```json\n");
  ASSERT_NE(start, std::string::npos);
  const auto end = doc.find("\n```", start + 8);
  scene.LoadSceneText(doc.substr(start + 8, end - start - 8), "scene-file.md");
  EXPECT_EQ(scene.Objects().Count(), 4);
  auto* cam = dynamic_cast<TCamera*>(scene.FindSceneObject("CamActor"));
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->TargetObject(), scene.FindSceneObject("actor"));
  auto* collision = scene.FindSceneObject("col_personaje")->Behaviours().GetByClass<StandInCollision>();
  ASSERT_NE(collision, nullptr);
  EXPECT_EQ(collision->manager, "CollisionManager1");
  EXPECT_EQ(collision->mode, 1);
  EXPECT_EQ(collision->group, 0);
  EXPECT_EQ(dynamic_cast<TPlane&>(*scene.FindSceneObject("Floor")).Material().LibMaterial(),
            library.MaterialByName("Suelo"));
}

TEST_F(SceneFileTest, AMinimalFileGivesDefaults) {
  // The lower-case class name must still be recognized, and an empty children list is accepted
  // like a missing one.
  scene.LoadSceneText(R"({"format": "paseo-scene", "version": 1, "objects": [
      {"class": "tdummycube"}, {"class": "TCamera", "name": "c", "children": []}]})",
                      "min.json");
  ASSERT_EQ(scene.Objects().Count(), 2);
  const auto& d = dynamic_cast<const TDummyCube&>(scene.Objects().Children(0));
  EXPECT_EQ(d.Name(), "");
  EXPECT_EQ(d.CubeSize(), 1);
  // An identity matrix covers the default position, direction, up vector and scale in a single
  // check.
  EXPECT_EQ(d.LocalMatrix(), IdentityMatrix());
  const auto& c = dynamic_cast<const TCamera&>(scene.Objects().Children(1));
  EXPECT_EQ(c.TargetObject(), nullptr);
  EXPECT_EQ(c.FocalLength(), 50);
}

TEST_F(SceneFileTest, NamesAreUtf8InTheFileAndSingleByteInTheScene) {
  // "Baño" names the library material the way a material library file spells it.
  library.Materials().Add().SetName("Ba\xF1o");
  scene.LoadSceneText(R"({"format": "paseo-scene", "version": 1, "objects": [
      {"class": "TCube", "name": "Caf\u00e9 \u20ac",
       "material": {"library": "MaterialLibrary1", "libMaterialName": "Ba\u00f1o"}}]})",
                      "utf8.json");
  const auto& cube = dynamic_cast<const TSceneObject&>(scene.Objects().Children(0));
  // Each character becomes one byte: the accented e is E9, and the euro sign, U+20AC, is 80 as in
  // Windows-1252.
  EXPECT_EQ(cube.Name(), "Caf\xE9 \x80");
  ASSERT_NE(cube.Material().LibMaterial(), nullptr);
  EXPECT_EQ(cube.Material().LibMaterial()->Name(), "Ba\xF1o");
  // Saving reverses the conversion and writes the characters as UTF-8 bytes rather than as the
  // escapes used in the input.
  EXPECT_THAT(scene.SaveSceneText(), HasSubstr("\"Caf\xC3\xA9 \xE2\x82\xAC\""));
}

TEST_F(SceneFileTest, DescriptionListsTheTreeForTools) {
  BuildEverything();
  // Children follow their parent, indented by two spaces, and a missing name is shown as empty
  // quotes.
  EXPECT_EQ(FormatSceneTree(scene.Objects()),
            "TDummyCube \"Actor\" at (1.5, -2.25, 1e-07) with RecordingBehaviour\n"
            "  TCamera \"CamActor\" at (0, 0, 0)\n"
            "TLightSource \"Sun\" at (0, 0, 0)\n"
            "TPlane \"Floor\" at (0, 0, 0)\n"
            "TCube \"\" at (0, 0, 0)\n"
            "  TSphere \"Ball\" at (0, 0, 0)\n");
  const auto entries = DescribeSceneTree(scene.Objects());
  // Four roots and two children make six entries. Entry 1 is the camera, listed directly after its
  // parent with depth 1.
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[1].depth, 1);
  // The unnamed cube is the fourth root, so its part of the path is its position counted from 1,
  // although Children takes an index from 0.
  EXPECT_EQ(ObjectPath(scene.Objects().Children(3).Children(0)), "#4/Ball");
}

}  // namespace
}  // namespace paseo

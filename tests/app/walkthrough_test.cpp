/*
 * Tests how a Walkthrough loads a described level, moves its character by keys, orbits its camera
 * and keeps its status line. Most tests use the fixture's FakeModules with a clock, keyboard and
 * message pump held by the test, so a tick happens when the test moves the clock and calls
 * Cadencer1.Progress(). The ProgramModulesTest cases run the real modules instead. Derived
 * fixtures load the standard level first, since character and camera exist only after a load.
 * Expected positions follow from rates per second multiplied by the simulated time.
 */
#include "app/walkthrough.h"

#include <cmath>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "models/base_mesh.h"
#include "platform/core/exceptions.h"
#include "platform/materials/texture.h"
#include "support/vector_expect.h"
#include "formats/register_formats.h"
#include "walkthrough_fixture.h"

namespace paseo::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Shorter than the 1/30 s limit on a walking step, so a tick of this length is walked as one step.
constexpr double kTick = 1.0 / 60;

// A walkthrough on fake modules, a clock the test moves and a keyboard the test holds.
class WalkthroughTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The static runs the registration once per process, however many tests call SetUp.
    static const bool registered = (RegisterModelFormats(), true);
    (void)registered;
    auto modules = std::make_unique<FakeModules>();
    // The plain pointer is taken before ownership moves to the walkthrough; it is valid as long as
    // that walkthrough lives.
    fake_ = modules.get();
    walk_ = std::make_unique<Walkthrough>(std::move(modules), [this] { return now_; });
    // The hooks are in place before FormCreate, so nothing the form does can miss them.
    walk_->KeyState = [this](std::int32_t key) { return held_.count(key) > 0; };
    walk_->OnStatusText = [this](const std::string& text) { texts_.push_back(text); };
    walk_->ProcessMessages = [this] { ++pumps_; };
    walk_->FormCreate();
  }

  void Load(const std::string& description) {
    // The description names its files without a path, so the load must run inside their folder.
    const ScopedWorkingDir cd(files_.dir.path());
    walk_->LoadDescription(description);
  }
  // Answers the message of a load that is expected to fail. A load that succeeds marks the test as
  // failed but does not stop it, and the empty answer then differs from the expected text too.
  std::string LoadError(const std::string& description) {
    try {
      Load(description);
    } catch (const std::exception& e) {
      return e.what();
    }
    ADD_FAILURE() << "the load succeeded";
    return {};
  }

  // Holds the keys for that many ticks of 1/60 s.
  void Hold(std::set<std::int32_t> keys, int ticks) {
    held_ = std::move(keys);
    for (int i = 0; i < ticks; ++i) {
      now_ += kTick;
      walk_->Cadencer1.Progress();
    }
    // Releasing the keys does not tick, so position and animation stay as the last held tick left
    // them and can be checked directly.
    held_.clear();
  }

  // Looked up at each call because a second load replaces the object. It needs a loaded scene: the
  // result is dereferenced unchecked.
  TBaseSceneObject& Actor() { return *walk_->Scene1.FindSceneObject("Actor"); }
  std::string Playing() { return fake_->CurrentAnimationName(*walk_->Character()); }

  WalkthroughFiles files_;
  FakeModules* fake_ = nullptr;
  std::unique_ptr<Walkthrough> walk_;
  double now_ = 0;
  std::set<std::int32_t> held_;
  std::vector<std::string> texts_;
  int pumps_ = 0;
};

// Checks the state after FormCreate and before any load: a hidden view without a camera, the fog
// settings and the built-in "Suelo" material with its 64-pixel picture.
TEST_F(WalkthroughTest, ComponentsStartAsTheWindowMakesThem) {
  EXPECT_FALSE(walk_->SceneLoaded);
  EXPECT_FALSE(walk_->SceneViewer1.Visible());
  EXPECT_EQ(walk_->SceneViewer1.Camera(), nullptr);
  const ViewSettings& view = walk_->SceneViewer1.Buffer();
  EXPECT_TRUE(view.fogEnabled);
  EXPECT_EQ(view.fogStart, 4.0f);
  EXPECT_EQ(view.fogEnd, 40.0f);
  EXPECT_EQ(view.fogColour.x, 0.75f);
  EXPECT_EQ(view.backgroundColour.x, 0.0f);
  ASSERT_EQ(walk_->MaterialLibrary1.Materials().Count(), 1);
  const TLibMaterial& suelo = walk_->MaterialLibrary1.Materials()[0];
  EXPECT_EQ(suelo.Name(), "Suelo");
  EXPECT_FALSE(suelo.Material().Texture().Disabled());
  EXPECT_EQ(suelo.Material().Texture().Image().Picture().Width(), 64);
}

TEST_F(WalkthroughTest, LoadRunsEveryStepInOrder) {
  Load(files_.Write());

  // One text per stage, and one per mesh with its file name; the character has no text of its own.
  EXPECT_THAT(texts_, ElementsAre("Cargando materiales...", "Cargando escena...", "Cargando suelo.glsm ...",
                                  "Cargando pared.glsm ...", "Cargando..."));
  // An exact count, so a pump added to or dropped from the load shows up here.
  EXPECT_EQ(pumps_, 13);
  EXPECT_TRUE(walk_->SceneLoaded);
  EXPECT_TRUE(walk_->SceneViewer1.Visible());
  EXPECT_EQ(walk_->SceneViewer1.Camera(), walk_->Scene1.FindSceneObject("CamActor"));
  EXPECT_EQ(walk_->Navigator1.MovingObject(), &Actor());

  // The file's materials replace "Suelo", all modulating.
  ASSERT_EQ(walk_->MaterialLibrary1.Materials().Count(), 1);
  EXPECT_EQ(walk_->MaterialLibrary1.Materials()[0].Name(), "Piedra");
  EXPECT_EQ(walk_->MaterialLibrary1.Materials()[0].Material().Texture().TextureMode(), tmModulate);

  for (const char* name : {"Suelo0", "Pared1", "personaje"})
    EXPECT_EQ(dynamic_cast<TBaseMesh&>(*walk_->Scene1.FindSceneObject(name)).MeshObjects.Count(), 1) << name;
  // Two level meshes in group 1 as boxes, then the character's sphere in group 0. The order shows
  // that the meshes are finished before the character is set up.
  ASSERT_EQ(fake_->attached.size(), 3u);
  EXPECT_EQ(fake_->attached[0].objectName, "Suelo0");
  EXPECT_EQ(fake_->attached[0].shape, CollisionShape::box);
  EXPECT_EQ(fake_->attached[0].group, 1);
  EXPECT_EQ(fake_->attached[1].objectName, "Pared1");
  EXPECT_EQ(fake_->attached[2].objectName, "col_personaje");
  EXPECT_EQ(fake_->attached[2].shape, CollisionShape::sphere);
  EXPECT_EQ(fake_->attached[2].group, 0);
  EXPECT_THAT(fake_->octrees, ElementsAre("Suelo0/3", "Pared1/3"));
  EXPECT_EQ(Playing(), "stand");

  // The load leaves its last text standing; the first rendered frame clears it.
  EXPECT_EQ(walk_->StatusText(), "Cargando...");
  walk_->SceneViewer1AfterRender();
  EXPECT_EQ(walk_->StatusText(), "");
}

TEST_F(WalkthroughTest, AMissingMaterialFileStopsTheLoadWithTheViewHidden) {
  files_.writeMaterials = false;
  EXPECT_EQ(LoadError(files_.Write()), "File not found: \"materiales.mat\"");
  EXPECT_THAT(texts_, ElementsAre("Cargando materiales..."));
  EXPECT_FALSE(walk_->SceneLoaded);
  EXPECT_FALSE(walk_->SceneViewer1.Visible());
  // The library still holds its built-in material, so the failed load did not empty it first.
  EXPECT_EQ(walk_->MaterialLibrary1.Materials()[0].Name(), "Suelo");
}

TEST_F(WalkthroughTest, AMissingDescriptionFailsOnTheEmptyMaterialName) {
  // A description that cannot be found reads as one with no values. The first file the load then
  // opens is the material library, whose name is empty.
  EXPECT_EQ(LoadError(files_.dir.File("none.scn")), "File not found: \"\"");
}

// A missing camera is tolerated, unlike a missing mesh or character object, which stops the load.
TEST_F(WalkthroughTest, WithoutCamActorTheViewHasNoCameraAndTheLoadGoesOn) {
  files_.withCamera = false;
  Load(files_.Write());
  EXPECT_EQ(walk_->SceneViewer1.Camera(), nullptr);
  EXPECT_TRUE(walk_->SceneLoaded);
  EXPECT_TRUE(walk_->SceneViewer1.Visible());
}

TEST_F(WalkthroughTest, ACamActorThatIsNoCameraCountsAsMissing) {
  files_.withCamera = false;
  // The name is found but the object is a dummy cube, so the type decides as well as the name.
  files_.extraObjects = {R"({"class": "TDummyCube", "name": "CamActor"})"};
  Load(files_.Write());
  EXPECT_EQ(walk_->SceneViewer1.Camera(), nullptr);
}

TEST_F(WalkthroughTest, ObjectNamesMatchWithoutRegardToLetterCase) {
  // Section names, keys and object names all differ in case from the usual ones, and the mesh
  // count is written in hexadecimal. With no Actor_File, just the two meshes are attached.
  files_.description =
      "[GENERAL]\nfile=escena.json\nMATERIALS=materiales.mat\nNumber_of_Mallas=0x2\n"
      "[malla0]\nFILE=suelo.glsm\nname=SUELO0\n[MALLA1]\nFile=pared.glsm\nName=pared1\n";
  Load(files_.Write());
  ASSERT_EQ(fake_->attached.size(), 2u);
  // The recorded name is the scene's spelling, which shows that the scene's own object was found.
  EXPECT_EQ(fake_->attached[0].objectName, "Suelo0");
  EXPECT_EQ(fake_->attached[1].objectName, "Pared1");
}

TEST_F(WalkthroughTest, AMeshWithoutFileKeepsItsModelAndStillGetsItsVolumeAndOctree) {
  files_.description = "[General]\nFile=escena.json\nMaterials=materiales.mat\nNumber_of_Mallas=1\n[Malla0]\nName=Suelo0\n";
  Load(files_.Write());
  EXPECT_EQ(dynamic_cast<TBaseMesh&>(*walk_->Scene1.FindSceneObject("Suelo0")).MeshObjects.Count(), 0);
  ASSERT_EQ(fake_->attached.size(), 1u);
  EXPECT_THAT(fake_->octrees, ElementsAre("Suelo0/3"));
  // The file name is empty, which leaves two spaces in the text "Cargando  ...".
  EXPECT_THAT(texts_, ElementsAre("Cargando materiales...", "Cargando escena...", "Cargando  ...", "Cargando..."));
}

TEST_F(WalkthroughTest, AMeshNameThatFindsNoFreeformStopsTheLoadNamingIt) {
  struct Case {
    const char* name;
    const char* why;
  };
  for (const Case& c : {Case{"Nada", "missing"}, Case{"Actor", "a dummy cube"}, Case{"", "empty"}}) {
    SCOPED_TRACE(c.why);
    // TearDown does nothing of its own here; SetUp then replaces the walkthrough and the fake, so
    // that attached starts empty in each round. The files stay and are written over.
    WalkthroughTest::TearDown();
    SetUp();
    files_.description = std::string("[General]\nFile=escena.json\nMaterials=materiales.mat\nNumber_of_Mallas=2\n") +
                         "[Malla0]\nFile=suelo.glsm\nName=Suelo0\n[Malla1]\nFile=pared.glsm\nName=" + c.name + "\n";
    // The message holds the accented letter as the single byte F3, not as UTF-8. The escape ends
    // at "n" because that is no hexadecimal digit; a letter from a to f there would be read as
    // part of it.
    EXPECT_EQ(LoadError(files_.Write()),
              std::string("La escena no tiene la malla \"") + c.name + "\" de la secci\xF3n Malla1 (un objeto TFreeForm)");
    // The first mesh was finished; nothing was attached for the second.
    ASSERT_EQ(fake_->attached.size(), 1u);
    EXPECT_FALSE(walk_->SceneLoaded);
  }
}

TEST_F(WalkthroughTest, TheCharacterNeedsItsActorAndItsCollisionObject) {
  files_.extraObjects = {};
  // No meshes are listed, so both loads below reach the character without attaching a volume.
  files_.description =
      "[General]\nFile=escena.json\nMaterials=materiales.mat\nActor_File=personaje.md2\n";
  // Writes the whole set first; the scene file is then overwritten in place.
  files_.Write();
  // "personaje" renamed away: no actor.
  files_.dir.Write("escena.json", R"({"format": "paseo-scene", "version": 1, "objects": [
      {"class": "TDummyCube", "name": "Actor", "children": [{"class": "TDummyCube", "name": "personaje"}]}]})");
  // An object of that name exists, but it is a dummy cube and no mesh, so AsActor answers null.
  EXPECT_EQ(LoadError(files_.dir.File("paseo.scn")), "La escena no tiene el personaje \"personaje\" (un objeto TActor)");

  // The fake takes a TFreeForm of that name as the actor, which lets the load get as far as the
  // missing collision object.
  files_.dir.Write("escena.json", R"({"format": "paseo-scene", "version": 1, "objects": [
      {"class": "TFreeForm", "name": "personaje"}]})");
  EXPECT_EQ(LoadError(files_.dir.File("paseo.scn")), "La escena no tiene el objeto \"col_personaje\"");
  // The sphere is not attached in either failed load.
  EXPECT_TRUE(fake_->attached.empty());
}

TEST_F(WalkthroughTest, WithoutActorFileNoCharacterIsLoaded) {
  // An empty Actor_File counts as none, though the scene does hold "personaje". The navigator
  // still gets "Actor", so the walker moves without a model.
  files_.description = "[General]\nFile=escena.json\nMaterials=materiales.mat\nActor_File=\n";
  Load(files_.Write());
  EXPECT_TRUE(fake_->attached.empty());
  EXPECT_EQ(dynamic_cast<TBaseMesh&>(*walk_->Scene1.FindSceneObject("personaje")).MeshObjects.Count(), 0);
  EXPECT_EQ(walk_->Navigator1.MovingObject(), &Actor());
}

TEST_F(WalkthroughTest, ASecondLoadReplacesTheFirst) {
  const std::string description = files_.Write();
  Load(description);
  // Walks the first actor away from the origin, so that the position check after the second load
  // can tell the new object from the old.
  Hold({VK_UP}, 30);
  Load(description);
  EXPECT_TRUE(walk_->SceneLoaded);
  EXPECT_TRUE(walk_->SceneViewer1.Visible());
  // Three volumes for each load: the fake's list keeps those of the first.
  EXPECT_EQ(fake_->attached.size(), 6u);
  EXPECT_EQ(walk_->Navigator1.MovingObject(), &Actor());
  EXPECT_EQ(walk_->SceneViewer1.Camera(), walk_->Scene1.FindSceneObject("CamActor"));
  // The new "Actor" stands where the scene file puts it.
  ExpectNear(Actor().Position(), {0, 0, 0});
  EXPECT_EQ(Playing(), "stand");
}

TEST_F(WalkthroughTest, ALoadInsideALoadsPumpIsRefused) {
  const std::string description = files_.Write();
  std::string inner;
  walk_->ProcessMessages = [&] {
    // Tries once, at the first pump; later pumps return here because inner is already set.
    if (!inner.empty()) return;
    try {
      walk_->LoadDescription(description);
      inner = "ran";
    } catch (const EAssertionFailed&) {
      // A refusal is an assertion error; another kind of exception would escape into the outer
      // load.
      inner = "refused";
    }
  };
  Load(description);
  EXPECT_EQ(inner, "refused");
  EXPECT_TRUE(walk_->SceneLoaded);
  // The refused inner call must not leave the outer load marked as running, nor end it early.
  EXPECT_FALSE(walk_->Loading());
}

TEST_F(WalkthroughTest, TicksDuringTheLoadsPumpsAreHarmless) {
  held_ = {VK_UP, VK_LEFT, VK_SHIFT};
  walk_->ProcessMessages = [this] {
    now_ += kTick;
    walk_->Cadencer1.Progress();
  };
  Load(files_.Write());
  EXPECT_TRUE(walk_->SceneLoaded);
  // An exception in a tick switches the cadencer off, so its being enabled shows that none of the
  // ticks inside the load threw.
  EXPECT_TRUE(walk_->Cadencer1.Enabled());
}

// The view is drawn out of sight once, while the line says "Cargando..." and the view is still
// hidden; the time that takes is not one step for the character, whose Up key is held.
TEST_F(WalkthroughTest, TheViewIsPreparedDuringTheLoadWithTimeStopped) {
  held_ = {VK_UP};
  walk_->ProcessMessages = [this] {
    now_ += kTick;
    walk_->Cadencer1.Progress();
  };
  int prepared = 0;
  walk_->PrepareView = [this, &prepared] {
    ++prepared;
    EXPECT_EQ(walk_->StatusText(), "Cargando...");
    EXPECT_FALSE(walk_->SceneViewer1.Visible());
    // If this time reached the character it would walk up to 2 units more: one second, the most a
    // tick carries, at 2 units a second.
    now_ += 3;  // a slow first draw
  };
  Load(files_.Write());
  EXPECT_EQ(prepared, 1);
  // Two pumps tick after the navigator has the actor: two steps of 1/60 s at 2 units a second.
  EXPECT_NEAR(Length(Actor().Position()), 2 * 2 * kTick, 1e-5);

  // Later ticks count time as it passes.
  const TAffineVector before = Actor().Position();
  // One tick adds 2 / 60, about 0.033 units, so the slow draw is not made up for later either.
  Hold({VK_UP}, 1);
  EXPECT_NEAR(Length(Actor().Position() - before), 2 * kTick, 1e-5);
}

// The program's own modules: the level's boxes, and a sphere that the scene file links to the
// window's collision manager by name.
TEST(ProgramModulesTest, TheLoadedLevelCollidesThroughCollisionManager1) {
  static const bool registered = (RegisterModelFormats(), true);
  (void)registered;
  WalkthroughFiles files;
  // The wall is the one listed mesh, so the floor gets no volume and cannot cause a hit.
  files.description =
      "[General]\nFile=escena.json\nMaterials=materiales.mat\nNumber_of_Mallas=1\n[Malla0]\nFile=pared.glsm\nName=Pared1\n";
  files.extraObjects = {R"({"class": "TDummyCube", "name": "Bola", "position": [0, 0, 4.5], "behaviours": [
      {"class": "TBCollision", "version": 1, "manager": "CollisionManager1", "boundingMode": 1, "groupIndex": 0}]})"};
  Walkthrough walk;
  const std::string description = files.Write();
  {
    const ScopedWorkingDir cd(files.dir.path());
    walk.LoadDescription(description);
  }
  TBaseSceneObject& bola = *walk.Scene1.FindSceneObject("Bola");
  // Pared1 is a box of half 1 about (0, 0, 6); Bola's sphere has a radius of about 0.87.
  for (const float z : {4.5f, 0.0f}) {
    bola.SetPosition({0, 0, z});
    // The hit is a flag that a check sets, so it is cleared first to make each round see its own
    // result.
    walk.HitDetected = false;
    walk.Modules().CheckAllCollisions();
    EXPECT_EQ(walk.HitDetected, z > 4) << z;
  }
}

// A second load that fails part way, with the arrows held and a tick at every pump, on the
// program's own modules: whatever the first load left (objects, behaviours in the manager, the
// navigator's object, the character) must stay safe to tick, and a third load must work.
TEST(ProgramModulesTest, AFailingSecondLoadLeavesATickableWalkthrough) {
  static const bool registered = (RegisterModelFormats(), true);
  (void)registered;
  const struct {
    const char* what;
    // An empty start matches any message, so the corrupt library is held to failing with some
    // text, not a given one.
    const char* error;  // the start of the message
  } cases[] = {
      {"a corrupt material library", ""},
      {"a missing scene file", "File not found: \"nada.json\""},
      {"a missing second mesh", "File not found: \"nada.glsm\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WalkthroughFiles files;
    double now = 0;
    std::set<std::int32_t> held;
    // Real modules, but the test's clock and keys, so that the ticks below are repeatable.
    Walkthrough walk(MakeWalkthroughModules(), [&] { return now; });
    walk.KeyState = [&](std::int32_t key) { return held.count(key) > 0; };
    walk.FormCreate();
    const auto tick = [&] {
      now += kTick;
      walk.Cadencer1.Progress();
    };
    // Each pump inside a load now ticks, which runs the character code while objects are being
    // replaced.
    walk.ProcessMessages = tick;
    const std::string good = files.Write();
    const auto load = [&](const std::string& description) {
      const ScopedWorkingDir cd(files.dir.path());
      walk.LoadDescription(description);
    };
    load(good);

    std::string failing;
    if (std::string(c.what) == "a corrupt material library") {
      failing = good;
      // The description stays good; the library it names is spoilt on disk.
      files.dir.Write("materiales.mat", "not a material library at all");
    } else {
      // Lends its description text only; the files used are those of the first set.
      WalkthroughFiles broken;
      broken.description = std::string(c.what) == "a missing scene file"
                               ? "[General]\nFile=nada.json\nMaterials=materiales.mat\nActor_File=personaje.md2\n"
                               : "[General]\nFile=escena.json\nMaterials=materiales.mat\nActor_File=personaje.md2\n"
                                 "Number_of_Mallas=2\n[Malla0]\nFile=suelo.glsm\nName=Suelo0\n[Malla1]\n"
                                 "File=nada.glsm\nName=Pared1\n";
      // Written beside the good files, so the names that are not meant to fail still resolve.
      failing = files.dir.Write("roto.scn", broken.description);
    }
    // Held before the failing load, so that its pumps already move, turn and check collisions.
    held = {VK_UP, VK_LEFT, VK_SHIFT};
    std::string error;
    try {
      load(failing);
    } catch (const std::exception& e) {
      error = e.what();
    }
    EXPECT_FALSE(error.empty());
    // rfind with position 0 can match at the start alone, which makes this a test of the prefix.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    EXPECT_FALSE(walk.Loading());
    // Forward and left at a run, then backward and sideways to the right, so walking, turning and
    // sidestepping all touch what the failed load left.
    for (int i = 0; i < 30; ++i) tick();
    held = {VK_DOWN, VK_RIGHT, VK_CONTROL};
    for (int i = 0; i < 30; ++i) tick();
    EXPECT_TRUE(walk.Cadencer1.Enabled());
    held.clear();

    // Puts back the material library that the first case overwrote; without it the third load
    // would fail again.
    files.Write();
    load(good);
    EXPECT_TRUE(walk.SceneLoaded);
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_TRUE(walk.Cadencer1.Enabled());
  }
}

// Character control --------------------------------------------------------------------------

class CharacterControlTest : public WalkthroughTest {
protected:
  void SetUp() override {
    WalkthroughTest::SetUp();
    Load(files_.Write());
    // The time is the same for the load and the first tick, so that tick carries no movement and
    // later ones count in full.
    now_ = 0;
    walk_->Cadencer1.Progress();  // the first tick starts the clock
  }
};

TEST_F(CharacterControlTest, KeysMoveAndTurnTheActorByTheirRates) {
  // The directions expected after one second of turning: 70 degrees, or 95 with Shift. The cosine
  // of 95 degrees is negative, so the actor ends up facing slightly backwards.
  const float s70 = std::sin(70 * 3.14159265f / 180), c70 = std::cos(70 * 3.14159265f / 180);
  const float s95 = std::sin(95 * 3.14159265f / 180), c95 = std::cos(95 * 3.14159265f / 180);
  struct Case {
    const char* name;
    std::set<std::int32_t> keys;
    TAffineVector position;
    TAffineVector direction;
    const char* animation;
  };
  // Each case lasts 60 ticks, one second, so the numbers are rates: 2 units walking, 5 running, 3
  // sidestepping and 5 sidestepping with Shift. The animation follows the arrow keys and not the
  // movement: left and right together cancel out but still play "run", while Shift alone stays at
  // "stand".
  const Case cases[] = {
      {"nothing", {}, {0, 0, 0}, {0, 0, 1}, "stand"},
      {"up", {VK_UP}, {0, 0, 2}, {0, 0, 1}, "run"},
      {"shift up", {VK_SHIFT, VK_UP}, {0, 0, 5}, {0, 0, 1}, "run"},
      {"down", {VK_DOWN}, {0, 0, -2}, {0, 0, 1}, "run"},
      {"ctrl up is a plain step", {VK_CONTROL, VK_UP}, {0, 0, 2}, {0, 0, 1}, "run"},
      {"left", {VK_LEFT}, {0, 0, 0}, {-s70, 0, c70}, "run"},
      {"right", {VK_RIGHT}, {0, 0, 0}, {s70, 0, c70}, "run"},
      {"shift left", {VK_SHIFT, VK_LEFT}, {0, 0, 0}, {-s95, 0, c95}, "run"},
      {"ctrl left", {VK_CONTROL, VK_LEFT}, {-3, 0, 0}, {0, 0, 1}, "run"},
      {"ctrl right", {VK_CONTROL, VK_RIGHT}, {3, 0, 0}, {0, 0, 1}, "run"},
      {"ctrl shift left", {VK_CONTROL, VK_SHIFT, VK_LEFT}, {-5, 0, 0}, {0, 0, 1}, "run"},
      {"left and right cancel", {VK_LEFT, VK_RIGHT}, {0, 0, 0}, {0, 0, 1}, "run"},
      {"shift alone", {VK_SHIFT}, {0, 0, 0}, {0, 0, 1}, "stand"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Position and direction are put back for each case; the animation carries over, and the first
    // tick must switch it where needed.
    Actor().SetPosition({0, 0, 0});
    Actor().SetDirection({0, 0, 1});
    Hold(c.keys, 60);
    ExpectNear(Actor().Position(), c.position, 2e-4f);
    ExpectNear(Actor().Direction(), c.direction, 2e-4f);
    EXPECT_EQ(Playing(), c.animation);
  }
}

TEST_F(CharacterControlTest, AStepMovesHorizontallyWhateverTheTilt) {
  Actor().SetPosition({1, 2, 3});
  // Looks up at 45 degrees. The step keeps its full 2 units along z and leaves y at 2; following
  // the direction would give about 1.41 in each.
  Actor().SetDirection({0, 1, 1});
  Hold({VK_UP}, 60);
  ExpectNear(Actor().Position(), {1, 2, 5}, 2e-4f);
}

TEST_F(CharacterControlTest, ABlockedStepIsTakenBackAndKeepsTheAnimation) {
  fake_->Blocked = [] { return true; };
  Hold({VK_UP}, 30);
  ExpectNear(Actor().Position(), {0, 0, 0}, 1e-6f);
  // The switch to "run" depends on a step that was not taken back, so a character blocked from the
  // start keeps standing.
  EXPECT_EQ(Playing(), "stand");

  // Running into the wall: the run goes on.
  fake_->Blocked = nullptr;
  // One free tick starts the run before the wall appears.
  Hold({VK_UP}, 1);
  const TAffineVector reached = Actor().Position();
  fake_->Blocked = [] { return true; };
  Hold({VK_UP}, 30);
  ExpectNear(Actor().Position(), reached, 1e-6f);
  EXPECT_EQ(Playing(), "run");
  // The flag does not outlast the tick, so an old hit cannot undo a later step.
  EXPECT_FALSE(walk_->HitDetected);
}

TEST_F(CharacterControlTest, ABlockedForwardStepAlsoUndoesTheBackwardOne) {
  int calls = 0;
  // Blocks the first check, the forward step's, and leaves the backward one free.
  fake_->Blocked = [&] { return ++calls == 1; };
  Hold({VK_UP, VK_DOWN}, 1);
  EXPECT_EQ(calls, 2);
  // The hit of the forward step still stands when the backward one is judged, so both are undone.
  // Undoing the first alone would leave the actor at z -2/60, about -0.033.
  ExpectNear(Actor().Position(), {0, 0, 0}, 1e-6f);
}

// The hooks of a report see every reported pair and every step taken back, and change nothing:
// with Up and Down held and the forward step blocked, the backward step is taken back too.
TEST_F(CharacterControlTest, ReportHooksSeeThePairsAndTheStepsTakenBack) {
  std::vector<std::string> pairs;
  int takenBack = 0;
  walk_->OnCollisionSeen = [&](TBaseSceneObject& a, TBaseSceneObject& b) {
    // The flag is set before the hook is called, so a hook may read it.
    EXPECT_TRUE(walk_->HitDetected);
    pairs.push_back(a.Name() + "/" + b.Name());
  };
  walk_->OnStepTakenBack = [&] { ++takenBack; };
  int calls = 0;
  fake_->Blocked = [&] { return ++calls == 1; };
  Hold({VK_UP, VK_DOWN}, 1);
  // The fake reports its sphere against itself, hence the same name twice, and one pair for the
  // one blocked check. Two steps are taken back all the same.
  EXPECT_EQ(pairs, std::vector<std::string>{"col_personaje/col_personaje"});
  EXPECT_EQ(takenBack, 2);
  ExpectNear(Actor().Position(), {0, 0, 0}, 1e-6f);

  fake_->Blocked = nullptr;
  // Free steps reach neither hook, so both counts stand still.
  Hold({VK_UP}, 3);
  EXPECT_EQ(pairs.size(), 1u);
  EXPECT_EQ(takenBack, 2);
}

TEST_F(CharacterControlTest, TurningAndSidesteppingAreNeverCheckedForCollisions) {
  Hold({VK_LEFT}, 5);
  Hold({VK_CONTROL, VK_RIGHT}, 5);
  EXPECT_EQ(fake_->checks, 0);
  Hold({VK_UP, VK_DOWN}, 5);
  // Up and Down are checked separately: two checks in each of the 5 ticks.
  EXPECT_EQ(fake_->checks, 10);
}

// A long tick walks in steps of at most 1/30 s, each checked and undone on its own, and carries
// one second at most.
TEST_F(CharacterControlTest, ALongTickIsWalkedInCheckedStepsOfAThirtiethAtMost) {
  struct Case {
    double seconds;
    int checks;
    float z;
  };
  // The step count is the time times 30, rounded up: 0.05 s gives 1.5, so 2 steps, and 0.49 s
  // gives 14.7, so 15. Two seconds and an hour are both cut to one second: 30 steps and 2 units.
  const Case cases[] = {{0.03, 1, 0.06f}, {0.05, 2, 0.1f}, {0.49, 15, 0.98f}, {2.0, 30, 2.0f}, {3600, 30, 2.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    Actor().SetPosition({0, 0, 0});
    fake_->checks = 0;
    held_ = {VK_UP};
    now_ += c.seconds;
    walk_->Cadencer1.Progress();
    held_.clear();
    EXPECT_EQ(fake_->checks, c.checks);
    ExpectNear(Actor().Position(), {0, 0, c.z}, 1e-5f);
  }
  // Blocked after the fifth step: the character keeps what the first four walked, and the
  // animation stays what was playing before the tick.
  Hold({}, 1);
  Actor().SetPosition({0, 0, 0});
  int calls = 0;
  // Lets four checks pass and blocks the rest, so what remains is 4 * 2 / 30, about 0.267 units.
  fake_->Blocked = [&] { return ++calls > 4; };
  held_ = {VK_UP};
  now_ += 1.0;
  walk_->Cadencer1.Progress();
  held_.clear();
  ExpectNear(Actor().Position(), {0, 0, 4 * 2.0f / 30}, 1e-5f);
  EXPECT_EQ(Playing(), "stand");
  EXPECT_FALSE(walk_->HitDetected);
}

TEST_F(CharacterControlTest, ThePlayingAnimationIsSwitchedOnlyWhenItChanges) {
  // The load has already started "stand", so standing on needs no further call.
  const int before = fake_->plays;
  Hold({}, 30);
  EXPECT_EQ(fake_->plays, before);
  Hold({VK_UP}, 30);
  // One call for the whole walk, and one more below for the return to standing.
  EXPECT_EQ(fake_->plays, before + 1);
  Hold({}, 30);
  EXPECT_EQ(fake_->plays, before + 2);
}

TEST_F(CharacterControlTest, ANameDifferingOnlyInLetterCaseRestartsOnEveryTick) {
  // The fake now stores "Stand" where the walkthrough asks for "stand". Finding the animation
  // ignores case but the comparison with the playing name does not, so they differ at each tick.
  fake_->animationNames = {"Stand", "run"};
  // Without this the "stand" recorded during the load would still match and no call would be made.
  fake_->playing.clear();
  const int before = fake_->plays;
  Hold({}, 10);
  EXPECT_EQ(fake_->plays, before + 10);
  EXPECT_EQ(Playing(), "Stand");
}

// The character is looked up again whenever a tree gains or loses an object or a name changes.
TEST_F(CharacterControlTest, TheCharacterFollowsRenamesAndRemovals) {
  TBaseSceneObject* object = walk_->Scene1.FindSceneObject("personaje");
  ASSERT_NE(object, nullptr);
  ASSERT_NE(walk_->Character(), nullptr);
  object->SetName("otro");
  EXPECT_EQ(walk_->Character(), nullptr);
  // The new name matches in capitals too.
  object->SetName("PERSONAJE");
  EXPECT_EQ(walk_->Character(), object);
  // A second object of that name, found first by the search, takes over; removing it gives
  // the first one back, and removing that one leaves none.
  TBaseSceneObject& parent = *object->Parent();
  auto second = object->CreateInstance();
  second->SetName("personaje");
  // Placed first at the top level, ahead of "Actor" and the character inside it, so the search by
  // name meets this one first.
  TBaseSceneObject& added = walk_->Scene1.Objects().InsertChild(0, std::move(second));
  EXPECT_EQ(walk_->Character(), walk_->Scene1.FindSceneObject("personaje"));
  added.Parent()->ExtractChild(added);
  EXPECT_EQ(walk_->Character(), object);
  parent.ExtractChild(*object);
  EXPECT_EQ(walk_->Character(), nullptr);
}

TEST_F(CharacterControlTest, AnErrorInATickStopsTheCadencer) {
  int errors = 0;
  walk_->Cadencer1.OnError = [&](TCadencer&, std::exception_ptr) { ++errors; };
  // The return type is spelled out because a body that just throws would deduce void, which does
  // not fit a function answering bool.
  fake_->Blocked = []() -> bool { throw Exception("boom"); };
  Hold({VK_UP}, 5);
  // Five ticks are asked for but the first one's error stops the cadencer, so one error is
  // reported.
  EXPECT_EQ(errors, 1);
  EXPECT_FALSE(walk_->Cadencer1.Enabled());
}

TEST_F(WalkthroughTest, TicksBeforeALoadChangeNothing) {
  Hold({VK_UP, VK_LEFT, VK_CONTROL, VK_SHIFT}, 10);
  EXPECT_FALSE(walk_->HitDetected);
  EXPECT_EQ(fake_->plays, 0);
  // Up asks for its collision check in each tick even with no object to move.
  EXPECT_EQ(fake_->checks, 10);
}

TEST_F(WalkthroughTest, WithoutAnActorTheAnimationStepsAreSkipped) {
  // Without Actor_File the load does not ask for "personaje", so a scene that lacks it still
  // loads.
  files_.description = "[General]\nFile=escena.json\nMaterials=materiales.mat\n";
  const std::string description = files_.Write();
  files_.dir.Write("escena.json", R"({"format": "paseo-scene", "version": 1, "objects": [
      {"class": "TDummyCube", "name": "Actor"}]})");
  Load(description);
  Hold({VK_UP}, 10);
  EXPECT_EQ(fake_->plays, 0);
}

// Camera orbit and status line ---------------------------------------------------------------

class OrbitTest : public WalkthroughTest {
protected:
  void SetUp() override {
    WalkthroughTest::SetUp();
    Load(files_.Write());
    camera_ = walk_->SceneViewer1.Camera();
    ASSERT_NE(camera_, nullptr);
  }
  // Where the camera would be after OrbitTarget from where it is now.
  TAffineVector Orbited(float pitch, float turn) {
    const TAffineVector start = camera_->Position();
    camera_->OrbitTarget(pitch, turn);
    const TAffineVector end = camera_->Position();
    camera_->SetPosition(start);
    return end;
  }
  // The angle between the camera's offset from its target and the up axis.
  float Pitch() {
    const TAffineVector offset = Normalized(camera_->WorldPosition() - Actor().WorldPosition());
    return std::acos(offset.y);
  }
  TCamera* camera_ = nullptr;
};

TEST_F(OrbitTest, MovingWithNothingHeldOnlyTracksTheMouse) {
  const TAffineVector start = camera_->Position();
  walk_->SceneViewer1MouseMove(0, 40, 30);
  // A tolerance of 0: the camera must not move at all.
  ExpectNear(camera_->Position(), start, 0);
  EXPECT_EQ(walk_->LastMouseX, 40);
  EXPECT_EQ(walk_->LastMouseY, 30);
}

TEST_F(OrbitTest, ADragOrbitsFromThePressPositionOnePixelPerDegree) {
  walk_->SceneViewer1MouseMove(0, 0, 0);
  walk_->SceneViewer1MouseDown(mbLeft, ssLeft, 100, 50);
  // The delta is the old place minus the new, with y as pitch and x as turn: 10 and 10 from the
  // press at (100, 50). Had the press not been recorded, it would be counted from (0, 0) as -40
  // and -90.
  const TAffineVector expected = Orbited(50 - 40, 100 - 90);
  walk_->SceneViewer1MouseMove(ssLeft, 90, 40);
  ExpectNear(camera_->Position(), expected, 1e-5f);
  EXPECT_EQ(walk_->LastMouseX, 90);
  EXPECT_EQ(walk_->LastMouseY, 40);
}

TEST_F(OrbitTest, AnyModifierOrButtonOrbits) {
  for (const TShiftState shift : {TShiftState(ssShift), TShiftState(ssCtrl), TShiftState(ssAlt), TShiftState(ssRight),
                                  TShiftState(ssMiddle)}) {
    SCOPED_TRACE(static_cast<int>(shift));
    // A move with nothing held sets the reference back to (0, 0) without orbiting, so each case
    // has the same delta of -3 and -7.
    walk_->SceneViewer1MouseMove(0, 0, 0);
    // Computed anew in each round because the camera stays where the last case left it.
    const TAffineVector expected = Orbited(-3, -7);
    walk_->SceneViewer1MouseMove(shift, 7, 3);
    ExpectNear(camera_->Position(), expected, 1e-5f);
  }
}

TEST_F(OrbitTest, ThePitchNeverPassesThePoles) {
  walk_->SceneViewer1MouseDown(mbLeft, ssLeft, 0, 0);
  // Up the screen is a positive pitch delta, which lowers the camera.
  walk_->SceneViewer1MouseMove(ssLeft, 0, -100000);
  // The drag is far longer than a half turn, yet the pitch stops 0.025 radians short of the pole.
  EXPECT_NEAR(Pitch(), 3.14159265f - 0.025f, 1e-3f);
  walk_->SceneViewer1MouseMove(ssLeft, 0, 100000);
  // The way back is 200000 pixels, counted from the last mouse position, and stops just short of
  // the upper pole.
  EXPECT_NEAR(Pitch(), 0.025f, 1e-3f);
}

TEST_F(WalkthroughTest, WithoutACameraMovesOrbitNothing) {
  // Nothing is loaded here, so the view has no camera; the mouse position is still tracked.
  walk_->SceneViewer1MouseDown(mbLeft, ssLeft, 0, 0);
  EXPECT_NO_THROW(walk_->SceneViewer1MouseMove(ssLeft, 10, 10));
  EXPECT_EQ(walk_->LastMouseX, 10);
}

TEST_F(WalkthroughTest, TheStatusLineKeepsItsTextUntilAFrameIsRendered) {
  walk_->SetStatusText("Cargando...");
  // Neither a drag nor ticks may clear the text; the rendered frame does.
  walk_->SceneViewer1MouseMove(ssLeft, 3, 3);
  Hold({VK_UP}, 3);
  EXPECT_EQ(walk_->StatusText(), "Cargando...");
  walk_->SceneViewer1AfterRender();
  EXPECT_EQ(walk_->StatusText(), "");
}

}  // namespace
}  // namespace paseo::test

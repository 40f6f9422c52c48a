#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <csignal>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "formats/register_formats.h"
#include "house_model.h"
#include "maker/staging_folder.h"
#include "maker/walkthrough_maker.h"
#include "models/base_mesh.h"
#include "platform/core/ascii.h"
#include "platform/core/file_open.h"
#include "support/loaded_walkthrough.h"
#include "support/temp_dir.h"
#include "tools/sample/sample_files.h"
#include "tools/sample/sample_level.h"
#include "tools/sample_walks.h"

namespace paseo {
namespace {

namespace fs = std::filesystem;

// The bundled level as a modelling tool would export it, one .3ds file with the bundled
// walkthrough's pictures beside it.
std::string WriteWholeLevel(const test::TempDir& dir, bool merged) {
  for (const char* picture : {"suelo.jpg", "pared.jpg", "columna.bmp", "caja.bmp"})
    dir.Write(std::string("modelo/") + picture, ReadWholeFile((SamplesDir() / picture).string()));
  const LevelModel whole = WholeLevelModel(BuildLevel(), merged);
  return dir.Write("modelo/" + whole.fileName, LevelModelFile(whole));
}

// Every file of a folder and its bytes.
std::map<std::string, std::string> Contents(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) files[entry.path().filename().string()] = ReadWholeFile(entry.path().string());
  return files;
}

// Nothing beside the folder but the folder itself and the model's: no staging folder is left.
std::set<std::string> Siblings(const test::TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.insert(entry.path().filename().string());
  return names;
}

class WalkthroughMakerTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { RegisterModelFormats(); }
  test::TempDir dir_;
};

TEST_F(WalkthroughMakerTest, TheBundledLevelAsOneModelWalksLikeTheBundledWalkthrough) {
  WalkthroughOptions options;
  options.models = {WriteWholeLevel(dir_, false)};
  const WalkthroughReport report = MakeWalkthrough(dir_.File("paseo"), options);
  const SampleLayout layout = BuildLevel();
  ASSERT_EQ(report.meshes.size(), layout.pieces.size());
  EXPECT_EQ(WholeWarnings(report.warnings), std::vector<std::string>{});

  test::LoadedWalkthrough walkthrough(dir_.File("paseo"), kDescriptionFile);
  // The maker's start: free, on the floor, and the place nearest the middle of the level with
  // room around it (the corridor is too narrow for that: a room beside it).
  EXPECT_TRUE(report.startFound);
  EXPECT_EQ(walkthrough.Actor().Position(), report.start);
  EXPECT_EQ(report.start.y, 0);
  EXPECT_EQ(walkthrough.Check(), std::set<std::string>{});
  EXPECT_LT(std::abs(report.start.x - 1), 5.0f);
  EXPECT_LT(std::abs(report.start.z), 3.0f);
  EXPECT_EQ(report.startReason, "on open ground near the middle of the level");
  // Each level mesh's box is its own bounds: every wall, pillar and crate stops the figure
  // where it does in the bundled walkthrough.
  ExpectEveryPieceStops(walkthrough, layout);
  ExpectWalkEastStopsAtTheFarWall(walkthrough, layout);
}

TEST_F(WalkthroughMakerTest, OneMergedMeshHasNoFreeSpotUntilSplitIntoParts) {
  WalkthroughOptions options;
  options.walk = WalkMode::boxes;
  options.models = {WriteWholeLevel(dir_, true)};
  try {
    ADD_FAILURE() << "made a walkthrough whose one box swallows the level:\n" << ReportText(MakeWalkthrough(dir_.File("entero"), options));
  } catch (const ENoFreeSpot& e) {
    EXPECT_NE(std::string(e.what()).find("Nivel"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("--split=parts"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(dir_.File("entero/paseo.scn")));

  options.split = SplitMode::parts;
  const WalkthroughReport report = MakeWalkthrough(dir_.File("partes"), options);
  EXPECT_GT(report.meshes.size(), BuildLevel().pieces.size()) << ReportText(report);
  EXPECT_TRUE(report.startFound);
  test::LoadedWalkthrough walkthrough(dir_.File("partes"), kDescriptionFile);
  EXPECT_EQ(walkthrough.Check(), std::set<std::string>{});
  // The parts carry generated names; the walk still ends at the far wall, at the same place.
  const SampleLayout layout = BuildLevel();
  walkthrough.Actor().SetPosition(layout.start);
  walkthrough.Actor().SetDirection({1, 0, 0});
  EXPECT_EQ(walkthrough.WalkUntilStopped(15).size(), 1u);
  EXPECT_NEAR(walkthrough.Actor().Position().x, 13.85f - kSphereCubeSize / 2, 2.0f / 60);
}

TEST_F(WalkthroughMakerTest, AGivenStartAndScaleAreKept) {
  WalkthroughOptions options;
  options.models = {WriteWholeLevel(dir_, false)};
  options.start = StartPlace{-7, 0, std::nullopt};
  options.scale = 2;
  const WalkthroughReport report = MakeWalkthrough(dir_.File("paseo"), options);
  EXPECT_FALSE(report.startFound);
  EXPECT_EQ(report.start, (TAffineVector{-7, 0, 0}));
  test::LoadedWalkthrough walkthrough(dir_.File("paseo"), kDescriptionFile);
  EXPECT_EQ(walkthrough.Actor().Position(), report.start);
  // Twice as large: the east wall's face is at x = 27.7.
  walkthrough.Actor().SetPosition({-14, 0, 0});
  walkthrough.Actor().SetDirection({1, 0, 0});
  EXPECT_EQ(walkthrough.WalkUntilStopped(30), std::set<std::string>{"Pared12"});
  EXPECT_NEAR(walkthrough.Actor().Position().x, 27.7f - kSphereCubeSize / 2, 2.0f / 60);
}

TEST_F(WalkthroughMakerTest, AnotherCharacterStandsOnTheActorsFeet) {
  WalkthroughOptions options;
  options.models = {WriteWholeLevel(dir_, false)};
  // The bundled figure as a file of its own, taken for someone else's Quake II model.
  options.character = (SamplesDir() / "personaje.md2").string();
  options.skin = (SamplesDir() / "personaje.jpg").string();
  const WalkthroughReport report = MakeWalkthrough(dir_.File("paseo"), options);
  EXPECT_EQ(report.character, options.character);
  EXPECT_EQ(WholeWarnings(report.warnings), std::vector<std::string>{});
  test::LoadedWalkthrough walkthrough(dir_.File("paseo"), kDescriptionFile);
  auto* personaje = dynamic_cast<TBaseMesh*>(walkthrough.Scene().FindSceneObject("personaje"));
  ASSERT_NE(personaje, nullptr);
  EXPECT_GT(personaje->MeshObjects.CountTriangles(), 0);
  // Scaled to the figure's own height (so by about 1) with its feet at the Actor's.
  EXPECT_NEAR(personaje->Scale().x, 1, 0.02f);
  EXPECT_NEAR(personaje->Position().y, 0, 0.05f);

  options.skin.clear();
  options.force = true;
  EXPECT_EQ(WholeWarnings(MakeWalkthrough(dir_.File("paseo"), options).warnings),
            std::vector<std::string>{"no --skin: the character is drawn in plain colours"});
  options.character = dir_.File("falta.md2");
  EXPECT_THROW(MakeWalkthrough(dir_.File("paseo"), options), EModelError);
  // A model that is no Quake II one is refused now, not by the walkthrough that cannot load it.
  options.character = options.models.front();
  EXPECT_THROW(MakeWalkthrough(dir_.File("paseo"), options), EModelError);
}

// A model's material named like the character's is renamed, and its faces follow: the
// character keeps its own skin.
TEST_F(WalkthroughMakerTest, AModelsPersonajeMaterialLeavesTheCharactersAlone) {
  LevelModel model{"caja.3ds", {LevelMaterial()}, {}};
  model.materials[0].name = "Personaje";
  model.materials[0].diffuse = {1, 0, 0};
  LevelMesh box;
  box.name = "Caja";
  box.AddQuad({{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, 0, "Personaje");
  model.meshes.push_back(box);
  WalkthroughOptions options;
  options.models = {dir_.Write("caja.3ds", LevelModelFile(model))};
  options.start = StartPlace{5, 5, std::nullopt};
  MakeWalkthrough(dir_.File("paseo"), options);
  test::LoadedWalkthrough walkthrough(dir_.File("paseo"), kDescriptionFile);
  const TLibMaterial* character = walkthrough.Library().MaterialByName("Personaje");
  ASSERT_NE(character, nullptr);
  EXPECT_FALSE(character->Material().Texture().Disabled()) << "the figure's skin";
  const TLibMaterial* model_ = walkthrough.Library().MaterialByName("Personaje_modelo");
  ASSERT_NE(model_, nullptr);
  EXPECT_EQ(model_->Material().FrontProperties().Diffuse().y, 0);
  auto* caja = dynamic_cast<TBaseMesh*>(walkthrough.Scene().FindSceneObject("Caja"));
  ASSERT_NE(caja, nullptr);
  EXPECT_EQ(caja->MeshObjects.ItemAt(0)->FaceGroupList.ItemAt(0)->MaterialKey, "Personaje_modelo");
}

// Models at the edges: a name too long for a file name, a flat model, coordinates large but
// finite. Each is made, and told plainly.
TEST_F(WalkthroughMakerTest, ModelsAtTheEdgesAreMadeAndToldPlainly) {
  struct Case {
    const char* what;
    std::string name;
    float at, height;
    const char* warning;  // part of a warning expected, or ""
  };
  const Case cases[] = {
      {"a name of 300 letters", std::string(300, 'L'), 0, 1, ""},
      {"a flat model", "Plano", 0, 0, "the level is flat"},
      {"far away", "Lejos", 2e38f, 1, ""},
  };
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LevelModel model{"borde.3ds", {LevelMaterial()}, {}};
    model.materials[0].name = "Gris";
    LevelMesh mesh;
    mesh.name = c.name;
    // A quad standing up to the height (z up in the file), or lying flat.
    mesh.AddQuad({{{c.at, 0, 0}, {c.at + 1, 0, 0}, {c.at + 1, 0, c.height}, {c.at, c.height == 0 ? 1.0f : 0, c.height}}},
                 {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, 0, "Gris");
    model.meshes.push_back(mesh);
    WalkthroughOptions options;
    options.models = {dir_.Write("borde.3ds", LevelModelFile(model))};
    // Beside the quad, in the void: what matters here is the names and numbers.
    options.walk = WalkMode::boxes;
    options.start = StartPlace{c.at - 5, -5, std::nullopt};
    const std::string folder = dir_.File("paseo" + std::to_string(made++));
    WalkthroughReport report;
    ASSERT_NO_THROW(report = MakeWalkthrough(folder, options));
    ASSERT_EQ(report.meshes.size(), 1u);
    EXPECT_LE(report.meshes[0].file.size(), 130u);
    EXPECT_TRUE(fs::exists(fs::path(folder) / report.meshes[0].file));
    bool found = *c.warning == '\0';
    for (const std::string& warning : WholeWarnings(report.warnings)) {
      EXPECT_EQ(warning.find("nan"), std::string::npos) << warning;
      if (*c.warning != '\0' && warning.find(c.warning) != std::string::npos) found = true;
    }
    EXPECT_TRUE(found) << c.warning;
  }
}

// Names longer than a description's values may be (2,047 characters) are cut, and cut apart:
// the walkthrough loads, each mesh in its own freeform.
TEST_F(WalkthroughMakerTest, LongObjectNamesAreCutAndTheWalkthroughLoads) {
  LevelModel model{"largos.3ds", {LevelMaterial()}, {}};
  model.materials[0].name = "Gris";
  for (int i = 0; i < 2; ++i) {
    LevelMesh mesh;
    mesh.name = std::string(3000, 'N') + std::to_string(i);
    const float x = static_cast<float>(i) * 3;
    mesh.AddQuad({{{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 0, 1}, {x, 0, 1}}}, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, 0, "Gris");
    model.meshes.push_back(mesh);
  }
  WalkthroughOptions options;
  options.models = {dir_.Write("largos.3ds", LevelModelFile(model))};
  const WalkthroughReport report = MakeWalkthrough(dir_.File("paseo"), options);
  ASSERT_GE(report.meshes.size(), 2u);
  EXPECT_LT(report.meshes[0].object.size(), 2047u);
  EXPECT_NE(report.meshes[0].object, report.meshes[1].object);
  test::LoadedWalkthrough walkthrough(dir_.File("paseo"), kDescriptionFile);
  EXPECT_EQ(walkthrough.MeshCount(), static_cast<std::int32_t>(report.meshes.size()));
  EXPECT_NE(walkthrough.Scene().FindSceneObject(report.meshes[1].object), nullptr);
}

// Objects of one name get names of their own, numbered after the name, past names taken.
TEST_F(WalkthroughMakerTest, ObjectsOfOneNameAreNumbered) {
  LevelModel model{"cajas.3ds", {LevelMaterial()}, {}};
  model.materials[0].name = "Madera";
  for (int i = 0; i < 300; ++i) {
    LevelMesh box;
    box.name = i == 0 ? "Box_3" : "Box";
    const float x = static_cast<float>(i % 20) * 3, z = static_cast<float>(i / 20) * 3;
    box.AddQuad({{{x, 0, z}, {x + 1, 0, z}, {x + 1, 1, z}, {x, 1, z}}}, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, 0, "Madera");
    model.meshes.push_back(box);
  }
  WalkthroughOptions options;
  options.models = {dir_.Write("cajas.3ds", LevelModelFile(model))};
  options.walk = WalkMode::boxes;
  options.start = StartPlace{-5, -5, std::nullopt};
  const WalkthroughReport report = MakeWalkthrough(dir_.File("paseo"), options);
  ASSERT_EQ(report.meshes.size(), 300u);
  std::set<std::string> names;
  for (const MadeLevelMesh& mesh : report.meshes) names.insert(LowerCase(mesh.object));
  EXPECT_EQ(names.size(), 300u);
  EXPECT_EQ(report.meshes[0].object, "Box_3");
  EXPECT_EQ(report.meshes[1].object, "Box");
  EXPECT_EQ(report.meshes[2].object, "Box_2");
  EXPECT_EQ(report.meshes[3].object, "Box_4");
}

TEST_F(WalkthroughMakerTest, AFolderWithFilesIsRefusedWithoutForce) {
  const std::string out = dir_.Write("paseo/notas.txt", "mine");
  WalkthroughOptions options;
  options.models = {WriteWholeLevel(dir_, false)};
  EXPECT_THROW(MakeWalkthrough(dir_.File("paseo"), options), EWalkthroughUsage);
  EXPECT_EQ(Contents(dir_.File("paseo")), (std::map<std::string, std::string>{{"notas.txt", "mine"}}));

  // With --force the walkthrough moves in beside the file already there.
  options.force = true;
  MakeWalkthrough(dir_.File("paseo"), options);
  EXPECT_EQ(ReadWholeFile(out), "mine");
  EXPECT_TRUE(fs::exists(dir_.File("paseo/paseo.scn")));
  EXPECT_EQ(Siblings(dir_), (std::set<std::string>{"modelo", "paseo"}));
}

TEST_F(WalkthroughMakerTest, AFailurePartWayLeavesTheFolderAsItWas) {
  WalkthroughOptions options;
  options.models = {WriteWholeLevel(dir_, false)};
  MakeWalkthrough(dir_.File("paseo"), options);
  const auto before = Contents(dir_.File("paseo"));

  // A picture that is there but does not read, in a second model: the first is read by then.
  dir_.Write("roto/caja.bmp", "not a picture");
  LevelModel crate = BuildLevel().models.back();
  ASSERT_EQ(crate.fileName, "caja.3ds");
  options.models.push_back(dir_.Write("roto/caja.3ds", LevelModelFile(crate)));
  options.force = true;
  try {
    MakeWalkthrough(dir_.File("paseo"), options);
    FAIL() << "an unreadable picture was passed over";
  } catch (const EModelError& e) {
    EXPECT_NE(std::string(e.what()).find("caja.bmp"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("roto/caja.3ds"), std::string::npos) << e.what();
    EXPECT_EQ(e.Kind(), pkDamaged);
    EXPECT_EQ(e.File(), "caja.bmp");
  }
  EXPECT_EQ(Contents(dir_.File("paseo")), before);
  EXPECT_EQ(Siblings(dir_), (std::set<std::string>{"modelo", "paseo", "roto"}));
}

TEST_F(WalkthroughMakerTest, BadModelsAndOptionsNameTheProblem) {
  const std::string level = WriteWholeLevel(dir_, false);
  const std::string broken = dir_.Write("roto.3ds", std::string("\x4d\x4d\xff\xff\x00\x00", 6));
  // The kind and the file are what code that judges the error reads.
  struct Case {
    std::vector<std::string> models;
    float scale;
    std::string expected;
    TProblemKind kind;
    std::string file;
  };
  const Case cases[] = {
      {{dir_.File("falta.3ds")}, 1, "File not found: \"", pkFileNotFound, dir_.File("falta.3ds")},
      {{level, broken}, 1, "roto.3ds: ", pkDamaged, broken},
      // Level models only (no characters), each once, however often their readers were registered.
      {{dir_.Write("nivel.xyz", "v 0 0 0")}, 1, "nivel.xyz: not a model Paseo reads (it reads .gltf, .glb, .dae, ", pkNotAModel, dir_.File("nivel.xyz")},
      {{dir_.Write("nivel.obj", "v 0 0 0")}, 1, "the models hold no triangles", pkNoTriangles, dir_.File("nivel.obj")},
      {{level}, 0, "--scale", pkOther, ""},
  };
  for (const Case& c : cases) {
    WalkthroughOptions options;
    options.models = c.models;
    options.scale = c.scale;
    try {
      MakeWalkthrough(dir_.File("paseo"), options);
      ADD_FAILURE() << c.expected;
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
      EXPECT_EQ(e.Kind(), c.kind) << e.what();
      EXPECT_EQ(e.File(), c.file) << e.what();
    }
    EXPECT_FALSE(fs::exists(dir_.File("paseo"))) << c.expected;
  }
}

// --- Nothing lost: the folder holds the old walkthrough or the new one, never half of each ---

// Every entry of a folder: a file's bytes, or "<folder>".
std::map<std::string, std::string> Entries(const std::string& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::directory_iterator(folder))
    entries[entry.path().filename().string()] =
        entry.is_directory() ? "<folder>" : ReadWholeFile(entry.path().string());
  return entries;
}

TEST_F(WalkthroughMakerTest, AForcedMakeThatCannotMoveAFileInLeavesTheOldWalkthrough) {
  WalkthroughOptions options;
  options.models = {WriteWholeLevel(dir_, false)};
  MakeWalkthrough(dir_.File("paseo"), options);
  // A folder of the name one of the new walkthrough's files takes.
  dir_.Write("paseo/Muros_PB.glsm/nota.txt", "mine");
  const auto before = Entries(dir_.File("paseo"));

  fs::create_directory(dir_.File("casa"));
  options.models = {test::WriteHouse3DS(dir_.File("casa"))};
  options.force = true;
  try {
    MakeWalkthrough(dir_.File("paseo"), options);
    FAIL() << "a folder in the way was replaced";
  } catch (const EStreamError& e) {
    EXPECT_NE(std::string(e.what()).find("Muros_PB.glsm\": it is a folder"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Entries(dir_.File("paseo")), before);
  test::LoadedWalkthrough old(dir_.File("paseo"), kDescriptionFile);
  EXPECT_EQ(old.Check(), std::set<std::string>{});
}

TEST_F(WalkthroughMakerTest, AForcedMoveThatFailsPutsBackWhatItReplaced) {
  WalkthroughOptions options;
  options.models = {WriteWholeLevel(dir_, false)};
  MakeWalkthrough(dir_.File("paseo"), options);
  const auto before = Entries(dir_.File("paseo"));
  options.scale = 2;  // every file of the new walkthrough differs
  options.force = true;
  // The old description moves aside first (killed part way, the folder then holds none and
  // refuses to load, rather than an old description over a mix), the other files one by one
  // after it. When the description cannot move aside, or a file after it cannot, every file
  // moved in goes back out and every old one back in, the description too.
  for (const char* blocked : {"paseo.scn", "Suelo.glsm"}) {
    SCOPED_TRACE(blocked);
    StagedWalkthrough staged = StageWalkthrough(dir_.File("paseo"), options);
    int staging = 0;
    for (const auto& entry : fs::directory_iterator(dir_.File("paseo")))
      if (entry.path().filename().string().rfind(".paseo-make-", 0) == 0) {
        ++staging;
        fs::create_directories(entry.path() / ".reemplazados" / blocked / "x");
      }
    ASSERT_EQ(staging, 1);
    try {
      staged.Commit();
      FAIL() << "a file that is not there was moved in";
    } catch (const EStreamError& e) {
      EXPECT_NE(std::string(e.what()).find("the folder is as it was"), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(Entries(dir_.File("paseo")), before);
}

TEST_F(WalkthroughMakerTest, WithoutForceFilesThatAppearMeanwhileAreKept) {
  WalkthroughOptions options;
  options.models = {WriteWholeLevel(dir_, false)};
  struct Case {
    const char* name;
    bool folderThere;       // the destination is an (empty) folder when the make starts
    const char* appears;    // a file that appears in it meanwhile
  };
  const Case cases[] = {
      {"new folder, description appears", false, "paseo.scn"},
      {"new folder, model file appears", false, "Suelo.glsm"},
      {"empty folder, description appears", true, "paseo.scn"},
      {"empty folder, model file appears", true, "Suelo.glsm"},
  };
  for (const Case& c : cases) {
    const std::string out = dir_.File(std::string("paseo-") + (c.folderThere ? "1" : "2") + c.appears);
    if (c.folderThere) fs::create_directory(out);
    {
      StagedWalkthrough staged = StageWalkthrough(out, options);
      dir_.Write(fs::path(out).filename().string() + "/" + c.appears, "mine");
      EXPECT_THROW(staged.Commit(), EStreamError) << c.name;
    }
    EXPECT_EQ(Entries(out), (std::map<std::string, std::string>{{c.appears, "mine"}})) << c.name;
  }

  // Two makers of one new folder at once: the first one's walkthrough stands.
  const std::string out = dir_.File("juntos");
  StagedWalkthrough first = StageWalkthrough(out, options);
  options.scale = 2;
  StagedWalkthrough second = StageWalkthrough(out, options);
  first.Commit();
  const auto made = Entries(out);
  EXPECT_THROW(second.Commit(), EStreamError);
  EXPECT_EQ(Entries(out), made);
}

TEST_F(WalkthroughMakerTest, AnExistingFolderIsFilledInPlaceAndStagingFoldersDoNotStay) {
  WalkthroughOptions options;
  options.models = {WriteWholeLevel(dir_, false)};
  // The folder itself stays (a shell may be in it, a file system may be mounted on it): the
  // walkthrough is staged inside it and its files move in.
  const std::string out = dir_.File("paseo");
  fs::create_directory(out);
  struct stat before {};
  ASSERT_EQ(::stat(out.c_str(), &before), 0);
  // Staging folders of makers that are no longer running are removed; a running one's stays.
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::string stale = ".paseo-make-" + std::to_string(gone) + "-1";
  const std::string running = ".paseo-make-1-1";
  dir_.Write("paseo/" + stale + "/Suelo.glsm", "half");
  dir_.Write(running + "/Suelo.glsm", "half");
  options.force = true;  // the stale folder is not a file of the walkthrough's
  MakeWalkthrough(out, options);
  struct stat after {};
  ASSERT_EQ(::stat(out.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_FALSE(fs::exists(dir_.File("paseo/" + stale)));
  EXPECT_TRUE(fs::exists(dir_.File(running)));
  for (const auto& entry : fs::directory_iterator(out))
    EXPECT_EQ(entry.path().filename().string().find(".paseo-make-"), std::string::npos) << entry.path();
  test::LoadedWalkthrough made(out, kDescriptionFile);
  EXPECT_EQ(made.Check(), std::set<std::string>{});

  // A name near the system's limit: the staging folder's own name does not grow with it.
  const std::string longName = dir_.File(std::string(250, 'w'));
  options.force = false;
  EXPECT_NO_THROW(MakeWalkthrough(longName, options));
  EXPECT_TRUE(fs::exists(longName + "/paseo.scn"));
}

TEST_F(WalkthroughMakerTest, AnInterruptedMakeLeavesNoStagingFolder) {
  const std::string out = dir_.File("paseo");
  // Killed while its files are being written.
  EXPECT_EXIT(
      {
        RemoveStagingFoldersOnSignals();
        StagingWriter writer(out, false);
        writer.Write("Suelo.glsm", "half");
        ::raise(SIGTERM);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  // Killed with a staged walkthrough for a folder that has one: the staging folder (inside the
  // destination) goes, the old walkthrough stays.
  fs::create_directory(out);
  dir_.Write("paseo/paseo.scn", "old");
  EXPECT_EXIT(
      {
        RemoveStagingFoldersOnSignals();
        StagingWriter writer(out, true);
        writer.Write("paseo.scn", "new");
        StagedWalkthrough staged = writer.Finish({});
        ::raise(SIGTERM);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(Entries(out), (std::map<std::string, std::string>{{"paseo.scn", "old"}}));
  EXPECT_EQ(Siblings(dir_), (std::set<std::string>{"paseo"}));
}

TEST_F(WalkthroughMakerTest, FailedWritesNameTheFileAndTheReason) {
  // A full disk.
  const auto full = CreateFileForWriting("/dev/full");
  const std::string block(1 << 16, 'x');
  try {
    full->WriteBuffer(block.data(), block.size());
    full->Close();
    FAIL() << "a write to a full disk passed";
  } catch (const EStreamError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot write file \"/dev/full\": the disk is full");
  }
  // A destination whose parent cannot be a folder.
  dir_.Write("fichero", "x");
  WalkthroughOptions options;
  options.models = {WriteWholeLevel(dir_, false)};
  try {
    MakeWalkthrough(dir_.File("fichero/paseo"), options);
    FAIL() << "a folder was made inside a file";
  } catch (const EStreamError& e) {
    EXPECT_NE(std::string(e.what()).find("fichero\": Not a directory"), std::string::npos) << e.what();
  }
}

// The program: exit statuses, the report, and a report that cannot be written.
int RunProgram(const std::string& arguments) {
  const int status = std::system((std::string(PASEO_MAKE_WALKTHROUGH) + " " + arguments + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(WalkthroughMakerTest, TheProgramAnswersWithItsExitStatus) {
  const std::string level = WriteWholeLevel(dir_, false);
  const std::string out = dir_.File("paseo");
  EXPECT_EQ(RunProgram(out), 2);
  EXPECT_EQ(RunProgram("--split=pieces " + out + " " + level), 2);
  EXPECT_EQ(RunProgram("--start=1 " + out + " " + level), 2);
  EXPECT_EQ(RunProgram(out + " " + dir_.File("falta.3ds")), 1);
  // A report that cannot be written stops the walkthrough from moving in.
  EXPECT_EQ(RunProgram("--report=/dev/full " + out + " " + level), 1);
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(Siblings(dir_), (std::set<std::string>{"modelo"}));
  // So does standard output on a full device.
  EXPECT_EQ(std::system((std::string(PASEO_MAKE_WALKTHROUGH) + " " + out + " " + level + " >/dev/full 2>/dev/null").c_str()),
            1 << 8);
  EXPECT_FALSE(fs::exists(out));

  EXPECT_EQ(RunProgram("--report=" + dir_.File("informe.json") + " " + out + " " + level), 0);
  const auto report = nlohmann::json::parse(ReadWholeFile(dir_.File("informe.json")));
  EXPECT_EQ(report["meshes"].size(), BuildLevel().pieces.size());
  EXPECT_EQ(report["meshes"][0]["file"], "Suelo.glsm");
  EXPECT_EQ(report["start"]["chosen"], true);
  EXPECT_EQ(RunProgram(out + " " + level), 2);  // now full
}

}  // namespace
}  // namespace paseo

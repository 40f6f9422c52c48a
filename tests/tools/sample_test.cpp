#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "archive/material_library_file.h"
#include "collision/collision_behaviour.h"
#include "collision/collision_manager.h"
#include "models/base_mesh.h"
#include "platform/core/file_open.h"
#include "platform/core/ini_file.h"
#include "platform/materials/material_library.h"
#include "platform/scene/component_resolver.h"
#include "platform/scene/navigator.h"
#include "platform/scene/scene.h"
#include "support/temp_dir.h"
#include "tools/info_report.h"
#include "formats/register_formats.h"
#include "tools/sample/sample_character.h"
#include "tools/sample/sample_files.h"
#include "tools/sample/sample_level.h"

namespace paseo {
namespace {

namespace fs = std::filesystem;

fs::path SamplesDir() {
  const char* source = std::getenv("PASEO_SOURCE_DIR");
  return fs::path(source != nullptr ? source : ".") / "samples";
}

TEST(SampleFilesTest, CommittedSampleIsWhatTheGeneratorWrites) {
  const std::vector<SampleFile> files = MakeSampleFiles(BuildLevel(), BuildCharacter(), QuakeAnimations());
  for (const SampleFile& file : files) {
    const fs::path path = SamplesDir() / file.name;
    ASSERT_TRUE(fs::exists(path)) << path << " is missing: run paseo-make-sample samples";
    // JPEG bytes (and the bitmaps decoded from them) depend on the codec's version; everything
    // else is ours alone.
    if (path.extension() == ".jpg" || file.name == kSampleMaterials) continue;
    EXPECT_TRUE(ReadWholeFile(path.string()) == file.bytes) << file.name << " is out of date: run paseo-make-sample samples";
  }
}

// A level mesh's collision box spans plus and minus its largest coordinate about its origin: a
// piece modelled away from its origin would block everything between.
TEST(SampleFilesTest, EveryLevelPieceIsModelledAroundItsOwnOrigin) {
  for (const LevelModel& model : BuildLevel().models) {
    TAffineVector lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (const LevelMesh& mesh : model.meshes)
      for (const TAffineVector& v : mesh.vertices) {
        lo = MinVector(lo, v);
        hi = MaxVector(hi, v);
      }
    EXPECT_FLOAT_EQ(-lo.x, hi.x) << model.fileName;
    EXPECT_FLOAT_EQ(-lo.z, hi.z) << model.fileName;
    EXPECT_EQ(lo.y, 0) << model.fileName << " stands on the floor";
  }
}

// paseo-info's check of the walkthrough finds nothing wrong: every object the viewer looks up
// is of its kind, every model loads without warnings, and the figure has Quake II's animations.
TEST(SampleFilesTest, PaseoInfoFindsNothingWrong) {
  RegisterModelFormats();
  const nlohmann::ordered_json report = DescribeFile((SamplesDir() / kSampleDescription).string(), {});
  ASSERT_EQ(report["kind"], "scene-description") << report.dump(2);
  for (const auto& object : report["scene"]["objects"]) EXPECT_TRUE(object["suitable"].get<bool>()) << object.dump();
  for (const auto& mesh : report["meshes"]) {
    EXPECT_FALSE(mesh.contains("error")) << mesh.dump();
    EXPECT_EQ(mesh["warnings"], nlohmann::ordered_json::array()) << mesh.dump();
  }
  EXPECT_EQ(report["walkWarnings"], nlohmann::ordered_json::array()) << report["walkWarnings"].dump(2);
  const nlohmann::ordered_json& character = report["character"];
  EXPECT_FALSE(character.contains("error")) << character.dump();
  ASSERT_TRUE(character["animations"].is_array()) << character.dump();
  EXPECT_EQ(character["animations"][0], nlohmann::ordered_json::parse(
                                            R"({"name": "stand", "start": 0, "end": 39, "reference": "aarMorph"})"));
  EXPECT_EQ(character["animations"][1], nlohmann::ordered_json::parse(
                                            R"({"name": "run", "start": 40, "end": 45, "reference": "aarMorph"})"));
}

// The sample loaded as the viewer loads it: the library, the scene, every level mesh with its
// box in group 1 and the character with its sphere in group 0.
class LoadedSampleTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { RegisterModelFormats(); }

  void SetUp() override {
    components_.Register<TMaterialLibrary>("MaterialLibrary1", &library_);
    components_.Register<TCollisionManager>("CollisionManager1", &manager_);
    scene_.SetComponentResolver(&components_);
    manager_.OnCollision = [this](TCollisionManager&, TBaseSceneObject& a, TBaseSceneObject& b) {
      hits_.insert(a.Name() == "col_personaje" ? b.Name() : a.Name());
    };

    const TIniFile description((SamplesDir() / kSampleDescription).string());
    LoadLibraryFile(library_, description.ReadString("General", "Materials", ""));
    scene_.LoadSceneFile(description.ReadString("General", "File", ""));
    const std::int32_t count = description.ReadInteger("General", "Number_of_Mallas", 0);
    ASSERT_EQ(count, static_cast<std::int32_t>(BuildLevel().pieces.size()));
    for (std::int32_t i = 0; i < count; ++i) {
      const std::string section = "Malla" + std::to_string(i);
      const std::string name = description.ReadString(section, "Name", "");
      auto* mesh = dynamic_cast<TFreeForm*>(scene_.FindSceneObject(name));
      ASSERT_NE(mesh, nullptr) << name;
      mesh->LoadModelFile(description.ReadString(section, "File", ""));
      EXPECT_GT(mesh->MeshObjects.CountTriangles(), 0) << name;
      Collide(*mesh, cbmCube, 1);
    }
    auto* character = dynamic_cast<TBaseMesh*>(scene_.FindSceneObject("personaje"));
    ASSERT_NE(character, nullptr);
    character->LoadModelFile(description.ReadString("General", "Actor_File", ""));
    EXPECT_GT(character->MeshObjects.CountTriangles(), 0);
    ASSERT_NE(scene_.FindSceneObject("col_personaje"), nullptr);
    Collide(*scene_.FindSceneObject("col_personaje"), cbmSphere, 0);
    actor_ = scene_.FindSceneObject("Actor");
    ASSERT_NE(actor_, nullptr);
    navigator_.SetMovingObject(actor_);
    navigator_.SetVirtualUp({0, 1, 0, 0});
    navigator_.SetUseVirtualUp(true);
  }

  void TearDown() override { scene_.SetComponentResolver(nullptr); }

  void Collide(TBaseSceneObject& object, TCollisionBoundingMode mode, std::int32_t group) {
    auto behaviour = std::make_unique<TBCollision>();
    behaviour->SetBoundingMode(mode);
    behaviour->SetGroupIndex(group);
    behaviour->SetManager(&manager_);
    object.Behaviours().Add(std::move(behaviour));
  }

  // What the character's sphere touches with its feet at that place.
  std::set<std::string> TouchedAt(const TAffineVector& place) {
    actor_->SetPosition(place);
    hits_.clear();
    manager_.CheckAllCollisions();
    return hits_;
  }

  test::ScopedWorkingDir folder_{SamplesDir().string()};
  TMaterialLibrary library_;
  TCollisionManager manager_{"CollisionManager1"};
  TComponentResolver components_;
  TScene scene_;
  TNavigator navigator_;
  TBaseSceneObject* actor_ = nullptr;
  std::set<std::string> hits_;
};

TEST_F(LoadedSampleTest, TheCharacterStandsFreeWhereverTheRoomsAreOpen) {
  const SampleLayout layout = BuildLevel();
  EXPECT_EQ(actor_->Position(), layout.start);
  // In particular the sphere stays clear of the floor's box.
  EXPECT_EQ(TouchedAt(layout.start), std::set<std::string>{});
  for (const TAffineVector& place : layout.openPlaces)
    EXPECT_EQ(TouchedAt(place), std::set<std::string>{}) << place.x << ", " << place.z;
}

TEST_F(LoadedSampleTest, EveryWallPillarAndCrateStopsTheCharacter) {
  for (const LevelPiece& piece : BuildLevel().pieces) {
    if (piece.objectName == "Suelo") continue;
    const TAffineVector onTheFloor{piece.position.x, 0, piece.position.z};
    EXPECT_EQ(TouchedAt(onTheFloor).count(piece.objectName), 1u) << piece.objectName;
  }
}

// Walking east from the start at 2 units a second, 60 ticks a second, as the per-frame handler
// steps: through the doorway, down the corridor and across the second room to its far wall.
TEST_F(LoadedSampleTest, WalkingEastCrossesBothRoomsAndStopsAtTheFarWall) {
  int blocked = 0;
  for (int tick = 0; tick < 60 * 15 && blocked == 0; ++tick) {
    const float step = static_cast<float>(2 * (1.0 / 60));
    navigator_.Advance(step);
    hits_.clear();
    manager_.CheckAllCollisions();
    if (!hits_.empty()) {
      EXPECT_EQ(hits_, std::set<std::string>{"Pared12"});
      navigator_.Advance(-step);
      ++blocked;
    }
  }
  ASSERT_EQ(blocked, 1);
  // The east wall's face is at x = 13.85; the box stage stops the sphere's cube, half an edge
  // short of it, within one step.
  EXPECT_NEAR(actor_->Position().x, 13.85f - kSphereCubeSize / 2, 2.0f / 60);
  EXPECT_EQ(actor_->Position().z, 0);
}

}  // namespace
}  // namespace paseo

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "platform/core/file_open.h"
#include "support/temp_dir.h"
#include "tools/sample_walks.h"
#include "tools/info_report.h"
#include "formats/register_formats.h"
#include "maker/figure.h"
#include "tools/sample/sample_files.h"
#include "tools/sample/sample_level.h"

namespace paseo {
namespace {

namespace fs = std::filesystem;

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

// The sample loaded as the viewer loads it.
class LoadedSampleTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { RegisterModelFormats(); }

  void SetUp() override {
    walkthrough_ = std::make_unique<test::LoadedWalkthrough>(SamplesDir().string(), kSampleDescription);
    ASSERT_EQ(walkthrough_->MeshCount(), static_cast<std::int32_t>(BuildLevel().pieces.size()));
  }

  std::unique_ptr<test::LoadedWalkthrough> walkthrough_;
};

TEST_F(LoadedSampleTest, TheCharacterStandsFreeWhereverTheRoomsAreOpen) {
  const SampleLayout layout = BuildLevel();
  EXPECT_EQ(walkthrough_->Actor().Position(), layout.start);
  // In particular the sphere stays clear of the floor's box.
  EXPECT_EQ(walkthrough_->TouchedAt(layout.start), std::set<std::string>{});
  for (const TAffineVector& place : layout.openPlaces)
    EXPECT_EQ(walkthrough_->TouchedAt(place), std::set<std::string>{}) << place.x << ", " << place.z;
}

TEST_F(LoadedSampleTest, EveryWallPillarAndCrateStopsTheCharacter) {
  ExpectEveryPieceStops(*walkthrough_, BuildLevel());
}

TEST_F(LoadedSampleTest, WalkingEastCrossesBothRoomsAndStopsAtTheFarWall) {
  ExpectWalkEastStopsAtTheFarWall(*walkthrough_, BuildLevel());
}

}  // namespace
}  // namespace paseo

/*
 * Checks the JSON that DescribeFile gives for MD2 models and for animation list files. Each test
 * writes its input with the shared writers into the fixture's own temporary folder, describes it
 * and compares the result. The formats are registered once for the suite, before a test describes
 * its first file.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/temp_dir.h"
#include "tools/info_report.h"
#include "formats/register_formats.h"
#include "writers/animation_list_writer.h"
#include "writers/md2_writer.h"

namespace paseo {
namespace {

class AnimationInfoTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { RegisterModelFormats(); }

  // The frame names decide the animations: stand01 and stand02 join as "stand", frames 0 to 1, and
  // run1 becomes "run", frame 2 alone.
  std::string WriteModel(const std::string& name) const {
    MD2Model model;
    model.texCoords = {{0, 0}};
    model.triangles = {{{0, 1, 2}, {0, 0, 0}}};
    for (const char* frame : {"stand01", "stand02", "run1"})
      model.frames.push_back(PackMD2Frame(frame, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    return dir_.Write(name, WriteMD2(model));
  }

  test::TempDir dir_;
};

TEST_F(AnimationInfoTest, MD2FilesAreDescribedAsActorsWithTheirAnimations) {
  const nlohmann::ordered_json out = DescribeFile(WriteModel("Knight.MD2"), {});
  ASSERT_EQ(out["kind"], "model") << out.dump(2);
  // One morph target for each of the three frames.
  EXPECT_EQ(out["meshObjects"][0]["targets"], 3);
  EXPECT_EQ(out["triangles"], 1);
  EXPECT_EQ(out["animations"], nlohmann::ordered_json::parse(R"([
      {"name": "stand", "start": 0, "end": 1, "reference": "aarMorph"},
      {"name": "run", "start": 2, "end": 2, "reference": "aarMorph"}])"));
  EXPECT_FALSE(out.contains("loadMilliseconds"));
}

TEST_F(AnimationInfoTest, TimeAndNoMaterialsServeMD2Files) {
  TInfoOptions options;
  options.time = true;
  options.noMaterials = true;
  const nlohmann::ordered_json out = DescribeFile(WriteModel("knight.md2"), options);
  ASSERT_TRUE(out.contains("loadMilliseconds")) << out.dump(2);
  // Only a lower bound is checked, since the time depends on the machine.
  EXPECT_GE(out["loadMilliseconds"].get<double>(), 0.0);
  EXPECT_EQ(out["materials"], nlohmann::ordered_json::array());
}

TEST_F(AnimationInfoTest, AnimationListsAreDescribedAsRead) {
  // The skeleton entry is written with frames 1 and 2 but expected back as -1 and -1; the morph
  // entries keep theirs.
  const std::string file = dir_.Write(
      "Quake2Animations.AAF", WriteAnimationList({{"stand", 0, 39, ""}, {"run", 40, 45, ""}, {"bones", 1, 2, "skeleton"}}));
  const nlohmann::ordered_json out = DescribeFile(file, {});
  EXPECT_EQ(out["kind"], "animations");
  EXPECT_EQ(out["animations"], nlohmann::ordered_json::parse(R"([
      {"name": "stand", "start": 0, "end": 39, "reference": "aarMorph"},
      {"name": "run", "start": 40, "end": 45, "reference": "aarMorph"},
      {"name": "bones", "start": -1, "end": -1, "reference": "aarSkeleton"}])"));

  // Text where a number is expected fails the read, and the entry then carries an error and no
  // kind.
  const nlohmann::ordered_json bad = DescribeFile(dir_.Write("bad.aaf", "AAF\r\nmany\r\n"), {});
  EXPECT_EQ(bad["error"], "'many' is not a valid integer value");
  EXPECT_FALSE(bad.contains("kind"));
}

}  // namespace
}  // namespace paseo

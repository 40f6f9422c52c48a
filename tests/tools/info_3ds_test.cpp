/*
 * Checks how a 3DS model is described with its materials and without them. The fixture's
 * constructor writes a one-triangle level before each test, and both tests describe that same file
 * with different options.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/temp_dir.h"
#include "tools/info_report.h"
#include "formats/register_formats.h"
#include "writers/chunk_writer_3ds.h"

namespace paseo {
namespace {

class Info3DSTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { RegisterModelFormats(); }

  // The material names suelo.jpg, but no such picture is written, so loading the materials has to
  // cope with a missing file.
  Info3DSTest() {
    Mesh3DSDescription mesh;
    mesh.name = "floor";
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.faces = {{0, 1, 2}};
    // The group assigns face 0 to the material; its name must match the one in the materials list.
    mesh.groups = {{"Suelo", {0}}};
    file_ = dir_.Write("level.3ds", Write3DSFile({.materials = {{.name = "Suelo", .textureFile = "suelo.jpg"}},
                                                  .meshes = {mesh}}));
  }

  test::TempDir dir_;
  std::string file_;
};

TEST_F(Info3DSTest, MaterialsAndMissingPictures) {
  const nlohmann::ordered_json info = DescribeFile(file_, {});
  ASSERT_EQ(info["kind"], "model") << info.dump();
  EXPECT_FALSE(info.contains("loadMilliseconds"));
  EXPECT_EQ(info["triangles"], 1);
  EXPECT_EQ(info["meshObjects"][0]["faceGroups"][0]["materialKey"], "Suelo");
  ASSERT_EQ(info["materials"].size(), 1u);
  EXPECT_EQ(info["materials"][0]["name"], "Suelo");
  EXPECT_EQ(info["materials"][0]["diffuse"], nlohmann::ordered_json::parse("[0.78431374, 0.78431374, 0.78431374, 1]"));
  // A missing picture does not fail the model: the texture is null and a warning names the file.
  EXPECT_TRUE(info["materials"][0]["texture"].is_null());
  EXPECT_EQ(info["warnings"], nlohmann::ordered_json::parse(R"(["Could not open file: suelo.jpg"])"));
}

TEST_F(Info3DSTest, TimeWithoutMaterials) {
  TInfoOptions options;
  options.time = true;
  options.noMaterials = true;
  const nlohmann::ordered_json info = DescribeFile(file_, options);
  ASSERT_TRUE(info["loadMilliseconds"].is_number()) << info.dump();
  EXPECT_GE(info["loadMilliseconds"].get<double>(), 0.0);
  EXPECT_EQ(info["meshObjects"][0]["faceGroups"][0]["materialKey"], "");
  EXPECT_TRUE(info["materials"].empty());
  // Without materials there is no warning about the missing picture either.
  EXPECT_TRUE(info["warnings"].empty());
}

}  // namespace
}  // namespace paseo

#include "platform/materials/material_description.h"

#include <gtest/gtest.h>

#include "support/picture_files.h"

namespace paseo {
namespace {

TEST(MaterialDescriptionTest, DescribesNamesColoursOptionsAndPictureSizes) {
  TMaterialLibrary library;
  TLibMaterial& plain = library.Materials().Add();
  plain.SetName("Plain\xE9");
  plain.Material().SetMaterialOptions({moNoLighting});
  plain.Material().BackProperties().SetPolygonMode(pmPoints);
  plain.Material().SetOneSided(true);
  TLibMaterial& textured = library.AddTextureMaterial("Wall", test::TestPattern(16, 8));
  textured.Material().FrontProperties().SetDiffuse({0.5f, 0.25f, 1, 1});
  textured.Material().AddTextureEx().SetTextureIndex(2);

  const auto d = DescribeMaterialLibrary(library);
  ASSERT_EQ(d["materials"].size(), 2u);
  const auto& first = d["materials"][0];
  EXPECT_EQ(first["name"], "Plain\xC3\xA9");  // é from the single-byte code page
  EXPECT_EQ(first["materialOptions"], nlohmann::ordered_json::array({"moNoLighting"}));
  EXPECT_EQ(first["back"]["polygonMode"], "pmPoints");
  EXPECT_TRUE(first["texture"]["disabled"].get<bool>());
  EXPECT_TRUE(first["texture"]["picture"].is_null());
  EXPECT_EQ(first["oneSided"], true);

  const auto& second = d["materials"][1];
  EXPECT_EQ(second["front"]["diffuse"], nlohmann::ordered_json::array({0.5, 0.25, 1.0, 1.0}));
  EXPECT_EQ(second["texture"]["picture"]["width"], 16);
  EXPECT_EQ(second["texture"]["picture"]["height"], 8);
  EXPECT_EQ(second["texture"]["textureMode"], "tmModulate");
  EXPECT_EQ(second["textureEx"][0]["textureIndex"], 2);
  EXPECT_FALSE(second.contains("oneSided"));  // two-sided, as most are: not told
  // Read back, the description gives each material its sidedness.
  TMaterialLibrary read;
  const auto again = nlohmann::json::array({nlohmann::json::parse(first.dump()), {{"name", "Other"}}});
  ReadMaterialDescription(again, "test", {}, read);
  EXPECT_TRUE(read.Materials()[0].Material().OneSided());
  EXPECT_FALSE(read.Materials()[1].Material().OneSided());
  EXPECT_NO_THROW((void)d.dump()) << "valid UTF-8 throughout";
}

}  // namespace
}  // namespace paseo

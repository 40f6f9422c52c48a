#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "formats/register_formats.h"
#include "platform/materials/picture.h"
#include "support/picture_files.h"
#include "support/temp_dir.h"
#include "tools/info_report.h"
#include "writers/gltf_writer.h"

namespace paseo {
namespace {

// A material's picture is told whether it is a file of its own (a glTF's image beside it) or
// bytes inside the model (a .glb's): never null when the picture was read.
TEST(InfoTexturesTest, APictureReadWithTheModelIsTold) {
  RegisterModelFormats();
  test::TempDir dir;
  TPicture picture(4, 2);
  const std::string png = test::PngFile(picture);
  dir.Write("suelo.png", png);
  GltfOutPrimitive square;
  square.positions = {0, 0, 0, 1, 0, 0, 0, 0, 1};
  square.texCoords = {0, 0, 1, 0, 0, 1};
  square.material = 0;
  struct Case {
    const char* what;
    GltfOutMaterial material;
    bool glb;
  };
  const Case cases[] = {{"beside the .gltf", {"Suelo", {1, 1, 1, 1}, "", "suelo.png", "", false, false}, false},
                        {"inside the .glb", {"Suelo", {1, 1, 1, 1}, png, "", "", false, false}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GltfOutModel model;
    model.meshes = {{"Suelo", {square}}};
    model.materials = {c.material};
    const std::string file = c.glb ? dir.Write("suelo.glb", GlbFile(model)) : dir.Write("suelo.gltf", GltfEmbeddedFile(model));
    const nlohmann::ordered_json info = DescribeFile(file, {});
    ASSERT_EQ(info["materials"].size(), 1u) << info.dump();
    EXPECT_EQ(info["materials"][0]["texture"], "picture 4x2 read with the model") << info.dump();
    EXPECT_TRUE(info["warnings"].empty()) << info.dump();
  }
}

}  // namespace
}  // namespace paseo

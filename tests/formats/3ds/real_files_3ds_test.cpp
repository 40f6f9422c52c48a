#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/3ds/vector_file_3ds.h"
#include "models/base_mesh.h"
#include "platform/materials/material_library.h"
#include "support/real_files.h"

namespace paseo {
namespace {

// Where the Debian packages glmark2-data and gl-117-data put their models.
const char* const kModelFolders[] = {"/usr/share/glmark2/models", "/usr/share/games/gl-117/models"};

std::vector<std::string> RealFiles() { return FilesWithExtension({kModelFolders[0], kModelFolders[1]}, ".3ds"); }

class RealFiles3DS : public ::testing::Test {
protected:
  static void SetUpTestSuite() { Register3DSModule(); }
};

// assimp draws every face and ignores the hidden flag, while we leave out hidden meshes and faces
// of no material group; none of these files has either, so the counts agree on every file.
TEST_F(RealFiles3DS, TriangleCountsMatchAssimp) {
  const std::vector<std::string> files = RealFiles();
  if (files.empty()) GTEST_SKIP() << "glmark2-data and gl-117-data are not installed";
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const int expected = AssimpFaceCount(file);
    ASSERT_GE(expected, 0);
    TFreeForm bare;
    ASSERT_NO_THROW(bare.LoadModelFile(file));
    EXPECT_EQ(bare.MeshObjects.CountTriangles(), expected);

    TMaterialLibrary library;
    TFreeForm dressed;
    dressed.SetMaterialLibrary(&library);
    dressed.SetIgnoreTextureErrors(true);
    ASSERT_NO_THROW(dressed.LoadModelFile(file));
    EXPECT_EQ(dressed.MeshObjects.CountTriangles(), expected);
  }
}

}  // namespace
}  // namespace paseo

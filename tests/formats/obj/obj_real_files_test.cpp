#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/obj/vector_file_obj.h"
#include "models/base_mesh.h"
#include "platform/materials/material_library.h"
#include "support/real_files.h"
#include "support/vector_expect.h"

namespace paseo {
namespace {

// Where the Debian package glmark2-data puts its models.
const char* const kModelFolder = "/usr/share/glmark2/models";

class RealFilesOBJ : public ::testing::Test {
protected:
  static void SetUpTestSuite() { RegisterOBJModule(); }
};

TEST_F(RealFilesOBJ, TrianglesAndBoundsMatchAssimp) {
  const std::vector<std::string> files = FilesWithExtension({kModelFolder}, ".obj");
  if (files.empty()) GTEST_SKIP() << "glmark2-data is not installed";
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const AssimpTriangles expected = AssimpTriangulated(file);
    ASSERT_GT(expected.triangles, 0);
    TMaterialLibrary library;
    TFreeForm mesh;
    mesh.SetMaterialLibrary(&library);
    ASSERT_NO_THROW(mesh.LoadModelFile(file));
    EXPECT_EQ(mesh.MeshObjects.CountTriangles(), expected.triangles);
    TAffineVector min, max;
    mesh.MeshObjects.GetBounds(min, max);
    // assimp's number parsing may round the last digit differently.
    test::ExpectNear(min, expected.min, 1e-5f);
    test::ExpectNear(max, expected.max, 1e-5f);
  }
}

}  // namespace
}  // namespace paseo

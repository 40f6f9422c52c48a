#include <gtest/gtest.h>

#include <algorithm>

#include "formats/ply/vector_file_ply.h"
#include "models/base_mesh.h"
#include "support/real_files.h"

namespace paseo {
namespace {

// Every PLY file of Debian's assimp-testmodels: the same triangles in the same place as assimp's;
// files of points alone load with none and a warning. pond.0.ply ends 69 bytes before its last
// vertex: assimp reads what is there, Paseo refuses a file that was cut short, as it refuses
// every cut binary file.
TEST(PlyRealFiles, TrianglesAndBoundsMatchAssimp) {
  const std::vector<std::string> files = FilesWithExtension({"/usr/share/assimp/models/PLY"}, ".ply");
  if (files.empty()) GTEST_SKIP() << "assimp-testmodels is not installed";
  RegisterPLYModule();
  int compared = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const AssimpTriangles theirs = AssimpTriangulated(file);
    if (theirs.triangles < 0) continue;
    TFreeForm ours;
    if (std::filesystem::path(file).filename() == "pond.0.ply") {
      EXPECT_THROW(ours.LoadModelFile(file), EPLYError);
      continue;
    }
    ASSERT_NO_THROW(ours.LoadModelFile(file));
    EXPECT_EQ(ours.MeshObjects.CountTriangles(), theirs.triangles);
    if (theirs.triangles == 0) {
      EXPECT_FALSE(ours.LoadWarnings().empty());
      continue;
    }
    ++compared;
    TAffineVector min, max;
    ours.MeshExtents(min, max);
    ExpectBoundsLikeAssimp(min, max, theirs, 1e-5f);
  }
  EXPECT_GE(compared, 5);
}

}  // namespace
}  // namespace paseo

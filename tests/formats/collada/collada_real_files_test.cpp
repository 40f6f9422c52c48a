#include <gtest/gtest.h>

#include <algorithm>

#include "formats/collada/vector_file_collada.h"
#include "models/base_mesh.h"
#include "support/real_files.h"

namespace paseo {
namespace {

// Every COLLADA file of Debian's assimp-testmodels that assimp reads: the same triangles, placed
// as assimp places them with its scene pre-transformed (unit and up axis applied).
TEST(ColladaRealFiles, TrianglesAndBoundsMatchAssimp) {
  std::vector<std::string> files = FilesWithExtension({"/usr/share/assimp/models/Collada"}, ".dae");
  const std::vector<std::string> upper = FilesWithExtension({"/usr/share/assimp/models/Collada"}, ".DAE");
  files.insert(files.end(), upper.begin(), upper.end());
  if (files.empty()) GTEST_SKIP() << "assimp-testmodels is not installed";
  RegisterCOLLADAModule();
  // assimp also lists the geometries that no node of the scene places; Paseo shows the scene.
  const std::string unplaced[] = {"cameras.dae", "lights.dae"};
  int compared = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const bool scenery = std::none_of(std::begin(unplaced), std::end(unplaced), [&](const std::string& name) {
      return std::filesystem::path(file).filename() == name;
    });
    AssimpTriangles theirs = AssimpTriangulated(file, aiProcess_PreTransformVertices);
    if (theirs.triangles < 0) continue;
    if (!scenery) theirs.triangles = 0;
    TFreeForm ours;
    ASSERT_NO_THROW(ours.LoadModelFile(file));
    EXPECT_EQ(ours.MeshObjects.CountTriangles(), theirs.triangles);
    if (theirs.triangles == 0) continue;
    ++compared;
    TAffineVector min, max;
    ours.MeshExtents(min, max);
    ExpectBoundsLikeAssimp(min, max, theirs, 1e-4f);
  }
  EXPECT_GT(compared, 10);
}

}  // namespace
}  // namespace paseo

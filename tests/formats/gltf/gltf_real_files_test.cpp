/*
 * Compares the reader with assimp on converted models from the system: each .obj file is turned
 * into .glb and .gltf by gltfpack, loaded by both libraries and compared by triangle count and
 * bounding box. The test is skipped where the tool or the models are not installed.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <assimp/postprocess.h>

#include "formats/gltf/vector_file_gltf.h"
#include "models/base_mesh.h"
#include "support/real_files.h"
#include "support/temp_dir.h"

namespace paseo {
namespace {

// Real models of Debian's glmark2-data turned into glTF by gltfpack (plain floats, so that
// assimp reads them too): triangle counts and bounds must equal assimp's with triangulation.
TEST(GltfRealFiles, TrianglesAndBoundsMatchAssimp) {
  if (std::system("command -v gltfpack >/dev/null 2>&1") != 0) GTEST_SKIP() << "gltfpack is not installed";
  const std::vector<std::string> sources = FilesWithExtension({"/usr/share/glmark2/models"}, ".obj");
  if (sources.empty()) GTEST_SKIP() << "glmark2-data is not installed";
  RegisterGLTFModule();
  test::TempDir dir;
  for (const std::string& source : sources) {
    for (const char* extension : {".glb", ".gltf"}) {
      const std::string file = dir.File(std::filesystem::path(source).stem().string() + extension);
      SCOPED_TRACE(file);
      // The quotes keep a path with spaces in one piece for the shell.
      const std::string command = "gltfpack -noq -i '" + source + "' -o '" + file + "' >/dev/null 2>&1";
      ASSERT_EQ(std::system(command.c_str()), 0);
      Assimp::Importer importer;
      // Applies the node transforms to the vertices, so that the bounds below are in the space of
      // the whole model, as those of MeshExtents are expected to be.
      const aiScene* scene = importer.ReadFile(file, aiProcess_Triangulate | aiProcess_PreTransformVertices);
      ASSERT_NE(scene, nullptr) << importer.GetErrorString();
      int triangles = 0;
      // Starts inside out, so that the first vertex replaces both ends.
      aiVector3D lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
      for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh& mesh = *scene->mMeshes[m];
        // Points and lines stay as faces of one or two corners after triangulation and are not
        // counted.
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) triangles += mesh.mFaces[f].mNumIndices == 3 ? 1 : 0;
        for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
          lo.x = std::min(lo.x, mesh.mVertices[v].x), lo.y = std::min(lo.y, mesh.mVertices[v].y), lo.z = std::min(lo.z, mesh.mVertices[v].z);
          hi.x = std::max(hi.x, mesh.mVertices[v].x), hi.y = std::max(hi.y, mesh.mVertices[v].y), hi.z = std::max(hi.z, mesh.mVertices[v].z);
        }
      }
      TFreeForm ours;
      ASSERT_NO_THROW(ours.LoadModelFile(file));
      EXPECT_EQ(ours.MeshObjects.CountTriangles(), triangles);
      TAffineVector min, max;
      ours.MeshExtents(min, max);
      // Grows with the model's width in x but never falls below 1e-4; a width of 50 allows 0.005.
      const float tolerance = 1e-4f * std::max(1.0f, hi.x - lo.x);
      EXPECT_NEAR(min.x, lo.x, tolerance);
      EXPECT_NEAR(min.y, lo.y, tolerance);
      EXPECT_NEAR(min.z, lo.z, tolerance);
      EXPECT_NEAR(max.x, hi.x, tolerance);
      EXPECT_NEAR(max.y, hi.y, tolerance);
      EXPECT_NEAR(max.z, hi.z, tolerance);
    }
  }
}

}  // namespace
}  // namespace paseo

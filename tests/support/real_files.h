#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "platform/core/vector_types.h"

// Helpers of the tests that read files made by other tools (Debian packages) and compare with
// assimp. Header-only, so that only the programs that include it link assimp.
namespace paseo {

// The files of those folders with that extension (".3ds"), sorted; a missing folder gives none.
inline std::vector<std::string> FilesWithExtension(std::initializer_list<const char*> folders, const char* extension) {
  std::vector<std::string> files;
  for (const char* folder : folders) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
      if (entry.path().extension() == extension) files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// assimp's face count for a file read without any post-processing; -1 when it cannot read it.
inline int AssimpFaceCount(const std::string& file) {
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(file, 0);
  if (scene == nullptr) return -1;
  int faces = 0;
  for (unsigned i = 0; i < scene->mNumMeshes; ++i) faces += static_cast<int>(scene->mMeshes[i]->mNumFaces);
  return faces;
}

// What assimp makes of a file with its polygons split into triangles (aiProcess_Triangulate, and
// any more steps asked for, aiProcess_PreTransformVertices for files with a node tree): the
// triangle count (-1 when it cannot read the file; points and lines are not counted) and the
// bounds of every mesh's vertices.
struct AssimpTriangles {
  int triangles = -1;
  TAffineVector min{1e30f, 1e30f, 1e30f};
  TAffineVector max{-1e30f, -1e30f, -1e30f};
};

inline AssimpTriangles AssimpTriangulated(const std::string& file, unsigned flags = 0) {
  AssimpTriangles result;
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(file, aiProcess_Triangulate | flags);
  if (scene == nullptr) return result;
  result.triangles = 0;
  for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
    const aiMesh& mesh = *scene->mMeshes[i];
    for (unsigned f = 0; f < mesh.mNumFaces; ++f)
      if (mesh.mFaces[f].mNumIndices == 3) ++result.triangles;
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
      const aiVector3D& p = mesh.mVertices[v];
      result.min = MinVector(result.min, {p.x, p.y, p.z});
      result.max = MaxVector(result.max, {p.x, p.y, p.z});
    }
  }
  return result;
}

// Expects the bounds of a mesh to be assimp's, each side within relative times the largest of
// assimp's extents (at least a millimetre).
inline void ExpectBoundsLikeAssimp(const TAffineVector& min, const TAffineVector& max, const AssimpTriangles& theirs, float relative) {
  const float size = std::max({theirs.max.x - theirs.min.x, theirs.max.y - theirs.min.y, theirs.max.z - theirs.min.z, 1e-3f});
  const float tolerance = relative * size;
  EXPECT_NEAR(min.x, theirs.min.x, tolerance);
  EXPECT_NEAR(min.y, theirs.min.y, tolerance);
  EXPECT_NEAR(min.z, theirs.min.z, tolerance);
  EXPECT_NEAR(max.x, theirs.max.x, tolerance);
  EXPECT_NEAR(max.y, theirs.max.y, tolerance);
  EXPECT_NEAR(max.z, theirs.max.z, tolerance);
}

}  // namespace paseo

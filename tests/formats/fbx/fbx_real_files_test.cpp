#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include <assimp/postprocess.h>

#include "formats/fbx/vector_file_fbx.h"
#include "models/base_mesh.h"
#include "platform/materials/material_library.h"
#include "support/real_files.h"

namespace paseo {
namespace {

constexpr const char* kFolders[] = {"/usr/share/assimp/models/FBX", "/usr/share/assimp/models/FBX/embedded_ascii"};

std::vector<std::string> RealFbxFiles() {
  std::vector<std::string> files;
  for (const char* folder : kFolders)
    for (const char* extension : {".fbx", ".FBX"})
      for (std::string& file : FilesWithExtension({folder}, extension)) files.push_back(std::move(file));
  return files;
}

// What assimp makes of a file, turned the way Paseo turns it: assimp leaves the file's axes and
// unit as they are and tells them as the scene's metadata, so its positions are turned here
// into y up and metres from that metadata, an independent reading of GlobalSettings. Triangles
// without area are counted apart: assimp keeps the polygons that have none, Paseo drops them.
struct Oracle {
  bool read = false;
  int triangles = 0;
  int withoutArea = 0;
  TAffineVector min{1e30f, 1e30f, 1e30f}, max{-1e30f, -1e30f, -1e30f};
};

Oracle AssimpOracle(const std::string& file) {
  Oracle oracle;
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(file, aiProcess_Triangulate | aiProcess_PreTransformVertices);
  if (scene == nullptr) return oracle;
  oracle.read = true;
  int up = 1, upSign = 1, front = 2, frontSign = 1, coord = 0, coordSign = 1;
  double unit = 1;
  if (const aiMetadata* m = scene->mMetaData) {
    m->Get("UpAxis", up), m->Get("UpAxisSign", upSign), m->Get("FrontAxis", front), m->Get("FrontAxisSign", frontSign);
    m->Get("CoordAxis", coord), m->Get("CoordAxisSign", coordSign);
    if (float f = 1; m->Get("UnitScaleFactor", f)) unit = f;
  }
  const auto turn = [&](const aiVector3D& p) {
    const std::array<double, 3> v{p.x, p.y, p.z};
    const double s = unit / 100;
    return TAffineVector{static_cast<float>(coordSign * v[static_cast<std::size_t>(coord)] * s),
                         static_cast<float>(upSign * v[static_cast<std::size_t>(up)] * s),
                         static_cast<float>(frontSign * v[static_cast<std::size_t>(front)] * s)};
  };
  for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
    const aiMesh& mesh = *scene->mMeshes[i];
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
      const aiFace& face = mesh.mFaces[f];
      if (face.mNumIndices != 3) continue;
      ++oracle.triangles;
      const aiVector3D& a = mesh.mVertices[face.mIndices[0]];
      const aiVector3D n = (mesh.mVertices[face.mIndices[1]] - a) ^ (mesh.mVertices[face.mIndices[2]] - a);
      if (n.x == 0 && n.y == 0 && n.z == 0) ++oracle.withoutArea;
    }
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
      const TAffineVector p = turn(mesh.mVertices[v]);
      oracle.min = MinVector(oracle.min, p);
      oracle.max = MaxVector(oracle.max, p);
    }
  }
  return oracle;
}

// Every file assimp reads: the same triangles (less those without area) and the same bounds,
// in metres with y up. The files tell their units and axes in several ways: centimetres,
// metres and 5 cm units (global_settings.fbx), y up and z up (embedded_ascii/box.FBX).
TEST(FbxRealFiles, TrianglesAndBoundsMatchAssimp) {
  const std::vector<std::string> files = RealFbxFiles();
  if (files.empty()) GTEST_SKIP() << "assimp-testmodels is not installed";
  RegisterFBXModule();
  int compared = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const Oracle oracle = AssimpOracle(file);
    if (!oracle.read) continue;
    TMaterialLibrary library;
    TFreeForm ours;
    ours.SetMaterialLibrary(&library);
    ASSERT_NO_THROW(ours.LoadModelFile(file));
    EXPECT_EQ(ours.MeshObjects.CountTriangles(), oracle.triangles - oracle.withoutArea);
    TAffineVector min, max;
    ours.MeshExtents(min, max);
    // assimp takes a translation of a ten-thousandth of the model's size for none (box.FBX
    // moves its box by 0.000114 of 1.2).
    const float size = std::max({oracle.max.x - oracle.min.x, oracle.max.y - oracle.min.y, oracle.max.z - oracle.min.z});
    const float tolerance = 2e-4f * std::max(size, 1e-3f);
    EXPECT_NEAR(min.x, oracle.min.x, tolerance);
    EXPECT_NEAR(min.y, oracle.min.y, tolerance);
    EXPECT_NEAR(min.z, oracle.min.z, tolerance);
    EXPECT_NEAR(max.x, oracle.max.x, tolerance);
    EXPECT_NEAR(max.y, oracle.max.y, tolerance);
    EXPECT_NEAR(max.z, oracle.max.z, tolerance);
    ++compared;
  }
  EXPECT_GE(compared, 15);
}

// The file assimp refuses (its zero bytes were turned into blanks by a text tool) is refused
// with a message naming it.
TEST(FbxRealFiles, DamagedFileIsRefusedNamingIt) {
  const std::string file = "/usr/share/assimp/models/FBX/transparentTest.fbx";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "assimp-testmodels is not installed";
  RegisterFBXModule();
  TFreeForm ours;
  try {
    ours.LoadModelFile(file);
    FAIL() << "loaded";
  } catch (const EFBXError& error) {
    EXPECT_NE(std::string(error.what()).find(file), std::string::npos) << error.what();
  }
}

// Pictures embedded in the files reach the materials: as raw bytes (binary), as base64 over
// several strings (text), and from a video that no texture is connected to.
TEST(FbxRealFiles, EmbeddedPicturesAreShown) {
  const char* files[] = {"/usr/share/assimp/models/FBX/box_orphant_embedded_texture.fbx",
                         "/usr/share/assimp/models/FBX/embedded_ascii/box.FBX",
                         "/usr/share/assimp/models/FBX/embedded_ascii/box_embedded_texture_fragmented.fbx"};
  RegisterFBXModule();
  for (const char* file : files) {
    SCOPED_TRACE(file);
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "assimp-testmodels is not installed";
    TMaterialLibrary library;
    TFreeForm ours;
    ours.SetMaterialLibrary(&library);
    ours.LoadModelFile(file);
    ASSERT_EQ(library.Materials().Count(), 1);
    const TTexture& texture = library.Materials().Items(0).Material().Texture();
    EXPECT_FALSE(texture.Disabled());
    EXPECT_GT(texture.Image().Picture().Width(), 0);
    for (const std::string& warning : ours.LoadWarnings()) EXPECT_EQ(warning.find("Could not open"), std::string::npos) << warning;
  }
}

}  // namespace
}  // namespace paseo

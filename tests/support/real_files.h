#pragma once

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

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

}  // namespace paseo

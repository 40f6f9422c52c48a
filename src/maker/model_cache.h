#pragma once

#include <string>
#include <vector>

#include "maker/level_pieces.h"

namespace paseo {

// Whether a file name names a level model the viewer opens directly (.3ds, .prj, .glsm, .gltf,
// .glb, .obj).
bool IsLevelModelFile(const std::string& fileName);

// The file in a cached walkthrough's folder that records what it was made from (each file
// read, with its size and a hash of its contents; the names looked for and not found), each
// file of the walkthrough in the same way, and the maker's warnings.
inline constexpr const char* kModelCacheRecord = ".paseo-cache.json";

// The folder that holds the walkthrough made from a model file with the default options:
// $XDG_CACHE_HOME/paseo/<key>, or ~/.cache/paseo/<key>, where the key stands for the model's
// full path, the up axis asked for and the maker's version.
std::string ModelCacheFolder(const std::string& modelFile, UpAxis up = UpAxis::automatic);

struct ModelWalkthrough {
  std::string folder;
  std::string description;            // the scene description to open
  std::vector<std::string> warnings;  // the maker's, in UTF-8
};

// The walkthrough made from a model file (ModelCacheFolder): reused while its record still
// holds (the model, its pictures and other files read have the same contents, the names not
// found are still missing, the walkthrough's files are whole), otherwise made again: default
// options, but whole objects split into their pieces when their boxes leave the character no
// room. Only the most recently opened walkthroughs stay in the cache. The maker's errors
// propagate; a folder that cannot be written raises EMakerError naming it.
ModelWalkthrough WalkthroughForModel(const std::string& modelFile, UpAxis up = UpAxis::automatic);

}  // namespace paseo

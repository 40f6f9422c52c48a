#pragma once

#include <string>

#include "maker/level_pieces.h"

namespace paseo {

// Whether a file name names a level model the viewer opens directly (.3ds, .prj, .glsm, .gltf,
// .glb, .obj).
bool IsLevelModelFile(const std::string& fileName);

// The folder that holds the walkthrough made from a model file with the default options:
// $XDG_CACHE_HOME/paseo/<key>, or ~/.cache/paseo/<key>, where the key stands for the model's
// full path, modification time and size, the up axis asked for and the maker's version. A
// folder made before for the same file is used as it is; otherwise the walkthrough is made
// there (the maker's errors propagate).
std::string ModelCacheFolder(const std::string& modelFile, UpAxis up = UpAxis::automatic);

// The scene description of the walkthrough made from a model file (ModelCacheFolder), made
// now unless it is there already: default options, but whole objects split into their pieces
// when their boxes leave the character no room.
std::string WalkthroughForModel(const std::string& modelFile, UpAxis up = UpAxis::automatic);

}  // namespace paseo

#pragma once

#include <string>

namespace paseo {

// Whether a file name names a level model the viewer opens directly (.3ds, .prj, .glsm).
bool IsLevelModelFile(const std::string& fileName);

// The folder that holds the walkthrough made from a model file with the default options:
// $XDG_CACHE_HOME/paseo/<key>, or ~/.cache/paseo/<key>, where the key stands for the model's
// full path, modification time and size. A folder made before for the same file is used as it
// is; otherwise the walkthrough is made there (the maker's errors propagate).
std::string ModelCacheFolder(const std::string& modelFile);

// The scene description of the walkthrough made from a model file (ModelCacheFolder), made
// now unless it is there already.
std::string WalkthroughForModel(const std::string& modelFile);

}  // namespace paseo

#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace paseo {

struct TInfoOptions {
  bool actor = false;  // load models into an actor (".md2" files always are)
  bool time = false;         // each model's load time as "loadMilliseconds"
  bool noMaterials = false;  // load models without a material library (no picture is read)
  // The kind every file is described as ("materials", "scene", "animations", "model" or
  // "description"); empty: each file's kind follows from its name.
  std::string as;
  // Where material libraries' pictures are written, each named in the description by its file
  // (the folder as given, joined with the file's name); empty: pictures are described by size.
  std::string pictures;
  // The picture file names a run has given out (lower case, for file systems that ignore
  // letter case), shared by the copies of one run's options so that two libraries with a
  // material of the same name do not overwrite each other's pictures.
  std::shared_ptr<std::set<std::string>> pictureNamesTaken = std::make_shared<std::set<std::string>>();
};

// What paseo-info prints about one file: {"file": ..., "kind": ..., ...} or
// {"file": ..., "error": "<message>"} (docs/paseo-info.md).
nlohmann::ordered_json DescribeFile(const std::string& fileName, const TInfoOptions& options);

// One entry per file, in order; allRead tells whether none of them has an "error".
nlohmann::ordered_json DescribeFiles(const std::vector<std::string>& fileNames, const TInfoOptions& options,
                                     bool& allRead);

}  // namespace paseo

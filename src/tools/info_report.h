#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace paseo {

struct TInfoOptions {
  bool actor = false;  // load models into an actor (".md2" files always are)
  bool time = false;         // each model's load time as "loadMilliseconds"
  bool noMaterials = false;  // load models without a material library (no picture is read)
};

// What paseo-info prints about one file: {"file": ..., "kind": ..., ...} or
// {"file": ..., "error": "<message>"} (docs/paseo-info.md).
nlohmann::ordered_json DescribeFile(const std::string& fileName, const TInfoOptions& options);

// One entry per file, in order; allRead tells whether none of them has an "error".
nlohmann::ordered_json DescribeFiles(const std::vector<std::string>& fileNames, const TInfoOptions& options,
                                     bool& allRead);

}  // namespace paseo

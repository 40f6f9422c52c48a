#pragma once

#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace paseo {

// The picture file names a run of paseo-info has given out.
class TPictureNames {
public:
  // stem + ".bmp", or stem + "-2.bmp", "-3", ... when that name was given out already (letter
  // case ignored, for file systems that ignore it).
  std::string Take(const std::string& stem);

private:
  std::set<std::string> taken_;
  // Per stem, the suffix to try next, so that many equal stems stay cheap.
  std::map<std::string, int> next_suffix_;
};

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
  // Shared by the copies of one run's options, so that two libraries with a material of the
  // same name do not overwrite each other's pictures.
  std::shared_ptr<TPictureNames> pictureNames = std::make_shared<TPictureNames>();
};

// What paseo-info prints about one file: {"file": ..., "kind": ..., ...} or
// {"file": ..., "error": "<message>"} (docs/paseo-info.md).
nlohmann::ordered_json DescribeFile(const std::string& fileName, const TInfoOptions& options);

// One entry per file, in order; allRead tells whether none of them has an "error".
nlohmann::ordered_json DescribeFiles(const std::vector<std::string>& fileNames, const TInfoOptions& options,
                                     bool& allRead);

// What paseo-info prints: the text of DescribeFiles' document (dumped with an indent of 2 and a
// line break after it), written as each entry is made, without holding any of them whole.
// Answers whether every file was read. The one difference: a kind that fails after writing
// fields has its "error" after them rather than alone (no kind does once its file is read).
bool WriteFileDescriptions(const std::vector<std::string>& fileNames, const TInfoOptions& options, std::ostream& out);

}  // namespace paseo

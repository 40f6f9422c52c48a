/*
 * Picks a kind for each file from an ordered table and lets that kind's function fill in a JSON
 * entry. Failures become an "error" field instead of leaving DescribeFile as exceptions, so one
 * unreadable file does not stop the rest of a run. The kinds' own describing code shares the
 * extension and number helpers defined here.
 */
#include "tools/info_report.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <exception>

#include "platform/core/ascii.h"
#include "platform/core/code_page.h"
#include "platform/core/vector_types.h"
#include "tools/info_kinds.h"

namespace paseo {

namespace {

// Keeps materials in the table, to be found by name, without ever being chosen from a file name.
bool ClaimsNothing(const std::string&, const TInfoOptions&) { return false; }

// In the order they are asked; a new kind of file is one more line here, before models, which
// claim every file.
const TInfoKind kInfoKinds[] = {
    {"scene-description", &ClaimsSceneDescription, &DescribeSceneDescription},
    {"scene", &ClaimsScene, &DescribeScene},
    {"materials", &ClaimsNothing, &DescribeMaterials},
    {"animations", &ClaimsAnimationList, &DescribeAnimationList},
    {"model", &ClaimsModel, &DescribeModel},
};

// The kind --as names ("description" is short for "scene-description"), or the first that
// claims the file.
const TInfoKind* ChooseKind(const std::string& fileName, const TInfoOptions& options) {
  const std::string wanted = options.as == "description" ? "scene-description" : options.as;
  for (const TInfoKind& kind : kInfoKinds) {
    // A wanted name is compared exactly and the claims are not asked, so a file can be described
    // as a kind that its extension does not suggest.
    if (wanted.empty() ? kind.claims(fileName, options) : wanted == kind.name) return &kind;
  }
  return nullptr;
}

}  // namespace

bool HasExtension(const std::string& fileName, std::string_view extension) {
  const std::size_t dot = fileName.rfind('.');
  // A dot followed by a separator belongs to a folder: "models.v2/readme" has no extension.
  if (dot == std::string::npos || fileName.find_first_of("/\\", dot) != std::string::npos) return false;
  return SameText(std::string_view(fileName).substr(dot + 1), extension);
}

void ShortenFloats(nlohmann::ordered_json& json) {
  if (json.is_number_float()) {
    // Narrowing to float first recovers the value the platform held; integers and strings pass
    // through untouched.
    json = JsonNumber(static_cast<float>(json.get<double>()));
    return;
  }
  if (json.is_structured())
    for (auto& item : json) ShortenFloats(item);
}

nlohmann::ordered_json DescribeFile(const std::string& fileName, const TInfoOptions& options) {
  nlohmann::ordered_json entry = nlohmann::ordered_json::object();
  entry["file"] = MessageToUtf8(fileName);
  if (fileName.empty()) {
    entry["error"] = "Empty file name";
    return entry;
  }
  const TInfoKind* kind = ChooseKind(fileName, options);
  if (kind == nullptr) {
    entry["error"] = options.as.empty() ? "No kind of file known for this name" : "No kind of file named " + options.as;
    return entry;
  }
  // Filled apart from entry, so fields added before an exception are dropped and a failed file
  // shows only "file" and "error".
  nlohmann::ordered_json described = nlohmann::ordered_json::object();
  described["file"] = MessageToUtf8(fileName);
  described["kind"] = kind->name;
  try {
    kind->describe(fileName, options, described);
    return described;
  } catch (const std::exception& e) {
    entry["error"] = MessageToUtf8(e.what());
    return entry;
  }
}

nlohmann::ordered_json DescribeFiles(const std::vector<std::string>& fileNames, const TInfoOptions& options,
                                     bool& allRead) {
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  allRead = true;
  for (const std::string& name : fileNames) {
    entries.push_back(DescribeFile(name, options));
    // Success is read from the entry itself, so a describer that adds a top-level "error" also
    // counts as a failure. An empty list of names leaves allRead true.
    if (entries.back().contains("error")) allRead = false;
  }
  return entries;
}

}  // namespace paseo

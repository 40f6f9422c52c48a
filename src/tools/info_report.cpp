#include "tools/info_report.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <exception>

#include "platform/core/code_page.h"
#include "platform/core/vector_types.h"
#include "tools/info_kinds.h"

namespace paseo {

namespace {

// In the order they are asked; a new kind of file is one more line here, before models, which
// claim every file.
const TInfoKind kInfoKinds[] = {
    {"animations", &ClaimsAnimationList, &DescribeAnimationList},
    {"model", &ClaimsModel, &DescribeModel},
};

}  // namespace

nlohmann::ordered_json JsonNumber(float value) {
  // JSON has no infinities or NaN: they are written as the strings JavaScript names them.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // Whole numbers as integers (-1, not -1.0); -0 keeps its sign as a float.
  if (value == std::trunc(value) && std::fabs(value) < 9007199254740992.0f && !(value == 0 && std::signbit(value)))
    return static_cast<std::int64_t>(value);
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::strtod(std::string(text, result.ptr).c_str(), nullptr);
}

nlohmann::ordered_json JsonVector(const TAffineVector& v) {
  return nlohmann::ordered_json::array({JsonNumber(v.x), JsonNumber(v.y), JsonNumber(v.z)});
}

nlohmann::ordered_json JsonVector(const TVector& v) {
  return nlohmann::ordered_json::array({JsonNumber(v.x), JsonNumber(v.y), JsonNumber(v.z), JsonNumber(v.w)});
}

nlohmann::ordered_json DescribeFile(const std::string& fileName, const TInfoOptions& options) {
  nlohmann::ordered_json entry = nlohmann::ordered_json::object();
  entry["file"] = MessageToUtf8(fileName);
  if (fileName.empty()) {
    entry["error"] = "Empty file name";
    return entry;
  }
  for (const TInfoKind& kind : kInfoKinds) {
    if (!kind.claims(fileName, options)) continue;
    nlohmann::ordered_json described = nlohmann::ordered_json::object();
    described["file"] = MessageToUtf8(fileName);
    described["kind"] = kind.name;
    try {
      kind.describe(fileName, options, described);
      return described;
    } catch (const std::exception& e) {
      entry["error"] = MessageToUtf8(e.what());
      return entry;
    }
  }
  entry["error"] = "No kind of file known for this name";
  return entry;
}

nlohmann::ordered_json DescribeFiles(const std::vector<std::string>& fileNames, const TInfoOptions& options,
                                     bool& allRead) {
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  allRead = true;
  for (const std::string& name : fileNames) {
    entries.push_back(DescribeFile(name, options));
    if (entries.back().contains("error")) allRead = false;
  }
  return entries;
}

}  // namespace paseo

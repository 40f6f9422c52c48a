#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/vector_types.h"
#include "tools/info_report.h"

namespace paseo {

// One kind of file paseo-info describes. A kind claims files (by extension, say); the first
// kind in InfoKinds() that claims a file describes it, adding its fields after "file" and
// "kind". A description that raises becomes the file's "error".
struct TInfoKind {
  const char* name;
  bool (*claims)(const std::string& fileName, const TInfoOptions& options);
  void (*describe)(const std::string& fileName, const TInfoOptions& options, nlohmann::ordered_json& out);
};

class TActorAnimations;
// "name", "start", "end" and "reference" of each animation, in order.
nlohmann::ordered_json AnimationsJson(const TActorAnimations& animations);

// Actor animation lists (".aaf"): "animations", the list as read.
bool ClaimsAnimationList(const std::string& fileName, const TInfoOptions& options);
void DescribeAnimationList(const std::string& fileName, const TInfoOptions& options, nlohmann::ordered_json& out);

// Models claim every file no other kind claims, so that an unknown extension is reported with
// the model registry's message.
bool ClaimsModel(const std::string& fileName, const TInfoOptions& options);
void DescribeModel(const std::string& fileName, const TInfoOptions& options, nlohmann::ordered_json& out);

// A single-precision number as JSON, written with the fewest digits that read back to it; a
// whole number as an integer; "Infinity", "-Infinity" or "NaN" when it is not finite.
nlohmann::ordered_json JsonNumber(float value);
nlohmann::ordered_json JsonVector(const TAffineVector& v);
nlohmann::ordered_json JsonVector(const TVector& v);

}  // namespace paseo

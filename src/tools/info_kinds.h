#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "maker/json_numbers.h"
#include "platform/core/vector_types.h"
#include "platform/scene/base_scene_object.h"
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

// Material library files have no fixed extension: they are described only when asked for.
void DescribeMaterials(const std::string& fileName, const TInfoOptions& options, nlohmann::ordered_json& out);
// Scene files (".json"): the object tree.
bool ClaimsScene(const std::string& fileName, const TInfoOptions& options);
void DescribeScene(const std::string& fileName, const TInfoOptions& options, nlohmann::ordered_json& out);
// Scene descriptions (".scn"): the values read, the files named and what loading them gives.
bool ClaimsSceneDescription(const std::string& fileName, const TInfoOptions& options);
void DescribeSceneDescription(const std::string& fileName, const TInfoOptions& options,
                              nlohmann::ordered_json& out);

// The objects below a scene's root, each with its class, name, position, behaviours and children.
nlohmann::ordered_json SceneObjectsJson(const TBaseSceneObject& root);

// Whether the file name ends in "." + extension, ASCII letter case ignored.
bool HasExtension(const std::string& fileName, std::string_view extension);
// Every number of a description made by the platform written as the single-precision value it
// holds (0.2, not 0.20000000298023224).
void ShortenFloats(nlohmann::ordered_json& json);


}  // namespace paseo

#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "maker/json_numbers.h"
#include "platform/core/vector_types.h"
#include "platform/scene/base_scene_object.h"
#include "tools/info_report.h"

namespace paseo {

// Where a kind puts the fields of a file's entry: into a document (DescribeFile) or straight
// out as text (WriteFileDescriptions). A field's value goes whole; a list's items go one at a
// time, so that a model's entry need not hold one document per mesh object.
class TInfoFields {
public:
  virtual ~TInfoFields() = default;
  virtual void Field(const std::string& key, nlohmann::ordered_json value) = 0;
  // A field whose value is an array of the items that follow, up to EndList.
  virtual void BeginList(const std::string& key) = 0;
  virtual void Item(nlohmann::ordered_json item) = 0;
  virtual void EndList() = 0;
};

// One kind of file paseo-info describes. A kind claims files (by extension, say); the first
// kind in InfoKinds() that claims a file describes it, adding its fields after "file" and
// "kind". A description that raises before its first field becomes the file's "error"; once
// fields are out it can no longer be, so a kind does what may fail (reading the file) first.
struct TInfoKind {
  const char* name;
  bool (*claims)(const std::string& fileName, const TInfoOptions& options);
  void (*describe)(const std::string& fileName, const TInfoOptions& options, TInfoFields& out);
};

// A kind that makes its fields as one document, handed on when it is complete (all but
// models, whose entries can be long).
template <void (*Describe)(const std::string&, const TInfoOptions&, nlohmann::ordered_json&)>
void DescribeWhole(const std::string& fileName, const TInfoOptions& options, TInfoFields& out) {
  nlohmann::ordered_json fields = nlohmann::ordered_json::object();
  Describe(fileName, options, fields);
  for (auto field = fields.begin(); field != fields.end(); ++field) out.Field(field.key(), std::move(*field));
}

class TActorAnimations;
// "name", "start", "end" and "reference" of each animation, in order.
nlohmann::ordered_json AnimationsJson(const TActorAnimations& animations);

// Actor animation lists (".aaf"): "animations", the list as read.
bool ClaimsAnimationList(const std::string& fileName, const TInfoOptions& options);
void DescribeAnimationList(const std::string& fileName, const TInfoOptions& options, nlohmann::ordered_json& out);

// Models claim every file no other kind claims, so that an unknown extension is reported with
// the model registry's message.
bool ClaimsModel(const std::string& fileName, const TInfoOptions& options);
void DescribeModel(const std::string& fileName, const TInfoOptions& options, TInfoFields& out);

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

#include "tools/info_report.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <exception>

#include "platform/core/ascii.h"
#include "platform/core/code_page.h"
#include "platform/core/vector_types.h"
#include "tools/info_kinds.h"
#include "tools/json_stream.h"

namespace paseo {

namespace {

// Keeps materials in the table, to be found by name, without ever being chosen from a file name.
bool ClaimsNothing(const std::string&, const TInfoOptions&) { return false; }

// In the order they are asked; a new kind of file is one more line here, before models, which
// claim every file.
const TInfoKind kInfoKinds[] = {
    {"scene-description", &ClaimsSceneDescription, &DescribeWhole<&DescribeSceneDescription>},
    {"scene", &ClaimsScene, &DescribeWhole<&DescribeScene>},
    {"materials", &ClaimsNothing, &DescribeWhole<&DescribeMaterials>},
    {"animations", &ClaimsAnimationList, &DescribeWhole<&DescribeAnimationList>},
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

// The kind that describes the file, or none with the message that tells why.
const TInfoKind* KindFor(const std::string& fileName, const TInfoOptions& options, std::string& error) {
  if (fileName.empty()) {
    error = "Empty file name";
    return nullptr;
  }
  const TInfoKind* kind = ChooseKind(fileName, options);
  if (kind == nullptr)
    error = options.as.empty() ? "No kind of file known for this name" : "No kind of file named " + options.as;
  return kind;
}

// An entry's fields into its document.
class TDocumentFields final : public TInfoFields {
public:
  explicit TDocumentFields(nlohmann::ordered_json& entry) : entry_(entry) {}
  void Field(const std::string& key, nlohmann::ordered_json value) override { entry_[key] = std::move(value); }
  void BeginList(const std::string& key) override { list_ = &(entry_[key] = nlohmann::ordered_json::array()); }
  void Item(nlohmann::ordered_json item) override { list_->push_back(std::move(item)); }
  void EndList() override { list_ = nullptr; }

private:
  nlohmann::ordered_json& entry_;
  nlohmann::ordered_json* list_ = nullptr;
};

// An entry written out as its fields come. "file" and "kind" go with the first field, so that a
// file that fails before any is told as {"file", "error"} alone, as in its document.
class TStreamedEntry final : public TInfoFields {
public:
  TStreamedEntry(TJsonStream& json, std::string file, std::string kind)
      : json_(json), file_(std::move(file)), kind_(std::move(kind)) {}
  void Field(const std::string& key, nlohmann::ordered_json value) override {
    Open();
    json_.Key(key);
    json_.Value(value);
  }
  void BeginList(const std::string& key) override {
    Open();
    json_.Key(key);
    json_.BeginArray();
  }
  void Item(nlohmann::ordered_json item) override { json_.Value(item); }
  void EndList() override { json_.End(); }
  // Ends the entry, with the error (when there is one) after whatever was written.
  void Close(const std::string* error) {
    if (error != nullptr && !open_) {
      json_.BeginObject();
      json_.Key("file");
      json_.Value(file_);
      open_ = true;
    }
    Open();
    while (json_.Depth() > depth_) json_.End();  // a list the failure left open
    if (error != nullptr) {
      json_.Key("error");
      json_.Value(*error);
    }
    json_.End();
  }

private:
  void Open() {
    if (open_) return;
    json_.BeginObject();
    json_.Key("file");
    json_.Value(file_);
    json_.Key("kind");
    json_.Value(kind_);
    open_ = true;
  }

  TJsonStream& json_;
  std::string file_, kind_;
  bool open_ = false;
  std::size_t depth_ = json_.Depth() + 1;  // the entry's own object's
};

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
  std::string error;
  const TInfoKind* kind = KindFor(fileName, options, error);
  if (kind == nullptr) {
    entry["error"] = error;
    return entry;
  }
  nlohmann::ordered_json described = nlohmann::ordered_json::object();
  described["file"] = MessageToUtf8(fileName);
  described["kind"] = kind->name;
  TDocumentFields fields(described);
  try {
    kind->describe(fileName, options, fields);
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

bool WriteFileDescriptions(const std::vector<std::string>& fileNames, const TInfoOptions& options, std::ostream& out) {
  TJsonStream json(out);
  bool allRead = true;
  json.BeginArray();
  for (const std::string& name : fileNames) {
    std::string error;
    const TInfoKind* kind = KindFor(name, options, error);
    TStreamedEntry entry(json, MessageToUtf8(name), kind != nullptr ? kind->name : "");
    if (kind == nullptr) {
      entry.Close(&error);
      allRead = false;
      continue;
    }
    try {
      kind->describe(name, options, entry);
      entry.Close(nullptr);
    } catch (const std::exception& e) {
      error = MessageToUtf8(e.what());
      entry.Close(&error);
      allRead = false;
    }
  }
  json.End();
  out << '\n';
  return allRead;
}

}  // namespace paseo

#include "tools/make_library.h"

#include <filesystem>
#include <string_view>

#include <nlohmann/json.hpp>

#include "archive/material_library_file.h"
#include "platform/core/file_open.h"
#include "platform/core/json_properties.h"
#include "platform/materials/material_description.h"
#include "platform/materials/material_library.h"
#include "tools/file_replace.h"
#include "tools/info_kinds.h"
#include "tools/tool_output.h"

namespace paseo {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Relative picture names are read from the description's folder, wherever the tool runs.
TPicture LoadDescribedPicture(const std::filesystem::path& folder, const std::string& file) {
  const std::filesystem::path name(file);
  const std::string path = (name.is_absolute() ? name : folder / name).string();
  const std::string bytes = ReadWholeFile(path);
  try {
    return DecodePicture(bytes, path);
  } catch (const ETexture&) {
    throw ETexture("\"" + path + "\" is not a picture Paseo reads (BMP, JPEG, PNG or TGA)");
  }
}

// The "materials" of a paseo-info entry, which must describe a material library.
const json& MaterialsOf(const json& document, const std::string& place) {
  const json* entry = &document;
  if (document.is_array()) {
    if (document.size() != 1)
      throw EJsonError(place + ": expected the description of one material library, not " +
                       std::to_string(document.size()));
    entry = &document[0];
  }
  if (!entry->is_object()) throw EJsonError(place + ": expected a JSON object with \"materials\"");
  TPropertyReader top(*entry, place);
  std::string text;
  top.ReadUtf8("file", text);  // the library paseo-info read: only a reminder
  if (top.ReadUtf8("error", text)) top.Fail("error", "paseo-info could not read that library: " + text);
  if (top.ReadUtf8("kind", text) && text != "materials") top.Fail("kind", "expected \"materials\"");
  const json* materials = top.ReadArray("materials");
  if (materials == nullptr) top.Fail("materials", "missing field");
  top.CheckAllFieldsRead();
  return *materials;
}

// The place of a field within a material, as TPropertyReader writes it.
std::string FieldPlace(const std::string& path, const std::string& key) { return path + ", field \"" + key + "\""; }

// The first place where two descriptions of one material differ, with both values; empty
// when they agree. Objects and lists of objects are entered; other values compare whole.
std::string FirstDifference(const ordered_json& wanted, const ordered_json& kept, const std::string& path) {
  if (wanted.is_object() && kept.is_object()) {
    for (const auto& [key, value] : wanted.items()) {
      if (!kept.contains(key)) return FieldPlace(path, key) + ": the library file cannot keep it";
      std::string found = FirstDifference(value, kept[key], FieldPlace(path, key));
      if (!found.empty()) return found;
    }
    return {};
  }
  if (wanted.is_array() && kept.is_array() && wanted.size() == kept.size() && !wanted.empty() &&
      wanted[0].is_object()) {
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      std::string found = FirstDifference(wanted[i], kept[i], path + ", item " + std::to_string(i + 1));
      if (!found.empty()) return found;
    }
    return {};
  }
  if (wanted == kept) return {};
  return path + ": the library file cannot keep " + wanted.dump() + "; it reads back as " + kept.dump();
}

// A library file keeps less than a library holds (no alpha for three of the colours, no
// texture filters or modes): a value it would lose is refused, so that what the description
// says is what the viewer gets.
void CheckFileKeepsLibrary(const TMaterialLibrary& library, const std::string& bytes, const std::string& place) {
  TMaterialLibrary readBack;
  TMemoryStream stream(bytes);
  ReadLibraryStream(readBack, stream);
  // One material at a time, so that the check's working memory does not grow with the library.
  for (std::int32_t i = 0; i < library.Materials().Count(); ++i) {
    ordered_json wanted = DescribeLibMaterial(library.Materials()[i]);
    ordered_json kept = DescribeLibMaterial(readBack.Materials()[i]);
    ShortenFloats(wanted);
    ShortenFloats(kept);
    const std::string material =
        place + ", material " + std::to_string(i + 1) + " \"" + wanted["name"].get<std::string>() + "\"";
    const std::string difference = FirstDifference(wanted, kept, material);
    if (!difference.empty()) throw EJsonError(difference);
  }
}

}  // namespace

std::string LibraryFileFromDescription(const std::string& descriptionFile) {
  RequireFileName(descriptionFile, "the material description");
  const std::string place = "Material description \"" + descriptionFile + "\"";
  const json document = ParseJsonDocument(ReadWholeFile(descriptionFile), place, kMaxMaterialDescriptionDepth);
  const std::filesystem::path folder = std::filesystem::path(descriptionFile).parent_path();
  TMaterialLibrary library;
  ReadMaterialDescription(MaterialsOf(document, place), place,
                          [&folder](const std::string& file) { return LoadDescribedPicture(folder, file); }, library);
  TMemoryStream stream;
  WriteLibraryStream(library, stream);
  std::string bytes = stream.AsString();
  CheckFileKeepsLibrary(library, bytes, place);
  return bytes;
}

void MakeLibraryFile(const std::string& outFile, const std::string& descriptionFile, bool replace) {
  RequireFileName(outFile, "the material library");
  // Refused before any picture is read; the write checks again, as the file may appear meanwhile.
  CheckReplaceable(outFile, replace);
  WriteFileAtomically(outFile, LibraryFileFromDescription(descriptionFile), replace);
}

}  // namespace paseo

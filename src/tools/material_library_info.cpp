#include <filesystem>
#include <string>

#include "archive/material_library_file.h"
#include "platform/core/ascii.h"
#include "platform/core/exceptions.h"
#include "platform/core/file_open.h"
#include "platform/materials/material_description.h"
#include "platform/materials/material_library.h"
#include "tools/file_replace.h"
#include "tools/info_kinds.h"

namespace paseo {

namespace {

// A file name made from a material's name: ASCII letters, digits, '-' and '_' are kept and
// every other byte becomes '_', so that a name from the file can neither leave the folder nor
// make a hidden file; "_ex2" marks the second extra texture, "_normal", "_occlusion",
// "_emission" and "_metalrough" a glTF surface's maps.
std::string PictureStem(const std::string& materialName, std::int32_t extra) {
  std::string stem;
  for (const char c : materialName.substr(0, 64)) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    stem += kept ? c : '_';
  }
  if (stem.empty()) stem = "material";
  if (extra >= 0) stem += "_ex" + std::to_string(extra + 1);
  const char* const maps[] = {"_normal", "_occlusion", "_emission", "_metalrough"};
  for (int map = 0; map < 4; ++map)
    if (extra == SurfaceMapPicture(map)) stem += maps[map];
  return stem;
}

// Writes the picture as a bitmap, the form the library file stores, so that making a library
// from the description gives back the same pixels. Answers the name the description gives it.
std::string WritePicture(const TInfoOptions& options, const TLibMaterial& material, std::int32_t extra,
                         const TPicture& picture) {
  const std::string name = options.pictureNames->Take(PictureStem(material.Name(), extra));
  const std::string path = (std::filesystem::path(options.pictures) / name).string();
  // Through a new file renamed into place: a failed write (a full disk) leaves no truncated
  // picture, and a link of that name is replaced, never written through.
  WriteFileAtomically(path, EncodeBitmap(picture), true);
  return path;
}

}  // namespace

std::string TPictureNames::Take(const std::string& stem) {
  std::string name = stem + ".bmp";
  if (taken_.insert(LowerCase(name)).second) return name;
  int& next = next_suffix_.try_emplace(LowerCase(stem), 2).first->second;
  do {
    name = stem + "-" + std::to_string(next++) + ".bmp";
  } while (!taken_.insert(LowerCase(name)).second);
  return name;
}

void DescribeMaterials(const std::string& fileName, const TInfoOptions& options, nlohmann::ordered_json& out) {
  TMaterialLibrary library;
  LoadLibraryFile(library, fileName);
  TPictureFileNamer namePicture;
  if (!options.pictures.empty()) {
    std::error_code error;
    std::filesystem::create_directories(options.pictures, error);
    if (error) throw EFOpenError("Cannot create folder \"" + options.pictures + "\": " + error.message());
    namePicture = [&options](const TLibMaterial& material, std::int32_t extra, const TPicture& picture) {
      return WritePicture(options, material, extra, picture);
    };
  }
  nlohmann::ordered_json described = DescribeMaterialLibrary(library, namePicture);
  ShortenFloats(described);
  out["materials"] = std::move(described["materials"]);
}

}  // namespace paseo

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/vector_types.h"

namespace paseo {

// Material library files spelled out value by value, independently of the product's writer.
// Records hold what a file stores; the defaults are those of a new material.

struct FaceRecord {
  TAffineVector ambient{0.2f, 0.2f, 0.2f};
  TVector diffuse{0.8f, 0.8f, 0.8f, 1.0f};
  TAffineVector emission{0, 0, 0};
  TAffineVector specular{0, 0, 0};
  std::uint8_t shininess = 0;
  std::int32_t polygonMode = 0;
};

struct ExtraTextureRecord {
  std::optional<std::string> picture;  // the bitmap file bytes, when the record has one
  std::int32_t textureIndex = 0;
  TAffineVector offset{0, 0, 0};
  TAffineVector scale{1, 1, 1};
};

struct MaterialRecord {
  std::string name;
  bool longName = false;  // the name as a long string (tag 12) even when short
  std::optional<std::string> picture;
  FaceRecord front;
  FaceRecord back;
  std::int32_t blendingMode = 0;
  std::int32_t optionsCount = 1;
  std::string optionBytes = std::string(1, '\0');  // as many bytes as optionsCount says
  TAffineVector offset{0, 0, 0};
  TAffineVector scale{1, 1, 1};
  std::string texture2Name;
  std::vector<ExtraTextureRecord> extras;
};

// A complete file of the given version (the fields a version lacks are left out), with the
// records' count unless count says otherwise.
std::string MaterialLibraryFile(std::int32_t version, const std::vector<MaterialRecord>& records,
                                std::optional<std::int32_t> count = std::nullopt);

// One record alone, for files put together by hand.
std::string MaterialRecordBytes(std::int32_t version, const MaterialRecord& record);

}  // namespace paseo

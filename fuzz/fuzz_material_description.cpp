#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/core/json_properties.h"
#include "platform/materials/material_description.h"
#include "platform/materials/material_library.h"

// Reads arbitrary text as a material description whose "materials" list is read into a
// library; the picture "a.bmp" exists, every other is missing. A description that reads is
// described again. Only EJsonError is a refusal.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto loadPicture = [](const std::string& file) {
    if (file != "a.bmp") throw paseo::EFOpenError("File not found: \"" + file + "\"");
    return paseo::TPicture(2, 1);
  };
  paseo::TMaterialLibrary library;
  try {
    const nlohmann::json document =
        paseo::ParseJsonDocument(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json",
                                                                   paseo::kMaxMaterialDescriptionDepth);
    if (!document.is_object() || !document.contains("materials")) return 0;
    paseo::ReadMaterialDescription(document["materials"], "fuzz.json", loadPicture, library);
  } catch (const paseo::EJsonError&) {
    return 0;
  }
  (void)paseo::DescribeMaterialLibrary(library).dump();
  return 0;
}

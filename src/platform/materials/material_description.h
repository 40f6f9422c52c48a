#pragma once

#include <nlohmann/json.hpp>

#include "platform/materials/material_library.h"

namespace paseo {

// A plain description of a library for people and tools: every material's name, colours,
// shininess, polygon modes, blending, options, texture settings with the picture's size, and
// its extra textures.
nlohmann::ordered_json DescribeMaterialLibrary(const TMaterialLibrary& library);

}  // namespace paseo

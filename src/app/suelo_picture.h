#pragma once

#include <string_view>

#include "platform/materials/material_library.h"

namespace paseo {

// The JPEG file of the floor picture the window's material library starts with.
std::string_view SueloJpeg();

// Appends the material "Suelo" with the floor picture as its enabled texture.
void AddSueloMaterial(TMaterialLibrary& library);

}  // namespace paseo

#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/materials/material_library.h"

namespace paseo {

// The file name a description gives a texture's picture, which the caller has written there;
// extra is the index of the extra texture, -1 for the material's own texture.
using TPictureFileNamer = std::function<std::string(const TLibMaterial& material, std::int32_t extra,
                                                    const TPicture& picture)>;
// The extra a namer is given for a glTF surface's map: below -1, which names the material's own
// texture.
constexpr std::int32_t SurfaceMapPicture(int map) { return -2 - map; }

// A plain description of a library for people and tools: every material's name, colours,
// shininess, polygon modes, blending, options, texture settings with the picture's size, and
// its extra textures. With a namer, each picture also names its file ("file", UTF-8).
nlohmann::ordered_json DescribeMaterialLibrary(const TMaterialLibrary& library,
                                               const TPictureFileNamer& namePicture = nullptr);

// A description nests a list of materials holding lists of extra textures, a few levels deep
// (within the entry of a list, as paseo-info prints it): deeper JSON is refused before parsing.
inline constexpr int kMaxMaterialDescriptionDepth = 16;

// One material of such a description.
nlohmann::ordered_json DescribeLibMaterial(const TLibMaterial& material, const TPictureFileNamer& namePicture = nullptr);

// The picture a description's "file" names; raises an Exception with a message for the person
// when there is none.
using TPictureFileLoader = std::function<TPicture(const std::string& file)>;

// Appends to the library the materials of a description in the form DescribeMaterialLibrary
// gives (its "materials" array), each picture loaded from the file it names. Every field but a
// material's "name" may be left out: a material then keeps what a material read from a library
// file would have (a texture with a picture is enabled; the material's own one modulates). A
// picture's "width" and "height", when given, must be those of its file. Raises EJsonError
// naming the place (as given: "Material description \"lib.json\""), the material and the field
// for an unknown field, a value of the wrong type or out of range, a missing or unreadable
// picture, a disabled texture with a picture (a library file stores none), a name given twice
// or one that the single-byte code page cannot hold.
void ReadMaterialDescription(const nlohmann::json& materials, const std::string& place,
                             const TPictureFileLoader& loadPicture, TMaterialLibrary& library);

}  // namespace paseo

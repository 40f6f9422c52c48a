#pragma once

#include <initializer_list>

#include "platform/core/json_properties.h"
#include "platform/materials/material.h"

namespace paseo {

// The JSON form of a material's parts, shared by scene files (an object's own material) and
// material library descriptions.

inline constexpr std::initializer_list<TEnumName<TPolygonMode>> kPolygonModeNames = {
    {"pmFill", pmFill}, {"pmLines", pmLines}, {"pmPoints", pmPoints}};
inline constexpr std::initializer_list<TEnumName<TBlendingMode>> kBlendingModeNames = {
    {"bmOpaque", bmOpaque},           {"bmTransparency", bmTransparency}, {"bmAdditive", bmAdditive},
    {"bmAlphaTest50", bmAlphaTest50}, {"bmAlphaTest100", bmAlphaTest100}, {"bmModulate", bmModulate}};
inline constexpr std::initializer_list<TEnumName<TMaterialOption>> kMaterialOptionNames = {
    {"moIgnoreFog", moIgnoreFog}, {"moNoLighting", moNoLighting}};
inline constexpr std::initializer_list<TEnumName<TMinFilter>> kMinFilterNames = {
    {"miNearest", miNearest},
    {"miLinear", miLinear},
    {"miNearestMipmapNearest", miNearestMipmapNearest},
    {"miLinearMipmapNearest", miLinearMipmapNearest},
    {"miNearestMipmapLinear", miNearestMipmapLinear},
    {"miLinearMipmapLinear", miLinearMipmapLinear}};
inline constexpr std::initializer_list<TEnumName<TMagFilter>> kMagFilterNames = {{"maNearest", maNearest},
                                                                                 {"maLinear", maLinear}};
inline constexpr std::initializer_list<TEnumName<TTextureMode>> kTextureModeNames = {
    {"tmDecal", tmDecal}, {"tmModulate", tmModulate}, {"tmBlend", tmBlend}, {"tmReplace", tmReplace}};

// "ambient", "diffuse", "emission", "specular" (RGBA), "shininess" and "polygonMode".
void WriteFaceProperties(TPropertyWriter writer, const TFaceProperties& face);
// The same fields, each optional; a shininess outside 0 .. 128 or any other field is an error.
void ReadFaceProperties(TPropertyReader& reader, TFaceProperties& face);

// "disabled", "minFilter", "magFilter" and "textureMode".
void WriteTextureSettings(TPropertyWriter writer, const TTexture& texture);
// The same fields, each optional; the caller checks for other fields.
void ReadTextureSettings(TPropertyReader& reader, TTexture& texture);

// "materialOptions": the names of the options set, in enumeration order.
void WriteMaterialOptions(TPropertyWriter& writer, TMaterialOptions options);
// The field, when present, replaces the material's options.
void ReadMaterialOptions(TPropertyReader& reader, TMaterial& material);

}  // namespace paseo

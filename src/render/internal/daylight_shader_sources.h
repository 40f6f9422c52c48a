#pragma once

namespace paseo::render_internal {

// Surfaces in daylight (made walkthroughs): lit per pixel in linear light by the sun, through
// its shadow maps, a hemisphere fill and a weak light from the eye, then put through a tone
// curve and encoded as sRGB. Materials, vertex colours and pictures are read as sRGB and
// decoded. Put together as kShaderVersion, the constants of one kind of batch (the names the
// generic program reads as features, and SHADOWS), kBatchBlock, then each
// stage's own source.
extern const char* const kDaylightVertexShader;
extern const char* const kDaylightFragmentShader;

// Depth alone, for the sun's shadow maps: positions carried by uLocalToShadow.
extern const char* const kShadowVertexShader;
extern const char* const kShadowFragmentShader;

}  // namespace paseo::render_internal

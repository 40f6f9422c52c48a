#pragma once

namespace paseo::render_internal {

// The one program every surface is drawn with: fixed-function lighting per vertex (emission,
// scene ambient, up to eight omni, spot or parallel lights with attenuation, two-sided with
// the back material), then per pixel the four texture environments, a light map, extra
// layers, alpha test and linear fog.
// Each stage is put together as kShaderVersion, a block of feature definitions
// (kGenericFeatures, or constants for one kind of batch), then its own source.
extern const char* const kShaderVersion;
extern const char* const kGenericFeatures;
extern const char* const kVertexShader;
extern const char* const kFragmentShader;
// The Batch uniform block alone, for the other programs that read it.
extern const char* const kBatchBlock;

// The sky, drawn behind everything: one triangle over the whole view whose pixels take their
// colour from the elevation of the way they look, from the horizon's colour (at and below the
// horizon) up to the zenith's. Put together as kShaderVersion, then its own source.
extern const char* const kSkyVertexShader;
extern const char* const kSkyFragmentShader;

}  // namespace paseo::render_internal

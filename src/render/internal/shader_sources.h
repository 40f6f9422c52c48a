#pragma once

namespace paseo::render_internal {

// The one program every surface is drawn with: fixed-function lighting per pixel (emission,
// scene ambient, up to eight omni, spot or parallel lights with attenuation, two-sided with
// the back material), the four texture environments, a light map, extra layers, alpha test
// and linear fog.
// The fragment shader is put together as kFragmentShaderVersion, a block of feature
// definitions (kGenericFeatures, or constants for one kind of batch), then kFragmentShader.
extern const char* const kVertexShader;
extern const char* const kFragmentShaderVersion;
extern const char* const kGenericFeatures;
extern const char* const kFragmentShader;

}  // namespace paseo::render_internal

#include "render/internal/shader_sources.h"

#include "render/internal/shader_pieces.h"

namespace paseo::render_internal {

#define PASEO_BATCH_BLOCK                                                                     \
  "layout(std140) uniform Batch {\n"                                                          \
  "  mat4 uModelView;\n"                                                                      \
  "  mat4 uNormalMatrix;\n"                                                                   \
  "  vec4 uFrontAmbient, uFrontDiffuse, uFrontSpecular, uFrontEmission;\n"                    \
  "  vec4 uBackAmbient, uBackDiffuse, uBackSpecular, uBackEmission;\n"                        \
  "  vec4 uShininess;\n"                                                                      \
  "  ivec4 uFlags;\n"                                                                         \
  "  ivec4 uTextures;\n"                                                                      \
  "  vec4 uBaseTransform;\n"                                                                  \
  "  vec4 uLightMapTransform;\n"                                                              \
  "  vec4 uLayerTransform[4];\n"                                                              \
  "  ivec4 uLayerMode;\n"                                                                     \
  "  ivec4 uLayerCoordSet;\n"                                                                 \
  "  vec4 uSurface;\n"                                                                        \
  "  vec4 uSurfaceExtra;\n"                                                                   \
  "};\n"

// Both stages are put together as kShaderVersion, a block of feature definitions
// (kGenericFeatures, or constants for one kind of batch), then their own source.
const char* const kShaderVersion = "#version 330 core\n";

// The generic program reads every feature from uniforms; a specialised one is the same source
// with some of these names defined as constants first (ShaderFeatures), so that llvmpipe,
// which runs every branch it cannot rule out, only runs what a batch uses.
const char* const kGenericFeatures =
    "#define LIGHT_COUNT uLightCount\n"
    "#define LIGHT_POSITIONAL(i) (uLightPosition[i].w != 0.0)\n"
    "#define LIGHT_FADES(i) true\n"
    "#define HAS_SPOT 1\n"
    "#define V_LIGHTING uFlags.x\n"
    "#define V_SPECULAR 1\n"
    "#define V_COLOURS uFlags.z\n"
    "#define V_ALPHA_TEST uFlags.w\n"
    "#define V_BASE_MODE uTextures.x\n"
    "#define V_BASE_SET uTextures.w\n"
    "#define V_LIGHT_MAP uTextures.y\n"
    "#define V_LAYERS uTextures.z\n"
    "#define V_FOG (uFogEnabled != 0 && uFlags.y != 0)\n"
    "#define FOG_RAMP (uFogEnd > uFogStart)\n";

// Linear fog's factor is affine in eye depth, so it is computed at the vertices and
// interpolated, which gives each pixel what computing it there gave, without a division per
// pixel. Everything drawn lies in front of the eye (the near plane clips the rest), so the
// distance |z| is -z, which interpolates along clipped edges where |z| would not.
// Lighting is per vertex, as fixed-function OpenGL lights: both sides' colours are lit at each
// vertex and interpolated, and the fragment takes the one of the side it shows.
// Matrices arrive as our row-vector matrices; read column-major they are transposed, so
// M * v here is v x M there. The lit colour is clamped, as fixed-function lighting does. A
// zero-length normal lights with emission and ambient only.
// Only what varies across a triangle is interpolated: llvmpipe pays for every interpolated
// value at every pixel, about as much as for the texture. So alpha (the material's, unless the
// vertices bring colours) and unlit colours come from the batch's block, unlit vertex colours
// travel once for both sides, and the fog's one value is the eye depth where fog has no ramp.
const char* const kVertexShader =
    "layout(location = 0) in vec3 aPosition;\n"
    "layout(location = 1) in vec3 aNormal;\n"
    "layout(location = 2) in vec2 aTexCoord;\n"
    "layout(location = 3) in vec2 aLightMapCoord;\n"
    "layout(location = 4) in vec4 aColour;\n"
    "layout(location = 5) in vec2 aExtra1;\n"
    "layout(location = 6) in vec2 aExtra2;\n"
    "layout(location = 7) in vec2 aExtra3;\n"
    PASEO_BATCH_BLOCK
    "uniform mat4 uProjection;\n"
    "uniform int uLightCount;\n"
    "uniform vec4 uLightPosition[8];\n"
    "uniform vec4 uLightAmbient[8];\n"
    "uniform vec4 uLightDiffuse[8];\n"
    "uniform vec4 uLightSpecular[8];\n"
    "uniform vec3 uLightAttenuation[8];\n"
    "uniform vec3 uSpotDirection[8];\n"
    "uniform float uSpotCutoffCos[8];\n"
    "uniform float uSpotExponent[8];\n"
    "uniform vec4 uSceneAmbient;\n"
    "uniform int uFogEnabled;\n"
    "uniform float uFogStart;\n"
    "uniform float uFogEnd;\n"
    "out float vFog;\n"
    "out vec3 vFrontRgb;\n"
    "out vec3 vBackRgb;\n"
    "out float vAlpha;\n"
    "out vec2 vCoords[4];\n"
    "out vec2 vBaseCoord;\n"
    "out vec2 vLightMapCoord;\n"
    "\n"
    "vec3 Lit(vec3 p, vec3 n, vec4 ambient, vec4 diffuse, vec4 specular, vec4 emission, float shininess) {\n"
    "  vec3 colour = emission.rgb + uSceneAmbient.rgb * ambient.rgb;\n"
    "  for (int i = 0; i < LIGHT_COUNT; ++i) {\n"
    "    vec3 l;\n"
    "    float attenuation = 1.0;\n"
    "    if (!LIGHT_POSITIONAL(i)) {\n"
    "      l = normalize(uLightPosition[i].xyz);\n"
    "    } else {\n"
    "      vec3 toLight = uLightPosition[i].xyz - p;\n"
    "      float d = length(toLight);\n"
    "      l = d > 0.0 ? toLight / d : vec3(0.0, 0.0, 1.0);\n"
    "      vec3 k = uLightAttenuation[i];\n"
    "      attenuation = 1.0 / max(LIGHT_FADES(i) ? k.x + k.y * d + k.z * d * d : k.x, 1e-6);\n"
    "      if (HAS_SPOT != 0 && uSpotCutoffCos[i] >= -1.0) {\n"
    "        float c = dot(-l, normalize(uSpotDirection[i]));\n"
    "        attenuation = c < uSpotCutoffCos[i] ? 0.0 : attenuation * pow(max(c, 0.0), uSpotExponent[i]);\n"
    "      }\n"
    "    }\n"
    "    float nDotL = max(dot(n, l), 0.0);\n"
    "    vec3 term = uLightAmbient[i].rgb * ambient.rgb + nDotL * uLightDiffuse[i].rgb * diffuse.rgb;\n"
    "    if (V_SPECULAR != 0 && nDotL > 0.0) {\n"
    "      float nDotH = max(dot(n, normalize(l + vec3(0.0, 0.0, 1.0))), 0.0);\n"
    "      float highlight = shininess > 0.0 ? pow(nDotH, shininess) : 1.0;\n"
    "      term += highlight * uLightSpecular[i].rgb * specular.rgb;\n"
    "    }\n"
    "    colour += attenuation * term;\n"
    "  }\n"
    "  return clamp(colour, 0.0, 1.0);\n"
    "}\n"
    "\n"
    "void main() {\n"
    "  vec4 eye = uModelView * vec4(aPosition, 1.0);\n"
    "  vFog = FOG_RAMP ? (uFogEnd + eye.z) / (uFogEnd - uFogStart) : eye.z;\n"
    "  vec4 frontAmbient = uFrontAmbient, frontDiffuse = uFrontDiffuse;\n"
    "  vec4 backAmbient = uBackAmbient, backDiffuse = uBackDiffuse;\n"
    "  if (V_COLOURS != 0) {\n"
    "    frontAmbient = aColour;\n"
    "    frontDiffuse = aColour;\n"
    "    backAmbient = aColour;\n"
    "    backDiffuse = aColour;\n"
    "  }\n"
    "  if (V_LIGHTING != 0) {\n"
    "    vec3 normal = (uNormalMatrix * vec4(aNormal, 0.0)).xyz;\n"
    "    float len = length(normal);\n"
    "    vec3 n = len > 0.0 ? normal / len : vec3(0.0);\n"
    "    vFrontRgb = Lit(eye.xyz, n, frontAmbient, frontDiffuse, uFrontSpecular, uFrontEmission, uShininess.x);\n"
    "    vBackRgb = Lit(eye.xyz, -n, backAmbient, backDiffuse, uBackSpecular, uBackEmission, uShininess.y);\n"
    "  } else {\n"
    "    vFrontRgb = clamp(frontDiffuse.rgb, 0.0, 1.0);\n"
    "    vBackRgb = clamp(backDiffuse.rgb, 0.0, 1.0);\n"
    "  }\n"
    "  vAlpha = clamp(aColour.a, 0.0, 1.0);\n"
    "  vCoords[0] = aTexCoord;\n"
    "  vCoords[1] = aExtra1;\n"
    "  vCoords[2] = aExtra2;\n"
    "  vCoords[3] = aExtra3;\n"
    "  vBaseCoord = (V_BASE_SET == 1 ? aExtra1 : V_BASE_SET == 2 ? aExtra2 : V_BASE_SET == 3 ? aExtra3 : aTexCoord) *\n"
    "               uBaseTransform.xy + uBaseTransform.zw;\n"
    "  vLightMapCoord = aLightMapCoord * uLightMapTransform.xy + uLightMapTransform.zw;\n"
    "  gl_Position = uProjection * eye;\n"
    "}\n";

const char* const kFragmentShader =
    PASEO_BATCH_BLOCK
    "uniform int uFogEnabled;\n"
    "uniform vec4 uFogColour;\n"
    "uniform float uFogStart;\n"
    "uniform float uFogEnd;\n"
    "uniform sampler2D uBaseTexture;\n"
    "uniform sampler2D uLightMap;\n"
    "uniform sampler2D uLayer[4];\n"
    "in float vFog;\n"
    "in vec3 vFrontRgb;\n"
    "in vec3 vBackRgb;\n"
    "in float vAlpha;\n"
    "in vec2 vCoords[4];\n"
    "in vec2 vBaseCoord;\n"
    "in vec2 vLightMapCoord;\n"
    "out vec4 fragColour;\n"
    "\n"
    PASEO_LAYER_FUNCTIONS
    "\n"
    "vec4 SideColour() {\n"
    "  vec3 rgb;\n"
    "  if (V_LIGHTING != 0) rgb = gl_FrontFacing ? vFrontRgb : vBackRgb;\n"
    "  else if (V_COLOURS != 0) rgb = vFrontRgb;\n"
    "  else rgb = clamp(gl_FrontFacing ? uFrontDiffuse.rgb : uBackDiffuse.rgb, 0.0, 1.0);\n"
    "  float a = V_COLOURS != 0 ? vAlpha : clamp(gl_FrontFacing ? uFrontDiffuse.a : uBackDiffuse.a, 0.0, 1.0);\n"
    "  return vec4(rgb, a);\n"
    "}\n"
    "\n"
    "void main() {\n"
    "  vec4 colour = SideColour();\n"
    "  if (V_BASE_MODE >= 0)\n"
    "    colour = Combine(V_BASE_MODE, colour, texture(uBaseTexture, vBaseCoord));\n"
    "  if (V_LIGHT_MAP != 0)\n"
    "    colour.rgb *= texture(uLightMap, vLightMapCoord).rgb;\n"
    "  for (int i = 0; i < V_LAYERS; ++i)\n"
    "    colour = Combine(uLayerMode[i], colour, SampleLayer(i, Coords(uLayerCoordSet[i], uLayerTransform[i])));\n"
    "  if (V_ALPHA_TEST == 1 && !(colour.a > 0.5)) discard;\n"
    "  if (V_ALPHA_TEST == 2 && !(colour.a >= 1.0)) discard;\n"
    "  if (V_FOG) {\n"
    "    float f = FOG_RAMP ? vFog : (-vFog <= uFogStart ? 1.0 : 0.0);\n"
    "    colour.rgb = mix(uFogColour.rgb, colour.rgb, clamp(f, 0.0, 1.0));\n"
    "  }\n"
    "  fragColour = colour;\n"
    "}\n";

const char* const kBatchBlock = PASEO_BATCH_BLOCK;

#undef PASEO_BATCH_BLOCK

// The triangle (-1, -1), (3, -1), (-1, 3) covers the view; its pixels lie on the far plane.
const char* const kSkyVertexShader =
    "out vec2 vClip;\n"
    "void main() {\n"
    "  vClip = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);\n"
    "  gl_Position = vec4(vClip, 1.0, 1.0);\n"
    "}\n";

// The way a pixel looks, in the eye's axes, from the projection's terms (its x and y scales
// and their offsets, as uFrustum: 1 / P00, 1 / P11, P20, P21), then turned into the world's by
// the view's rotation transposed (a matrix read column-major, as for the surfaces: M * v here
// is v x M there). Its elevation is the world way's y, u; the zenith's colour comes in as
// u (2 - u), quickly above the horizon and slowly overhead, so that geometry fogged into the
// horizon's colour meets the sky just above it with no hard edge, and most of the sky is blue.
const char* const kSkyFragmentShader =
    "uniform vec4 uFrustum;\n"
    "uniform mat4 uEyeToWorld;\n"
    "uniform vec3 uHorizon;\n"
    "uniform vec3 uZenith;\n"
    "in vec2 vClip;\n"
    "out vec4 fragColour;\n"
    "void main() {\n"
    "  vec3 eye = vec3((vClip.x + uFrustum.z) * uFrustum.x, (vClip.y + uFrustum.w) * uFrustum.y, -1.0);\n"
    "  vec3 way = normalize(mat3(uEyeToWorld) * eye);\n"
    "  float up = clamp(way.y, 0.0, 1.0);\n"
    "  fragColour = vec4(mix(uHorizon, uZenith, up * (2.0 - up)), 1.0);\n"
    "}\n";

}  // namespace paseo::render_internal

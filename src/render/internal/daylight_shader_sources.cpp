#include "render/internal/daylight_shader_sources.h"

#include "render/internal/shader_pieces.h"

namespace paseo::render_internal {

// A glTF surface's own light, in variants of their own (V_SURFACE and the maps' bits), so that
// batches without one run none of it. The maps read the base texture's coordinates.
// Metallic and shininess at this pixel: the factors, times the metallic-roughness map's blue
// and green where there is one; the roughness r becomes the Blinn-Phong exponent
// 2 / r^4 - 2 (the exponent that spreads a highlight as wide as that roughness does), from 1
// for a rough surface up to 1024, beyond which the sun's highlight would be a point.
// The highlight is normalised Blinn-Phong of a reflectance that is a dielectric's 4 % for a
// surface that is not metallic and the base colour for one that is, which also takes that
// much of its diffuse light away; a metal reflects the sky fill in its own colour, as it
// reflects the sky's light rather than scattering it. The normal map turns the interpolated normal in the frame of
// the tangent, the bitangent (cross(normal, tangent) times the tangent's w) and the normal;
// a back face takes the front's turned normal backwards. The occlusion map's red scales the
// sky fill alone, by its strength.
#define PASEO_SURFACE_FUNCTIONS                                                                            \
  "vec2 SurfaceMetalShine() {\n"                                                                          \
  "  if (V_METAL_ROUGH_MAP == 0) return vec2(uSurface.x, uSurfaceExtra.w);\n"                             \
  "  vec4 t = texture(uSurfaceMap[3], vBaseCoord);\n"                                                     \
  "  float r = clamp(uSurface.y * t.g, 0.0, 1.0);\n"                                                      \
  "  float a = max(r * r, 0.0441);\n"                                                                     \
  "  return vec2(clamp(uSurface.x * t.b, 0.0, 1.0), max(2.0 / (a * a) - 2.0, 1.0));\n"                    \
  "}\n"                                                                                                   \
  "\n"                                                                                                    \
  "vec3 SurfaceShine(vec3 n, vec3 toEye, float sun, vec3 fill, vec3 base, vec2 metalShine) {\n"          \
  "  vec3 reflectance = mix(vec3(0.04), base, metalShine.x);\n"                                          \
  "  vec3 sky = reflectance * fill * metalShine.x;\n"                                                    \
  "  if (!(sun > 0.0)) return sky;\n"                                                                     \
  "  float s = metalShine.y;\n"                                                                           \
  "  float nDotH = max(dot(n, normalize(uSunDirection + toEye)), 0.0);\n"                                 \
  "  return sky + reflectance * (0.125 * (s + 8.0) * pow(nDotH, s) * sun) * uSunColour;\n"                \
  "}\n"                                                                                                   \
  "\n"                                                                                                    \
  "vec3 MappedNormal(vec3 n, bool front) {\n"                                                             \
  "#if V_NORMAL_MAP != 0\n"                                                                               \
  "  vec3 f = front ? n : -n;\n"                                                                          \
  "  vec3 t = vTangent.xyz - f * dot(f, vTangent.xyz);\n"                                                 \
  "  float len = length(t);\n"                                                                            \
  "  if (!(len > 1e-6)) return n;\n"                                                                      \
  "  t /= len;\n"                                                                                         \
  "  vec3 b = cross(f, t) * (vTangent.w < 0.0 ? -1.0 : 1.0);\n"                                           \
  "  vec3 m = texture(uSurfaceMap[0], vBaseCoord).rgb * 2.0 - 1.0;\n"                                     \
  "  vec3 r = t * (m.x * uSurface.z) + b * (m.y * uSurface.z) + f * m.z;\n"                              \
  "  float l = length(r);\n"                                                                              \
  "  if (!(l > 0.0)) return n;\n"                                                                         \
  "  return front ? r / l : -r / l;\n"                                                                    \
  "#else\n"                                                                                               \
  "  return n;\n"                                                                                         \
  "#endif\n"                                                                                              \
  "}\n"                                                                                                   \
  "\n"                                                                                                    \
  "float Occlusion() { return 1.0 + uSurface.w * (texture(uSurfaceMap[1], vBaseCoord).r - 1.0); }\n"


// sRGB to linear light, in both stages.
#define PASEO_DAYLIGHT_DECODE \
  "vec3 Decode(vec3 c) { return c * (c * (c * 0.305306011 + 0.682171111) + 0.012522878); }\n" \
  "vec4 Decode(vec4 c) { return vec4(Decode(c.rgb), c.a); }\n"

// Everything is computed in eye space. The diffuse light is linear in the normal (the sun's
// n.L, the sky fill's blend between ground and sky colours, the eye fill's n.v), so its dot
// products are made at the vertices and interpolated: on a flat face that is exactly the
// per-pixel value, on a curved one it is the value for the interpolated normal before it is
// made unit length; the clamps, the shadow and the highlight are per pixel. A software renderer
// pays for every per-pixel operation, and these were most of the program's work. The
// material's colours are decoded once a vertex rather than once a pixel; they are the same over
// a batch, so they travel flat.
// The shadow map's coordinates are affine in the eye's position (its projection is parallel),
// so they are made at the vertices and interpolated,
// from the position moved along the normal, towards the sun, by one and a half texels of the
// map (uShadowOffset) on a surface facing the sun and up to three times that on one it grazes,
// which keeps a lit surface from shadowing itself where the map's steps and the filter's
// taps cross it. Fog and the attributes travel as in the generic program.
const char* const kDaylightVertexShader =
    "layout(location = 0) in vec3 aPosition;\n"
    "layout(location = 1) in vec3 aNormal;\n"
    "layout(location = 2) in vec2 aTexCoord;\n"
    "layout(location = 3) in vec2 aLightMapCoord;\n"
    "layout(location = 4) in vec4 aColour;\n"
    "layout(location = 5) in vec2 aExtra1;\n"
    "layout(location = 6) in vec2 aExtra2;\n"
    "layout(location = 7) in vec2 aExtra3;\n"
    "#if V_NORMAL_MAP != 0\n"
    "layout(location = 8) in vec4 aTangent;\n"
    "out vec4 vTangent;\n"
    "#endif\n"
    "uniform mat4 uProjection;\n"
    "uniform vec3 uSunDirection;\n"
    "uniform mat4 uEyeToShadow;\n"
    "uniform float uShadowOffset;\n"
    "uniform float uFogStart;\n"
    "uniform float uFogEnd;\n"
    "uniform vec3 uFillAxis;\n"
    "out vec3 vEye;\n"
    "out vec3 vNormal;\n"
    "out vec4 vDots;\n"
    "out vec3 vShadow;\n"
    "out float vFog;\n"
    "out vec4 vColour;\n"
    "flat out vec4 vFrontDiffuse, vBackDiffuse;\n"
    "flat out vec3 vFrontSpecular, vBackSpecular, vFrontEmission, vBackEmission;\n"
    "out vec2 vCoords[4];\n"
    "out vec2 vBaseCoord;\n"
    "out vec2 vLightMapCoord;\n"
    PASEO_DAYLIGHT_DECODE
    "\n"
    "void main() {\n"
    "  vec4 eye = uModelView * vec4(aPosition, 1.0);\n"
    "  vFrontDiffuse = Decode(clamp(uFrontDiffuse, 0.0, 1.0));\n"
    "  vBackDiffuse = Decode(clamp(uBackDiffuse, 0.0, 1.0));\n"
    "  vFrontSpecular = Decode(clamp(uFrontSpecular.rgb, 0.0, 1.0));\n"
    "  vBackSpecular = Decode(clamp(uBackSpecular.rgb, 0.0, 1.0));\n"
    "  vFrontEmission = Decode(clamp(uFrontEmission.rgb, 0.0, 1.0));\n"
    "  vBackEmission = Decode(clamp(uBackEmission.rgb, 0.0, 1.0));\n"
    "  vFog = FOG_RAMP ? (uFogEnd + eye.z) / (uFogEnd - uFogStart) : eye.z;\n"
    "  vec3 normal = (uNormalMatrix * vec4(aNormal, 0.0)).xyz;\n"
    "  float len = length(normal);\n"
    "  vec3 n = len > 0.0 ? normal / len : vec3(0.0);\n"
    "  vEye = eye.xyz;\n"
    "  vNormal = n;\n"
    "  float nDotL = dot(n, uSunDirection);\n"
    "  float eyeLen = length(eye.xyz);\n"
    "  float nDotV = eyeLen > 0.0 ? dot(n, -eye.xyz) / eyeLen : 1.0;\n"
    "  // w: the vertex has a normal; without one the surface takes the fills half and half.\n"
    "  vDots = len > 0.0 ? vec4(nDotL, dot(n, uFillAxis), nDotV, 1.0) : vec4(0.0);\n"
    "  vec3 towardsSun = (nDotL < 0.0 ? -n : n) * (uShadowOffset * (3.0 - 2.0 * abs(nDotL)));\n"
    "  if (SHADOWS != 0) vShadow = (uEyeToShadow * vec4(eye.xyz + towardsSun, 1.0)).xyz;\n"
    "  vColour = aColour;\n"
    "  vCoords[0] = aTexCoord;\n"
    "  vCoords[1] = aExtra1;\n"
    "  vCoords[2] = aExtra2;\n"
    "  vCoords[3] = aExtra3;\n"
    "  vBaseCoord = (V_BASE_SET == 1 ? aExtra1 : V_BASE_SET == 2 ? aExtra2 : V_BASE_SET == 3 ? aExtra3 : aTexCoord) *\n"
    "               uBaseTransform.xy + uBaseTransform.zw;\n"
    "  vLightMapCoord = aLightMapCoord * uLightMapTransform.xy + uLightMapTransform.zw;\n"
    "#if V_NORMAL_MAP != 0\n"
    "  vTangent = vec4((uModelView * vec4(aTangent.xyz, 0.0)).xyz, aTangent.w);\n"
    "#endif\n"
    "  gl_Position = uProjection * eye;\n"
    "}\n";

// sRGB is decoded and encoded with polynomial fits (within about half a step of 8 bits) rather
// than pow, which a software renderer pays dearly for per pixel. The tone curve is the identity
// below kKnee and bends from there towards 1 with the same slope, so that colours keep their
// values where the light is moderate and nothing bright clips hard.
// The shadow is one bilinear comparison, an edge softened over a texel of the map (about one and
// a half centimetres in a house); each comparison costs a software renderer about a seventh of
// the frame. The map covers the whole level, and its border (outside it) compares as lit.
// Specular light is normalised Blinn-Phong scaled to the reflectance of a dielectric (a
// material's specular colour 0.5 reflects about 4 % head on): the higher the shininess, the
// smaller and brighter the highlight, so rough surfaces look dull and smooth ones shiny.
const char* const kDaylightFragmentShader =
    "uniform int uFogEnabled;\n"
    "uniform vec4 uFogColour;\n"
    "uniform float uFogStart;\n"
    "uniform float uFogEnd;\n"
    "uniform vec3 uSunDirection;\n"
    "uniform vec3 uSunColour;\n"
    "uniform vec3 uFillAxis;\n"
    "uniform vec3 uSkyFill;\n"
    "uniform vec3 uGroundFill;\n"
    "uniform float uEyeFill;\n"
    "uniform sampler2D uBaseTexture;\n"
    "uniform sampler2D uLightMap;\n"
    "uniform sampler2D uLayer[4];\n"
    "uniform sampler2DShadow uShadowMap;\n"
    "in vec3 vEye;\n"
    "in vec3 vNormal;\n"
    "in vec4 vDots;\n"
    "in vec3 vShadow;\n"
    "in float vFog;\n"
    "in vec4 vColour;\n"
    "flat in vec4 vFrontDiffuse, vBackDiffuse;\n"
    "flat in vec3 vFrontSpecular, vBackSpecular, vFrontEmission, vBackEmission;\n"
    "in vec2 vCoords[4];\n"
    "in vec2 vBaseCoord;\n"
    "in vec2 vLightMapCoord;\n"
    "#if V_NORMAL_MAP != 0\n"
    "in vec4 vTangent;\n"
    "#endif\n"
    "uniform sampler2D uSurfaceMap[4];\n"
    "out vec4 fragColour;\n"
    "\n"
    "const float kKnee = 0.75;\n"
    "\n"
    PASEO_DAYLIGHT_DECODE
    "\n"
    "vec3 Encode(vec3 c) {\n"
    "  vec3 s1 = sqrt(c), s2 = sqrt(s1), s3 = sqrt(s2);\n"
    "  return clamp(0.662002687 * s1 + 0.684122060 * s2 - 0.323583601 * s3 - 0.0225411470 * c, 0.0, 1.0);\n"
    "}\n"
    "\n"
    "vec3 Tone(vec3 c) {\n"
    "  vec3 over = max(c - kKnee, 0.0);\n"
    "  return min(c, kKnee) + over * (1.0 - kKnee) / (over + (1.0 - kKnee));\n"
    "}\n"
    "\n"
    PASEO_LAYER_FUNCTIONS
    "\n"
    PASEO_SURFACE_FUNCTIONS
    "\n"
    "float Sunlight() {\n"
    "  if (SHADOWS == 0) return 1.0;\n"
    "  vec3 at = vec3(vShadow.xy, clamp(vShadow.z, 0.0, 1.0));\n"
    "  return texture(uShadowMap, at);\n"
    "}\n"
    "\n"
    "void main() {\n"
    "  bool front = gl_FrontFacing;\n"
    "  vec4 colour = V_COLOURS != 0 ? Decode(clamp(vColour, 0.0, 1.0)) : front ? vFrontDiffuse : vBackDiffuse;\n"
    "  if (V_BASE_MODE >= 0)\n"
    "    colour = Combine(V_BASE_MODE, colour, Decode(texture(uBaseTexture, vBaseCoord)));\n"
    "  if (V_LIGHT_MAP != 0)\n"
    "    colour.rgb *= Decode(texture(uLightMap, vLightMapCoord).rgb);\n"
    "  for (int i = 0; i < V_LAYERS; ++i)\n"
    "    colour = Combine(uLayerMode[i], colour, Decode(SampleLayer(i, Coords(uLayerCoordSet[i], uLayerTransform[i]))));\n"
    "  if (V_ALPHA_TEST == 1 && !(colour.a > 0.5)) discard;\n"
    "  if (V_ALPHA_TEST == 2 && !(colour.a >= 1.0)) discard;\n"
    "  vec3 rgb = colour.rgb;\n"
    "  if (V_LIGHTING != 0) {\n"
    "    vec3 shine = vec3(0.0), light;\n"
    "    vec3 glow = front ? vFrontEmission : vBackEmission;\n"
    "    if (V_SURFACE == 0 && V_NORMAL_MAP == 0 && V_OCCLUSION_MAP == 0) {\n"
    "      vec3 d = front ? vDots.xyz : -vDots.xyz;\n"
    "      float sun = max(d.x, 0.0) * Sunlight();\n"
    "      light = uSunColour * sun + mix(uGroundFill, uSkyFill, 0.5 + 0.5 * d.y) +\n"
    "              uEyeFill * (vDots.w > 0.0 ? max(d.z, 0.0) : 1.0);\n"
    "      if (V_SPECULAR != 0) {\n"
    "        vec3 n = front ? vNormal : -vNormal;\n"
    "        float len = length(n);\n"
    "        if (len > 0.0 && sun > 0.0) {\n"
    "          n /= len;\n"
    "          vec3 toEye = normalize(-vEye);\n"
    "          float s = max(front ? uShininess.x : uShininess.y, 1.0);\n"
    "          float nDotH = max(dot(n, normalize(uSunDirection + toEye)), 0.0);\n"
    "          shine = (front ? vFrontSpecular : vBackSpecular) * (0.02 * (s + 8.0) * pow(nDotH, s) * sun) * uSunColour;\n"
    "        }\n"
    "      }\n"
    "    } else {\n"
    "      // A surface with maps turns its normal per pixel, so its light is made here.\n"
    "      vec2 metalShine = SurfaceMetalShine();\n"
    "      vec3 n = front ? vNormal : -vNormal;\n"
    "      float len = length(n);\n"
    "      vec3 toEye = normalize(-vEye);\n"
    "      light = 0.5 * (uSkyFill + uGroundFill) + vec3(uEyeFill);\n"
    "      if (len > 0.0) {\n"
    "        n /= len;\n"
    "        bool facesSun = dot(n, uSunDirection) > 0.0;\n"
    "        if (V_NORMAL_MAP != 0) n = MappedNormal(n, front);\n"
    "        float nDotL = dot(n, uSunDirection);\n"
    "        float sun = nDotL > 0.0 && facesSun ? nDotL * Sunlight() : 0.0;\n"
    "        vec3 fill = mix(uGroundFill, uSkyFill, 0.5 + 0.5 * dot(n, uFillAxis));\n"
    "        if (V_OCCLUSION_MAP != 0) fill *= Occlusion();\n"
    "        light = uSunColour * sun + fill + uEyeFill * max(dot(n, toEye), 0.0);\n"
    "        if (V_SPECULAR != 0 && sun > 0.0) {\n"
    "          float s = max(front ? uShininess.x : uShininess.y, 1.0);\n"
    "          float nDotH = max(dot(n, normalize(uSunDirection + toEye)), 0.0);\n"
    "          shine = (front ? vFrontSpecular : vBackSpecular) * (0.02 * (s + 8.0) * pow(nDotH, s) * sun) * uSunColour;\n"
    "        }\n"
    "        if (V_SURFACE != 0) shine = SurfaceShine(n, toEye, sun, fill, rgb, metalShine);\n"
    "      }\n"
    "      if (V_SURFACE != 0) rgb *= 1.0 - metalShine.x;\n"
    "    }\n"
    "    if (V_EMISSION_MAP != 0) glow += uSurfaceExtra.rgb * Decode(texture(uSurfaceMap[2], vBaseCoord).rgb);\n"
    "    rgb = Tone(rgb * light + shine + glow);\n"
    "  }\n"
    "  rgb = Encode(rgb);\n"
    "  if (V_FOG) {\n"
    "    float f = FOG_RAMP ? vFog : (-vFog <= uFogStart ? 1.0 : 0.0);\n"
    "    rgb = mix(uFogColour.rgb, rgb, clamp(f, 0.0, 1.0));\n"
    "  }\n"
    "  fragColour = vec4(rgb, colour.a);\n"
    "}\n";

const char* const kShadowVertexShader =
    "layout(location = 0) in vec3 aPosition;\n"
    "uniform mat4 uLocalToShadow;\n"
    "void main() { gl_Position = uLocalToShadow * vec4(aPosition, 1.0); }\n";

const char* const kShadowFragmentShader =
    "void main() {}\n";

}  // namespace paseo::render_internal

#include "render/gl_renderer.h"

#include <epoxy/gl.h>
#if defined(__GLIBC__)
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

#include "platform/core/exceptions.h"
#include "render/internal/daylight_shader_sources.h"
#include "render/internal/gl_program.h"
#include "render/internal/gpu_cache.h"
#include "render/internal/occlusion_queries.h"
#include "render/internal/shader_sources.h"
#include "render/internal/shadow_maps.h"
#include "render/render_error.h"

namespace paseo {

namespace {

using render_internal::GeometryCache;
using render_internal::GpuGeometry;
using render_internal::OcclusionQueries;
using render_internal::TextureCache;

// The Batch uniform block in std140 layout: vec4-sized members only, so nothing is padded.
struct BatchBlock {
  float modelView[16];
  float normalMatrix[16];
  float frontAmbient[4], frontDiffuse[4], frontSpecular[4], frontEmission[4];
  float backAmbient[4], backDiffuse[4], backSpecular[4], backEmission[4];
  float shininess[4];
  std::int32_t flags[4];     // lighting, fog, vertex colours, alpha test
  std::int32_t textures[4];  // base mode or -1, light map, layer count, base coordinate set
  float baseTransform[4];    // scale s, t, offset s, t
  float lightMapTransform[4];
  float layerTransform[kMaxTextureLayers][4];
  std::int32_t layerMode[kMaxTextureLayers];
  std::int32_t layerCoordSet[kMaxTextureLayers];
  float surface[4];       // daylight's glTF surface: metallic, roughness, normal scale, occlusion strength
  float surfaceExtra[4];  // the emission map's factor (linear), the shininess the roughness gives
};
static_assert(sizeof(BatchBlock) == 464);

constexpr GLuint kBaseUnit = 0, kLightMapUnit = 1, kFirstLayerUnit = 2;
// A glTF surface's maps in daylight, in SurfaceMapKind's order.
constexpr GLuint kFirstSurfaceUnit = kFirstLayerUnit + kMaxTextureLayers;
constexpr int kUnitCount = kFirstSurfaceUnit + kSurfaceMapKinds;
constexpr GLuint kBatchBinding = 0;
// The sun's shadow map in daylight, bound once a frame.
constexpr GLuint kShadowUnit = kUnitCount;

// Opaque two-sided batches of up to this many triangles are drawn front faces first, then back
// faces: the same pixels (each triangle faces one way or the other), but the far side of a
// closed shape, a wall's back seen through its front, then fails the depth test instead of
// being shaded and painted over. A wall of the room building facing the camera was shaded
// twice over the whole view. Bigger batches are drawn once: a second draw repeats their
// vertex work, which costs more than the overdraw it saves (the room building's furniture).
// Only static geometry: where a silhouette's front and back faces meet at one depth the first
// drawn wins, so a pixel there can change; an animated character folds over itself as it
// moves (a pixel of the knight's snapshot did), and it is small in the view.
constexpr std::uint32_t kFacesApartTriangles = 1024;

// The eye-space depth of the box's corner nearest the eye (larger is nearer), for the opaque
// batches' order: a room's wall that stands in front of the room's origin then goes before
// what it hides. NaN when the matrix or the box is not made of numbers.
float NearestCornerDepth(const TAffineVector& lo, const TAffineVector& hi, const TMatrix& modelView) {
  const auto nearer = [](float a, float b, float m) { return std::max(a * m, b * m); };
  return modelView.m[3][2] + nearer(lo.x, hi.x, modelView.m[0][2]) + nearer(lo.y, hi.y, modelView.m[1][2]) +
         nearer(lo.z, hi.z, modelView.m[2][2]);
}

void Put(float (&out)[4], const TVector& v) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
  out[3] = v.w;
}

// No transpose is needed. The matrices keep their translation in row 3, so copied row by row it
// lands in elements 12 to 14, where OpenGL's column-major layout expects it. The size is that of
// the whole array, 64 bytes, because out is a reference and not a pointer.
void Put(float (&out)[16], const TMatrix& m) { std::memcpy(out, m.m, sizeof out); }

void PutTransform(float (&out)[4], const DrawTexture& t) {
  out[0] = t.scale.x;
  out[1] = t.scale.y;
  out[2] = t.offset.x;
  out[3] = t.offset.y;
}

TMatrix Transposed(const TMatrix& m) {
  TMatrix t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t.m[r][c] = m.m[c][r];
  return t;
}

// Errors queue up, one flag per kind; a lost context may keep answering, so the wait is bounded.
void DrainErrors() {
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
}

bool IsBlended(BlendKind kind) {
  return kind == BlendKind::Transparency || kind == BlendKind::Additive || kind == BlendKind::Modulate;
}

// A linked program and where its uniforms are; -1 for those the compiler left out.
struct Program {
  GLuint id = 0;
  GLint uProjection = -1, uLightCount = -1, uLightPosition = -1, uLightAmbient = -1, uLightDiffuse = -1,
        uLightSpecular = -1, uLightAttenuation = -1, uSpotDirection = -1, uSpotCutoffCos = -1,
        uSpotExponent = -1, uSceneAmbient = -1, uFogEnabled = -1, uFogColour = -1, uFogStart = -1, uFogEnd = -1;
  // Daylight's.
  GLint uSunDirection = -1, uSunColour = -1, uFillAxis = -1, uSkyFill = -1, uGroundFill = -1, uEyeFill = -1,
        uEyeToShadow = -1, uShadowOffset = -1;
  // Starts at 0, while Render counts its first frame as 1, so a newly linked program takes the
  // uniforms on first use.
  std::uint64_t frame = 0;  // the frame whose lights and fog it holds
};

// What a specialised program is made for, packed in bits: the frame's lights (their
// count, whether any is a spot, which are positional and which fade with distance), and the
// batch's lighting, vertex colours, alpha test, base texture mode and coordinate set, light
// map, layer count, fog (and whether it ramps between a start and an end), and whether it has a
// specular colour at all (black adds nothing, and the highlight is the costly part).
std::uint64_t VariantKey(std::uint32_t frameLights, bool frameFog, bool fogRamp, const BatchBlock& b) {
  // The low five bits, light count and any spot, keep their place. The positional and fading masks
  // above them move up to bits 20 to 35, which leaves bits 5 to 19 for the batch.
  std::uint64_t key = frameLights & 0x1Fu;
  key |= static_cast<std::uint64_t>(frameLights >> 5) << 20;
  key |= (b.flags[0] != 0 ? 1u : 0u) << 5;
  key |= (b.flags[2] != 0 ? 1u : 0u) << 6;
  key |= static_cast<std::uint32_t>(b.flags[3] & 3) << 7;
  // The mode is stored plus one so that "no base texture", which is -1 in the block, becomes 0 and
  // fits an unsigned field. VariantFeatures takes the one off again.
  key |= static_cast<std::uint32_t>((b.textures[0] + 1) & 7) << 9;
  key |= static_cast<std::uint32_t>(b.textures[3] & 3) << 12;
  key |= (b.textures[1] != 0 ? 1u : 0u) << 14;
  key |= static_cast<std::uint32_t>(b.textures[2] & 7) << 15;
  key |= (frameFog && b.flags[1] != 0 ? 1u : 0u) << 18;
  // Bit 36 lies beyond 32 bits, so the value is widened before the shift; shifting a 32-bit 1 that
  // far would be undefined.
  key |= static_cast<std::uint64_t>(frameFog && fogRamp && b.flags[1] != 0 ? 1u : 0u) << 36;
  const auto shines = [](const float (&c)[4]) { return c[0] != 0 || c[1] != 0 || c[2] != 0; };
  // Both sides of a surface are drawn by the same program, so a specular colour on either one is
  // enough. Alpha does not count.
  key |= (shines(b.frontSpecular) || shines(b.backSpecular) ? 1u : 0u) << 19;
  return key;
}

// Daylight's programs: their own sources (bit 37) and whether they read the sun's shadow map
// (38); they light with none of the list's lights, so the frame's light bits stay clear. A
// glTF surface that needs its own highlight (metallic, or with a metallic-roughness map) sets
// bit 39, and each map it has one of the bits from 40 (normal, occlusion, emission,
// metallic-roughness).
constexpr int kDaylightBit = 37, kShadowBit = 38, kSurfaceBit = 39, kFirstSurfaceMapBit = 40;

bool IsDaylight(std::uint64_t key) { return ((key >> kDaylightBit) & 1u) != 0; }

// The frame's part of a key: light count (4 bits), any spot (1), which lights are positional
// (8) and which fade with distance (8).
std::uint32_t FrameLightBits(int count, bool anySpot, std::uint32_t positional, std::uint32_t fading) {
  // For two lights, the second a fading spot, this gives 2 + 16 + (2 << 5) + (2 << 13) = 16466.
  // Each mask has room for eight lights; a ninth positional light would spill into the fading
  // bits.
  return static_cast<std::uint32_t>(count) | (anySpot ? 1u : 0u) << 4 | positional << 5 | fading << 13;
}

// The constants of a key, in the names the shaders read their features by.
std::string VariantFeatures(std::uint64_t key) {
  const auto field = [key](int shift, std::uint64_t mask) { return std::to_string((key >> shift) & mask); };
  return "#define LIGHT_COUNT " + field(0, 15) + "\n#define LIGHT_POSITIONAL(i) (((" + field(20, 255) +
         " >> (i)) & 1) != 0)\n#define LIGHT_FADES(i) (((" + field(28, 255) + " >> (i)) & 1) != 0)" + "\n#define HAS_SPOT " + field(4, 1) + "\n#define V_LIGHTING " +
         field(5, 1) + "\n#define V_SPECULAR " + field(19, 1) + "\n#define V_COLOURS " + field(6, 1) + "\n#define V_ALPHA_TEST " + field(7, 3) +
         "\n#define V_BASE_MODE (" + field(9, 7) + " - 1)\n#define V_BASE_SET " + field(12, 3) +
         "\n#define V_LIGHT_MAP " + field(14, 1) + "\n#define V_LAYERS " + field(15, 7) + "\n#define V_FOG (" +
         field(18, 1) + " != 0)\n#define FOG_RAMP (" + field(36, 1) + " != 0)\n#define SHADOWS " +
         field(kShadowBit, 1) + "\n#define V_SURFACE " + field(kSurfaceBit, 1) + "\n#define V_NORMAL_MAP " +
         field(kFirstSurfaceMapBit + kNormalMap, 1) + "\n#define V_OCCLUSION_MAP " + field(kFirstSurfaceMapBit + kOcclusionMap, 1) +
         "\n#define V_EMISSION_MAP " + field(kFirstSurfaceMapBit + kEmissionMap, 1) + "\n#define V_METAL_ROUGH_MAP " +
         field(kFirstSurfaceMapBit + kMetalRoughMap, 1) + "\n";
}

}  // namespace

struct GlRenderer::Impl {
  Program generic;
  render_internal::ShadowMaps shadows;
  render_internal::ShadowFrame shadowFrame;
  // The sky's program, built when a frame first asks for a sky; skyFailed when it did not
  // build (the background colour then stands for it).
  GLuint skyProgram = 0, skyVao = 0;
  GLint uSkyFrustum = -1, uSkyEyeToWorld = -1, uSkyHorizon = -1, uSkyZenith = -1;
  bool skyFailed = false;
  // Entries are added but not erased, and an unordered_map keeps its elements in place when it
  // grows, so the pointer in current stays valid while new variants are linked.
  std::unordered_map<std::uint64_t, Program> variants;
  bool specialise = true;
  // The program Use last made current; null at the start of a frame, when nothing is assumed about
  // the context.
  Program* current = nullptr;
  GLuint batchBuffer = 0;
  // Bytes allocated for batchBuffer, which grows when a frame needs more and does not shrink.
  GLsizeiptr batchBufferSize = 0;
  GLint blockStride = 0;
  std::vector<std::uint8_t> blocks;

  // The frame's lights and fog, in the form the uniforms take them.
  struct FrameUniforms {
    float projection[16] = {};
    int lightCount = 0;
    std::uint32_t lightBits = 0;  // FrameLightBits
    float position[kMaxLights][4] = {}, ambient[kMaxLights][4] = {}, diffuse[kMaxLights][4] = {},
          specular[kMaxLights][4] = {}, attenuation[kMaxLights][3] = {}, spot[kMaxLights][3] = {},
          cutoff[kMaxLights] = {}, exponent[kMaxLights] = {};
    TVector sceneAmbient;
    bool fog = false;
    TVector fogColour;
    float fogStart = 0, fogEnd = 0;
    // Daylight, in eye space.
    bool daylight = false;
    int sunLight = -1;  // the list's light that is the sun; -1 for none
    TAffineVector sunTowards{0, 0, 1}, sunWorld{0, 1, 0};
    float sunColour[3] = {}, fillAxis[3] = {}, skyFill[3] = {}, groundFill[3] = {};
    float eyeFill = 0;
  } frameUniforms;

  GeometryCache geometry;
  TextureCache textures;
  // One entry per list item, null for items without geometry. The pointers lead into the geometry
  // cache and are used until the last draw, so nothing may be evicted before then.
  std::vector<const GpuGeometry*> prepared;
  std::uint64_t frame = 0;
  std::uint32_t retainFrames = 120;
  RenderStats stats;

  // State last set, so that a run of batches sharing it sets it once.
  struct State {
    GLuint vao = 0xFFFFFFFFu;
    int frontFace = -1;
    int cull = -1;
    int fill = -1;
    int blend = -1;
    int depthMask = -1;
    GLuint units[kUnitCount];
  } state;

  struct Pending {
    std::size_t item;
    std::size_t batch;
    std::size_t slot;
    std::uint64_t variant;
    float depth;  // eye-space z it is sorted by (larger is nearer): its box's nearest corner, or its item's origin
    GLuint units[kUnitCount];  // texture names by unit, in the order the block reads them
  };
  std::vector<Pending> opaque, blended;

  // What hides what: the queries, and the opaque batches held back for the second pass.
  bool cullOccluded = true;
  OcclusionQueries occlusion;
  // An item's opaque batches in view this frame, as the occlusion test sees them together.
  struct ItemOcclusion {
    bool testable = true;      // every one static with a box
    bool whole = false;        // tested as one: testable, with kMinOccludedTriangles together
    bool seen = false;         // any of them showed the last time it was drawn
    std::uint32_t triangles = 0;
    TAffineVector min{1, 1, 1}, max{-1, -1, -1};  // round all of them, in the item's frame (none: empty)
    std::uint32_t test = kNoTest;  // its box among those tested this frame
  };
  static constexpr std::uint32_t kNoTest = 0xFFFFFFFFu;
  std::vector<ItemOcclusion> itemOcclusion;  // by item
  std::vector<std::uint32_t> testOf;         // by opaque batch: its own box among those tested
  std::vector<char> seenOf;                  // by opaque batch: whether it showed last time
  std::vector<OcclusionQueries::Box> boxes;
  std::vector<char> shows;

  ~Impl() {
    if (skyVao != 0) glDeleteVertexArrays(1, &skyVao);
    if (skyProgram != 0) glDeleteProgram(skyProgram);
    if (batchBuffer != 0) glDeleteBuffers(1, &batchBuffer);
    for (const auto& [key, program] : variants) glDeleteProgram(program.id);
    if (generic.id != 0) glDeleteProgram(generic.id);
  }

  // Raises ERenderError when the sources do not build or the Batch block is not ours.
  static Program Link(const char* features, bool daylight = false) {
    Program result;
    using namespace render_internal;
    const GLuint program =
        daylight ? LinkProgram({kShaderVersion, features, kBatchBlock, kDaylightVertexShader},
                               {kShaderVersion, features, kBatchBlock, kDaylightFragmentShader})
                 : LinkProgram({kShaderVersion, features, kVertexShader}, {kShaderVersion, features, kFragmentShader});
    try {
      const GLuint block = glGetUniformBlockIndex(program, "Batch");
      if (block == GL_INVALID_INDEX) throw ERenderError("Shader program has no Batch block");
      GLint blockSize = 0;
      glGetActiveUniformBlockiv(program, block, GL_UNIFORM_BLOCK_DATA_SIZE, &blockSize);
      if (blockSize != static_cast<GLint>(sizeof(BatchBlock))) throw ERenderError("Batch block layout differs");
      glUniformBlockBinding(program, block, kBatchBinding);
    } catch (...) {
      glDeleteProgram(program);
      throw;
    }

    result.id = program;
    auto at = [&](const char* name) { return glGetUniformLocation(program, name); };
    result.uProjection = at("uProjection");
    result.uLightCount = at("uLightCount");
    result.uLightPosition = at("uLightPosition");
    result.uLightAmbient = at("uLightAmbient");
    result.uLightDiffuse = at("uLightDiffuse");
    result.uLightSpecular = at("uLightSpecular");
    result.uLightAttenuation = at("uLightAttenuation");
    result.uSpotDirection = at("uSpotDirection");
    result.uSpotCutoffCos = at("uSpotCutoffCos");
    result.uSpotExponent = at("uSpotExponent");
    result.uSceneAmbient = at("uSceneAmbient");
    result.uFogEnabled = at("uFogEnabled");
    result.uFogColour = at("uFogColour");
    result.uFogStart = at("uFogStart");
    result.uFogEnd = at("uFogEnd");
    result.uSunDirection = at("uSunDirection");
    result.uSunColour = at("uSunColour");
    result.uFillAxis = at("uFillAxis");
    result.uSkyFill = at("uSkyFill");
    result.uGroundFill = at("uGroundFill");
    result.uEyeFill = at("uEyeFill");
    result.uEyeToShadow = at("uEyeToShadow");
    result.uShadowOffset = at("uShadowOffset");
    glUseProgram(program);
    glUniform1i(at("uShadowMap"), kShadowUnit);
    glUniform1i(at("uBaseTexture"), kBaseUnit);
    glUniform1i(at("uLightMap"), kLightMapUnit);
    const GLint layerUnits[kMaxTextureLayers] = {kFirstLayerUnit, kFirstLayerUnit + 1, kFirstLayerUnit + 2, kFirstLayerUnit + 3};
    glUniform1iv(at("uLayer"), kMaxTextureLayers, layerUnits);
    const GLint surfaceUnits[kSurfaceMapKinds] = {kFirstSurfaceUnit, kFirstSurfaceUnit + 1, kFirstSurfaceUnit + 2, kFirstSurfaceUnit + 3};
    glUniform1iv(at("uSurfaceMap"), kSurfaceMapKinds, surfaceUnits);
    return result;
  }

  bool BuildSky() {
    if (skyProgram != 0) return true;
    if (skyFailed) return false;
    GLuint program = 0;
    try {
      program = render_internal::LinkProgram({render_internal::kShaderVersion, render_internal::kSkyVertexShader},
                                             {render_internal::kShaderVersion, render_internal::kSkyFragmentShader});
    } catch (const ERenderError&) {
      skyFailed = true;
      return false;
    }
    skyProgram = program;
    uSkyFrustum = glGetUniformLocation(program, "uFrustum");
    uSkyEyeToWorld = glGetUniformLocation(program, "uEyeToWorld");
    uSkyHorizon = glGetUniformLocation(program, "uHorizon");
    uSkyZenith = glGetUniformLocation(program, "uZenith");
    glGenVertexArrays(1, &skyVao);  // the core profile draws nothing without one
    return true;
  }

  // The sky over the cleared view, before everything else, writing no depth.
  void DrawSky(const DrawView& view) {
    const TMatrix& p = view.projection;
    if (p.m[0][0] == 0 || p.m[1][1] == 0 || !BuildSky()) return;
    glUseProgram(skyProgram);
    current = nullptr;
    glUniform4f(uSkyFrustum, 1 / p.m[0][0], 1 / p.m[1][1], p.m[2][0], p.m[2][1]);
    const TMatrix eyeToWorld = Transposed(view.view);
    glUniformMatrix4fv(uSkyEyeToWorld, 1, GL_FALSE, &eyeToWorld.m[0][0]);
    glUniform3f(uSkyHorizon, view.skyHorizon.x, view.skyHorizon.y, view.skyHorizon.z);
    glUniform3f(uSkyZenith, view.skyZenith.x, view.skyZenith.y, view.skyZenith.z);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glBindVertexArray(skyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
  }

  void BuildProgram() {
    generic = Link(render_internal::kGenericFeatures);
    GLint alignment = 16;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
    // Guards the division below against a zero alignment.
    if (alignment < 1) alignment = 16;
    // Rounds the block size up to the alignment, since each batch binds its own range and a range
    // must start on a multiple of it. With an alignment of 256, 432 bytes become (432 + 255) / 256
    // * 256 = 512.
    blockStride = (static_cast<GLint>(sizeof(BatchBlock)) + alignment - 1) / alignment * alignment;
    glGenBuffers(1, &batchBuffer);
  }

  // The program for a kind of batch, linked on first use; the generic one when variants are
  // off or one does not build (it draws the same pixels, only slower).
  // Daylight has no generic program: its batches always get their own.
  Program& ProgramFor(std::uint64_t key) {
    if (!specialise && !IsDaylight(key)) return generic;
    const auto found = variants.find(key);
    if (found != variants.end()) return found->second;
    ++stats.programLinks;
    try {
      return variants.emplace(key, Link(VariantFeatures(key).c_str(), IsDaylight(key))).first->second;
    } catch (const ERenderError&) {
      specialise = false;
      return generic;
    }
  }

  void Use(Program& program) {
    if (current != &program) {
      glUseProgram(program.id);
      current = &program;
    }
    if (program.frame == frame) return;
    program.frame = frame;
    const FrameUniforms& u = frameUniforms;
    glUniformMatrix4fv(program.uProjection, 1, GL_FALSE, u.projection);
    glUniform1i(program.uLightCount, u.lightCount);
    if (u.lightCount > 0) {
      glUniform4fv(program.uLightPosition, u.lightCount, &u.position[0][0]);
      glUniform4fv(program.uLightAmbient, u.lightCount, &u.ambient[0][0]);
      glUniform4fv(program.uLightDiffuse, u.lightCount, &u.diffuse[0][0]);
      glUniform4fv(program.uLightSpecular, u.lightCount, &u.specular[0][0]);
      glUniform3fv(program.uLightAttenuation, u.lightCount, &u.attenuation[0][0]);
      glUniform3fv(program.uSpotDirection, u.lightCount, &u.spot[0][0]);
      glUniform1fv(program.uSpotCutoffCos, u.lightCount, u.cutoff);
      glUniform1fv(program.uSpotExponent, u.lightCount, u.exponent);
    }
    glUniform4f(program.uSceneAmbient, u.sceneAmbient.x, u.sceneAmbient.y, u.sceneAmbient.z, u.sceneAmbient.w);
    glUniform1i(program.uFogEnabled, u.fog ? 1 : 0);
    glUniform4f(program.uFogColour, u.fogColour.x, u.fogColour.y, u.fogColour.z, u.fogColour.w);
    glUniform1f(program.uFogStart, u.fogStart);
    glUniform1f(program.uFogEnd, u.fogEnd);
    if (program.uSunDirection < 0 && program.uEyeToShadow < 0) return;
    glUniform3f(program.uSunDirection, u.sunTowards.x, u.sunTowards.y, u.sunTowards.z);
    glUniform3fv(program.uSunColour, 1, u.sunColour);
    glUniform3fv(program.uFillAxis, 1, u.fillAxis);
    glUniform3fv(program.uSkyFill, 1, u.skyFill);
    glUniform3fv(program.uGroundFill, 1, u.groundFill);
    glUniform1f(program.uEyeFill, u.eyeFill);
    glUniformMatrix4fv(program.uEyeToShadow, 1, GL_FALSE, shadowFrame.eyeToShadow);
    glUniform1f(program.uShadowOffset, shadowFrame.offset);
  }

  void GatherFrameUniforms(const DrawList& list) {
    FrameUniforms& u = frameUniforms;
    const TMatrix& view = list.view.view;
    std::memcpy(u.projection, &list.view.projection.m[0][0], sizeof u.projection);
    const int count = static_cast<int>(std::min<std::size_t>(list.lights.size(), kMaxLights));
    u.lightCount = count;
    bool anySpot = false;
    std::uint32_t positional = 0, fading = 0;
    for (int i = 0; i < count; ++i) {
      const DrawLight& light = list.lights[static_cast<std::size_t>(i)];
      if (light.kind == LightKind::Parallel) {
        // A direction towards the light, as fixed-function lighting takes it.
        const TAffineVector towards = Normalized(TransformDirection(-light.direction, view));
        Put(u.position[i], TVector{towards.x, towards.y, towards.z, 0});
      } else {
        const TAffineVector p = TransformPoint(light.position, view);
        Put(u.position[i], TVector{p.x, p.y, p.z, 1});
      }
      Put(u.ambient[i], light.ambient);
      Put(u.diffuse[i], light.diffuse);
      Put(u.specular[i], light.specular);
      u.attenuation[i][0] = light.constantAttenuation;
      u.attenuation[i][1] = light.linearAttenuation;
      u.attenuation[i][2] = light.quadraticAttenuation;
      const TAffineVector d = TransformDirection(light.direction, view);
      u.spot[i][0] = d.x;
      u.spot[i][1] = d.y;
      u.spot[i][2] = d.z;
      const bool isSpot = light.kind == LightKind::Spot && light.spotCutoff < 180.0f;
      u.cutoff[i] = isSpot ? std::cos(DegToRad(std::clamp(light.spotCutoff, 0.0f, 90.0f))) : -2.0f;
      u.exponent[i] = std::clamp(light.spotExponent, 0.0f, 128.0f);
      anySpot = anySpot || isSpot;
      if (light.kind != LightKind::Parallel) positional |= 1u << i;
      if (light.linearAttenuation != 0 || light.quadraticAttenuation != 0) fading |= 1u << i;
    }
    u.lightBits = FrameLightBits(count, anySpot, positional, fading);
    u.sceneAmbient = list.view.sceneAmbient;
    u.fog = list.view.fog;
    u.fogColour = list.view.fogColour;
    u.fogStart = list.view.fogStart;
    u.fogEnd = list.view.fogEnd;
    GatherDaylight(list);
  }

  // The sun is the first parallel light; the fill's axis is the world's up leaning towards the
  // sun (by kFillLean across for 1 up: 39 degrees), as the sky is brighter on its side, so that
  // walls facing different ways are lit differently by it and a room's corners show even where
  // the sun does not reach.
  static constexpr float kFillLean = 0.8f;
  void GatherDaylight(const DrawList& list) {
    FrameUniforms& u = frameUniforms;
    u.daylight = list.view.daylight;
    u.sunLight = -1;
    if (!u.daylight) return;
    const TMatrix& view = list.view.view;
    const DaylightLook& look = list.view.daylightLook;
    for (std::size_t i = 0; i < list.lights.size() && u.sunLight < 0; ++i)
      if (list.lights[i].kind == LightKind::Parallel) u.sunLight = static_cast<int>(i);
    TAffineVector towards{0, 1, 0};
    float colour[3] = {0, 0, 0};
    if (u.sunLight >= 0) {
      const DrawLight& sun = list.lights[static_cast<std::size_t>(u.sunLight)];
      const TAffineVector d = Normalized(-sun.direction);
      if (std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z) && (d.x != 0 || d.y != 0 || d.z != 0)) towards = d;
      colour[0] = std::max(sun.diffuse.x, 0.0f);
      colour[1] = std::max(sun.diffuse.y, 0.0f);
      colour[2] = std::max(sun.diffuse.z, 0.0f);
    }
    u.sunWorld = towards;
    u.sunTowards = Normalized(TransformDirection(towards, view));
    std::copy(colour, colour + 3, u.sunColour);
    TAffineVector level{towards.x, 0, towards.z};
    const float across = std::hypot(level.x, level.z);
    TAffineVector axis{0, 1, 0};
    if (across > 1e-4f) axis = Normalized(TAffineVector{kFillLean * level.x / across, 1, kFillLean * level.z / across});
    const TAffineVector eyeAxis = Normalized(TransformDirection(axis, view));
    u.fillAxis[0] = eyeAxis.x;
    u.fillAxis[1] = eyeAxis.y;
    u.fillAxis[2] = eyeAxis.z;
    u.skyFill[0] = look.skyFill.x;
    u.skyFill[1] = look.skyFill.y;
    u.skyFill[2] = look.skyFill.z;
    u.groundFill[0] = look.groundFill.x;
    u.groundFill[1] = look.groundFill.y;
    u.groundFill[2] = look.groundFill.z;
    u.eyeFill = look.eyeFill;
  }

  // The sun's shadow maps for this frame, bound to their units; none without a sun.
  void PrepareShadows(const DrawList& list) {
    shadowFrame = render_internal::ShadowFrame{};
    const FrameUniforms& u = frameUniforms;
    if (!u.daylight || u.sunLight < 0 || !list.view.daylightLook.shadows) return;
    GLint framebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    try {
      shadowFrame = shadows.Update(list, prepared, u.sunWorld, static_cast<GLuint>(framebuffer), stats);
    } catch (const ERenderError&) {
      // Without its program the sun shines everywhere, as if nothing stood in its way.
      glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
      shadowFrame = render_internal::ShadowFrame{};
    }
    state.vao = 0xFFFFFFFFu;
    current = nullptr;
    glActiveTexture(GL_TEXTURE0 + kShadowUnit);
    glBindTexture(GL_TEXTURE_2D, shadowFrame.present ? shadowFrame.texture : 0);
    glActiveTexture(GL_TEXTURE0);
  }

  // Textures that could not be had are left out, as if the material had none.
  void FillBlock(BatchBlock& b, const DrawMaterial& m, const TMatrix& modelView, const TMatrix& normalMatrix,
                 bool hasColours, GLuint base, GLuint lightMap, const GLuint (&layerIds)[kMaxTextureLayers]) {
    Put(b.modelView, modelView);
    Put(b.normalMatrix, normalMatrix);
    Put(b.frontAmbient, m.front.ambient);
    Put(b.frontDiffuse, m.front.diffuse);
    Put(b.frontSpecular, m.front.specular);
    Put(b.frontEmission, m.front.emission);
    Put(b.backAmbient, m.back.ambient);
    Put(b.backDiffuse, m.back.diffuse);
    Put(b.backSpecular, m.back.specular);
    Put(b.backEmission, m.back.emission);
    b.shininess[0] = m.front.shininess;
    b.shininess[1] = m.back.shininess;
    b.shininess[2] = b.shininess[3] = 0;
    b.flags[0] = m.lighting ? 1 : 0;
    b.flags[1] = m.fog ? 1 : 0;
    b.flags[2] = hasColours ? 1 : 0;
    b.flags[3] = m.blend == BlendKind::AlphaTest50 ? 1 : (m.blend == BlendKind::AlphaTest100 ? 2 : 0);
    b.textures[0] = base != 0 ? static_cast<std::int32_t>(m.texture.mode) : -1;
    b.textures[1] = lightMap != 0 ? 1 : 0;
    b.textures[3] = std::min<std::int32_t>(m.texture.coordSet, kMaxExtraCoordSets);
    PutTransform(b.baseTransform, m.texture);
    PutTransform(b.lightMapTransform, m.lightMap);
    int layers = 0;
    for (int i = 0; i < kMaxTextureLayers; ++i) {
      b.layerTransform[i][0] = b.layerTransform[i][1] = 1;
      b.layerTransform[i][2] = b.layerTransform[i][3] = 0;
      b.layerMode[i] = 0;
      b.layerCoordSet[i] = 0;
    }
    for (int i = 0; i < kMaxTextureLayers; ++i) {
      if (layerIds[i] == 0) continue;
      const DrawTexture& layer = m.layers[static_cast<std::size_t>(i)];
      PutTransform(b.layerTransform[layers], layer);
      b.layerMode[layers] = static_cast<std::int32_t>(layer.mode);
      b.layerCoordSet[layers] = std::min<std::int32_t>(layer.coordSet, kMaxExtraCoordSets);
      ++layers;
    }
    b.textures[2] = layers;
    std::fill(std::begin(b.surface), std::end(b.surface), 0.0f);
    std::fill(std::begin(b.surfaceExtra), std::end(b.surfaceExtra), 0.0f);
  }

  // The Blinn-Phong exponent of a glTF roughness, as the daylight program's SurfaceMetalShine
  // makes it from a metallic-roughness map.
  static float ShininessOf(float roughness) {
    const float a = std::max(roughness * roughness, 0.0441f);
    return std::max(2 / (a * a) - 2, 1.0f);
  }

  // Daylight's part of a glTF surface's block, and the variant bits it asks for. A surface that
  // is not metallic and has no metallic-roughness map has one highlight all over, which the
  // specular colour and shininess give as for every other material, at no more cost per pixel:
  // kDielectricSpecular decodes to 0.25, which the program's 0.02 (s + 8) makes a dielectric's
  // 4 % times (s + 8) / 8; a surface rough enough to show next to no highlight gets none, as
  // before. The maps' textures that could not be had are left out.
  static constexpr float kDielectricSpecular = 0.5371f, kDullRoughness = 0.9f;
  static std::uint64_t FillSurface(BatchBlock& b, const DrawMaterial& m, const GLuint (&maps)[kSurfaceMapKinds]) {
    const DrawSurface& s = m.surface;
    if (!s.present || !m.lighting) return 0;
    const float shininess = ShininessOf(s.roughness);
    Put(b.surface, TVector{s.metallic, s.roughness, s.normalScale, s.occlusionStrength});
    Put(b.surfaceExtra, TVector{s.emissionFactor.x, s.emissionFactor.y, s.emissionFactor.z, shininess});
    std::uint64_t bits = 0;
    for (int i = 0; i < kSurfaceMapKinds; ++i)
      if (maps[i] != 0) bits |= std::uint64_t{1} << (kFirstSurfaceMapBit + i);
    const bool ownHighlight = s.metallic > 0 || maps[kMetalRoughMap] != 0;
    const float specular = ownHighlight || s.roughness >= kDullRoughness ? 0.0f : kDielectricSpecular;
    if (ownHighlight) bits |= std::uint64_t{1} << kSurfaceBit;
    for (float* c : {b.frontSpecular, b.backSpecular}) c[0] = c[1] = c[2] = specular;
    b.shininess[0] = b.shininess[1] = shininess;
    return bits;
  }

  void BindTexture(GLuint unit, GLuint id) {
    if (state.units[unit] == id) return;
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, id);
    state.units[unit] = id;
  }

  // Sets the blend function and the depth mask together, so an unchanged kind means that neither
  // needs touching. Blended kinds still test depth but do not write it, so one blended surface
  // does not hide another drawn after it.
  void SetBlend(BlendKind kind) {
    const int k = static_cast<int>(kind);
    if (state.blend == k) return;
    state.blend = k;
    switch (kind) {
      case BlendKind::Transparency:
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
      case BlendKind::Additive:
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        break;
      case BlendKind::Modulate:
        glEnable(GL_BLEND);
        // Multiplies what is already in the frame by the source colour: 0.5 over 0.8 leaves 0.4.
        glBlendFunc(GL_DST_COLOR, GL_ZERO);
        break;
      // Opaque and both alpha-test kinds; the alpha test reaches the shader through the block's
      // flags.
      default:
        glDisable(GL_BLEND);
        break;
    }
    const int mask = IsBlended(kind) ? 0 : 1;
    if (state.depthMask != mask) {
      glDepthMask(mask != 0 ? GL_TRUE : GL_FALSE);
      state.depthMask = mask;
    }
  }

  // One-sided materials: the back faces go before they cost anything, which on a software
  // renderer is about a third of a closed model's frame.
  void SetCull(bool on) {
    if (state.cull == static_cast<int>(on)) return;
    state.cull = static_cast<int>(on);
    if (on) glEnable(GL_CULL_FACE);
    else glDisable(GL_CULL_FACE);
  }

  void SetFill(FillKind kind) {
    const int k = static_cast<int>(kind);
    if (state.fill == k) return;
    state.fill = k;
    // Core profiles accept no other face argument than GL_FRONT_AND_BACK.
    glPolygonMode(GL_FRONT_AND_BACK, kind == FillKind::Lines ? GL_LINE : (kind == FillKind::Points ? GL_POINT : GL_FILL));
  }

  void Render(const DrawList& list, std::int32_t width, std::int32_t height) {
    ++frame;
    stats = RenderStats{};
    DrainErrors();
    state = State{};
    std::fill(std::begin(state.units), std::end(state.units), 0xFFFFFFFFu);

    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    state.cull = 0;
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    state.depthMask = 1;
    state.blend = static_cast<int>(BlendKind::Opaque);
    GatherFrameUniforms(list);
    current = nullptr;

    // Default attribute values for streams a geometry lacks.
    glVertexAttrib4f(4, 1, 1, 1, 1);

    // Geometry first: one preparation per item, dynamic ones re-gathered once.
    prepared.assign(list.items.size(), nullptr);
    std::size_t batchTotal = 0;
    for (std::size_t i = 0; i < list.items.size(); ++i) {
      const DrawItem& item = list.items[i];
      if (item.geometry.data == nullptr || item.geometry.key == nullptr) continue;
      prepared[i] = &geometry.Prepare(item.geometry, frame, stats);
      batchTotal += item.batchCount;
    }
    // The shadow maps before anything of the view: a software renderer then finishes them
    // before it starts on the view, rather than stopping half way through it.
    PrepareShadows(list);

    glViewport(0, 0, width, height);
    const TVector& bg = list.view.background;
    glClearColor(bg.x, bg.y, bg.z, bg.w);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (list.view.sky) DrawSky(list.view);
    Use(generic);

    // One uniform block per batch, written in one upload.
    blocks.resize(batchTotal * static_cast<std::size_t>(blockStride));
    std::size_t slot = 0;
    opaque.clear();
    blended.clear();
    for (std::size_t i = 0; i < list.items.size(); ++i) {
      if (prepared[i] == nullptr) continue;
      const DrawItem& item = list.items[i];
      const std::size_t end = std::min<std::size_t>(static_cast<std::size_t>(item.firstBatch) + item.batchCount, list.batches.size());
      bool anyInView = false;
      for (std::size_t k = item.firstBatch; k < end; ++k) anyInView = anyInView || list.batches[k].inView;
      TMatrix modelView, normalMatrix;
      float depth = 0;
      if (anyInView) {
        modelView = item.model * list.view.view;
        normalMatrix = Transposed(InvertMatrix(modelView));
        // Lines go over everything without a depth test, so they stay behind the surfaces.
        const float z = modelView.m[3][2];
        depth = item.lines || std::isnan(z) ? -std::numeric_limits<float>::infinity() : z;
      }
      for (std::size_t k = item.firstBatch; k < end; ++k) {
        const DrawBatch& batch = list.batches[k];
        PASEO_ASSERT(batch.material < list.materials.size());
        PASEO_ASSERT(static_cast<std::uint64_t>(batch.firstIndex) + batch.indexCount <= prepared[i]->indexCount);
        const DrawMaterial& m = list.materials[batch.material];
        Pending p{i, k, slot, 0, depth, {}};
        if (!item.lines && HasBox(batch)) {
          const float nearest = NearestCornerDepth(batch.boundsMin, batch.boundsMax, modelView);
          if (!std::isnan(nearest)) p.depth = nearest;
        }
        p.units[kBaseUnit] = textures.Prepare(m.texture, frame, stats);
        p.units[kLightMapUnit] = textures.Prepare(m.lightMap, frame, stats);
        // Layers that could not be had close up, so the block and the units agree.
        GLuint layerIds[kMaxTextureLayers] = {};
        GLuint layerUnit = kFirstLayerUnit;
        for (int l = 0; l < std::min<int>(m.layerCount, kMaxTextureLayers); ++l) {
          layerIds[l] = textures.Prepare(m.layers[static_cast<std::size_t>(l)], frame, stats);
          if (layerIds[l] != 0) p.units[layerUnit++] = layerIds[l];
        }
        // A glTF surface's maps only in daylight: no other program reads them.
        // A normal map turns nothing on geometry without tangents.
        GLuint surfaceIds[kSurfaceMapKinds] = {};
        if (frameUniforms.daylight && m.surface.present)
          for (int k = 0; k < kSurfaceMapKinds; ++k) {
            if (k == kNormalMap && !prepared[i]->hasTangents) continue;
            surfaceIds[k] = textures.Prepare(m.surface.maps[static_cast<std::size_t>(k)], frame, stats);
            p.units[kFirstSurfaceUnit + static_cast<GLuint>(k)] = surfaceIds[k];
          }
        if (!batch.inView) continue;
        BatchBlock block;
        FillBlock(block, m, modelView, normalMatrix, prepared[i]->hasColours, p.units[kBaseUnit], p.units[kLightMapUnit],
                  layerIds);
        const std::uint64_t surfaceBits = frameUniforms.daylight ? FillSurface(block, m, surfaceIds) : 0;
        std::memcpy(blocks.data() + slot * static_cast<std::size_t>(blockStride), &block, sizeof block);
        p.variant = VariantKey(frameUniforms.daylight ? 0 : frameUniforms.lightBits, frameUniforms.fog,
                               frameUniforms.fogEnd > frameUniforms.fogStart, block);
        if (frameUniforms.daylight) {
          p.variant |= std::uint64_t{1} << kDaylightBit | surfaceBits;
          if (shadowFrame.present) p.variant |= std::uint64_t{1} << kShadowBit;
        }
        (IsBlended(m.blend) ? blended : opaque).push_back(p);
        ++slot;
      }
    }
    glBindBuffer(GL_UNIFORM_BUFFER, batchBuffer);
    const auto bytes = static_cast<GLsizeiptr>(slot * static_cast<std::size_t>(blockStride));
    if (bytes > batchBufferSize) {
      glBufferData(GL_UNIFORM_BUFFER, bytes, blocks.data(), GL_STREAM_DRAW);
      batchBufferSize = bytes;
    } else if (bytes > 0) {
      glBufferSubData(GL_UNIFORM_BUFFER, 0, bytes, blocks.data());
    }

    // Opaque batches nearest first: the depth test then rejects hidden pixels before they are
    // shaded, which on a software renderer is most of a frame's cost. Ties keep list order.
    std::sort(opaque.begin(), opaque.end(), [](const Pending& a, const Pending& b) {
      return a.depth > b.depth || (a.depth == b.depth && a.slot < b.slot);
    });
    if (cullOccluded) {
      DrawOpaqueLeavingHidden(list);
    } else {
      for (std::size_t i = 0; i < opaque.size(); ++i) {
        FlushEarly(i);
        Draw(list, opaque[i]);
      }
    }
    for (const Pending& p : blended) Draw(list, p);

    SetFill(FillKind::Fill);
    SetBlend(BlendKind::Opaque);
    SetCull(false);
    glBindVertexArray(0);
    geometry.Evict(frame, retainFrames);
    textures.Evict(frame, retainFrames);
    occlusion.Evict(frame, retainFrames);
    stats.glError = glGetError();
    DrainErrors();
  }

  // A driver starts on what it was given when it is flushed; llvmpipe's rasteriser threads wait
  // until then. Once the nearest third of the opaque batches (those that cover most of the
  // view) is on its way it is flushed, so that those threads shade it while this one prepares
  // the rest, rather than one after the other (the room building's doorway, flushed after 6
  // or 10 of its 20 batches: 3.4 -> 2.7 ms a frame). Scenes of a few batches are left alone: a
  // flush wakes every thread.
  void FlushEarly(std::size_t next) {
    constexpr std::size_t kFewBatches = 6;
    if (opaque.size() >= kFewBatches && next == opaque.size() / 3) glFlush();
  }

  static bool HasBox(const DrawBatch& batch) {
    const TAffineVector& lo = batch.boundsMin;
    const TAffineVector& hi = batch.boundsMax;
    return lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z;
  }

  // Whether a batch is worth a box test: static triangles with a box, enough of them to cost
  // more than the box does.
  static bool Occludable(const DrawItem& item, const DrawBatch& batch) {
    return !item.lines && !item.geometry.dynamic && HasBox(batch) &&
           batch.indexCount / 3 >= render_internal::kMinOccludedTriangles;
  }

  static OcclusionQueries::Key KeyOf(const DrawItem& item, const DrawBatch& batch) {
    return {item.geometry.key, batch.firstIndex, batch.indexCount};
  }

  // The whole item's box: a range no batch has (batches lie inside the geometry's indices).
  static OcclusionQueries::Key WholeKeyOf(const DrawItem& item) {
    return {item.geometry.key, 0xFFFFFFFFu, 0xFFFFFFFFu};
  }

  void DrawInQuery(const DrawList& list, const Pending& p) {
    occlusion.BeginDraw(KeyOf(list.items[p.item], list.batches[p.batch]));
    Draw(list, p);
    occlusion.EndDraw();
  }

  // The opaque batches, nearest first, in the two passes of internal/occlusion_queries.h: those
  // seen last time (or never tested) drawn at once, then those hidden last time tested by their
  // boxes against the depth so far, and drawn when their box shows. An item whose batches were
  // all hidden (a room behind a wall) is tested by one box round them all, so that its small
  // batches (walls and floors, each too small to be worth a box of its own) are left out too;
  // its batches are drawn inside their queries, so the next frame knows whether it still shows.
  void DrawOpaqueLeavingHidden(const DrawList& list) {
    itemOcclusion.assign(list.items.size(), ItemOcclusion{});
    for (const Pending& p : opaque) {
      const DrawItem& item = list.items[p.item];
      const DrawBatch& batch = list.batches[p.batch];
      ItemOcclusion& o = itemOcclusion[p.item];
      if (item.lines || item.geometry.dynamic || !HasBox(batch)) {
        o.testable = false;
        continue;
      }
      const bool first = o.min.x > o.max.x;
      o.triangles += batch.indexCount / 3;
      o.min = first ? batch.boundsMin : MinVector(o.min, batch.boundsMin);
      o.max = first ? batch.boundsMax : MaxVector(o.max, batch.boundsMax);
    }
    seenOf.assign(opaque.size(), 1);
    testOf.assign(opaque.size(), kNoTest);
    for (std::size_t i = 0; i < opaque.size(); ++i) {
      const Pending& p = opaque[i];
      const DrawItem& item = list.items[p.item];
      const DrawBatch& batch = list.batches[p.batch];
      ItemOcclusion& o = itemOcclusion[p.item];
      o.whole = o.testable && o.triangles >= render_internal::kMinOccludedTriangles;
      if (!o.whole && !Occludable(item, batch)) continue;
      seenOf[i] = occlusion.SeenLastTime(KeyOf(item, batch), frame) ? 1 : 0;
      o.seen = o.seen || seenOf[i] != 0;
    }

    // First pass: what showed last time; the rest waits for its box.
    boxes.clear();
    const TMatrix viewProjection = list.view.view * list.view.projection;
    for (std::size_t i = 0; i < opaque.size(); ++i) {
      FlushEarly(i);
      const Pending& p = opaque[i];
      const DrawItem& item = list.items[p.item];
      const DrawBatch& batch = list.batches[p.batch];
      ItemOcclusion& o = itemOcclusion[p.item];
      if (o.whole && !o.seen) {
        if (o.test == kNoTest) {
          o.test = static_cast<std::uint32_t>(boxes.size());
          const OcclusionQueries::Key key = WholeKeyOf(item);
          occlusion.SeenLastTime(key, frame);  // kept while it is tested
          boxes.push_back({key, item.model * viewProjection, o.min, o.max});
        }
      } else if (Occludable(item, batch) && seenOf[i] == 0) {
        testOf[i] = static_cast<std::uint32_t>(boxes.size());
        boxes.push_back({KeyOf(item, batch), item.model * viewProjection, batch.boundsMin, batch.boundsMax});
      } else if (o.whole || Occludable(item, batch)) {
        DrawInQuery(list, p);
      } else {
        Draw(list, p);
      }
    }
    if (boxes.empty()) return;

    occlusion.TestBoxes(boxes, shows);
    stats.occlusionTests += static_cast<std::int32_t>(boxes.size());
    // What the boxes changed, so the next batch sets it again.
    current = nullptr;
    state.vao = 0xFFFFFFFFu;
    state.cull = -1;
    state.frontFace = -1;
    state.fill = -1;
    glDepthMask(state.depthMask != 0 ? GL_TRUE : GL_FALSE);

    // Second pass, still nearest first: what the boxes showed.
    for (std::size_t i = 0; i < opaque.size(); ++i) {
      const ItemOcclusion& o = itemOcclusion[opaque[i].item];
      const std::uint32_t test = o.whole && !o.seen ? o.test : testOf[i];
      if (test == kNoTest) continue;
      if (shows[test] != 0) DrawInQuery(list, opaque[i]);
      else ++stats.occludedBatches;
    }
  }

  void Draw(const DrawList& list, const Pending& p) {
    const DrawItem& item = list.items[p.item];
    const DrawBatch& batch = list.batches[p.batch];
    if (batch.indexCount == 0) return;
    const DrawMaterial& m = list.materials[batch.material];
    const GpuGeometry& gpu = *prepared[p.item];
    if (state.vao != gpu.vao) {
      glBindVertexArray(gpu.vao);
      state.vao = gpu.vao;
    }
    const int frontFace = item.invertWinding ? 1 : 0;
    if (state.frontFace != frontFace) {
      glFrontFace(item.invertWinding ? GL_CW : GL_CCW);
      state.frontFace = frontFace;
    }
    Program& program = ProgramFor(p.variant);
    Use(program);
    if (&program != &generic) ++stats.specialisedDraws;
    SetFill(m.fill);
    SetBlend(m.blend);
    const bool facesApart = !item.lines && !item.geometry.dynamic && !m.cullBack && m.fill == FillKind::Fill &&
                            !IsBlended(m.blend) && batch.indexCount / 3 <= kFacesApartTriangles;
    SetCull((m.cullBack && !item.lines) || facesApart);
    for (GLuint unit = 0; unit < kUnitCount; ++unit)
      if (p.units[unit] != 0) BindTexture(unit, p.units[unit]);
    glBindBufferRange(GL_UNIFORM_BUFFER, kBatchBinding, batchBuffer,
                      static_cast<GLintptr>(p.slot * static_cast<std::size_t>(blockStride)), sizeof(BatchBlock));
    // Lines (collision volumes) are drawn over everything: they show what lies inside walls.
    if (item.lines) glDisable(GL_DEPTH_TEST);
    const void* first = gpu.IndexOffset(batch.firstIndex);
    glDrawElements(item.lines ? GL_LINES : GL_TRIANGLES, static_cast<GLsizei>(batch.indexCount), gpu.indexType, first);
    if (facesApart) {
      glCullFace(GL_FRONT);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.indexCount), gpu.indexType, first);
      glCullFace(GL_BACK);
    }
    if (item.lines) glEnable(GL_DEPTH_TEST);
    ++stats.drawCalls;
  }
};

// Throws ERenderError if the generic program cannot be built, since there is nothing to fall back
// on.
GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {
  impl_->BuildProgram();
}

// Defined here, where Impl is complete, as the unique_ptr needs that to delete it.
GlRenderer::~GlRenderer() = default;

// Variants already linked are kept when this is turned off, and used again when it is turned back
// on.
void GlRenderer::SetSpecialisedPrograms(bool on) { impl_->specialise = on; }

void GlRenderer::SetSharedBuffers(bool on) { impl_->geometry.SetSharing(on); }

void GlRenderer::SetOcclusionCulling(bool on) { impl_->cullOccluded = on; }

void GlRenderer::Render(const DrawList& list, std::int32_t width, std::int32_t height) {
  impl_->Render(list, width, height);
}

// The reference leads to the live counters, which the next Render resets, so a caller that
// compares frames has to copy them.
const RenderStats& GlRenderer::LastFrameStats() const { return impl_->stats; }

bool GlRenderer::HoldsGeometry(const void* key, std::uint64_t revision) const { return impl_->geometry.Holds(key, revision); }

// Used from the next eviction on, for geometry and textures alike.
void GlRenderer::SetRetainFrames(std::uint32_t frames) { impl_->retainFrames = frames; }

}  // namespace paseo

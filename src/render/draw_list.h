#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/core/matrix.h"
#include "platform/core/vector_types.h"

namespace paseo {

// The renderer's own vocabulary: a flat list of what one frame draws. The scene walk fills it
// from scene objects and materials; the GL side reads nothing else, so it can be driven (and
// tested) without a scene.

enum class TextureEnv : std::uint8_t { Decal, Modulate, Blend, Replace };
enum class BlendKind : std::uint8_t { Opaque, Transparency, Additive, AlphaTest50, AlphaTest100, Modulate };
enum class FillKind : std::uint8_t { Fill, Lines, Points };
enum class MinFilterKind : std::uint8_t {
  Nearest,
  Linear,
  NearestMipmapNearest,
  LinearMipmapNearest,
  NearestMipmapLinear,
  LinearMipmapLinear,
};
enum class LightKind : std::uint8_t { Omni, Spot, Parallel };

inline constexpr int kMaxTextureLayers = 4;
inline constexpr int kMaxExtraCoordSets = 3;
inline constexpr int kMaxLights = 8;

// A picture to sample. The key names the texture across frames and the revision moves when
// its picture or settings change, so the GPU copy is made once per change.
struct DrawTexture {
  const void* key = nullptr;  // none: no texture
  std::uint64_t revision = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  const std::uint8_t* rgba = nullptr;  // width * height * 4 bytes, rows from the top down
  MinFilterKind minFilter = MinFilterKind::LinearMipmapLinear;
  bool magLinear = true;
  TextureEnv mode = TextureEnv::Modulate;
  TAffineVector offset{0, 0, 0};
  TAffineVector scale{1, 1, 1};
  // Which coordinates it reads: 0 the texture points, 1 .. kMaxExtraCoordSets the extra sets.
  std::uint8_t coordSet = 0;

  bool Present() const { return key != nullptr && rgba != nullptr && width > 0 && height > 0; }
  friend bool operator==(const DrawTexture&, const DrawTexture&) = default;
};

struct DrawFace {
  TVector ambient{0.2f, 0.2f, 0.2f, 1};
  TVector diffuse{0.8f, 0.8f, 0.8f, 1};
  TVector specular{0, 0, 0, 1};
  TVector emission{0, 0, 0, 1};
  float shininess = 0;
  friend bool operator==(const DrawFace&, const DrawFace&) = default;
};

// A glTF metallic-roughness surface (TSurface), drawn only in daylight: metallic surfaces tint
// their highlight by the base colour and take little diffuse light, rough ones spread it thin;
// the maps read the base texture's coordinates (their transform included). Other programs and
// materials without one light by the faces' specular colour and shininess.
enum SurfaceMapKind : std::uint8_t { kNormalMap, kOcclusionMap, kEmissionMap, kMetalRoughMap, kSurfaceMapKinds };

struct DrawSurface {
  bool present = false;
  float metallic = 0;
  float roughness = 1;
  float normalScale = 1;
  float occlusionStrength = 1;
  TAffineVector emissionFactor{1, 1, 1};  // linear, times the emission map
  std::array<DrawTexture, kSurfaceMapKinds> maps{};
  friend bool operator==(const DrawSurface&, const DrawSurface&) = default;
};

struct DrawMaterial {
  DrawFace front;
  DrawFace back;
  FillKind fill = FillKind::Fill;
  BlendKind blend = BlendKind::Opaque;
  bool lighting = true;
  bool fog = true;
  bool cullBack = false;  // back faces (by the item's winding) are not drawn
  DrawTexture texture;
  DrawTexture lightMap;  // multiplies the colour, read through the light-map coordinates
  std::array<DrawTexture, kMaxTextureLayers> layers{};
  std::uint8_t layerCount = 0;
  DrawSurface surface;
  // Two materials that draw alike (a list keeps one of them).
  friend bool operator==(const DrawMaterial&, const DrawMaterial&) = default;
};

// Geometry in the renderer's form: triangles indexing vertices whose position and normal are
// gathered from the owner's lists through the source maps. Everything else is static. A
// mesh whose positions change every frame is refreshed by gathering again; nothing else of it
// is rebuilt.
struct GeometryData {
  static constexpr std::uint32_t kNoSource = 0xFFFFFFFFu;

  std::vector<std::uint32_t> positionSource;  // one per vertex
  std::vector<std::uint32_t> normalSource;    // one per vertex; kNoSource: no normal
  std::vector<TTexPoint> texCoords;           // empty, or one per vertex
  std::vector<TTexPoint> lightMapCoords;      // empty, or one per vertex
  std::vector<TVector> colours;               // empty, or one per vertex
  std::array<std::vector<TTexPoint>, kMaxExtraCoordSets> extraCoords;
  // Empty, or one per vertex for normal maps: the direction s grows, w the side t grows on
  // (the bitangent is cross(normal, tangent) * w).
  std::vector<TVector> tangents;
  std::vector<std::uint32_t> indices;  // triangles

  std::uint32_t VertexCount() const { return static_cast<std::uint32_t>(positionSource.size()); }
};

// Where one item's geometry comes from this frame.
struct GeometryRef {
  const void* key = nullptr;    // names the geometry across frames
  std::uint64_t revision = 0;   // moves on every structure change
  const GeometryData* data = nullptr;
  // The same data when its owner lets it go once the GPU holds it: the upload then empties it
  // (static geometry only), so a big level is not kept twice.
  GeometryData* dropAfterUpload = nullptr;
  bool dynamic = false;         // positions and normals re-gathered and re-uploaded every frame
  const TAffineVector* positions = nullptr;
  std::int32_t positionCount = 0;
  const TAffineVector* normals = nullptr;
  std::int32_t normalCount = 0;
};

struct DrawBatch {
  std::uint32_t firstIndex = 0;
  std::uint32_t indexCount = 0;
  std::uint32_t material = 0;  // index into DrawList::materials
  // False when the walk found the batch wholly outside the view: it is not drawn, but what it
  // uses stays on the GPU, so turning round uploads nothing.
  bool inView = true;
  // The box round the positions its triangles read, in the item's frame, for the occlusion
  // test; empty (min above max): never tested, always drawn when in view.
  TAffineVector boundsMin{1, 1, 1};
  TAffineVector boundsMax{-1, -1, -1};
};

struct DrawItem {
  TMatrix model;  // local to world, row vectors
  GeometryRef geometry;
  bool invertWinding = false;  // clockwise triangles face the viewer
  bool lines = false;          // the indices are pairs, drawn as lines over everything (collision volumes)
  std::uint32_t firstBatch = 0;
  std::uint32_t batchCount = 0;
};

struct DrawLight {
  LightKind kind = LightKind::Omni;
  TAffineVector position{0, 0, 0};   // world; omni and spot
  TAffineVector direction{0, 0, -1}; // world; where a spot points and parallel light travels
  TVector ambient{0, 0, 0, 1};
  TVector diffuse{1, 1, 1, 1};
  TVector specular{1, 1, 1, 1};
  float constantAttenuation = 1;
  float linearAttenuation = 0;
  float quadraticAttenuation = 0;
  float spotCutoff = 180;  // degrees, half angle of the cone
  float spotExponent = 0;
};

// Daylight: per pixel, in linear light, the first parallel light of the list being the sun
// (its diffuse colour how strong it is, casting shadows) and a sky fill from a hemisphere (the
// sky's colour from above, the ground's from below), a weak light from the eye, then a tone
// curve and the pictures' own sRGB encoding. Materials light with their diffuse colour, which
// the ambient fill takes too; their ambient colours are not read. Other lights are left out.
// The defaults are made walkthroughs' balance: a surface facing up takes about 0.5 from the
// sky and a wall about 0.3, so that where the sun does not reach colours still show, a little
// darker; a sun of about 0.6 (its colour in the scene) then brings a sunlit floor to about its
// base colour, and the tone curve keeps what faces the sun and the eye from clipping.
struct DaylightLook {
  TVector skyFill{0.56f, 0.58f, 0.62f, 1};    // linear light from straight above
  TVector groundFill{0.2f, 0.19f, 0.18f, 1};   // linear light from straight below
  float eyeFill = 0.08f;  // light from the eye, at most this much where a surface faces it
  bool shadows = true;    // the sun's shadows, of the static level and of what moves
};

struct DrawView {
  TMatrix view;        // world to eye, row vectors
  TMatrix projection;  // eye to clip, row vectors
  TVector background{0, 0, 0, 1};
  TVector sceneAmbient{0.2f, 0.2f, 0.2f, 1};
  bool fog = false;
  TVector fogColour{0, 0, 0, 1};
  float fogStart = 0;
  float fogEnd = 1;
  // A sky behind everything instead of the plain background: from the horizon's colour (at
  // and below the horizon) up to the zenith's, by the elevation each pixel looks at.
  bool sky = false;
  TVector skyHorizon{0, 0, 0, 1};
  TVector skyZenith{0, 0, 0, 1};
  // How surfaces are lit: as the lights say, per vertex, as fixed-function OpenGL lights them
  // (the default), or in daylight (see DaylightLook).
  bool daylight = false;
  DaylightLook daylightLook;
};

// One frame. Clear() keeps the capacity so that filling it every frame allocates nothing once
// the scene has settled.
struct DrawList {
  DrawView view;
  std::vector<DrawLight> lights;  // the first kMaxLights are used
  std::vector<DrawMaterial> materials;
  std::vector<DrawItem> items;
  std::vector<DrawBatch> batches;

  void Clear() {
    view = DrawView{};
    lights.clear();
    materials.clear();
    items.clear();
    batches.clear();
  }
};

}  // namespace paseo

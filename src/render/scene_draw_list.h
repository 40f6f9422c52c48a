#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "platform/core/matrix.h"
#include "render/draw_list.h"
#include "render/mesh_geometry.h"
#include "render/shape_geometry.h"

namespace paseo {

class TBaseMesh;
class TBaseSceneObject;
class TCamera;
class TCollisionManager;
class TLibMaterial;
class TMaterial;
class TMaterialLibrary;
class TMeshObject;
class TMeshObjectList;
class TScene;

// What the viewer adds to a scene: the background colour, or a sky, and linear fog.
struct ViewSettings {
  TVector backgroundColour{0, 0, 0, 1};
  bool fogEnabled = false;
  float fogStart = 10;
  float fogEnd = 1000;
  TVector fogColour{0, 0, 0, 1};
  // With sky, a gradient behind everything from skyHorizon at the horizon up to skyZenith
  // overhead, turning with the camera, in place of the background colour (which still fills a
  // view without a camera).
  bool sky = false;
  TVector skyHorizon{0, 0, 0, 1};
  TVector skyZenith{0, 0, 0, 1};
  // Surfaces lit in daylight (made walkthroughs) rather than by the scene's lights as they are.
  bool daylight = false;
  DaylightLook daylightLook;
  // When given, the volumes of its behaviours are drawn over the scene as wireframes.
  const TCollisionManager* collisionVolumes = nullptr;
};

// The model of a mesh scene object, as the walk draws it.
struct MeshDrawSource {
  const TBaseSceneObject* owner = nullptr;  // the mesh scene object; its structure revision keys the geometry
  const TMeshObjectList* meshObjects = nullptr;
  // The mesh's own material: for layouts without face groups and for face groups without a
  // resolved material.
  const TMaterial* material = nullptr;
  const TLibMaterial* libMaterial = nullptr;
  // Whether face groups are drawn with their resolved materials.
  bool useFaceGroupMaterials = false;
  const TMaterialLibrary* lightMapLibrary = nullptr;
  bool invertWinding = false;
};

// Walks a scene into a draw list. Geometry it builds is kept between frames and rebuilt only
// when its object's structure revision moves (or the object is a new one at the same
// address); morphable mesh objects with targets are drawn as dynamic geometry, their
// positions and normals re-read every frame.
class SceneDrawListBuilder {
public:
  SceneDrawListBuilder();
  ~SceneDrawListBuilder();
  SceneDrawListBuilder(const SceneDrawListBuilder&) = delete;
  SceneDrawListBuilder& operator=(const SceneDrawListBuilder&) = delete;

  // Clears the list and fills it: camera, lights, view settings, then every visible object
  // of the tree in order (an invisible object hides its subtree). Mesh objects are drawn
  // through the objects' materials as they are now: a mesh that resolves its face groups'
  // materials lazily must have done so (the walk resolves through the mesh when it can).
  void Build(TScene& scene, const TCamera& camera, std::int32_t width, std::int32_t height,
             const ViewSettings& settings, DrawList& out);

  // The camera and view settings alone, without objects.
  static void SetView(const TCamera& camera, std::int32_t width, std::int32_t height, const ViewSettings& settings,
                      DrawList& out);
  // Appends every shown mesh object of a model, one batch per face group. Batches whose
  // box lies outside the view that out already holds are marked out of view (not drawn);
  // mesh objects that move their vertices every frame are never marked.
  void AddMeshObjects(const MeshDrawSource& source, const TMatrix& world, DrawList& out);
  // Appends a mesh scene object: its own draw step first (an actor sets its frame), then the
  // builder's, then its face groups' materials resolved through the mesh, then its mesh
  // objects (inverted winding with mnoInvert).
  void AddMesh(TBaseMesh& mesh, const TMatrix& world, DrawList& out);
  // Appends a plane, cube or sphere; other objects add nothing.
  void AddShape(const TBaseSceneObject& object, const TMatrix& world, DrawList& out);

  // Runs right before a mesh scene object is read for drawing, after the mesh's own
  // DrawStep (where an actor blends its frames), for callers that move geometry themselves;
  // the morphable mesh objects changed are then re-sent to the GPU without any rebuild.
  using MeshDrawStep = std::function<void(TBaseMesh&)>;
  void SetMeshDrawStep(MeshDrawStep step) { meshDrawStep_ = std::move(step); }

  // Whether the GPU holds a geometry (by its key) at a revision. Given, the builder lets the
  // CPU copy of static mesh geometry go as it is uploaded (GeometryRef::dropAfterUpload), and
  // builds it again should the GPU ever lose it: a big level's copies were otherwise kept
  // twice for nothing. The items' batches, ranges and boxes stay.
  using UploadedCheck = std::function<bool(const void* key, std::uint64_t revision)>;
  void SetUploadedCheck(UploadedCheck check) { uploaded_ = std::move(check); }

  // Geometry not drawn for this many frames is forgotten.
  void SetRetainFrames(std::uint32_t frames) { retainFrames_ = frames; }
  // Ends a frame: forgets what has not been drawn for too long.
  void FinishFrame();

private:
  struct CachedMesh;
  struct CachedShape;
  struct MaterialKey {
    const void* material;
    const void* libMaterial;
    const void* lightMap;
    std::uint8_t extraSets;
    friend bool operator==(const MaterialKey&, const MaterialKey&) = default;
  };
  struct MaterialKeyHash {
    std::size_t operator()(const MaterialKey& k) const;
  };

  void Walk(TBaseSceneObject& object, DrawList& out);
  std::uint32_t MaterialIndex(const TMaterial& material, const TLibMaterial* libMaterial,
                              const TLibMaterial* lightMap, const std::array<bool, kMaxExtraCoordSets>& extraSets,
                              DrawList& out);

  std::unordered_map<const void*, std::unique_ptr<CachedMesh>> meshes_;
  std::unordered_map<const void*, std::unique_ptr<CachedShape>> shapes_;
  UploadedCheck uploaded_;
  // Where each material stands in the list being filled; entries are kept between frames
  // (and stamped with the list they index), so that a settled scene allocates nothing.
  struct MaterialSlot {
    std::uint32_t index;
    std::uint64_t list;
  };
  std::unordered_map<MaterialKey, MaterialSlot, MaterialKeyHash> materialIndex_;
  std::uint64_t listStamp_ = 0;
  // Materials that draw alike share one entry of the list (a model of 40,000 objects each with
  // a material of its own, all the same, otherwise holds 40,000 of them, some 800 bytes each):
  // the first entry of a look's hash in this list, and for each entry the next of the same hash.
  static constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;
  std::unordered_map<std::uint64_t, MaterialSlot> sameLook_;
  std::vector<std::uint32_t> nextSameLook_;
  std::size_t looksLastList_ = 0;
  MeshDrawStep meshDrawStep_;
  std::uint64_t frame_ = 1;
  std::uint32_t retainFrames_ = 120;
};

}  // namespace paseo

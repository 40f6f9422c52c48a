#include "render/scene_draw_list.h"

#include <algorithm>

#include "models/base_mesh.h"
#include "models/face_groups.h"
#include "models/mesh_object.h"
#include "models/mesh_object_list.h"
#include "models/morphable_mesh_object.h"
#include "platform/materials/material_library.h"
#include "platform/scene/camera.h"
#include "platform/scene/light_source.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/shapes.h"
#include "platform/materials/revision.h"
#include "render/collision_volumes.h"
#include "render/draw_material.h"
#include "render/view_math.h"

namespace paseo {

namespace {

using LifeToken = std::weak_ptr<TBaseSceneObject*>;

// Whether the cached entry was built for this very object, not one that died and left its
// address to a newcomer.
bool SameObject(const LifeToken& cached, const TBaseSceneObject& object) {
  const auto& live = object.LifeToken();
  // Two tokens belong to the same object when neither is ordered before the other by ownership,
  // which holds even if an address is reused. A token never set counts as expired, so a new entry
  // never matches.
  return !cached.expired() && !cached.owner_before(live) && !live.owner_before(cached);
}

// Collects the shining lights among all descendants, parents before their children. Visible is not
// asked here, so a light below a hidden object still counts. The object passed in is not itself
// tested.
void AddLights(const TBaseSceneObject& object, DrawList& out) {
  for (int i = 0; i < object.Count(); ++i) {
    const TBaseSceneObject& child = object.Children(i);
    if (const auto* light = dynamic_cast<const TLightSource*>(&child); light != nullptr && light->Shining()) {
      const TMatrix world = light->WorldMatrix();
      DrawLight l;
      l.kind = light->LightStyle() == lsSpot ? LightKind::Spot
                                              : (light->LightStyle() == lsParallel ? LightKind::Parallel : LightKind::Omni);
      // Matrices work on row vectors, so the last row of the world matrix is the light's place in
      // the scene.
      l.position = world.Row(3);
      // Normalised after the transform, because scaling in the world matrix would change the
      // length.
      l.direction = Normalized(TransformDirection(light->SpotDirection(), world));
      l.ambient = light->Ambient();
      l.diffuse = light->Diffuse();
      l.specular = light->Specular();
      l.constantAttenuation = light->ConstAttenuation();
      l.linearAttenuation = light->LinearAttenuation();
      l.quadraticAttenuation = light->QuadraticAttenuation();
      l.spotCutoff = light->SpotCutOff();
      l.spotExponent = light->SpotExponent();
      out.lights.push_back(l);
    }
    AddLights(child, out);
  }
}

}  // namespace

struct SceneDrawListBuilder::CachedMesh {
  LifeToken life;
  std::uint64_t structureRevision = 0;
  std::uint64_t generation = 0;  // unique per build, so the GPU copy follows every rebuild
  std::uint64_t lastFrame = 0;
  std::uint32_t builtVertices = 0;  // the data's when built: none now means it was let go
  MeshGeometry geometry;
};

// The counterpart for planes, cubes and spheres. Its geometry includes the positions and normals,
// which for a mesh stay in the mesh object.
struct SceneDrawListBuilder::CachedShape {
  LifeToken life;
  std::uint64_t structureRevision = 0;
  std::uint64_t generation = 0;
  std::uint64_t lastFrame = 0;
  ShapeGeometry geometry;
};

std::size_t SceneDrawListBuilder::MaterialKeyHash::operator()(const MaterialKey& k) const {
  const std::hash<const void*> h;
  // The differing factors keep equal pointers in different roles from cancelling out: with a plain
  // xor, a libMaterial and lightMap at the same address would add nothing.
  return h(k.material) ^ (h(k.libMaterial) * 31) ^ (h(k.lightMap) * 131) ^ k.extraSets;
}

namespace {

// A hash of what makes a material look as it does (equal materials hash alike; others seldom).
std::uint64_t LookHash(const DrawMaterial& m) {
  std::uint64_t h = 1469598103934665603ull;
  const auto add = [&h](const void* bytes, std::size_t size) {
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    for (std::size_t i = 0; i < size; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  for (const DrawFace* f : {&m.front, &m.back}) {
    add(&f->diffuse, sizeof f->diffuse);
    add(&f->specular, sizeof f->specular);
    add(&f->emission, sizeof f->emission);
  }
  const std::uint8_t flags[] = {static_cast<std::uint8_t>(m.fill), static_cast<std::uint8_t>(m.blend), m.lighting, m.fog,
                                m.cullBack, m.layerCount, m.surface.present};
  add(flags, sizeof flags);
  for (const DrawTexture* t : {&m.texture, &m.lightMap, &m.layers[0], &m.surface.maps[0]}) {
    add(&t->key, sizeof t->key);
    add(&t->revision, sizeof t->revision);
  }
  return h;
}

}  // namespace

SceneDrawListBuilder::SceneDrawListBuilder() = default;
SceneDrawListBuilder::~SceneDrawListBuilder() = default;

void SceneDrawListBuilder::SetView(const TCamera& camera, std::int32_t width, std::int32_t height,
                                   const ViewSettings& settings, DrawList& out) {
  out.view.view = camera.ViewMatrix();
  const TFrustum f = camera.PerspectiveFrustum(width, height);
  out.view.projection = FrustumMatrix(f.left, f.right, f.bottom, f.top, f.znear, f.zfar);
  out.view.background = settings.backgroundColour;
  out.view.fog = settings.fogEnabled;
  out.view.fogStart = settings.fogStart;
  out.view.fogEnd = settings.fogEnd;
  out.view.fogColour = settings.fogColour;
  out.view.sky = settings.sky;
  out.view.skyHorizon = settings.skyHorizon;
  out.view.skyZenith = settings.skyZenith;
  out.view.daylight = settings.daylight;
  out.view.daylightLook = settings.daylightLook;
}

void SceneDrawListBuilder::Build(TScene& scene, const TCamera& camera, std::int32_t width, std::int32_t height,
                                 const ViewSettings& settings, DrawList& out) {
  out.Clear();
  // A new stamp makes every remembered material index out of date at once, without emptying the
  // map.
  ++listStamp_;
  SetView(camera, width, height, settings, out);
  AddLights(scene.Objects(), out);
  TBaseSceneObject& root = scene.Objects();
  // Starts at the root's children, so the root itself is neither drawn nor asked whether it is
  // visible.
  for (int i = 0; i < root.Count(); ++i) Walk(root.Children(i), out);
  // Added after the scene's objects, so the volumes come last in the list, and before FinishFrame
  // closes the frame.
  if (settings.collisionVolumes != nullptr) AddCollisionVolumes(*settings.collisionVolumes, out);
  FinishFrame();
}

void SceneDrawListBuilder::Walk(TBaseSceneObject& object, DrawList& out) {
  // Hides the whole subtree, since the children are reached only from here. Cached geometry below
  // a hidden object therefore ages and is dropped in time.
  if (!object.Visible()) return;
  if (auto* mesh = dynamic_cast<TBaseMesh*>(&object)) AddMesh(*mesh, mesh->WorldMatrix(), out);
  else AddShape(object, object.WorldMatrix(), out);
  for (int i = 0; i < object.Count(); ++i) Walk(object.Children(i), out);
}

std::uint32_t SceneDrawListBuilder::MaterialIndex(const TMaterial& material, const TLibMaterial* libMaterial,
                                                  const TLibMaterial* lightMap,
                                                  const std::array<bool, kMaxExtraCoordSets>& extraSets, DrawList& out) {
  std::uint8_t sets = 0;
  for (int i = 0; i < kMaxExtraCoordSets; ++i)
    if (extraSets[static_cast<std::size_t>(i)]) sets = static_cast<std::uint8_t>(sets | (1u << i));
  const MaterialKey key{&material, libMaterial, lightMap, sets};
  // A list filled afresh by a caller of its own starts a new stamp.
  if (out.materials.empty()) ++listStamp_;
  MaterialSlot& slot = materialIndex_[key];
  if (slot.list == listStamp_ && slot.index < out.materials.size()) return slot.index;
  DrawMaterial m = MakeDrawMaterial(material, libMaterial);
  m.lightMap = MakeLightMapTexture(lightMap);
  // A layer whose coordinate set the mesh lacks reads the texture points.
  for (int i = 0; i < m.layerCount; ++i) {
    DrawTexture& layer = m.layers[static_cast<std::size_t>(i)];
    if (layer.coordSet > 0 && !extraSets[static_cast<std::size_t>(layer.coordSet - 1)]) layer.coordSet = 0;
  }
  // A look already in this list is shared; its hash's entries are kept between frames, and
  // let go when they outnumber the list's materials by far (looks that changed for good).
  if (out.materials.empty()) {
    if (sameLook_.size() > 4 * looksLastList_ + 1024) sameLook_.clear();
    looksLastList_ = 0;
  }
  MaterialSlot& same = sameLook_[LookHash(m)];
  if (same.list == listStamp_) {
    for (std::uint32_t k = same.index; k != kNoEntry; k = nextSameLook_[k])
      if (out.materials[k] == m) {
        slot = {k, listStamp_};
        return k;
      }
  } else {
    same = {kNoEntry, listStamp_};
  }
  const auto index = static_cast<std::uint32_t>(out.materials.size());
  out.materials.push_back(m);
  if (nextSameLook_.size() <= index) nextSameLook_.resize(std::size_t{index} + 1);
  nextSameLook_[index] = same.index;
  same.index = index;
  ++looksLastList_;
  slot = {index, listStamp_};
  return index;
}

void SceneDrawListBuilder::AddMeshObjects(const MeshDrawSource& source, const TMatrix& world, DrawList& out) {
  if (source.owner == nullptr || source.meshObjects == nullptr) return;
  const TMaterial* ownMaterial = source.material;
  const TLibMaterial* lightMapOf = nullptr;
  const TMatrix localToEye = world * out.view.view;
  for (int i = 0; i < source.meshObjects->Count(); ++i) {
    const TMeshObject* mo = source.meshObjects->ItemAt(i);
    if (mo == nullptr || !mo->IsShown) continue;
    std::unique_ptr<CachedMesh>& slot = meshes_[mo];
    if (!slot) slot = std::make_unique<CachedMesh>();
    CachedMesh& cached = *slot;
    const auto* morphable = dynamic_cast<const TMorphableMeshObject*>(mo);
    const bool dynamic = morphable != nullptr && morphable->TargetList.Count() > 0;
    // A copy let go is built again when the GPU no longer holds it (or the check is gone), or
    // when the mesh object started moving its vertices, which are then gathered every frame.
    const bool released = cached.builtVertices > 0 && cached.geometry.data.VertexCount() == 0;
    const bool lost = released && (dynamic || !(uploaded_ && uploaded_(&cached.geometry, cached.generation)));
    if (!SameObject(cached.life, *source.owner) || cached.structureRevision != source.owner->StructureRevision() ||
        cached.generation == 0 || lost) {
      BuildMeshGeometry(*mo, cached.geometry);
      cached.life = source.owner->LifeToken();
      cached.structureRevision = source.owner->StructureRevision();
      cached.generation = NextRevision();
      cached.builtVertices = cached.geometry.data.VertexCount();
    }
    cached.lastFrame = frame_;

    DrawItem item;
    item.model = world;
    item.invertWinding = source.invertWinding;
    item.geometry.key = &cached.geometry;
    item.geometry.revision = cached.generation;
    item.geometry.data = &cached.geometry.data;
    item.geometry.dynamic = dynamic;
    if (uploaded_ && !dynamic) item.geometry.dropAfterUpload = &cached.geometry.data;
    // Static geometry out of view is kept but not drawn: the mesh object's box first, then
    // each face group's when there are several.
    const MeshGeometry& geometry = cached.geometry;
    const bool cull = !item.geometry.dynamic;
    const bool objectOut = cull && BoxOutsideView(geometry.boundsMin, geometry.boundsMax, localToEye, out.view.projection);
    const bool perRange = cull && !objectOut && geometry.ranges.size() > 1;
    item.geometry.positions = mo->Positions.Data();
    item.geometry.positionCount = mo->Positions.Count();
    item.geometry.normals = mo->VertexNormals.Data();
    item.geometry.normalCount = mo->VertexNormals.Count();
    item.firstBatch = static_cast<std::uint32_t>(out.batches.size());
    for (const MeshGeometry::Range& range : cached.geometry.ranges) {
      if (range.indexCount == 0) continue;
      const TMaterial* material = ownMaterial;
      const TLibMaterial* lib = source.libMaterial;
      lightMapOf = nullptr;
      if (range.group != nullptr) {
        if (source.useFaceGroupMaterials && range.group->ResolvedMaterial() != nullptr) {
          lib = range.group->ResolvedMaterial();
          material = &lib->Material();
        }
        const std::int32_t slotIndex = range.group->LightMapSlot;
        if (source.lightMapLibrary != nullptr && slotIndex >= 0 && slotIndex < source.lightMapLibrary->Materials().Count())
          lightMapOf = &source.lightMapLibrary->Materials()[slotIndex];
      }
      if (material == nullptr) continue;
      DrawBatch batch;
      batch.firstIndex = range.firstIndex;
      batch.indexCount = range.indexCount;
      batch.material = MaterialIndex(*material, lib, lightMapOf, cached.geometry.extraSets, out);
      if (cull) {
        batch.boundsMin = range.boundsMin;
        batch.boundsMax = range.boundsMax;
      }
      batch.inView = !objectOut && !(perRange && BoxOutsideView(range.boundsMin, range.boundsMax, localToEye, out.view.projection));
      out.batches.push_back(batch);
    }
    item.batchCount = static_cast<std::uint32_t>(out.batches.size()) - item.firstBatch;
    if (item.batchCount > 0) out.items.push_back(item);
  }
}

void SceneDrawListBuilder::AddMesh(TBaseMesh& mesh, const TMatrix& world, DrawList& out) {
  // This and the callback run before anything is read from the mesh, so changes they make show in
  // the same frame.
  mesh.DrawStep();
  if (meshDrawStep_) meshDrawStep_(mesh);
  MeshDrawSource source;
  source.owner = &mesh;
  source.meshObjects = &mesh.MeshObjects;
  source.material = &mesh.Material().Effective();
  source.libMaterial = mesh.Material().LibMaterial();
  source.useFaceGroupMaterials = mesh.ResolveMeshMaterials();
  source.lightMapLibrary = mesh.LightmapLibrary();
  source.invertWinding = mesh.NormalsOrientation() == mnoInvert;
  AddMeshObjects(source, world, out);
}

void SceneDrawListBuilder::AddShape(const TBaseSceneObject& object, const TMatrix& world, DrawList& out) {
  const auto* plane = dynamic_cast<const TPlane*>(&object);
  const auto* cube = dynamic_cast<const TCube*>(&object);
  const auto* sphere = dynamic_cast<const TSphere*>(&object);
  // Walk sends every object that is not a mesh here, including lights and plain parents; those end
  // at this point and only their children go on.
  if (plane == nullptr && cube == nullptr && sphere == nullptr) return;
  std::unique_ptr<CachedShape>& slot = shapes_[&object];
  if (!slot) slot = std::make_unique<CachedShape>();
  CachedShape& cached = *slot;
  // The same test as for meshes, but with the object as its own owner.
  if (!SameObject(cached.life, object) || cached.structureRevision != object.StructureRevision() ||
      cached.generation == 0) {
    if (plane != nullptr) BuildPlaneGeometry(*plane, cached.geometry);
    if (cube != nullptr) BuildCubeGeometry(*cube, cached.geometry);
    if (sphere != nullptr) BuildSphereGeometry(*sphere, cached.geometry);
    cached.life = object.LifeToken();
    cached.structureRevision = object.StructureRevision();
    cached.generation = NextRevision();
  }
  cached.lastFrame = frame_;

  // An unchecked cast, resting on all three shape types being scene objects. A new shape type let
  // through above must be one too.
  const auto& sceneObject = static_cast<const TSceneObject&>(object);
  const TObjectMaterial& own = sceneObject.Material();
  DrawItem item;
  item.model = world;
  item.geometry.key = &cached.geometry;
  item.geometry.revision = cached.generation;
  item.geometry.data = &cached.geometry.data;
  // These point into the cache entry, which therefore has to outlive the list's use.
  item.geometry.positions = cached.geometry.positions.data();
  item.geometry.positionCount = static_cast<std::int32_t>(cached.geometry.positions.size());
  item.geometry.normals = cached.geometry.normals.data();
  item.geometry.normalCount = static_cast<std::int32_t>(cached.geometry.normals.size());
  item.firstBatch = static_cast<std::uint32_t>(out.batches.size());
  item.batchCount = 1;
  DrawBatch batch;
  // One batch covers the whole index list. No box is tested for shapes, so inView keeps its
  // default.
  batch.indexCount = static_cast<std::uint32_t>(cached.geometry.data.indices.size());
  // Shapes have no light map and no extra sets, so layers asking for an extra set fall back on the
  // texture points.
  batch.material = MaterialIndex(own.Effective(), own.LibMaterial(), nullptr, {}, out);
  out.batches.push_back(batch);
  out.items.push_back(item);
}

void SceneDrawListBuilder::FinishFrame() {
  // lastFrame is never ahead of frame_, so the unsigned difference cannot wrap. With retainFrames_
  // at 10 and frame_ at 50, an entry last used in frame 40 stays and one from 39 goes.
  const auto stale = [this](std::uint64_t lastFrame) { return frame_ - lastFrame > retainFrames_; };
  std::erase_if(meshes_, [&](const auto& entry) { return stale(entry.second->lastFrame); });
  std::erase_if(shapes_, [&](const auto& entry) { return stale(entry.second->lastFrame); });
  // Materials age by list stamps, not frames. Build advances the stamp once and the first material
  // of an empty list does so again, so they are dropped after fewer frames than the geometry.
  std::erase_if(materialIndex_, [&](const auto& entry) { return listStamp_ - entry.second.list > retainFrames_; });
  // Counted up after the sweep, so that everything used in this frame had age 0 there.
  ++frame_;
}

}  // namespace paseo

#include "models/base_mesh.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "models/model_formats.h"
#include "platform/core/file_open.h"
#include "platform/core/heap_settings.h"
#include "platform/materials/material_library.h"
#include "platform/scene/component_resolver.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_load_context.h"
#include "platform/scene/scene_properties.h"

namespace paseo {

namespace {

const std::initializer_list<TEnumName<TMeshNormalsOrientation>> kNormalsOrientations = {
    {"mnoDefault", mnoDefault}, {"mnoInvert", mnoInvert}};

// Shared by writing and reading, so both directions use the same names; its order is also the
// order in which set flags are written.
const TEnumName<TMeshAutoCentering> kAutoCenterings[] = {
    {"macCenterX", macCenterX}, {"macCenterY", macCenterY}, {"macCenterZ", macCenterZ},
    {"macUseBarycenter", macUseBarycenter}};

// Null covers both an unset name and a context without components, neither of which is reported;
// only a name that finds no library goes to Fail. The callers skip their setter on null, so the
// current library then stays.
TMaterialLibrary* ResolveLibrary(TSceneLoadContext& context, const std::string& name, const char* field) {
  if (name.empty() || context.Components() == nullptr) return nullptr;
  TMaterialLibrary* library = context.Components()->Find<TMaterialLibrary>(name);
  if (library == nullptr) context.Fail(field, "no material library is named \"" + name + "\"");
  return library;
}

}  // namespace

TBaseMesh::TBaseMesh() = default;

// ForgetMaterials goes through the mesh objects, so it has to run before they are cleared.
TBaseMesh::~TBaseMesh() {
  ForgetMaterials();
  MeshObjects.ClearAll();
}

// The file is opened before LoadModelStream clears anything, which is why a failed open leaves the
// old model in place. From 8 MiB (8388608 bytes) upwards the heap is prepared first, before the
// reader starts allocating.
void TBaseMesh::LoadModelFile(const std::string& fileName) {
  if (fileName.empty()) return;
  const std::unique_ptr<TFileStream> file = OpenFileForReading(fileName);
  constexpr std::int64_t kLarge = std::int64_t{8} << 20;
  if (const std::int64_t size = file->Size(); size >= kLarge) PrepareHeapForLargeLoad(static_cast<std::size_t>(size));
  LoadModelStream(fileName, *file);
}

std::vector<std::string> TBaseMesh::LoadWarnings() const {
  std::vector<std::string> messages;
  for (const TLoadWarning& warning : load_warnings_) messages.push_back(warning.message);
  return messages;
}

void TBaseMesh::LoadModelStream(const std::string& fileName, TStream& stream) {
  if (fileName.empty()) return;
  MeshObjects.ClearAll();
  materials_resolved_ = false;
  load_warnings_.clear();
  try {
    const TVectorFileClass& readerClass = ModelFormats().FindForFileName(fileName);
    const std::unique_ptr<TVectorFile> reader = readerClass.Create(this);
    reader->SetSourceName(fileName);
    reader->SetNormalsOrientation(normals_orientation_);
    // Lasts only for the read: leaving the try block ends it, before the scaling and centring
    // below and also before the catch block reports the change.
    const TSceneUpdateHold hold(Scene());
    reader->ReadModelStream(stream);
  } catch (...) {
    // The model is no longer what cached extents and drawing were made from.
    NotifyStructureChanged();
    throw;
  }
  // Scaling comes first because centring measures the scaled positions. With x from 2 to 6 and a
  // scale of 0.5 the range becomes 1 to 3, so centring shifts by -2; measured before scaling it
  // would be -4.
  ApplyAutoScaling();
  ApplyAutoCentering();
  AfterLoad();
}

// The writer is looked up before the output file is created, so a name without a known format
// fails without touching the disk.
void TBaseMesh::SaveModelFile(const std::string& fileName) {
  const TVectorFileClass& writerClass = ModelFormats().FindForFileName(fileName);
  const std::unique_ptr<TVectorFile> writer = writerClass.Create(this);
  writer->SetSourceName(fileName);
  const std::unique_ptr<TFileStream> file = CreateFileForWriting(fileName);
  writer->WriteModelStream(*file);
  file->Close();
}

void TBaseMesh::MeshExtents(TAffineVector& min, TAffineVector& max) const {
  const float inf = INFINITY;
  min = {inf, inf, inf};
  max = {-inf, -inf, -inf};
  for (int i = 0; i < MeshObjects.Count(); ++i) {
    TAffineVector objectMin, objectMax;
    MeshObjects.ItemAt(i)->GetBounds(objectMin, objectMax);
    for (int axis = 0; axis < 3; ++axis) {
      // The negated test also accepts a NaN minimum, and replaces a NaN already held with the next
      // object's value; the plain test for the maximum never takes a NaN in.
      if (!(objectMin[axis] >= min[axis])) min[axis] = objectMin[axis];
      if (objectMax[axis] > max[axis]) max[axis] = objectMax[axis];
    }
  }
}

TAffineVector TBaseMesh::MeshBarycenter() const {
  TAffineVector sum;
  int count = 0;
  // Sum and count run on across the objects and are divided once at the end, so an object weighs
  // by its number of positions, not equally with the others.
  for (int i = 0; i < MeshObjects.Count(); ++i) MeshObjects.ItemAt(i)->AddToCentroidSum(sum, count);
  if (count < 1) return {};
  return sum * (1.0f / static_cast<float>(count));
}

void TBaseMesh::NotifyStructureChanged() {
  // A negative x marks the cache as invalid; UnscaledHalfExtents then measures again on its next
  // call.
  dimensions_.x = -1;
  ForgetMaterials();
  StructureChanged();
}

// Multiplies the stored positions in place, so calling it twice on one model would scale twice.
// The w component is ignored.
void TBaseMesh::ApplyAutoScaling() {
  const TVector& s = auto_scaling_;
  if (s.x == 1 && s.y == 1 && s.z == 1) return;
  for (int i = 0; i < MeshObjects.Count(); ++i)
    for (TAffineVector& p : MeshObjects.ItemAt(i)->Positions) {
      p.x *= s.x;
      p.y *= s.y;
      p.z *= s.z;
    }
}

void TBaseMesh::ApplyAutoCentering() {
  // Without any flag the shift is (0, 0, 0), which moves nothing; the bounds of a large model
  // would cost a sizeable share of its load.
  if (auto_centering_ == 0) return;
  TAffineVector delta;
  // The barycenter flag overrides the axis flags: a value of 9 (macCenterX with macUseBarycenter)
  // shifts all three axes, not just x.
  if ((auto_centering_ & macUseBarycenter) != 0) {
    delta = -MeshBarycenter();
  } else {
    TAffineVector min, max;
    MeshExtents(min, max);
    const TMeshAutoCentering axes[] = {macCenterX, macCenterY, macCenterZ};
    for (int axis = 0; axis < 3; ++axis)
      // Without positions the extents are +inf and -inf, whose middle is NaN: such a model
      // (morph targets only, say) stays where it is rather than being turned into NaNs.
      if ((auto_centering_ & axes[axis]) != 0 && min[axis] <= max[axis])
        delta[axis] = -(min[axis] + max[axis]) / 2;
  }
  // Nothing to move (no centring asked for): an animated model is not walked target by target.
  if (delta.x == 0 && delta.y == 0 && delta.z == 0) return;
  MeshObjects.ShiftAllBy(delta);
}

void TBaseMesh::ForgetMaterials() {
  MeshObjects.ForgetMaterials();
  materials_resolved_ = false;
}

void TBaseMesh::SetNormalsOrientation(TMeshNormalsOrientation orientation) {
  if (orientation == normals_orientation_) return;
  normals_orientation_ = orientation;
  NotifyStructureChanged();
}

void TBaseMesh::SetMaterialLibrary(TMaterialLibrary* library) {
  if (library == material_library_) return;
  material_library_ = library;
  NotifyStructureChanged();
}

void TBaseMesh::SetLightmapLibrary(TMaterialLibrary* library) {
  if (library == lightmap_library_) return;
  lightmap_library_ = library;
  NotifyStructureChanged();
}

// Switching off drops the resolved materials at once; switching on needs no resolving here, since
// ResolveMeshMaterials does it when called. The positions are unaffected, so the cached extents
// stay.
void TBaseMesh::SetUseMeshMaterials(bool use) {
  if (use == use_mesh_materials_) return;
  use_mesh_materials_ = use;
  if (!use) ForgetMaterials();
  StructureChanged();
}

bool TBaseMesh::ResolveMeshMaterials() {
  if (!use_mesh_materials_ || material_library_ == nullptr) return false;
  const std::uint64_t revision = material_library_->Materials().Revision();
  // Materials resolved at revision 5 are reused while the library stays at 5 and resolved again
  // once it reports another number. The flag covers cases the revision cannot show, such as a new
  // model or a different library.
  if (!materials_resolved_ || revision != resolved_revision_) {
    MeshObjects.ResolveMaterials(material_library_);
    materials_resolved_ = true;
    resolved_revision_ = revision;
  }
  return true;
}

// Measures from the local origin, not from the middle of the model: x from -1 to 3 gives 3, not 2.
// The results are absolute values, so a filled cache cannot look like the negative marker.
TVector TBaseMesh::UnscaledHalfExtents() const {
  if (dimensions_.x < 0) {
    TAffineVector min, max;
    MeshObjects.GetBounds(min, max);
    for (int axis = 0; axis < 3; ++axis) dimensions_[axis] = std::max(std::fabs(min[axis]), std::fabs(max[axis]));
    dimensions_.w = 0;
  }
  return dimensions_;
}

void TBaseMesh::WriteProperties(TPropertyWriter& writer) const {
  TSceneObject::WriteProperties(writer);
  if (!material_library_name_.empty()) writer.WriteString("materialLibrary", material_library_name_);
  if (!lightmap_library_name_.empty()) writer.WriteString("lightmapLibrary", lightmap_library_name_);
  writer.WriteBoolean("useMeshMaterials", use_mesh_materials_);
  writer.WriteEnum("normalsOrientation", normals_orientation_, kNormalsOrientations);
  // Flags are written as names: a value of 5 becomes macCenterX and macCenterZ, and no flags give
  // an empty list.
  std::vector<std::string> centering;
  for (const auto& flag : kAutoCenterings)
    if ((auto_centering_ & flag.value) != 0) centering.emplace_back(flag.name);
  writer.WriteStringList("autoCentering", centering);
  writer.WriteVector4("autoScaling", auto_scaling_);
}

void TBaseMesh::ReadProperties(TPropertyReader& reader) {
  TSceneObject::ReadProperties(reader);
  reader.ReadString("materialLibrary", material_library_name_);
  reader.ReadString("lightmapLibrary", lightmap_library_name_);
  // Read into a local and passed through the setter, so that a changed value also reports the
  // structure change; the orientation below works the same way.
  bool use = use_mesh_materials_;
  if (reader.ReadBoolean("useMeshMaterials", use)) SetUseMeshMaterials(use);
  TMeshNormalsOrientation orientation = normals_orientation_;
  if (reader.ReadEnum("normalsOrientation", orientation, kNormalsOrientations)) SetNormalsOrientation(orientation);
  // The listed names replace the previous flags as a whole, so an empty array turns centring off.
  // The member is assigned only after every entry has been recognised.
  if (const nlohmann::json* flags = reader.ReadArray("autoCentering")) {
    TMeshAutoCenterings centering = 0;
    for (const nlohmann::json& flag : *flags) {
      const TEnumName<TMeshAutoCentering>* found = nullptr;
      if (flag.is_string())
        for (const auto& name : kAutoCenterings)
          if (flag.get_ref<const std::string&>() == name.name) found = &name;
      // Relies on Fail not returning, because found is dereferenced right after it.
      if (found == nullptr)
        reader.Fail("autoCentering", "expected names among macCenterX, macCenterY, macCenterZ, macUseBarycenter");
      centering |= found->value;
    }
    auto_centering_ = centering;
  }
  reader.ReadVector4("autoScaling", auto_scaling_);
}

void TBaseMesh::ResolveReferences(TSceneLoadContext& context) {
  TSceneObject::ResolveReferences(context);
  if (TMaterialLibrary* library = ResolveLibrary(context, material_library_name_, "materialLibrary"))
    SetMaterialLibrary(library);
  if (TMaterialLibrary* library = ResolveLibrary(context, lightmap_library_name_, "lightmapLibrary"))
    SetLightmapLibrary(library);
}

}  // namespace paseo

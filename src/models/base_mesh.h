#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "models/mesh_object_list.h"
#include "models/vector_file.h"
#include "platform/core/exceptions.h"
#include "platform/core/streams.h"
#include "platform/scene/scene_object.h"

namespace paseo {

class TMaterialLibrary;
class TOctree;

enum TMeshAutoCentering : std::uint8_t {
  macCenterX = 1,
  macCenterY = 2,
  macCenterZ = 4,
  macUseBarycenter = 8,
};
using TMeshAutoCenterings = std::uint8_t;  // bits of TMeshAutoCentering

// Something a reader passed over while loading: its message, what kind of thing it is and the
// file it is about (a picture left out, pkPictureNotLoaded), or pkOther for the reader's own word.
struct TLoadWarning {
  TProblemKind kind = pkOther;
  std::string file;
  std::string message;
};

// A scene object that shows a model loaded from a file: it owns the mesh objects, finds the
// reader by the file's extension, and finishes the model after loading (scaling, centring,
// structure change). TFreeForm and TActor are its kinds.
class TBaseMesh : public TSceneObject {
  PASEO_SCENE_OBJECT_CLASS(TBaseMesh)

public:
  TBaseMesh();
  ~TBaseMesh() override;

  TMeshObjectList MeshObjects{this};

  // An empty name does nothing. A missing file raises "File not found: \"name\"" and leaves the
  // model as it was; otherwise LoadModelStream.
  void LoadModelFile(const std::string& fileName);
  // Clears the model, finds the reader by fileName's extension (EInvalidVectorFile when there
  // is none, the model then empty), reads, then scales, centres and runs the after-load step.
  // A reader error propagates and leaves what was read so far, unscaled and uncentred.
  virtual void LoadModelStream(const std::string& fileName, TStream& stream);
  // Writes the model through the writer of fileName's format.
  void SaveModelFile(const std::string& fileName);

  // Runs right before the mesh is read for drawing; an actor sets its frame here.
  virtual void DrawStep() {}

  // Per-axis bounds of every mesh object; +inf / -inf on each axis without positions.
  void MeshExtents(TAffineVector& min, TAffineVector& max) const;
  // The mean of every position; (0, 0, 0) without positions.
  TAffineVector MeshBarycenter() const;
  // The geometry or the materials changed: drops the cached extents and the resolved
  // materials and tells the scene that the drawing must be rebuilt.
  void NotifyStructureChanged();

  TMeshNormalsOrientation NormalsOrientation() const { return normals_orientation_; }
  void SetNormalsOrientation(TMeshNormalsOrientation orientation);
  // Not owned: window components that outlive the meshes using them.
  TMaterialLibrary* MaterialLibrary() const { return material_library_; }
  void SetMaterialLibrary(TMaterialLibrary* library);
  TMaterialLibrary* LightmapLibrary() const { return lightmap_library_; }
  void SetLightmapLibrary(TMaterialLibrary* library);
  bool UseMeshMaterials() const { return use_mesh_materials_; }
  void SetUseMeshMaterials(bool use);
  bool OverlaySkeleton() const { return overlay_skeleton_; }
  void SetOverlaySkeleton(bool overlay) { overlay_skeleton_ = overlay; }
  // When on, readers swallow a texture that cannot be loaded instead of failing.
  bool IgnoreTextureErrors() const { return ignore_texture_errors_; }
  void SetIgnoreTextureErrors(bool ignore) { ignore_texture_errors_ = ignore; }
  // What readers passed over during the last load (each texture that could not be loaded
  // while IgnoreTextureErrors is on), with its kind and the file it is about; a reader adds them
  // with AddLoadWarning. LoadWarnings gives their messages.
  const std::vector<TLoadWarning>& LoadWarningsWithKinds() const { return load_warnings_; }
  std::vector<std::string> LoadWarnings() const;
  void AddLoadWarning(std::string message, TProblemKind kind = pkOther, std::string file = {}) {
    load_warnings_.push_back({kind, std::move(file), std::move(message)});
  }
  TMeshAutoCenterings AutoCentering() const { return auto_centering_; }
  void SetAutoCentering(TMeshAutoCenterings centering) { auto_centering_ = centering; }
  const TVector& AutoScaling() const { return auto_scaling_; }
  void SetAutoScaling(const TVector& scaling) { auto_scaling_ = scaling; }

  // What drawing calls first: with UseMeshMaterials and a material library, the face groups'
  // materials are resolved against the library, once, and again whenever the library's
  // materials have changed since (a reloaded library frees the materials they pointed to).
  // Answers whether the resolved materials apply.
  bool ResolveMeshMaterials();
  bool MaterialsResolved() const { return materials_resolved_; }

  // Per axis the larger absolute value of the model's minimum and maximum (1e30 without
  // positions), cached until the structure changes.
  TVector UnscaledHalfExtents() const override;

  // Scene files carry the designer-visible settings; the libraries by component name.
  void WriteProperties(TPropertyWriter& writer) const override;
  void ReadProperties(TPropertyReader& reader) override;
  void ResolveReferences(TSceneLoadContext& context) override;

protected:
  // Runs after a successful read, scaling and centring; TActor extends it.
  virtual void AfterLoad() { NotifyStructureChanged(); }
  // The positions moved without a change of structure (an actor's frames): only the cached
  // extents go; resolved materials and the renderer's buffers stay.
  void DropCachedExtents() { dimensions_.x = -1; }

private:
  void ApplyAutoScaling();
  void ApplyAutoCentering();
  void ForgetMaterials();

  TMeshNormalsOrientation normals_orientation_ = mnoDefault;
  TMaterialLibrary* material_library_ = nullptr;
  TMaterialLibrary* lightmap_library_ = nullptr;
  std::string material_library_name_;
  std::string lightmap_library_name_;
  mutable TVector dimensions_{-1, 0, 0, 0};  // invalid while x is negative
  bool use_mesh_materials_ = true;
  bool overlay_skeleton_ = false;
  bool ignore_texture_errors_ = false;
  TMeshAutoCenterings auto_centering_ = 0;
  TVector auto_scaling_{1, 1, 1, 1};
  bool materials_resolved_ = false;
  std::uint64_t resolved_revision_ = 0;
  std::vector<TLoadWarning> load_warnings_;
};

// A static mesh: the level meshes.
class TFreeForm : public TBaseMesh {
  PASEO_SCENE_OBJECT_CLASS(TFreeForm)

public:
  TFreeForm();
  ~TFreeForm() override;

  // The triangle octree of the collision module; none until it is built or asked for. One
  // asked for is built here, on this first look (freeform_octree.cpp).
  TOctree* Octree() const;

  // (Re)builds the octree over the mesh's extents from all its triangles, to the given depth
  // (freeform_octree.cpp). A later change of the mesh leaves it as it is until the next build.
  void BuildTriangleOctree(int depth = 3);
  // The same octree, built when something first asks for it (Octree() or a query below)
  // rather than now: a walkthrough's level meshes all have one, and walking on triangles never
  // reads it. It is built from the mesh as it is then; the loading sequence asks once the mesh
  // is loaded, and nothing changes a level mesh after that.
  void RequestTriangleOctree(int depth = 3);
  // Whether a mesh triangle, carried into the box's frame, touches the box given in that frame;
  // boxMatrix carries the box's frame into the world, inverseBoxMatrix back. Raises Exception
  // "Octree must have been prepared and setup before use." without an octree.
  bool MeshBoxIntersect(const TAABB& box, const TMatrix& boxMatrix, const TMatrix& inverseBoxMatrix);
  // Whether the world triangle (a, b, c) meets a mesh triangle of the leaves it reaches. Same
  // error without an octree.
  bool MeshTriangleIntersect(const TAffineVector& a, const TAffineVector& b, const TAffineVector& c);

private:
  // Its one owner: the octree keeps query state between calls. (The destructor lives with the
  // octree code, which knows the complete type.)
  std::unique_ptr<TOctree> octree_;
  // The depth of an octree asked for and not yet built; negative: none asked for.
  int pending_octree_depth_ = -1;
};

}  // namespace paseo

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "formats/gltf/gltf_document.h"
#include "formats/gltf/gltf_primitives.h"
#include "models/crease_normals.h"
#include "models/vector_file.h"
#include "platform/materials/picture.h"

namespace paseo {

class TFGVertexIndexList;
class TMaterial;
class TMeshObject;

// The model reader of glTF 2.0 files ("gltf" with its buffers and pictures beside it or as data
// URIs, "glb"): the scene's nodes with their transforms applied, one mesh object per node that
// shows a mesh, one face group per material, the materials created in the owner's material
// library when it has none of their name. Pictures that cannot be had are load warnings.
class TGLTFVectorFile : public TVectorFile {
  PASEO_VECTOR_FILE_CLASS(TGLTFVectorFile, dfcRead)

public:
  explicit TGLTFVectorFile(TBaseMesh* owner) : TVectorFile(owner) {}

  void ReadModelStream(TStream& stream) override;

private:
  void BuildMeshObject(const GltfDocument& doc, std::uint32_t node, const double* world);
  std::string MaterialKeyFor(const GltfDocument& doc, std::int32_t material);
  const TPicture* PictureOf(const GltfDocument& doc, std::int32_t image);
  void SetSurface(const GltfDocument& doc, const GltfMaterial& source, TMaterial& look);
  void PlaceTangents(const GltfPrimitiveData& data, const double* world, const std::uint32_t* source,
                     const std::vector<std::uint32_t>& corners, TMeshObject& mo, int base, std::size_t count);
  void Warn(const std::string& message, TProblemKind kind = pkOther, const std::string& file = {});

  std::vector<std::string> material_keys_;  // per material of the file; filled on first use
  std::vector<std::uint8_t> material_done_;
  std::unordered_set<std::string_view> material_names_;  // the keys given so far, in material_keys_
  // Per material of the file (and one for none): the face group it fills in the mesh object
  // being built, valid while its stamp is that object's.
  std::vector<std::pair<std::uint64_t, TFGVertexIndexList*>> group_of_material_;
  std::uint64_t mesh_stamp_ = 0;
  std::vector<TPicture> pictures_;          // per image, decoded on first use
  std::vector<std::uint8_t> picture_state_;  // 0 not tried, 1 decoded, 2 failed
  std::uint64_t vertex_budget_ = 0;
  std::unordered_set<std::string> warned_;
  GltfPrimitiveData scratch_;
  // A primitive without normals: its corners in the scene and the shared vertices made of them.
  std::vector<TAffineVector> placed_;
  CreaseNormals crease_;  // one primitive's data; its memory serves every primitive
  std::vector<TTexPoint> tex_points_;  // one primitive's, for working out tangents
};

// Registers "gltf" and "glb".
void RegisterGLTFModule();

}  // namespace paseo

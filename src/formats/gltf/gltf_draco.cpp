// Draco decoding is kept in a file of its own: the library's headers are large.
#include <draco/compression/decode.h>

#include "formats/gltf/gltf_primitives.h"

namespace paseo {

namespace {

// An attribute of the decoded mesh, one item per point, as floats (components as stored).
bool ReadAttribute(const draco::Mesh& mesh, std::int32_t id, int components, std::vector<float>& out) {
  // The sign is tested before the cast, because -1 cast to unsigned would be looked up as id
  // 4294967295. The lookup goes by Draco's unique id, not by the attribute's place in the mesh.
  const draco::PointAttribute* attribute = id < 0 ? nullptr : mesh.GetAttributeByUniqueId(static_cast<std::uint32_t>(id));
  if (attribute == nullptr) return false;
  const std::size_t points = mesh.num_points();
  out.resize(points * static_cast<std::size_t>(components));
  float value[3] = {0, 0, 0};
  // Draco can store one value for several points, so mapped_index turns a point into its value's
  // index. Expanding to one item per point keeps positions, normals and texture coordinates
  // parallel, all addressed by the point numbers the faces hold.
  for (draco::PointIndex i(0); i < mesh.num_points(); ++i) {
    const bool ok = components == 3 ? attribute->ConvertValue<float, 3>(attribute->mapped_index(i), value)
                                    : attribute->ConvertValue<float, 2>(attribute->mapped_index(i), value);
    if (!ok) return false;
    std::copy(value, value + components, out.begin() + static_cast<std::ptrdiff_t>(i.value()) * components);
  }
  return true;
}

}  // namespace

// Normals and texture coordinates without an id are left untouched, so the caller must clear data
// first. Triangles come out as plain face corners, which ReadGltfPrimitive then range-checks like
// any other index list.
void DecodeDracoPrimitive(const GltfDocument& doc, const GltfPrimitive& p, std::uint32_t texCoordSet, GltfPrimitiveData& data) {
  const auto fail = [&](const std::string& what) { throw EGLTFError(doc.fileName + ": KHR_draco_mesh_compression: " + what); };
  const GltfBufferView& view = doc.bufferViews[p.draco.bufferView];
  draco::DecoderBuffer buffer;
  // The buffer only points at the document's bytes, so doc must stay alive until decoding ends.
  buffer.Init(doc.buffers[view.buffer].data() + view.byteOffset, static_cast<std::size_t>(view.byteLength));
  draco::Decoder decoder;
  auto decoded = decoder.DecodeMeshFromBuffer(&buffer);
  if (!decoded.ok()) fail("the compressed mesh cannot be decoded (" + decoded.status().error_msg_string() + ")");
  const std::unique_ptr<draco::Mesh> mesh = std::move(decoded).value();
  if (mesh == nullptr) fail("the compressed data holds no mesh");
  if (!ReadAttribute(*mesh, p.draco.position, 3, data.positions)) fail("no readable POSITION");
  if (p.draco.normal >= 0 && !ReadAttribute(*mesh, p.draco.normal, 3, data.normals)) fail("the NORMAL cannot be read");
  const std::int32_t tex = p.draco.texCoord[texCoordSet < 2 ? texCoordSet : 0];
  if (tex >= 0 && !ReadAttribute(*mesh, tex, 2, data.texCoords)) fail("the TEXCOORD cannot be read");
  // Three corners per face: face 2 fills slots 6 to 8.
  data.triangles.resize(std::size_t{mesh->num_faces()} * 3);
  for (draco::FaceIndex f(0); f < mesh->num_faces(); ++f) {
    const draco::Mesh::Face& face = mesh->face(f);
    for (int c = 0; c < 3; ++c) data.triangles[std::size_t{f.value()} * 3 + static_cast<std::size_t>(c)] = face[c].value();
  }
}

}  // namespace paseo

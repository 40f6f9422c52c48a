#include "formats/gltf/vector_file_gltf.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <utility>

#include "formats/gltf/gltf_primitives.h"
#include "geometry/column_matrix.h"
#include "models/base_mesh.h"
#include "models/model_formats.h"
#include "platform/core/code_page.h"
#include "platform/core/stream_bytes.h"
#include "platform/materials/material_library.h"
#include "models/crease_normals.h"
#include "models/vertex_tangents.h"

namespace paseo {

namespace {

// A file's vertices and corners, instances included, may not exceed this many, nor this
// multiple of its bytes plus a floor: a small file can otherwise show one large mesh from
// thousands of nodes and exhaust the memory.
constexpr std::uint64_t kMaxOutputItems = std::uint64_t{1} << 26;
constexpr std::uint64_t kItemsPerInputByte = 8;
constexpr std::uint64_t kItemsFloor = std::uint64_t{1} << 22;

using Matrix = ColumnMatrix;

// glTF's colour factors are linear; the renderer lights in the pictures' own (sRGB) space, so
// factors are converted to look as the file's author saw them.
float ToSrgb(float linear) {
  const float v = std::clamp(linear, 0.0f, 1.0f);
  return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f;
}

// Applies KHR_texture_transform (offset, rotation, scale, in that order of the matrices
// T * R * S) and turns glTF's downward t into the renderer's upward one.
void TransformTexCoords(std::vector<float>& tex, const GltfTextureRef& ref) {
  if (ref.hasTransform) {
    const float c = std::cos(ref.rotation), s = std::sin(ref.rotation);
    for (std::size_t i = 0; i + 1 < tex.size(); i += 2) {
      const float u = tex[i] * ref.scale[0], v = tex[i + 1] * ref.scale[1];
      tex[i] = c * u + s * v + ref.offset[0];
      tex[i + 1] = -s * u + c * v + ref.offset[1];
    }
  }
  for (std::size_t i = 1; i < tex.size(); i += 2) tex[i] = 1 - tex[i];
}

// The texture whose coordinates the primitive's vertices carry: the base colour's, else the
// first map's; every map of a material reads the same coordinates (and transform) as its base
// colour, as the renderer draws them.
const GltfTextureRef* CoordinatesOf(const GltfMaterial& m) {
  for (const GltfTextureRef* ref : {&m.baseColorTexture, &m.normalTexture, &m.occlusionTexture, &m.emissiveTexture,
                                    &m.metallicRoughnessTexture})
    if (ref->image >= 0) return ref;
  return nullptr;
}

// Whether a map reads other coordinates than the ones the vertices carry.
bool ReadsOtherCoordinates(const GltfMaterial& m, const GltfTextureRef& coords) {
  for (const GltfTextureRef* ref : {&m.normalTexture, &m.occlusionTexture, &m.emissiveTexture, &m.metallicRoughnessTexture}) {
    if (ref->image < 0) continue;
    if (ref->texCoord != coords.texCoord || ref->hasTransform != coords.hasTransform ||
        (ref->hasTransform && (ref->offset[0] != coords.offset[0] || ref->offset[1] != coords.offset[1] ||
                               ref->rotation != coords.rotation || ref->scale[0] != coords.scale[0] ||
                               ref->scale[1] != coords.scale[1])))
      return true;
  }
  return false;
}

TAffineVector Normalised(double x, double y, double z) {
  const double length = std::sqrt(x * x + y * y + z * z);
  if (!(length > 0) || !std::isfinite(length)) return {0, 0, 0};
  return {static_cast<float>(x / length), static_cast<float>(y / length), static_cast<float>(z / length)};
}

}  // namespace

void TGLTFVectorFile::Warn(const std::string& message, TProblemKind kind, const std::string& file) {
  // One warning of a kind per file: a thousand primitives of points need not say it a thousand
  // times.
  if (!warned_.insert(message).second) return;
  Owner().AddLoadWarning(message, kind, file);
}

void TGLTFVectorFile::ReadModelStream(TStream& stream) {
  if (stream.Size() - stream.Position() > static_cast<std::int64_t>(kMaxGltfFileBytes)) throw EGLTFError(SourceName() + ": the file is too large");
  const TStreamBytes bytes(stream, kMaxGltfFileBytes);
  const GltfDocument doc = ReadGltfDocument(bytes.View(), SourceName());
  warned_.clear();
  for (const std::string& warning : doc.warnings) Warn(warning);
  material_names_.clear();
  material_names_.reserve(doc.materials.size());
  material_keys_.assign(doc.materials.size(), std::string());
  material_done_.assign(doc.materials.size(), 0);
  group_of_material_.assign(doc.materials.size() + 1, {0, nullptr});
  pictures_.assign(doc.images.size(), TPicture());
  picture_state_.assign(doc.images.size(), 0);
  vertex_budget_ = std::min(kMaxOutputItems, doc.inputBytes * kItemsPerInputByte + kItemsFloor);

  // Depth first through the scene's trees (ReadGltfDocument made sure they are trees), each
  // node with its world transform.
  std::vector<std::pair<std::uint32_t, Matrix>> pending;
  for (auto it = doc.rootNodes.rbegin(); it != doc.rootNodes.rend(); ++it) pending.emplace_back(*it, doc.nodes[*it].matrix);
  while (!pending.empty()) {
    const auto [node, world] = pending.back();
    pending.pop_back();
    if (doc.nodes[node].mesh >= 0) BuildMeshObject(doc, node, world.data());
    const std::vector<std::uint32_t>& children = doc.nodes[node].children;
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.emplace_back(*it, Multiply(world, doc.nodes[*it].matrix));
  }
}

void TGLTFVectorFile::BuildMeshObject(const GltfDocument& doc, std::uint32_t nodeIndex, const double* m) {
  const GltfNode& node = doc.nodes[nodeIndex];
  const GltfMesh& mesh = doc.meshes[static_cast<std::size_t>(node.mesh)];
  TMeshObject& mo = TMeshObject::CreateAttached(Owner().MeshObjects);
  // glTF's names are UTF-8; Paseo's are Windows-1252, as every other file gives them.
  mo.MeshName = Utf8ToCp1252(!node.name.empty() ? node.name : !mesh.name.empty() ? mesh.name : "node" + std::to_string(nodeIndex));
  mo.Layout = mlFaceGroups;

  // The normals' transform: the cofactors of the upper 3x3 (the inverse transpose times the
  // determinant); a mirroring transform (negative determinant) also turns the corners round so
  // that the faces keep facing out.
  const double a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], k = m[10];
  const double cof[9] = {e * k - f * h, -(d * k - f * g), d * h - e * g,  -(b * k - c * h), a * k - c * g,
                         -(a * h - b * g), b * f - c * e,  -(a * f - c * d), a * e - b * d};
  const double det = a * cof[0] + b * cof[1] + c * cof[2];
  const double sign = det < 0 ? -1 : 1;
  const bool invert = NormalsOrientation() == mnoInvert;

  bool hasTex = false;
  // A face group per material of the mesh's primitives, found by the material's index.
  ++mesh_stamp_;
  for (const GltfPrimitive& primitive : mesh.primitives) {
    if (primitive.mode < gmTriangles) {
      Warn(SourceName() + ": points and lines are not shown");
      continue;
    }
    const GltfMaterial* material = primitive.material >= 0 ? &doc.materials[static_cast<std::size_t>(primitive.material)] : nullptr;
    const GltfTextureRef* texture = material != nullptr ? CoordinatesOf(*material) : nullptr;
    if (texture != nullptr && ReadsOtherCoordinates(*material, *texture))
      Warn(SourceName() + ": a material's maps read other texture coordinates than its first picture; they are drawn with that picture's");
    // Tangents for a normal map: the file's, else worked out from the texture coordinates.
    const bool normalMapped = material != nullptr && material->normalTexture.image >= 0 && !material->unlit;
    GltfPrimitiveData& data = scratch_;
    ReadGltfPrimitive(doc, primitive, texture != nullptr ? texture->texCoord : 0, data);
    const bool flat = data.normals.empty();
    // Without normals a vertex may need a copy per corner: the budget counts the most.
    const std::uint64_t items = (flat ? data.triangles.size() : data.VertexCount()) + data.triangles.size();
    if (items > vertex_budget_) throw EGLTFError(SourceName() + ": the scene shows more vertices than the file can hold");
    vertex_budget_ -= items;
    if (data.triangles.empty()) continue;
    if (texture == nullptr) data.texCoords.clear();
    if (!data.texCoords.empty()) TransformTexCoords(data.texCoords, *texture);
    const bool tangents = normalMapped && !data.texCoords.empty();
    if (!tangents) data.tangents.clear();

    const auto place = [&](std::uint32_t v) -> TAffineVector {
      const double x = data.positions[v * 3], y = data.positions[v * 3 + 1], z = data.positions[v * 3 + 2];
      return {static_cast<float>(m[0] * x + m[4] * y + m[8] * z + m[12]), static_cast<float>(m[1] * x + m[5] * y + m[9] * z + m[13]),
              static_cast<float>(m[2] * x + m[6] * y + m[10] * z + m[14])};
    };
    const auto turn = [&](double x, double y, double z) {
      const double s = invert ? -sign : sign;
      return Normalised(s * (cof[0] * x + cof[1] * y + cof[2] * z), s * (cof[3] * x + cof[4] * y + cof[5] * z),
                        s * (cof[6] * x + cof[7] * y + cof[8] * z));
    };
    std::vector<std::uint32_t>& t = data.triangles;
    if (det < 0)
      for (std::size_t i = 0; i < t.size(); i += 3) std::swap(t[i + 1], t[i + 2]);
    if (flat) {
      // Without normals the faces are smoothed where they meet at less than the crease angle
      // and sharp elsewhere, from the corners in the scene's coordinates; the vertices are
      // shared (one per corner made a terrain three times the vertices it needs).
      placed_.resize(data.VertexCount());
      for (std::uint32_t v = 0; v < data.VertexCount(); ++v) placed_[v] = place(v);
      const std::size_t keyWidth = data.texCoords.empty() ? 0 : 2;
      BuildCreaseNormals(placed_, t, data.texCoords, keyWidth, invert, kCreaseAngleCos, crease_);
    }
    const std::size_t vertices = flat ? crease_.source.size() : data.VertexCount();

    const int base = mo.Positions.Count();
    const int total = base + static_cast<int>(vertices);
    // Coordinates stay parallel to the positions: zeros where a primitive has none.
    if (!data.texCoords.empty() && !hasTex) {
      mo.TexturePoints.SetCount(base);
      hasTex = true;
    }
    mo.Positions.SetCount(total);
    mo.VertexNormals.SetCount(total);
    if (hasTex) mo.TexturePoints.SetCount(total);
    // Zeros where a primitive has none, as for the coordinates.
    if (tangents || !mo.Tangents.Empty()) mo.Tangents.SetCount(total);
    TAffineVector* positions = mo.Positions.Data() + base;
    TAffineVector* normals = mo.VertexNormals.Data() + base;
    TAffineVector* tex = hasTex ? mo.TexturePoints.Data() + base : nullptr;
    if (flat) {
      for (std::size_t k = 0; k < vertices; ++k) {
        const std::uint32_t v = crease_.source[k];
        positions[k] = placed_[v];
        normals[k] = crease_.normals[k];
        if (tex != nullptr && !data.texCoords.empty()) tex[k] = {data.texCoords[v * 2], data.texCoords[v * 2 + 1], 0};
      }
      t.assign(crease_.corners.begin(), crease_.corners.end());
    } else {
      for (std::uint32_t v = 0; v < data.VertexCount(); ++v) {
        positions[v] = place(v);
        normals[v] = turn(data.normals[v * 3], data.normals[v * 3 + 1], data.normals[v * 3 + 2]);
        if (tex != nullptr && !data.texCoords.empty()) tex[v] = {data.texCoords[v * 2], data.texCoords[v * 2 + 1], 0};
      }
    }
    if (tangents) PlaceTangents(data, m, flat ? crease_.source.data() : nullptr, t, mo, base, vertices);

    auto& [stamp, group] = group_of_material_[static_cast<std::size_t>(primitive.material + 1)];
    if (stamp != mesh_stamp_) {
      stamp = mesh_stamp_;
      group = &TFGVertexIndexList::CreateAttached(mo.FaceGroupList);
      group->MaterialKey = MaterialKeyFor(doc, primitive.material);
    }
    const int first = group->PositionIndices.Count();
    group->PositionIndices.SetCount(first + static_cast<int>(t.size()));
    std::int32_t* out = group->PositionIndices.Data() + first;
    for (const std::uint32_t i : t) *out++ = base + static_cast<std::int32_t>(i);
  }
}

// The file's tangents carried by the node's transform (they lie along the surface, so they turn
// with the positions), their w chosen so that the bitangent keeps pointing where the file's
// did, whatever the transform mirrors; without them, or for a tangent that is not a number,
// they are worked out from the placed vertices. source: per vertex, the file's vertex it
// stands for (null: the same).
void TGLTFVectorFile::PlaceTangents(const GltfPrimitiveData& data, const double* m, const std::uint32_t* source,
                                    const std::vector<std::uint32_t>& corners, TMeshObject& mo, int base, std::size_t count) {
  TVector* out = mo.Tangents.Data() + base;
  const TAffineVector* normals = mo.VertexNormals.Data() + base;
  bool usable = !data.tangents.empty();
  for (std::size_t k = 0; usable && k < count; ++k) {
    const std::size_t v = source != nullptr ? source[k] : k;
    const float* f = &data.tangents[v * 4];
    const auto carry = [&](double x, double y, double z) {
      return TAffineVector{static_cast<float>(m[0] * x + m[4] * y + m[8] * z), static_cast<float>(m[1] * x + m[5] * y + m[9] * z),
                           static_cast<float>(m[2] * x + m[6] * y + m[10] * z)};
    };
    const TAffineVector& n = normals[k];
    const TAffineVector tangent = carry(f[0], f[1], f[2]);
    const TAffineVector across = tangent - n * Dot(n, tangent);
    const float length = std::sqrt(Dot(across, across));
    if (!(length > 1e-12f) || !std::isfinite(length)) {
      usable = false;
      break;
    }
    // The file's bitangent, cross(normal, tangent) * w in its own frame, carried.
    const float fileNormal[3] = {data.normals.empty() ? 0 : data.normals[v * 3], data.normals.empty() ? 0 : data.normals[v * 3 + 1],
                                 data.normals.empty() ? 0 : data.normals[v * 3 + 2]};
    const TAffineVector fileBitangent =
        Cross(TAffineVector{fileNormal[0], fileNormal[1], fileNormal[2]}, TAffineVector{f[0], f[1], f[2]}) * (f[3] < 0 ? -1.0f : 1.0f);
    const TAffineVector bitangent = carry(fileBitangent.x, fileBitangent.y, fileBitangent.z);
    const TAffineVector unit = across * (1 / length);
    const float w = data.normals.empty() ? (f[3] < 0 ? -1.0f : 1.0f) : (Dot(Cross(n, unit), bitangent) < 0 ? -1.0f : 1.0f);
    out[k] = {unit.x, unit.y, unit.z, w};
  }
  if (usable) return;
  tex_points_.resize(count);
  const TAffineVector* tex = mo.TexturePoints.Data() + base;
  for (std::size_t k = 0; k < count; ++k) tex_points_[k] = {tex[k].x, tex[k].y};
  BuildVertexTangents(std::span(mo.Positions.Data() + base, count), std::span(normals, count), tex_points_, corners,
                      std::span(out, count));
}

const TPicture* TGLTFVectorFile::PictureOf(const GltfDocument& doc, std::int32_t image) {
  const auto i = static_cast<std::size_t>(image);
  if (picture_state_[i] == 0) {
    picture_state_[i] = 2;
    const GltfImage& source = doc.images[i];
    const std::string label = !source.uri.empty() && source.uri.rfind("data:", 0) != 0 ? source.uri : "picture " + std::to_string(i);
    try {
      pictures_[i] = DecodePicture(GltfImageBytes(doc, source), label);
      picture_state_[i] = 1;
    } catch (const Exception& error) {
      // The material keeps its colours. A missing file is told as the other readers tell a
      // picture they left out, whether that is worth more than a warning being the caller's to
      // judge; anything else is this reader's last word and names the model.
      if (error.Kind() == pkFileNotFound) {
        const std::string file = (std::filesystem::path(SourceName()).parent_path() / source.uri).string();
        Warn("Could not open file: " + file, pkPictureNotLoaded, file);
      } else {
        Warn(SourceName() + ": " + label + " cannot be shown (" + error.what() + "); its material keeps its colours");
      }
    }
  }
  return picture_state_[i] == 1 ? &pictures_[i] : nullptr;
}

std::string TGLTFVectorFile::MaterialKeyFor(const GltfDocument& doc, std::int32_t index) {
  TMaterialLibrary* library = Owner().MaterialLibrary();
  if (index < 0 || library == nullptr) return std::string();
  const auto i = static_cast<std::size_t>(index);
  if (material_done_[i]) return material_keys_[i];
  material_done_[i] = 1;
  const GltfMaterial& source = doc.materials[i];
  // Names need not be unique in glTF; a material whose name one met earlier in this file took
  // gets its index added (again while that too is taken), so that each keeps its own look.
  std::string name = source.name.empty() ? "material" + std::to_string(index) : Utf8ToCp1252(source.name);
  const std::string suffix = std::string(1, '_').append(std::to_string(index));
  while (material_names_.count(name) != 0) name += suffix;
  material_keys_[i] = std::move(name);
  // The key's text stays where it is: material_keys_ is not resized while the file is read.
  material_names_.insert(material_keys_[i]);
  const std::string& key = material_keys_[i];
  if (library->MaterialByName(key) != nullptr) return key;

  TLibMaterial& material = library->Materials().Add();
  material.SetName(key);
  TMaterial& look = material.Material();
  TFaceProperties& front = look.FrontProperties();
  const TVector colour{ToSrgb(source.baseColor[0]), ToSrgb(source.baseColor[1]), ToSrgb(source.baseColor[2]),
                       std::clamp(source.baseColor[3], 0.0f, 1.0f)};
  front.SetDiffuse(colour);
  // glTF has no ambient colour: the surface's own colour, so that faces turned from the lights
  // are dim rather than black.
  front.SetAmbient(colour);
  // A rough surface shows no highlight; a smooth one a small, sharp one.
  const float smooth = 1 - std::clamp(source.roughness, 0.0f, 1.0f);
  front.SetSpecular({0.5f * smooth, 0.5f * smooth, 0.5f * smooth, 1});
  front.SetShininess(static_cast<std::int32_t>(std::lround(smooth * smooth * kMaxShininess)));
  front.SetEmission({ToSrgb(source.emissive[0]), ToSrgb(source.emissive[1]), ToSrgb(source.emissive[2]), 1});
  // A single-sided material's back faces are not drawn; a double-sided one's back looks like
  // its front.
  look.BackProperties().Assign(front);
  look.SetOneSided(!source.doubleSided);
  if (source.alphaMode == gamBlend) look.SetBlendingMode(bmTransparency);
  // The renderer's alpha tests cut at one half or at full opacity; the nearer one is taken.
  if (source.alphaMode == gamMask) look.SetBlendingMode(source.alphaCutoff > 0.75f ? bmAlphaTest100 : bmAlphaTest50);
  if (source.unlit) look.SetMaterialOptions({moNoLighting});
  if (source.baseColorTexture.image >= 0) {
    if (const TPicture* picture = PictureOf(doc, source.baseColorTexture.image)) {
      TTexture& texture = look.Texture();
      texture.Image().SetPicture(*picture);
      texture.SetDisabled(false);
      texture.SetTextureMode(tmModulate);
    }
  }
  if (!source.unlit) SetSurface(doc, source, look);
  return key;
}

// What daylight draws of the material beyond its faces: metallic, roughness and the maps. An
// emission map shows times emissiveFactor; the face's emission colour, which readers that know
// no maps show all over the surface, then stays black.
void TGLTFVectorFile::SetSurface(const GltfDocument& doc, const GltfMaterial& source, TMaterial& look) {
  TSurface& surface = look.Surface();
  surface.SetPresent(true);
  surface.SetMetallic(source.metallic);
  surface.SetRoughness(source.roughness);
  surface.SetNormalScale(source.normalScale);
  surface.SetOcclusionStrength(source.occlusionStrength);
  surface.SetEmissionFactor({source.emissive[0], source.emissive[1], source.emissive[2]});
  const std::pair<const GltfTextureRef*, TSurfaceMap> maps[] = {{&source.normalTexture, smNormal},
                                                                {&source.occlusionTexture, smOcclusion},
                                                                {&source.emissiveTexture, smEmission},
                                                                {&source.metallicRoughnessTexture, smMetalRough}};
  for (const auto& [ref, map] : maps) {
    if (ref->image < 0) continue;
    const TPicture* picture = PictureOf(doc, ref->image);
    if (picture == nullptr) continue;
    TTexture& texture = surface.Map(map);
    texture.Image().SetPicture(*picture);
    texture.SetDisabled(false);
    if (map == smEmission) {
      look.FrontProperties().SetEmission({0, 0, 0, 1});
      look.BackProperties().SetEmission({0, 0, 0, 1});
    }
  }
}

void RegisterGLTFModule() {
  RegisterModelFormat("gltf", "glTF 2.0 files", TGLTFVectorFile::Class());
  RegisterModelFormat("glb", "glTF 2.0 files", TGLTFVectorFile::Class());
}

}  // namespace paseo

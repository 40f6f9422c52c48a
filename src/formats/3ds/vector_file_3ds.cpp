#include "formats/3ds/vector_file_3ds.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "formats/3ds/chunk_database_3ds.h"
#include "formats/3ds/materials_3ds.h"
#include "formats/3ds/meshes_3ds.h"
#include "models/base_mesh.h"
#include "models/model_formats.h"
#include "platform/materials/material_library.h"

namespace paseo {

namespace {

// A file name is blank when it holds nothing but characters up to code 32.
bool IsBlankName(const std::string& name) {
  for (const char c : name)
    if (static_cast<unsigned char>(c) > 32) return false;
  return true;
}

TAffineVector CrossProduct(const TAffineVector& a, const TAffineVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

TAffineVector Minus(const TAffineVector& a, const TAffineVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// The corners of the faces after the normal pass and the file vertex each copy was made from;
// the normals go straight into the mesh object's list.
struct NormalPass {
  std::vector<std::int32_t> corners;  // three per face; -1 for a face that is left out
  std::vector<std::int32_t> copiedFrom;
};

// Builds normals face by face: the first face at a vertex uses the vertex, later faces share
// it only when their smoothing words have the same lowest set bit, otherwise they get a copy.
// A face with a corner outside the vertices is left out: it has no normal and no corners.
NormalPass BuildNormals(const TMesh3DS& m, bool invert, TAffineVectorList& normals) {
  const std::size_t vertexCount = m.Vertices.size();
  const std::size_t faceCount = m.Faces.size();
  NormalPass pass;
  pass.corners.resize(faceCount * 3);
  // Without smoothing every corner after a vertex's first use is a copy, at most three per
  // face, so the list is made that large at once; with smoothing copies are few and the list
  // doubles when it must.
  normals.SetCapacity(static_cast<int>(m.HasSmoothing ? vertexCount : vertexCount + faceCount * 3));
  normals.SetCount(static_cast<int>(vertexCount));
  if (!m.HasSmoothing) pass.copiedFrom.reserve(faceCount * 3);
  std::vector<std::uint8_t> assigned(vertexCount, 0);
  // The copy table: per vertex, the vertex carrying its normal for faces whose lowest smoothing
  // bit is b. Kept as a short list per vertex (most vertices have one group) rather than 32
  // slots, which would be 128 bytes of memory traffic per vertex.
  struct Copy {
    std::int32_t vertex;
    std::int32_t next;
    std::uint8_t bit;
  };
  std::vector<std::int32_t> firstCopy;
  std::vector<Copy> copies;
  if (m.HasSmoothing) {
    firstCopy.assign(vertexCount, -1);
    copies.reserve(vertexCount);
  }
  auto findCopy = [&](std::int32_t e, int bit) -> std::int32_t {
    for (std::int32_t c = firstCopy[static_cast<std::size_t>(e)]; c >= 0; c = copies[static_cast<std::size_t>(c)].next)
      if (copies[static_cast<std::size_t>(c)].bit == bit) return c;
    return -1;
  };
  auto addCopy = [&](std::int32_t e, int bit, std::int32_t vertex) {
    copies.push_back({vertex, firstCopy[static_cast<std::size_t>(e)], static_cast<std::uint8_t>(bit)});
    firstCopy[static_cast<std::size_t>(e)] = static_cast<std::int32_t>(copies.size() - 1);
  };
  const TAffineVector* p = m.Vertices.data();
  auto duplicate = [&](std::int32_t e, const TAffineVector& n) {
    pass.copiedFrom.push_back(e);
    if (normals.Count() == normals.Capacity()) normals.SetCapacity(normals.Capacity() * 2 + 16);
    return static_cast<std::int32_t>(normals.Add(n));
  };
  for (std::size_t f = 0; f < faceCount; ++f) {
    const TFace3DS& face = m.Faces[f];
    std::int32_t* corner = &pass.corners[f * 3];
    const std::int32_t c[3] = {face.V1, face.V2, face.V3};
    if (static_cast<std::size_t>(c[0]) >= vertexCount || static_cast<std::size_t>(c[1]) >= vertexCount ||
        static_cast<std::size_t>(c[2]) >= vertexCount) {
      corner[0] = corner[1] = corner[2] = -1;
      continue;
    }
    const TAffineVector a = Minus(p[c[0]], p[c[1]]);
    const TAffineVector b = Minus(p[c[2]], p[c[1]]);
    const TAffineVector n = invert ? CrossProduct(a, b) : CrossProduct(b, a);
    // A smoothing list shorter than the faces leaves the faces past its end flat.
    const std::uint32_t s = m.HasSmoothing && f < m.Smoothing.size() ? m.Smoothing[f] : 0;
    const int bit = s != 0 ? std::countr_zero(s) : 0;
    for (int j = 0; j < 3; ++j) {
      const std::int32_t e = c[j];
      if (!assigned[static_cast<std::size_t>(e)]) {
        normals.Data()[e] = n;
        assigned[static_cast<std::size_t>(e)] = 1;
        if (s != 0) addCopy(e, bit, e);
        corner[j] = e;
      } else if (s == 0) {
        corner[j] = duplicate(e, n);
      } else {
        const std::int32_t found = findCopy(e, bit);
        if (found < 0) {
          const std::int32_t k = duplicate(e, n);
          addCopy(e, bit, k);
          corner[j] = k;
        } else {
          const std::int32_t g = copies[static_cast<std::size_t>(found)].vertex;
          TAffineVector& sum = normals.Data()[g];
          sum = {sum.x + n.x, sum.y + n.y, sum.z + n.z};
          corner[j] = g;
        }
      }
    }
  }
  return pass;
}

// Appends the corners of the faces to a face group, passing over faces that are left out and
// indices past the faces.
template <class FaceIndices>
void AddFaces(TFGVertexIndexList& group, const std::vector<std::int32_t>& corners, const FaceIndices& faces) {
  const std::size_t faceCount = corners.size() / 3;
  std::size_t kept = 0;
  for (const std::size_t f : faces)
    if (f < faceCount && corners[f * 3] >= 0) ++kept;
  const int first = group.PositionIndices.Count();
  group.PositionIndices.SetCount(first + static_cast<int>(kept * 3));
  std::int32_t* out = group.PositionIndices.Data() + first;
  for (const std::size_t f : faces) {
    if (f >= faceCount || corners[f * 3] < 0) continue;
    *out++ = corners[f * 3];
    *out++ = corners[f * 3 + 1];
    *out++ = corners[f * 3 + 2];
  }
}

struct AllFaces {
  std::size_t count;
  struct Iterator {
    std::size_t f;
    std::size_t operator*() const { return f; }
    Iterator& operator++() {
      ++f;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return f != other.f; }
  };
  Iterator begin() const { return {0}; }
  Iterator end() const { return {count}; }
};

}  // namespace

void T3DSVectorFile::ReadModelStream(TStream& stream) {
  TFile3DS file;
  file_ = &file;
  found_materials_.clear();
  try {
    file.OpenStream(stream);
    invert_ = NormalsOrientation() == mnoInvert;
    const std::int32_t count = file.Objects().MeshCount();
    for (std::int32_t i = 0; i < count; ++i) {
      const TMesh3DS* mesh = file.Objects().MeshAt(i);
      if (mesh->Hidden || mesh->VertexCount < 3) continue;
      BuildMeshObject(*mesh);
    }
  } catch (...) {
    file_ = nullptr;
    found_materials_.clear();
    throw;
  }
  file_ = nullptr;
  found_materials_.clear();
}

void T3DSVectorFile::BuildMeshObject(const TMesh3DS& m) {
  uses_light_map_ = false;
  TMeshObject& mo = TMeshObject::CreateAttached(Owner().MeshObjects);
  mo.MeshName = m.Name;
  mo.Layout = mlFaceGroups;

  const NormalPass pass = BuildNormals(m, invert_, mo.VertexNormals);
  const int vertexCount = static_cast<int>(m.Vertices.size());
  const int total = mo.VertexNormals.Count();
  for (TAffineVector& n : mo.VertexNormals) n = Normalized(n);
  // Every list gets its final size at once; copies follow the file's vertices.
  mo.Positions.SetCount(total);
  TAffineVector* positions = mo.Positions.Data();
  std::copy(m.Vertices.begin(), m.Vertices.end(), positions);
  for (std::size_t k = 0; k < pass.copiedFrom.size(); ++k)
    positions[vertexCount + static_cast<int>(k)] = m.Vertices[static_cast<std::size_t>(pass.copiedFrom[k])];
  if (m.TexCoordCount > 0) {
    // Texture coordinates missing at the end of a short list are (0, 0).
    mo.TexturePoints.SetCount(total);
    TAffineVector* tex = mo.TexturePoints.Data();
    const std::size_t known = std::min(m.TexCoords.size(), m.Vertices.size());
    for (std::size_t i = 0; i < known; ++i) tex[i] = {m.TexCoords[i].U, m.TexCoords[i].V, 0};
    for (std::size_t k = 0; k < pass.copiedFrom.size(); ++k)
      tex[vertexCount + static_cast<int>(k)] = tex[pass.copiedFrom[k]];
  }

  if (m.MaterialGroupCount > 0) {
    for (const TObjMat3DS& materialGroup : m.MaterialGroups) {
      TFGVertexIndexList& group = TFGVertexIndexList::CreateAttached(mo.FaceGroupList);
      group.MaterialKey = MaterialKeyFor(materialGroup.MaterialName);
      group.LightMapSlot = LightMapSlotFor(materialGroup.MaterialName);
      AddFaces(group, pass.corners, materialGroup.FaceIndices);
    }
  } else {
    TFGVertexIndexList& group = TFGVertexIndexList::CreateAttached(mo.FaceGroupList);
    AddFaces(group, pass.corners, AllFaces{pass.corners.size() / 3});
  }

  if (uses_light_map_) {
    const int count = mo.TexturePoints.Count();
    mo.LightMapPoints.SetCount(count);
    for (int i = 0; i < count; ++i) mo.LightMapPoints.Data()[i] = {mo.TexturePoints.Data()[i].x, mo.TexturePoints.Data()[i].y};
  }
}

const TMaterial3DS& T3DSVectorFile::MaterialOf(std::string_view materialName) {
  const std::string key(materialName);
  const auto found = found_materials_.find(key);
  if (found != found_materials_.end()) return *found->second;
  const TMaterial3DS* material = file_->Materials().FindMaterial(materialName);
  if (material == nullptr)
    // The reader's contract makes this an assertion (its text begins so); it is what a damaged
    // file shows, so it says so, and is of that kind for whoever tells it to a person.
    throw EAssertionFailed("Assertion failure (3DS material \"" + key +
                               "\" is not defined in the file: the file is damaged or was cut short)",
                           pkDamaged);
  found_materials_.emplace(key, material);
  return *material;
}

bool T3DSVectorFile::LoadTexturePicture(TTexture& texture, const std::string& fileName) {
  try {
    texture.Image().LoadFromFile(fileName);
  } catch (const ETexture& error) {
    if (!Owner().IgnoreTextureErrors()) throw;
    // The material keeps its colours and shows no picture; whether that is worth more than a
    // warning is the caller's to judge.
    Owner().AddLoadWarning(error.what(), pkPictureNotLoaded, error.File());
    return false;
  }
  return true;
}

std::string T3DSVectorFile::MaterialKeyFor(std::string_view materialName) {
  const TMaterial3DS& rec = MaterialOf(materialName);
  TMaterialLibrary* library = Owner().MaterialLibrary();
  if (library == nullptr) return std::string();
  std::string name(materialName);
  if (library->MaterialByName(name) != nullptr) return name;
  TLibMaterial& material = library->Materials().Add();
  material.SetName(name);
  TFaceProperties& front = material.Material().FrontProperties();
  front.SetAmbient({rec.Ambient.R, rec.Ambient.G, rec.Ambient.B, 1});
  front.SetDiffuse({rec.Diffuse.R, rec.Diffuse.G, rec.Diffuse.B, 1});
  const float specularFactor = 1 - rec.Shininess;
  front.SetSpecular({rec.Specular.R * specularFactor, rec.Specular.G * specularFactor,
                     rec.Specular.B * specularFactor, specularFactor});
  // Rounded half to even (the default rounding mode), never below 0, and clamped to the
  // property's range while still a float: an infinite or huge strength would make the
  // conversion to an integer undefined. NaN counts as below 0.
  const float shininess = std::nearbyint((1 - rec.ShinStrength) * 128.0f);
  const float top = static_cast<float>(kMaxShininess);
  front.SetShininess(static_cast<std::int32_t>(shininess > 0 ? std::min(shininess, top) : 0.0f));
  const std::string& fileName = rec.TextureSet.Map.FileName;
  if (!IsBlankName(fileName)) {
    TTexture& texture = material.Material().Texture();
    if (LoadTexturePicture(texture, fileName)) {
      texture.SetDisabled(false);
      texture.SetTextureMode(tmModulate);
    }
  }
  return name;
}

std::int32_t T3DSVectorFile::LightMapSlotFor(std::string_view materialName) {
  const TMaterial3DS& rec = MaterialOf(materialName);
  TMaterialLibrary* library = Owner().LightmapLibrary();
  const std::string& fileName = rec.SelfIllumSet.Map.FileName;
  if (library == nullptr || IsBlankName(fileName)) return -1;
  TLibMaterial* material = library->MaterialByName(fileName);
  if (material == nullptr) {
    material = &library->Materials().Add();
    material->SetName(fileName);
    TTexture& texture = material->Material().Texture();
    if (LoadTexturePicture(texture, fileName)) {
      texture.SetDisabled(false);
      texture.SetTextureMode(tmModulate);
    }
  }
  uses_light_map_ = true;
  return material->Index();
}

void Register3DSModule() {
  RegisterModelFormat("3ds", "3D Studio files", T3DSVectorFile::Class());
  RegisterModelFormat("prj", "3D Studio project files", T3DSVectorFile::Class());
}

}  // namespace paseo

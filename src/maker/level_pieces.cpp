#include "maker/level_pieces.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <unordered_map>

#include "models/base_mesh.h"
#include "formats/model_file_formats.h"
#include "models/model_formats.h"
#include "platform/core/ascii.h"
#include "platform/core/file_open.h"

namespace paseo {

namespace {

namespace fs = std::filesystem;

bool IsPlainTriangleGroup(const TFaceGroup& group) {
  // Exactly the base class: its kinds read texture points or normals through other indices.
  return std::strcmp(group.ClassName(), "TFGVertexIndexList") == 0 &&
         static_cast<const TFGVertexIndexList&>(group).Primitive == fgpTriangleList;
}

// Union-find over vertex indices, with path halving and union by size: near-linear.
class Pieces {
public:
  explicit Pieces(int count) : parent_(static_cast<std::size_t>(count)), size_(static_cast<std::size_t>(count), 1) {
    std::iota(parent_.begin(), parent_.end(), 0);
  }
  int Find(int v) {
    while (parent_[static_cast<std::size_t>(v)] != v) {
      parent_[static_cast<std::size_t>(v)] = parent_[static_cast<std::size_t>(parent_[static_cast<std::size_t>(v)])];
      v = parent_[static_cast<std::size_t>(v)];
    }
    return v;
  }
  void Join(int a, int b) {
    a = Find(a);
    b = Find(b);
    if (a == b) return;
    if (size_[static_cast<std::size_t>(a)] < size_[static_cast<std::size_t>(b)]) std::swap(a, b);
    parent_[static_cast<std::size_t>(b)] = a;
    size_[static_cast<std::size_t>(a)] += size_[static_cast<std::size_t>(b)];
  }

private:
  std::vector<int> parent_;
  std::vector<int> size_;
};

struct PositionKey {
  std::uint32_t x, y, z;
  bool operator==(const PositionKey&) const = default;
};
struct PositionHash {
  std::size_t operator()(const PositionKey& k) const {
    return (static_cast<std::size_t>(k.x) * 73856093u) ^ (static_cast<std::size_t>(k.y) * 19349663u) ^
           (static_cast<std::size_t>(k.z) * 83492791u);
  }
};

PositionKey KeyOf(const TAffineVector& p) {
  // +0 and -0 are one position.
  const float x = p.x + 0.0f, y = p.y + 0.0f, z = p.z + 0.0f;
  PositionKey key{};
  std::memcpy(&key.x, &x, 4);
  std::memcpy(&key.y, &y, 4);
  std::memcpy(&key.z, &z, 4);
  return key;
}

// Which piece each triangle of an indexed mesh object belongs to, numbered from 0 in the order
// of each piece's first triangle (groups in order, triangles in order within each). Two
// triangles are in one piece when they share an edge that no third triangle shares, by the
// positions of its ends whichever vertices hold them (readers copy a vertex where normals
// part). Boxes that only touch (two walls meeting at a corner share an edge there, with two
// triangles of each wall on it) stay apart: joined, a room's walls would make one box that
// swallows the room.
std::vector<int> TrianglePieces(const TMeshObject& mesh, int& pieceCount) {
  const int vertices = mesh.Positions.Count();
  std::vector<std::uint32_t> positionId(static_cast<std::size_t>(vertices));
  {
    std::unordered_map<PositionKey, std::uint32_t, PositionHash> ids;
    ids.reserve(static_cast<std::size_t>(vertices));
    for (int v = 0; v < vertices; ++v)
      positionId[static_cast<std::size_t>(v)] =
          ids.try_emplace(KeyOf(mesh.Positions[v]), static_cast<std::uint32_t>(ids.size())).first->second;
  }
  std::vector<std::array<std::uint32_t, 3>> triangles;
  for (int g = 0; g < mesh.FaceGroupList.Count(); ++g) {
    const auto& group = static_cast<const TFGVertexIndexList&>(*mesh.FaceGroupList.ItemAt(g));
    const int corners = group.PositionIndices.Count() / 3 * 3;
    for (int c = 0; c < corners; c += 3)
      triangles.push_back({positionId[static_cast<std::size_t>(group.PositionIndices[c])],
                           positionId[static_cast<std::size_t>(group.PositionIndices[c + 1])],
                           positionId[static_cast<std::size_t>(group.PositionIndices[c + 2])]});
  }
  struct EdgeUse {
    int count = 0;
    int first = -1, second = -1;
  };
  std::unordered_map<std::uint64_t, EdgeUse> edges;
  edges.reserve(triangles.size() * 3 / 2 + 1);
  for (std::size_t t = 0; t < triangles.size(); ++t)
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t a = triangles[t][static_cast<std::size_t>(k)], b = triangles[t][static_cast<std::size_t>((k + 1) % 3)];
      if (a == b) continue;  // a degenerate triangle's collapsed edge
      EdgeUse& use = edges[(static_cast<std::uint64_t>(std::min(a, b)) << 32) | std::max(a, b)];
      (use.count == 0 ? use.first : use.second) = static_cast<int>(t);
      ++use.count;
    }
  Pieces pieces(static_cast<int>(triangles.size()));
  for (const auto& [edge, use] : edges)
    if (use.count == 2) pieces.Join(use.first, use.second);
  std::vector<int> number(triangles.size(), -1);
  std::vector<int> result(triangles.size());
  pieceCount = 0;
  for (std::size_t t = 0; t < triangles.size(); ++t) {
    int& n = number[static_cast<std::size_t>(pieces.Find(static_cast<int>(t)))];
    if (n < 0) n = pieceCount++;
    result[t] = n;
  }
  return result;
}

void CheckIndexed(const TMeshObject& mesh) {
  // Readers check their indices; a mesh object made in code is trusted no further.
  for (int g = 0; g < mesh.FaceGroupList.Count(); ++g) {
    const auto& group = static_cast<const TFGVertexIndexList&>(*mesh.FaceGroupList.ItemAt(g));
    for (int c = 0; c < group.PositionIndices.Count(); ++c)
      PASEO_ASSERT(group.PositionIndices[c] >= 0 && group.PositionIndices[c] < mesh.Positions.Count());
  }
}

}  // namespace

LoadedModel LoadLevelModel(const std::string& fileName) {
  LoadedModel model;
  model.fileName = fileName;
  TFreeForm loader;
  loader.SetMaterialLibrary(model.materials.get());
  loader.SetIgnoreTextureErrors(true);
  std::error_code error;
  const fs::path path = fs::absolute(fileName, error);
  if (error || !fs::is_regular_file(path))
    throw EModelError(pkFileNotFound, fileName, "File not found: \"" + fileName + "\"", "No se encuentra el modelo \"" + fileName + "\"");
  // A file no reader knows is told with the formats Paseo does read.
  if (FindModelFileFormat(ExtractFileExtension(fileName)) == nullptr) throw NotAModelPaseoReads(fileName);
  const auto warnOnce = [&](MakerWarning warning) {
    const auto said = [&](const MakerWarning& w) { return w.text == warning.text; };
    if (std::none_of(model.warnings.begin(), model.warnings.end(), said)) model.warnings.push_back(std::move(warning));
  };
  try {
    const WorkingDirScope here(path.parent_path());
    loader.LoadModelFile(path.filename().string());
    for (const TLoadWarning& warning : loader.LoadWarningsWithKinds()) {
      // Other warnings of a reader (parts it passes over) are the reader's to word.
      if (warning.kind != pkPictureNotLoaded) {
        warnOnce({warning.kind, warning.file, warning.message});
        continue;
      }
      const std::string& picture = warning.file;
      // A picture that is there but does not read would be lost without a word.
      if (picture.empty() || ResolveFileName(picture))
        throw EModelError(pkDamaged, picture, fileName + ": picture \"" + picture + "\" cannot be read (" + warning.message + ")",
                          "No se puede leer la imagen \"" + picture + "\" del modelo \"" + fileName + "\"");
      // Each material that names the picture tried it; once is enough to say so.
      warnOnce({pkFileNotFound, picture, fileName + ": picture \"" + picture + "\" is not beside the model; its material keeps its colours"});
    }
  } catch (const EModelError&) {
    throw;
  } catch (const std::exception& e) {
    throw EModelError::Unreadable(fileName, e);
  }
  while (loader.MeshObjects.Count() > 0) {
    TMeshObject& first = *loader.MeshObjects.ItemAt(0);
    model.meshes.push_back(loader.MeshObjects.Detach(first));
  }
  return model;
}

EModelError NotAModelPaseoReads(const std::string& fileName) {
  const std::string formats = ModelFileExtensionList();
  return EModelError(pkNotAModel, fileName, fileName + ": not a model Paseo reads (it reads " + formats + ")",
                     "\"" + fileName + "\" no es un modelo que Paseo sepa leer. Paseo lee paseos (.scn) y modelos " + formats + ".");
}

UpAxis ModelUpAxis(const std::string& fileName, UpAxis asked) {
  if (asked != UpAxis::automatic) return asked;
  const ModelFileFormat* format = FindModelFileFormat(ExtractFileExtension(fileName));
  return format != nullptr && format->axes == maZUpByConvention ? UpAxis::z : UpAxis::y;
}

void TurnZUpToYUp(TMeshObject& mesh) {
  for (TAffineVector& p : mesh.Positions) p = {p.x, p.z, -p.y};
  for (TAffineVector& n : mesh.VertexNormals) n = {n.x, n.z, -n.y};
  for (TVector& t : mesh.Tangents) t = {t.x, t.z, -t.y, t.w};
}

std::unique_ptr<TMeshObject> AsIndexedTriangles(std::unique_ptr<TMeshObject> mesh) {
  bool plain = mesh->Layout == mlFaceGroups && std::strcmp(mesh->ClassName(), "TMeshObject") == 0;
  for (int g = 0; plain && g < mesh->FaceGroupList.Count(); ++g) plain = IsPlainTriangleGroup(*mesh->FaceGroupList.ItemAt(g));
  if (plain) {
    CheckIndexed(*mesh);
    return mesh;
  }
  auto result = std::make_unique<TMeshObject>();
  result->MeshName = mesh->MeshName;
  result->Layout = mlFaceGroups;
  const auto addCorners = [&](const std::string& materialKey, std::int32_t lightMapSlot, const TAffineVectorList& corners,
                              const TAffineVectorList& tex, const TAffineVectorList& normals) {
    auto& group = TFGVertexIndexList::CreateAttached(result->FaceGroupList);
    group.MaterialKey = materialKey;
    group.LightMapSlot = lightMapSlot;
    const int count = corners.Count() / 3 * 3;
    const int base = result->Positions.Count();
    group.PositionIndices.SetCapacity(count);
    for (int c = 0; c < count; ++c) {
      result->Positions.Add(corners[c]);
      result->VertexNormals.Add(c < normals.Count() ? normals[c] : TAffineVector{0, 0, 0});
      if (tex.Count() > 0) result->TexturePoints.Add(c < tex.Count() ? tex[c] : TAffineVector{0, 0, 0});
      group.AddIndex(base + c);
    }
  };
  if (mesh->Layout == mlFaceGroups) {
    for (int g = 0; g < mesh->FaceGroupList.Count(); ++g) {
      TFaceGroup& group = *mesh->FaceGroupList.ItemAt(g);
      TAffineVectorList corners, tex, normals;
      group.CollectTriangles(&corners, mesh->TexturePoints.Empty() ? nullptr : &tex,
                             mesh->VertexNormals.Empty() ? nullptr : &normals);
      addCorners(group.MaterialKey, group.LightMapSlot, corners, tex, normals);
    }
  } else {
    TAffineVectorList tex, normals;
    const std::unique_ptr<TAffineVectorList> corners = mesh->CollectTriangles(&tex, &normals);
    addCorners("", -1, *corners, tex, normals);
  }
  // Only texture points that every corner has are kept; the lists stay parallel.
  if (result->TexturePoints.Count() != result->Positions.Count()) result->TexturePoints.Clear();
  return result;
}

namespace {

// The mesh object's triangles dealt into pieceCount new mesh objects by pieceOf (one entry per
// triangle, groups in order), each with the vertices it uses and its share of every face group.
std::vector<std::unique_ptr<TMeshObject>> DealTriangles(const TMeshObject& mesh, const std::vector<int>& pieceOf,
                                                        int pieceCount) {
  std::vector<std::unique_ptr<TMeshObject>> parts(static_cast<std::size_t>(pieceCount));
  // The index of every vertex in the part that took it first (-1: none took it yet). A vertex of
  // an indexed mesh may also belong to other pieces (boxes that touch at a corner share it once
  // their corners are merged): each of those parts gets a copy of its own, found by (part,
  // vertex).
  std::vector<int> remap(static_cast<std::size_t>(mesh.Positions.Count()), -1);
  std::vector<int> owner(static_cast<std::size_t>(mesh.Positions.Count()), -1);
  std::unordered_map<std::uint64_t, int> shared;
  const bool normals = mesh.VertexNormals.Count() == mesh.Positions.Count();
  const bool tex = mesh.TexturePoints.Count() == mesh.Positions.Count();
  const bool lightMap = mesh.LightMapPoints.Count() == mesh.Positions.Count();
  const bool colours = mesh.VertexColors.Count() == mesh.Positions.Count();
  const bool tangents = mesh.Tangents.Count() == mesh.Positions.Count();
  for (int p = 0; p < pieceCount; ++p) {
    auto part = std::make_unique<TMeshObject>();
    part->MeshName = pieceCount == 1 ? mesh.MeshName : mesh.MeshName + "_" + std::to_string(p + 1);
    part->Layout = mlFaceGroups;
    part->IsShown = mesh.IsShown;
    parts[static_cast<std::size_t>(p)] = std::move(part);
  }
  std::size_t triangle = 0;
  for (int g = 0; g < mesh.FaceGroupList.Count(); ++g) {
    const auto& group = static_cast<const TFGVertexIndexList&>(*mesh.FaceGroupList.ItemAt(g));
    // The group's share of each part, made when the part first needs it.
    std::vector<TFGVertexIndexList*> shares(static_cast<std::size_t>(pieceCount), nullptr);
    const int corners = group.PositionIndices.Count() / 3 * 3;
    for (int c = 0; c < corners; c += 3, ++triangle) {
      const int p = pieceOf[triangle];
      TMeshObject& part = *parts[static_cast<std::size_t>(p)];
      TFGVertexIndexList*& share = shares[static_cast<std::size_t>(p)];
      if (share == nullptr) {
        share = &TFGVertexIndexList::CreateAttached(part.FaceGroupList);
        share->MaterialKey = group.MaterialKey;
        share->LightMapSlot = group.LightMapSlot;
      }
      const auto take = [&](int v) {
        const int index = part.Positions.Add(mesh.Positions[v]);
        if (normals) part.VertexNormals.Add(mesh.VertexNormals[v]);
        if (tex) part.TexturePoints.Add(mesh.TexturePoints[v]);
        if (lightMap) part.LightMapPoints.Add(mesh.LightMapPoints[v]);
        if (colours) part.VertexColors.Add(mesh.VertexColors[v]);
        if (tangents) part.Tangents.Add(mesh.Tangents[v]);
        return index;
      };
      for (int k = 0; k < 3; ++k) {
        const int v = group.PositionIndices[c + k];
        const auto at = static_cast<std::size_t>(v);
        if (owner[at] < 0) {
          owner[at] = p;
          remap[at] = take(v);
        }
        if (owner[at] == p) {
          share->AddIndex(remap[at]);
          continue;
        }
        const std::uint64_t key = static_cast<std::uint64_t>(p) << 32 | static_cast<std::uint32_t>(v);
        auto found = shared.find(key);
        if (found == shared.end()) found = shared.emplace(key, take(v)).first;
        share->AddIndex(found->second);
      }
    }
  }
  return parts;
}

}  // namespace

std::vector<std::unique_ptr<TMeshObject>> SplitIntoParts(const TMeshObject& mesh) {
  int pieceCount = 0;
  const std::vector<int> pieceOf = TrianglePieces(mesh, pieceCount);
  return DealTriangles(mesh, pieceOf, pieceCount);
}

std::unique_ptr<TMeshObject> WithoutUnusedVertices(std::unique_ptr<TMeshObject> mesh) {
  std::vector<bool> used(static_cast<std::size_t>(mesh->Positions.Count()), false);
  std::size_t triangles = 0;
  for (int g = 0; g < mesh->FaceGroupList.Count(); ++g) {
    const auto& group = static_cast<const TFGVertexIndexList&>(*mesh->FaceGroupList.ItemAt(g));
    const int corners = group.PositionIndices.Count() / 3 * 3;
    for (int c = 0; c < corners; ++c) used[static_cast<std::size_t>(group.PositionIndices[c])] = true;
    triangles += static_cast<std::size_t>(corners / 3);
  }
  if (std::find(used.begin(), used.end(), false) == used.end()) return mesh;
  auto kept = DealTriangles(*mesh, std::vector<int>(triangles, 0), 1);
  return std::move(kept.front());
}

std::vector<PartBox> PartBoxes(const TMeshObject& mesh) {
  int pieceCount = 0;
  const std::vector<int> pieceOf = TrianglePieces(mesh, pieceCount);
  std::vector<PartBox> boxes(static_cast<std::size_t>(pieceCount), PartBox{{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}});
  std::size_t triangle = 0;
  for (int g = 0; g < mesh.FaceGroupList.Count(); ++g) {
    const auto& group = static_cast<const TFGVertexIndexList&>(*mesh.FaceGroupList.ItemAt(g));
    const int corners = group.PositionIndices.Count() / 3 * 3;
    for (int c = 0; c < corners; c += 3, ++triangle) {
      PartBox& box = boxes[static_cast<std::size_t>(pieceOf[triangle])];
      for (int k = 0; k < 3; ++k) {
        const TAffineVector& p = mesh.Positions[group.PositionIndices[c + k]];
        box.min = MinVector(box.min, p);
        box.max = MaxVector(box.max, p);
      }
    }
  }
  return boxes;
}

}  // namespace paseo

#include "tools/sample/sample_level.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace paseo {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kWallHeight = 2.5f;
constexpr float kWallThickness = 0.3f;

// Texture repeats: the floor's tiles are a metre wide, the bricks half a metre.
constexpr float kFloorRepeat = 4.0f;
constexpr float kBrickRepeatWide = 2.0f, kBrickRepeatHigh = 1.0f;

LevelMaterial Textured(const std::string& name, const std::string& picture, float specular, float shinStrength) {
  LevelMaterial m;
  m.name = name;
  m.textureFile = picture;
  m.specular = {specular, specular, specular};
  m.shinStrength = shinStrength;
  return m;
}

// An axis-aligned box from min to max, each side its own smoothing group so that the
// edges stay sharp, texture coordinates in units of the given repeat.
void AddBox(LevelMesh& mesh, const TAffineVector& lo, const TAffineVector& hi, float repeatU, float repeatV,
            const std::string& sides, const std::string& top) {
  const auto uv = [&](float u0, float v0, float u1, float v1) {
    return std::array<TTexPoint, 4>{TTexPoint{u0 / repeatU, v0 / repeatV}, TTexPoint{u1 / repeatU, v0 / repeatV},
                                    TTexPoint{u1 / repeatU, v1 / repeatV}, TTexPoint{u0 / repeatU, v1 / repeatV}};
  };
  // +z and -z faces, +x and -x faces, then the top; the bottom stands on the floor unseen.
  mesh.AddQuad({{{lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}}},
               uv(lo.x, lo.y, hi.x, hi.y), 1, sides);
  mesh.AddQuad({{{hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}}},
               uv(-hi.x, lo.y, -lo.x, hi.y), 2, sides);
  mesh.AddQuad({{{hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}}},
               uv(-hi.z, lo.y, -lo.z, hi.y), 4, sides);
  mesh.AddQuad({{{lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z}}},
               uv(lo.z, lo.y, hi.z, hi.y), 8, sides);
  mesh.AddQuad({{{lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}}},
               uv(lo.x, -hi.z, hi.x, -lo.z), 16, top);
}

// A straight wall along its own x axis, centred on its origin, standing on y = 0.
LevelModel Wall(const std::string& fileName, float length) {
  LevelMaterial top;
  top.name = "Remate";
  top.ambient = {0.35f, 0.33f, 0.3f};
  top.diffuse = {0.55f, 0.52f, 0.48f};
  top.specular = {0.1f, 0.1f, 0.1f};
  LevelModel model{fileName, {Textured("Pared", "pared.jpg", 0.15f, 0.9f), top}, {}};
  LevelMesh mesh;
  mesh.name = "Pared";
  AddBox(mesh, {-length / 2, 0, -kWallThickness / 2}, {length / 2, kWallHeight, kWallThickness / 2}, kBrickRepeatWide,
         kBrickRepeatHigh, "Pared", "Remate");
  model.meshes.push_back(std::move(mesh));
  return model;
}

// A round pillar on a square base under a square capital, centred on its origin.
LevelModel Pillar() {
  LevelMaterial base;
  base.name = "Basa";
  base.ambient = {0.45f, 0.43f, 0.4f};
  base.diffuse = {0.7f, 0.68f, 0.64f};
  LevelModel model{"columna.3ds", {Textured("Columna", "columna.bmp", 0.6f, 0.7f), base}, {}};
  LevelMesh shaft;
  shaft.name = "Fuste";
  constexpr int kSides = 16;
  constexpr float kRadius = 0.28f, kBottom = 0.25f, kTop = kWallHeight - 0.2f;
  // Shared vertices round the shaft, all in smoothing group 1: it shades round. The seam
  // column is doubled for its texture coordinates only.
  for (int k = 0; k <= kSides; ++k) {
    const float a = 2 * kPi * static_cast<float>(k) / kSides;
    const float u = static_cast<float>(k) / kSides;
    shaft.AddVertex({kRadius * std::cos(a), kBottom, kRadius * std::sin(a)}, {u, 0});
    shaft.AddVertex({kRadius * std::cos(a), kTop, kRadius * std::sin(a)}, {u, 1});
  }
  for (int k = 0; k < kSides; ++k) {
    const auto b0 = static_cast<std::uint16_t>(2 * k), t0 = static_cast<std::uint16_t>(2 * k + 1);
    const auto b1 = static_cast<std::uint16_t>(2 * k + 2), t1 = static_cast<std::uint16_t>(2 * k + 3);
    // Angles grow from +x towards +z, so seen from outside the next column lies to the left.
    shaft.AddFace(b0, t1, b1, 1, "Columna");
    shaft.AddFace(b0, t0, t1, 1, "Columna");
  }
  LevelMesh ends;
  ends.name = "Basa";
  AddBox(ends, {-0.4f, 0, -0.4f}, {0.4f, kBottom, 0.4f}, 0.8f, 0.8f, "Basa", "Basa");
  AddBox(ends, {-0.35f, kTop, -0.35f}, {0.35f, kWallHeight, 0.35f}, 0.7f, 0.7f, "Basa", "Basa");
  model.meshes.push_back(std::move(shaft));
  model.meshes.push_back(std::move(ends));
  return model;
}

// A crate of one unit, centred on its origin, standing on y = 0; every side shows the whole
// picture.
LevelModel Crate() {
  LevelModel model{"caja.3ds", {Textured("Caja", "caja.bmp", 0.1f, 0.95f)}, {}};
  LevelMesh mesh;
  mesh.name = "Caja";
  constexpr float h = 0.5f;
  const std::array<TTexPoint, 4> whole{TTexPoint{0, 0}, TTexPoint{1, 0}, TTexPoint{1, 1}, TTexPoint{0, 1}};
  // Smoothing word 0 everywhere: every face flat, each with its own copies of the corners.
  mesh.AddQuad({{{-h, 0, h}, {h, 0, h}, {h, 1, h}, {-h, 1, h}}}, whole, 0, "Caja");
  mesh.AddQuad({{{h, 0, -h}, {-h, 0, -h}, {-h, 1, -h}, {h, 1, -h}}}, whole, 0, "Caja");
  mesh.AddQuad({{{h, 0, h}, {h, 0, -h}, {h, 1, -h}, {h, 1, h}}}, whole, 0, "Caja");
  mesh.AddQuad({{{-h, 0, -h}, {-h, 0, h}, {-h, 1, h}, {-h, 1, -h}}}, whole, 0, "Caja");
  mesh.AddQuad({{{-h, 1, h}, {h, 1, h}, {h, 1, -h}, {-h, 1, -h}}}, whole, 0, "Caja");
  model.meshes.push_back(std::move(mesh));
  return model;
}

TAffineVector Heading(float degrees) {
  // Turned from +z towards +x, as the viewer's Turn does for negative angles.
  return {std::sin(DegToRad(degrees)), 0, std::cos(DegToRad(degrees))};
}

}  // namespace

// The floor: one grid of shared vertices (all faces in smoothing group 1), top at y = 0,
// centred on its own origin.
LevelModel Floor(float width, float depth) {
  LevelModel model{"suelo.3ds", {Textured("Suelo", "suelo.jpg", 0.3f, 0.85f)}, {}};
  LevelMesh mesh;
  mesh.name = "Suelo";
  const int nx = static_cast<int>(std::ceil(width / 2)), nz = static_cast<int>(std::ceil(depth / 2));
  mesh.AddGrid(
      nx, nz,
      [&](int i, int j) {
        const float x = -width / 2 + width * static_cast<float>(i) / static_cast<float>(nx);
        const float z = -depth / 2 + depth * static_cast<float>(j) / static_cast<float>(nz);
        return std::pair{TAffineVector{x, 0, z}, TTexPoint{x / kFloorRepeat, -z / kFloorRepeat}};
      },
      1, "Suelo");
  model.meshes.push_back(std::move(mesh));
  return model;
}

void LevelMesh::AddGrid(int columns, int rows,
                        const std::function<std::pair<TAffineVector, TTexPoint>(int i, int j)>& vertex,
                        std::uint32_t smoothingWord, const std::string& material) {
  const std::size_t first = vertices.size();
  for (int j = 0; j <= rows; ++j)
    for (int i = 0; i <= columns; ++i) {
      const auto [position, uv] = vertex(i, j);
      AddVertex(position, uv);
    }
  const auto at = [&](int i, int j) {
    return static_cast<std::uint16_t>(first + static_cast<std::size_t>(j * (columns + 1) + i));
  };
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < columns; ++i) {
      AddFace(at(i, j), at(i, j + 1), at(i + 1, j + 1), smoothingWord, material);
      AddFace(at(i, j), at(i + 1, j + 1), at(i + 1, j), smoothingWord, material);
    }
}

void LevelMesh::AddQuad(const std::array<TAffineVector, 4>& corners, const std::array<TTexPoint, 4>& uv,
                        std::uint32_t smoothingWord, const std::string& material) {
  const std::uint16_t a = AddVertex(corners[0], uv[0]), b = AddVertex(corners[1], uv[1]);
  const std::uint16_t c = AddVertex(corners[2], uv[2]), d = AddVertex(corners[3], uv[3]);
  AddFace(a, b, c, smoothingWord, material);
  AddFace(a, c, d, smoothingWord, material);
}

std::uint16_t LevelMesh::AddVertex(const TAffineVector& position, const TTexPoint& uv) {
  vertices.push_back(position);
  texCoords.push_back(uv);
  return static_cast<std::uint16_t>(vertices.size() - 1);
}

void LevelMesh::AddFace(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint32_t smoothingWord,
                        const std::string& material) {
  const auto index = static_cast<std::uint16_t>(faces.size());
  faces.push_back({a, b, c});
  smoothing.push_back(smoothingWord);
  for (Group& group : groups)
    if (group.material == material) {
      group.faces.push_back(index);
      return;
    }
  groups.push_back({material, {index}});
}

SampleLayout BuildLevel() {
  SampleLayout layout;
  // Two rooms of ten by ten units joined by a corridor three units wide, walls on the lines
  // x = -12, -2, 4, 14 and z = -5, 5 (rooms) and z = -1.5, 1.5 (corridor).
  constexpr float t = kWallThickness;
  layout.models.push_back(Floor(26.6f, 10.6f));
  layout.pieces.push_back({"Suelo", "suelo.3ds", {1, 0, 0}});

  // Each wall is its own mesh around its own origin, so that its collision box is the wall's
  // own; walls of one length share a file. Walls along z are turned a quarter round.
  struct Segment {
    float x, z, length;
    bool alongZ;
  };
  const Segment segments[] = {
      {-7, 5, 10 + t, false},        {-7, -5, 10 + t, false},       {-12, 0, 10 - t, true},
      {-2, 3.25f, 3.5f - t, true},   {-2, -3.25f, 3.5f - t, true},  {1, 1.5f, 6 + t, false},
      {1, -1.5f, 6 + t, false},      {4, 3.25f, 3.5f - t, true},    {4, -3.25f, 3.5f - t, true},
      {9, 5, 10 + t, false},         {9, -5, 10 + t, false},        {14, 0, 10 - t, true},
  };
  std::map<int, std::string> wallFiles;
  int wallNumber = 0;
  for (const Segment& s : segments) {
    const int centimetres = static_cast<int>(std::lround(s.length * 100));
    auto [file, added] = wallFiles.try_emplace(centimetres, "pared_" + std::to_string(centimetres) + ".3ds");
    if (added) layout.models.push_back(Wall(file->second, s.length));
    layout.pieces.push_back({"Pared" + std::to_string(++wallNumber), file->second, {s.x, 0, s.z},
                             s.alongZ ? TAffineVector{1, 0, 0} : TAffineVector{0, 0, 1}});
  }

  layout.models.push_back(Pillar());
  const TAffineVector pillars[] = {{-9.5f, 0, 2.5f}, {-9.5f, 0, -2.5f}, {-4.5f, 0, 2.5f}, {-4.5f, 0, -2.5f}};
  for (int i = 0; i < 4; ++i) layout.pieces.push_back({"Columna" + std::to_string(i + 1), "columna.3ds", pillars[i]});

  // Crates: a stack in each room's corner and some strays, turned a little as people leave
  // them. A stacked crate stands on the one below (its origin at that crate's top).
  layout.models.push_back(Crate());
  struct Placed {
    TAffineVector at;
    float heading, scale;
  };
  const Placed crates[] = {
      {{6.2f, 0, 3.9f}, 5, 1},     {{7.35f, 0, 4.0f}, -8, 1},   {{6.3f, 1, 3.9f}, 22, 0.8f},
      {{12.6f, 0, -3.6f}, 12, 1},  {{12.9f, 0, -2.3f}, -5, 0.7f}, {{11.4f, 0, -3.9f}, 30, 0.7f},
      {{10.2f, 0, 1.2f}, 45, 1},   {{-10.9f, 0, -3.9f}, 15, 0.8f}, {{-3.2f, 0, 4.0f}, -20, 0.7f},
  };
  int crateNumber = 0;
  for (const Placed& c : crates)
    layout.pieces.push_back({"Caja" + std::to_string(++crateNumber), "caja.3ds", c.at, Heading(c.heading), c.scale});

  layout.start = {-7, 0, 0};
  layout.startDirection = {1, 0, 0};
  layout.openPlaces = {{-7, 0, 0},  {-10.8f, 0, 0}, {-7, 0, 4},   {-7, 0, -4},  {-3, 0, 0}, {-2, 0, 0},
                       {1, 0, 0},   {4, 0, 0},      {6, 0, 0},    {9, 0, 0},    {9, 0, -3}, {13, 0, 0},
                       {8, 0, 2.5f}, {-7, 0, 2.5f}, {-9.5f, 0, 0}};
  return layout;
}

LevelModel WholeLevelModel(const SampleLayout& layout, bool merged) {
  LevelModel whole{merged ? "nivel_unido.3ds" : "nivel.3ds", {}, {}};
  std::map<std::string, const LevelModel*> models;
  for (const LevelModel& model : layout.models) {
    models[model.fileName] = &model;
    for (const LevelMaterial& material : model.materials)
      if (std::none_of(whole.materials.begin(), whole.materials.end(),
                       [&](const LevelMaterial& m) { return m.name == material.name; }))
        whole.materials.push_back(material);
  }
  LevelMesh* target = nullptr;
  for (const LevelPiece& piece : layout.pieces) {
    if (target == nullptr || !merged) {
      whole.meshes.emplace_back();
      target = &whole.meshes.back();
      target->name = merged ? "Nivel" : piece.objectName;
    }
    // The freeform's frame: x = up x direction, y = up, z = direction, each scaled.
    const TAffineVector z = piece.direction, y{0, 1, 0}, x{z.z, 0, -z.x};
    for (const LevelMesh& mesh : models.at(piece.modelFile)->meshes) {
      const auto base = static_cast<std::uint16_t>(target->vertices.size());
      for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
        const TAffineVector& p = mesh.vertices[v];
        // Stored z up, as 3D Studio's world is: the walkthrough's (x, y, z) is the file's (x, -z, y).
        const TAffineVector q = piece.position + (x * p.x + y * p.y + z * p.z) * piece.scale;
        target->AddVertex({q.x, -q.z, q.y}, mesh.texCoords[v]);
      }
      for (const LevelMesh::Group& group : mesh.groups)
        for (std::uint16_t f : group.faces) {
          const auto& face = mesh.faces[f];
          target->AddFace(static_cast<std::uint16_t>(base + face[0]), static_cast<std::uint16_t>(base + face[1]),
                          static_cast<std::uint16_t>(base + face[2]), mesh.smoothing[f], group.material);
        }
    }
  }
  return whole;
}

}  // namespace paseo

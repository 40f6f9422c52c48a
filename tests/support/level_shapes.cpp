#include "support/level_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace paseo::test {

namespace {

ShapeObject Box(const std::string& name, TAffineVector lo, TAffineVector hi) {
  ShapeObject object{name, {}};
  AddShapeBox(object, lo, hi);
  return object;
}

// Walls 0.2 thick and height high round x0..x1, z0..z1 (outside faces there), from y0.
void AddWalls(ShapeObject& walls, float x0, float x1, float z0, float z1, float y0, float height) {
  const float t = 0.2f, y1 = y0 + height;
  AddShapeBox(walls, {x0, y0, z0}, {x1, y1, z0 + t});
  AddShapeBox(walls, {x0, y0, z1 - t}, {x1, y1, z1});
  AddShapeBox(walls, {x0, y0, z0 + t}, {x0 + t, y1, z1 - t});
  AddShapeBox(walls, {x1 - t, y0, z0 + t}, {x1, y1, z1 - t});
}

// A wall across x = x, from z0 to z1, with a door from doorZ0 to doorZ1 up to doorTop.
void AddPartition(ShapeObject& walls, float x, float z0, float z1, float doorZ0, float doorZ1, float doorTop, float height) {
  AddShapeBox(walls, {x - 0.1f, 0, z0}, {x + 0.1f, height, doorZ0});
  AddShapeBox(walls, {x - 0.1f, 0, doorZ1}, {x + 0.1f, height, z1});
  AddShapeBox(walls, {x - 0.1f, doorTop, doorZ0}, {x + 0.1f, height, doorZ1});
}

}  // namespace

void AddShapeBox(ShapeObject& object, TAffineVector lo, TAffineVector hi) {
  const float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
  object.quads.push_back({{{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}}});
  object.quads.push_back({{{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}});
  object.quads.push_back({{{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}});
  object.quads.push_back({{{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}}});
  object.quads.push_back({{{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}});
  object.quads.push_back({{{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}}});
}

LevelShape ThickSlab() { return {"losa_gruesa", {Box("Losa", {-10, 0, -10}, {10, 1, 10})}, {-3, 0.99f, -3}, {3, 1.01f, 3}}; }

LevelShape FloorWithSkirt() {
  ShapeObject ground{"Terreno", {}};
  // A floor of 3 m squares, as a terrain's grid is, and a skirt hanging from its edges.
  for (int i = 0; i < 10; ++i)
    for (int k = 0; k < 10; ++k) {
      const float x0 = -15 + 3.0f * static_cast<float>(i), z0 = -15 + 3.0f * static_cast<float>(k);
      ground.quads.push_back({{{x0, 0, z0}, {x0, 0, z0 + 3}, {x0 + 3, 0, z0 + 3}, {x0 + 3, 0, z0}}});
    }
  ShapeObject skirt{"Faldon", {}};
  skirt.quads.push_back({{{-15, -5, -15}, {-15, 0, -15}, {15, 0, -15}, {15, -5, -15}}});
  skirt.quads.push_back({{{-15, -5, 15}, {15, -5, 15}, {15, 0, 15}, {-15, 0, 15}}});
  skirt.quads.push_back({{{-15, -5, -15}, {-15, -5, 15}, {-15, 0, 15}, {-15, 0, -15}}});
  skirt.quads.push_back({{{15, -5, -15}, {15, 0, -15}, {15, 0, 15}, {15, -5, 15}}});
  return {"faldon", {ground, skirt}, {-3, -0.01f, -3}, {3, 0.01f, 3}};
}

LevelShape RaisedTerrace() {
  return {"terraza", {Box("Suelo", {-10, -0.2f, -10}, {10, 0, 10}), Box("Terraza", {4, 0, 4}, {10, 1.0f, 10})}, {-4, -0.01f, -4}, {4, 0.01f, 4}};
}

LevelShape HouseOnSiteSlab() {
  // The house x -5..5, z -4..4, its front door (0.9 by 2.1) in the south wall, a roof at 3; a
  // wall at x = 1 parts a large room from a small one, with a door between them.
  ShapeObject walls{"Muros", {}};
  AddShapeBox(walls, {-5, 0, -4}, {-0.45f, 3, -3.8f});
  AddShapeBox(walls, {0.45f, 0, -4}, {5, 3, -3.8f});
  AddShapeBox(walls, {-0.45f, 2.1f, -4}, {0.45f, 3, -3.8f});
  AddShapeBox(walls, {-5, 0, 3.8f}, {5, 3, 4});
  AddShapeBox(walls, {-5, 0, -3.8f}, {-4.8f, 3, 3.8f});
  AddShapeBox(walls, {4.8f, 0, -3.8f}, {5, 3, 3.8f});
  AddPartition(walls, 1, -3.8f, 3.8f, 1, 1.9f, 2.1f, 3);
  return {"casa_en_parcela",
          {Box("Parcela", {-15, -1, -15}, {15, 0, 15}), walls, Box("Tejado", {-5.2f, 3, -4.2f}, {5.2f, 3.2f, 4.2f})},
          {-4.8f, -0.01f, -3.8f},
          {0.9f, 0.01f, 3.8f}};
}

LevelShape WallsBelowTheFloor() {
  ShapeObject walls{"Muros", {}};
  AddWalls(walls, -10.2f, 10.2f, -10.2f, 10.2f, -3, 6);
  return {"muros_bajo_el_suelo", {Box("Suelo", {-10, -0.2f, -10}, {10, 0, 10}), walls}, {-4, -0.01f, -4}, {4, 0.01f, 4}};
}

LevelShape Ball() {
  ShapeObject ball{"Bola", {}};
  constexpr int kAround = 16, kUp = 12;
  constexpr float kPi = 3.14159265f;
  const auto at = [](int i, int k) {
    const float theta = 2 * kPi * static_cast<float>(i) / kAround, phi = kPi * static_cast<float>(k) / kUp;
    return TAffineVector{0.5f * std::sin(phi) * std::cos(theta), 0.5f - 0.5f * std::cos(phi), 0.5f * std::sin(phi) * std::sin(theta)};
  };
  for (int i = 0; i < kAround; ++i)
    for (int k = 0; k < kUp; ++k) ball.quads.push_back({{at(i, k), at(i + 1, k), at(i + 1, k + 1), at(i, k + 1)}});
  return {"bola", {ball}, {-5, -0.01f, -5}, {5, 0.01f, 5}};
}

LevelShape Slope() {
  // A plate 0.2 thick rising 30 degrees along x, 10 long and 6 wide.
  const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
  const auto p = [&](float along, float across, float down) { return TAffineVector{along * c + down * s, along * s - down * c, across}; };
  ShapeObject plate{"Rampa", {}};
  plate.quads.push_back({{p(0, -3, 0), p(0, 3, 0), p(10, 3, 0), p(10, -3, 0)}});
  plate.quads.push_back({{p(0, -3, 0.2f), p(10, -3, 0.2f), p(10, 3, 0.2f), p(0, 3, 0.2f)}});
  plate.quads.push_back({{p(0, -3, 0), p(10, -3, 0), p(10, -3, 0.2f), p(0, -3, 0.2f)}});
  plate.quads.push_back({{p(0, 3, 0), p(0, 3, 0.2f), p(10, 3, 0.2f), p(10, 3, 0)}});
  plate.quads.push_back({{p(0, -3, 0), p(0, -3, 0.2f), p(0, 3, 0.2f), p(0, 3, 0)}});
  plate.quads.push_back({{p(10, -3, 0), p(10, 3, 0), p(10, 3, 0.2f), p(10, -3, 0.2f)}});
  return {"rampa", {plate}, {0.2f, -0.1f, -2.8f}, {8.6f, 5.0f, 2.8f}};
}

LevelShape TwoRoomsNarrowDoor() {
  ShapeObject walls{"Muros", {}};
  AddWalls(walls, -8, 8, -4, 4, 0, 3);
  AddPartition(walls, 1.5f, -3.8f, 3.8f, -0.225f, 0.225f, 2.1f, 3);
  return {"puerta_estrecha", {Box("Suelo", {-8, -0.2f, -4}, {8, 0, 4}), walls}, {-7.8f, -0.01f, -3.8f}, {1.4f, 0.01f, 3.8f}};
}

LevelShape StrayFarOut() {
  ShapeObject stray{"Suelto", {}};
  stray.quads.push_back({{{10000, 0, 0}, {10000, 1, 0}, {10000, 1, 1}, {10000, 1, 1}}});
  return {"suelto_lejos", {Box("Suelo", {-5, -0.2f, -5}, {5, 0, 5}), stray}, {-2, -0.01f, -2}, {2, 0.01f, 2}};
}

LevelShape DeadEndCorridor() {
  // The corridor x -0.6..0.6 inside, z 0..8, its end wall at z 8, a ceiling at 2.6; open at
  // z = 0 onto a floor 12 x 20.
  ShapeObject walls{"Pasillo", {}};
  AddShapeBox(walls, {-0.8f, 0, 0}, {-0.6f, 2.6f, 8});
  AddShapeBox(walls, {0.6f, 0, 0}, {0.8f, 2.6f, 8});
  AddShapeBox(walls, {-0.8f, 0, 8}, {0.8f, 2.6f, 8.2f});
  return {"pasillo_sin_salida",
          {Box("Suelo", {-6, -0.2f, -8}, {6, 0, 12}), walls, Box("Techo", {-0.8f, 2.6f, 0}, {0.8f, 2.8f, 8.2f})},
          {-6, -0.01f, -8},
          {6, 0.01f, 12}};
}

std::string WriteShapeObj(const std::string& dir, const LevelShape& shape, const ShapeObjStyle& style) {
  // Appended piece by piece: GCC 12 warns wrongly of overlapping copies in a chain of +.
  std::string obj = "# ";
  obj.append(shape.name).append("\n");
  int vertices = 0, normals = 0;
  char line[160];
  const auto stored = [&](const TAffineVector& v) { return style.zUp ? TAffineVector{v.x, -v.z, v.y} : v; };
  for (const ShapeObject& object : shape.objects) {
    obj.append("o ").append(object.name).append("\n");
    for (const ShapeQuad& quad : object.quads) {
      std::vector<int> corners;
      for (std::size_t i = 0; i < 4; ++i) {
        // A corner that repeats the one before (a sphere's pole) is left out.
        if (i > 0 && quad[i].x == quad[i - 1].x && quad[i].y == quad[i - 1].y && quad[i].z == quad[i - 1].z) continue;
        const TAffineVector v = stored(quad[i] * style.scale);
        std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z));
        obj += line;
        corners.push_back(++vertices);
      }
      if (style.normals) {
        const TAffineVector n = stored(Normalized(Cross(quad[1] - quad[0], quad[2] - quad[0])));
        std::snprintf(line, sizeof line, "vn %.9g %.9g %.9g\n", static_cast<double>(n.x), static_cast<double>(n.y), static_cast<double>(n.z));
        obj += line;
        ++normals;
      }
      if (style.clockwise) std::reverse(corners.begin(), corners.end());
      std::string face = "f";
      for (const int c : corners) {
        face.append(" ").append(std::to_string(c));
        if (style.normals) face.append("//").append(std::to_string(normals));
      }
      obj.append(face).append("\n");
    }
  }
  std::string path = dir;
  path.append("/").append(shape.name).append(".obj");
  std::ofstream(path, std::ios::binary) << obj;
  return path;
}

}  // namespace paseo::test

#include "house_model.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tools/sample/sample_files.h"
#include "writers/collada_writer.h"
#include "writers/gltf_writer.h"
#include "writers/ply_writer.h"
#include "writers/stl_writer.h"

namespace paseo::test {

namespace {

// The six faces of a box, each counter-clockwise seen from outside.
void AddBox(HouseMesh& mesh, TAffineVector lo, TAffineVector hi) {
  // lo must lie below hi on each axis: swapping the two on a single axis would turn the faces
  // inward.
  const float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
  mesh.quads.push_back({{{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}}});  // top, +y
  mesh.quads.push_back({{{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}});  // bottom, -y
  mesh.quads.push_back({{{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}});  // +x
  mesh.quads.push_back({{{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}}});  // -x
  mesh.quads.push_back({{{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}});  // +z
  mesh.quads.push_back({{{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}}});  // -z
}

// Crosses the edges from corner 0 to corners 1 and 2, so the winding decides the sign. A top face
// gives u = (0, 0, dz) and v = (dx, 0, dz), hence (0, dz·dx, 0), which normalises to +y. Corner 3
// is not read; the quad must be flat.
TAffineVector QuadNormal(const std::array<TAffineVector, 4>& q) {
  const TAffineVector u = q[1] - q[0], v = q[2] - q[0];
  return Normalized(TAffineVector{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x});
}

void AddWalls(HouseMesh& walls, float bottom, float top) {
  const float t = 0.2f;
  AddBox(walls, {0, bottom, 0}, {10, top, t});      // south
  AddBox(walls, {0, bottom, 8 - t}, {10, top, 8});  // north
  // West and east stop short of the corners, at z 0.2 and 7.8, so they meet the long walls face to
  // face without overlapping them.
  AddBox(walls, {0, bottom, t}, {t, top, 8 - t});   // west
  AddBox(walls, {10 - t, bottom, t}, {10, top, 8 - t});  // east
  // The inner wall, with its door at z 3..3.9 (a lintel above 2.0).
  AddBox(walls, {4.9f, bottom, t}, {5.1f, top, 3});
  AddBox(walls, {4.9f, bottom, 3.9f}, {5.1f, top, 8 - t});
  // The lintel needs top above bottom + 2: it spans y 2.2..3.0 downstairs and 5.2..6.0 upstairs.
  AddBox(walls, {4.9f, bottom + 2.0f, 3}, {5.1f, top, 3.9f});
}

// The house's meshes as glTF primitives, each dressed in the model's material of its name.
std::string HouseGlb(const House& house, GltfOutModel model) {
  for (const HouseMesh& source : house.meshes) {
    GltfOutPrimitive p;
    for (const auto& quad : source.quads) {
      const auto base = static_cast<std::uint32_t>(p.positions.size() / 3);
      const TAffineVector n = QuadNormal(quad);
      for (const TAffineVector& corner : quad) {
        p.positions.insert(p.positions.end(), {corner.x, corner.y, corner.z});
        p.normals.insert(p.normals.end(), {n.x, n.y, n.z});
      }
      p.indices.insert(p.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    for (std::size_t m = 0; m < model.materials.size(); ++m)
      if (model.materials[m].name == source.material) p.material = static_cast<int>(m);
    model.meshes.push_back({source.name, {p}});
  }
  return GlbFile(model);
}

}  // namespace

// Each part starts at the height where the one below ends: 0.2, 3.0, 3.2, 6.0. Changing one means
// changing its neighbours, and also House's height and slabTop, which are fixed defaults rather
// than computed here.
House MakeHouse() {
  House house;
  HouseMesh ground{"Losa_PB", "Suelo", {}};
  AddBox(ground, {0, 0, 0}, {10, 0.2f, 8});
  HouseMesh wallsDown{"Muros_PB", "Pared", {}};
  AddWalls(wallsDown, 0.2f, 3.0f);
  HouseMesh upper{"Losa_P1", "Suelo", {}};
  // The upper slab round the stair's opening (x 5.5..9.8, z 0.2..1.2).
  AddBox(upper, {0, 3.0f, 0}, {5.5f, 3.2f, 8});
  // The four boxes tile the floor without overlap: 44 + 30.6 + 0.24 + 0.86 = 75.7, which is 80
  // less the opening's 4.3 × 1.0.
  AddBox(upper, {5.5f, 3.0f, 1.2f}, {10, 3.2f, 8});
  AddBox(upper, {9.8f, 3.0f, 0}, {10, 3.2f, 1.2f});
  AddBox(upper, {5.5f, 3.0f, 0}, {9.8f, 3.2f, 0.2f});
  HouseMesh wallsUp{"Muros_P1", "Pared", {}};
  AddWalls(wallsUp, 3.2f, 6.0f);
  HouseMesh stair{"Escalera", "Madera", {}};
  // 15 steps of 0.2 from the ground slab's top to the upper slab's, 0.28 deep.
  for (int i = 0; i < 15; ++i) {
    // Each step is a full column standing on the ground slab. The last, i = 14, spans x 9.42..9.7,
    // inside the opening, and its top is 0.2 + 3.0 = 3.2, flush with the upper slab.
    const float x = 5.5f + 0.28f * static_cast<float>(i);
    AddBox(stair, {x, 0.2f, 0.2f}, {x + 0.28f, 0.2f + 0.2f * static_cast<float>(i + 1), 1.2f});
  }
  house.meshes = {ground, wallsDown, upper, wallsUp, stair};
  return house;
}

std::string WriteHouse3DS(const std::string& dir) {
  const House house = MakeHouse();
  LevelModel model{"casa.3ds", {}, {}};
  for (const char* name : {"Suelo", "Pared", "Madera"}) {
    LevelMaterial material;
    material.name = name;
    model.materials.push_back(material);
  }
  for (const HouseMesh& source : house.meshes) {
    LevelMesh mesh;
    mesh.name = source.name;
    for (const auto& quad : source.quads) {
      // The axis change is a rotation, not a mirror, so the corner order still winds the same way:
      // (10, 3, 8) is stored as (10, -8, 3).
      std::array<TAffineVector, 4> stored;
      // z up: the house's (x, y, z) is the file's (x, -z, y).
      for (int i = 0; i < 4; ++i) stored[static_cast<std::size_t>(i)] = {quad[static_cast<std::size_t>(i)].x, -quad[static_cast<std::size_t>(i)].z, quad[static_cast<std::size_t>(i)].y};
      mesh.AddQuad(stored, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, 0, source.material);
    }
    model.meshes.push_back(mesh);
  }
  const std::string path = dir + "/casa.3ds";
  // The temporary stream closes at the end of this statement, before the path is returned to a
  // caller who may open the file.
  std::ofstream(path, std::ios::binary) << LevelModelFile(model);
  return path;
}

std::string WriteHouseGlb(const std::string& dir) {
  const House house = MakeHouse();
  GltfOutModel model;
  for (const char* name : {"Suelo", "Pared", "Madera"}) model.materials.push_back({name, {0.8f, 0.75f, 0.7f, 1}, "", "", "", false, false});
  const std::string path = dir + "/casa.glb";
  std::ofstream(path, std::ios::binary) << HouseGlb(house, model);
  return path;
}

std::string WriteFurnishedHouseGlb(const std::string& dir, bool withTable) {
  House house = MakeHouse();
  if (withTable) {
    HouseMesh table{"Mesa", "Mesa", {}};
    AddBox(table, {1.8f, 3.9f, 3.4f}, {3.2f, 3.95f, 4.4f});
    for (const float x : {1.85f, 3.1f})
      for (const float z : {3.45f, 4.3f}) AddBox(table, {x, 3.2f, z}, {x + 0.05f, 3.9f, z + 0.05f});
    house.meshes.push_back(table);
  }
  const auto linear = [](int c) {
    const double v = c / 255.0;
    return static_cast<float>(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
  };
  const auto colour = [&](const std::array<int, 3>& c) { return std::array<float, 4>{linear(c[0]), linear(c[1]), linear(c[2]), 1}; };
  GltfOutModel model;
  for (const auto& [name, c] : {std::pair{"Suelo", kFloorColour}, {"Pared", kWallColour}, {"Madera", kWoodColour}, {"Mesa", kTableColour}})
    model.materials.push_back({name, colour(c), "", "", "", false, false});
  const std::string path = dir + (withTable ? "/casa_amueblada.glb" : "/casa_vacia.glb");
  std::ofstream(path, std::ios::binary) << HouseGlb(house, model);
  return path;
}

std::string WriteHouseObj(const std::string& dir) {
  const House house = MakeHouse();
  std::string obj = "# casa\nmtllib casa.mtl\n";
  std::string mtl;
  for (const char* name : {"Suelo", "Pared", "Madera"}) mtl += std::string("newmtl ") + name + "\nKd 0.8 0.75 0.7\n";
  // OBJ indices run through the whole file and do not restart at each object, so both counters
  // live outside the mesh loop.
  int vertices = 0, normals = 0;
  char line[160];
  for (const HouseMesh& source : house.meshes) {
    obj += "o " + source.name + "\nusemtl " + source.material + "\n";
    for (const auto& quad : source.quads) {
      for (const TAffineVector& corner : quad) {
        std::snprintf(line, sizeof line, "v %g %g %g\n", static_cast<double>(corner.x), static_cast<double>(corner.y), static_cast<double>(corner.z));
        obj += line;
      }
      const TAffineVector n = QuadNormal(quad);
      std::snprintf(line, sizeof line, "vn %g %g %g\n", static_cast<double>(n.x), static_cast<double>(n.y), static_cast<double>(n.z));
      obj += line;
      ++normals;
      // Indices start at 1; normals is already raised here, vertices only afterwards. The second
      // quad gives f 5//2 6//2 7//2 8//2, the empty middle slot meaning no texture coordinates.
      std::snprintf(line, sizeof line, "f %d//%d %d//%d %d//%d %d//%d\n", vertices + 1, normals, vertices + 2, normals, vertices + 3, normals,
                    vertices + 4, normals);
      obj += line;
      vertices += 4;
    }
  }
  std::ofstream(dir + "/casa.mtl", std::ios::binary) << mtl;
  const std::string path = dir + "/casa.obj";
  std::ofstream(path, std::ios::binary) << obj;
  return path;
}

std::string WriteHouseDae(const std::string& dir) {
  const House house = MakeHouse();
  // As SketchUp writes it: inches, z up; the house's (x, y, z) in metres is the file's
  // (x, -z, y) / 0.0254.
  ColladaOutModel model;
  model.unit = "0.0254";
  model.upAxis = "Z_UP";
  for (const char* name : {"Suelo", "Pared", "Madera"}) model.materials.push_back({.id = name, .name = name, .diffuse = {0.8f, 0.75f, 0.7f, 1}});
  for (const HouseMesh& source : house.meshes) {
    ColladaOutGeometry geometry{.id = source.name + "-mesh"};
    ColladaOutPrimitive polygons{.kind = "polylist", .material = "material"};
    for (const auto& quad : source.quads) {
      const TAffineVector n = QuadNormal(quad);
      const int base = static_cast<int>(geometry.positions.size());
      for (const TAffineVector& corner : quad) {
        geometry.positions.push_back(TAffineVector{corner.x, -corner.z, corner.y} * (1 / 0.0254f));
        geometry.normals.push_back({n.x, -n.z, n.y});
      }
      polygons.faces.push_back({base, base + 1, base + 2, base + 3});
    }
    geometry.primitives.push_back(polygons);
    model.geometries.push_back(geometry);
    model.scene.push_back({.id = source.name, .name = source.name, .geometries = {source.name + "-mesh"}, .bindings = {{"material", source.material}}});
  }
  const std::string path = dir + "/casa.dae";
  std::ofstream(path, std::ios::binary) << WriteCollada(model);
  return path;
}

std::string WriteHousePly(const std::string& dir) {
  const House house = MakeHouse();
  PlyOutModel model;
  model.format = "binary_little_endian";
  for (const HouseMesh& source : house.meshes)
    for (const auto& quad : source.quads) {
      const auto base = static_cast<std::int32_t>(model.positions.size());
      const TAffineVector n = QuadNormal(quad);
      for (const TAffineVector& corner : quad) {
        model.positions.push_back(corner);
        model.normals.push_back(n);
      }
      model.faces.push_back({base, base + 1, base + 2, base + 3});
    }
  const std::string path = dir + "/casa.ply";
  std::ofstream(path, std::ios::binary) << WritePly(model);
  return path;
}

std::string WriteHouseStl(const std::string& dir) {
  const House house = MakeHouse();
  // z up, as 3D printing and CAD programs write it.
  std::vector<StlOutTriangle> triangles;
  for (const HouseMesh& source : house.meshes)
    for (const auto& quad : source.quads) {
      std::array<TAffineVector, 4> q;
      for (std::size_t i = 0; i < 4; ++i) q[i] = {quad[i].x, -quad[i].z, quad[i].y};
      triangles.push_back({q[0], q[1], q[2]});
      triangles.push_back({q[0], q[2], q[3]});
    }
  const std::string path = dir + "/casa.stl";
  std::ofstream(path, std::ios::binary) << WriteBinaryStl(triangles, "solid casa");
  return path;
}

}  // namespace paseo::test

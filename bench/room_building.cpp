#include "room_building.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

#include "maker/figure.h"
#include "tools/sample/sample_files.h"
#include "tools/sample/sample_level.h"

namespace paseo::bench {

namespace {

namespace fs = std::filesystem;

constexpr float kRoom = 8;             // a room's side, wall to wall
constexpr float kWallHeight = 4;       // above the camera (3.3): no room is seen over a wall
constexpr float kWallThickness = 0.2f;
constexpr float kDoorWidth = 1.2f, kDoorHeight = 2.2f;
constexpr int kDoorPlaces = 5;         // a door stands at one of five places along its wall
constexpr float kDoorStep = 1.4f;      // between those places
constexpr int kFurnitureCells = 30;    // 30 x 30 quads a piece, two pieces a room

// Which of the door places a room's walls have: a hash of the room, so that neighbours differ.
int SouthDoor(int i, int j) { return (i * 3 + j * 7 + 1) % kDoorPlaces; }
int WestDoor(int i, int j) { return (i * 7 + j * 3 + 2) % kDoorPlaces; }
float DoorOffset(int place) { return kDoorStep * static_cast<float>(place - kDoorPlaces / 2); }

LevelMaterial WallMaterial() {
  LevelMaterial m;
  m.name = "Pared";
  m.textureFile = "pared.jpg";
  m.specular = {0.15f, 0.15f, 0.15f};
  m.shinStrength = 0.9f;
  return m;
}

LevelMaterial FloorMaterial() {
  LevelMaterial m;
  m.name = "Suelo";
  m.textureFile = "suelo.jpg";
  m.specular = {0.3f, 0.3f, 0.3f};
  m.shinStrength = 0.85f;
  return m;
}

LevelMaterial FurnitureMaterial() {
  LevelMaterial m;
  m.name = "Mueble";
  m.textureFile = "columna.bmp";
  m.specular = {0.4f, 0.4f, 0.4f};
  m.shinStrength = 0.7f;
  return m;
}

// An axis-aligned box without its bottom, offset by at.
void AddBox(LevelMesh& mesh, TAffineVector lo, TAffineVector hi, const TAffineVector& at) {
  lo = lo + at;
  hi = hi + at;
  const auto uv = [](float u0, float v0, float u1, float v1) {
    return std::array<TTexPoint, 4>{TTexPoint{u0 / 2, v0}, TTexPoint{u1 / 2, v0}, TTexPoint{u1 / 2, v1}, TTexPoint{u0 / 2, v1}};
  };
  mesh.AddQuad({{{lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}}}, uv(lo.x, lo.y, hi.x, hi.y), 1, "Pared");
  mesh.AddQuad({{{hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}}}, uv(-hi.x, lo.y, -lo.x, hi.y), 2, "Pared");
  mesh.AddQuad({{{hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}}}, uv(-hi.z, lo.y, -lo.z, hi.y), 4, "Pared");
  mesh.AddQuad({{{lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z}}}, uv(lo.z, lo.y, hi.z, hi.y), 8, "Pared");
  mesh.AddQuad({{{lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}}}, uv(lo.x, -hi.z, hi.x, -lo.z), 16, "Pared");
}

// A wall from a to b along x (alongX) or z at the other coordinate across, with a door centred
// at door along it (none when door is NaN).
void AddWall(LevelMesh& mesh, bool alongX, float across, float a, float b, float door, const TAffineVector& at) {
  const float t = kWallThickness / 2;
  const auto piece = [&](float from, float to, float bottom) {
    if (to <= from) return;
    if (alongX) AddBox(mesh, {from, bottom, across - t}, {to, kWallHeight, across + t}, at);
    else AddBox(mesh, {across - t, bottom, from}, {across + t, kWallHeight, to}, at);
  };
  if (std::isnan(door)) {
    piece(a, b, 0);
    return;
  }
  piece(a, door - kDoorWidth / 2, 0);
  piece(door - kDoorWidth / 2, door + kDoorWidth / 2, kDoorHeight);
  piece(door + kDoorWidth / 2, b, 0);
}

// A rounded block of furniture over x0..x1, z0..z1, height h: a grid of shared vertices in one
// smoothing group, so it shades round like upholstery.
void AddFurniture(LevelMesh& mesh, float x0, float z0, float x1, float z1, float h, const TAffineVector& at) {
  constexpr int n = kFurnitureCells;
  mesh.AddGrid(
      n, n,
      [&](int i, int j) {
        const float u = 2 * static_cast<float>(i) / n - 1, v = 2 * static_cast<float>(j) / n - 1;
        const float edge = std::max(std::fabs(u), std::fabs(v));
        const float y = h * (1 - std::pow(edge, 8.0f)) * (0.92f + 0.08f * std::sin(7 * u) * std::cos(5 * v));
        const float x = x0 + (x1 - x0) * (u + 1) / 2, z = z0 + (z1 - z0) * (v + 1) / 2;
        return std::pair{TAffineVector{x, y, z} + at, TTexPoint{x, z}};
      },
      1, "Mueble");
}

// Room i, j's own floor, walls (south and west, with their doors) and furniture, centred on
// at: its floor is its own, so that a hidden room hides its floor too.
void AddRoom(LevelMesh& mesh, int i, int j, const TAffineVector& at) {
  const float r = kRoom / 2;
  mesh.AddGrid(
      4, 4,
      [&](int u, int v) {
        const float x = -r + kRoom * static_cast<float>(u) / 4, z = -r + kRoom * static_cast<float>(v) / 4;
        return std::pair{TAffineVector{x, 0, z} + at, TTexPoint{(x + at.x) / 4, -(z + at.z) / 4}};
      },
      32, "Suelo");
  AddWall(mesh, true, -r, -r, r, DoorOffset(SouthDoor(i, j)), at);
  AddWall(mesh, false, -r, -r, r, DoorOffset(WestDoor(i, j)), at);
  // A sofa along the north wall and a table, placed by the room so that rooms differ a little.
  const float shift = 0.4f * static_cast<float>((i + 2 * j) % 3 - 1);
  AddFurniture(mesh, -2.5f + shift, 2.4f, 1.0f + shift, 3.5f, 0.9f, at);
  AddFurniture(mesh, 0.5f, -2.0f + shift, 2.5f, -0.3f + shift, 0.8f, at);
}

TAffineVector RoomCentre(int i, int j) {
  return {kRoom * (static_cast<float>(i) + 0.5f), 0, kRoom * (static_cast<float>(j) + 0.5f)};
}

fs::path MakeTemporaryFolder() {
  std::string pattern = (fs::temp_directory_path() / "paseo-rooms-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  return pattern;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

SampleLayout BuildBuilding(RoomMeshes meshes, RoomView view) {
  SampleLayout layout;
  const float width = kRoom * kRoomColumns, depth = kRoom * kRoomRows;

  // The building's north and east walls, which no room owns, as one mesh.
  LevelModel outer{"fachada.3ds", {WallMaterial()}, {}};
  LevelMesh walls;
  walls.name = "Fachada";
  AddWall(walls, true, depth, 0, width, NAN, {});
  AddWall(walls, false, width, 0, depth, NAN, {});
  outer.meshes.push_back(std::move(walls));
  layout.models.push_back(std::move(outer));
  layout.pieces.push_back({"Fachada", "fachada.3ds", {0, 0, 0}});

  if (meshes == RoomMeshes::perRoom) {
    // Rooms with the same doors share a file, each placed at its centre.
    std::map<std::pair<int, int>, std::string> files;
    for (int j = 0; j < kRoomRows; ++j)
      for (int i = 0; i < kRoomColumns; ++i) {
        const std::pair doors{SouthDoor(i, j), WestDoor(i, j)};
        auto [file, added] = files.try_emplace(doors, "sala_" + std::to_string(doors.first) + std::to_string(doors.second) + ".3ds");
        if (added) {
          LevelModel model{file->second, {FloorMaterial(), WallMaterial(), FurnitureMaterial()}, {}};
          LevelMesh mesh;
          mesh.name = "Sala";
          AddRoom(mesh, i, j, {});
          model.meshes.push_back(std::move(mesh));
          layout.models.push_back(std::move(model));
        }
        layout.pieces.push_back({"Sala" + std::to_string(j * kRoomColumns + i + 1), file->second, RoomCentre(i, j)});
      }
  } else {
    LevelModel model{"edificio.3ds", {FloorMaterial(), WallMaterial(), FurnitureMaterial()}, {}};
    for (int j = 0; j < kRoomRows; ++j)
      for (int half = 0; half < 2; ++half) {
        LevelMesh mesh;
        mesh.name = "Ala" + std::to_string(2 * j + half + 1);
        for (int i = half * kRoomColumns / 2; i < (half + 1) * kRoomColumns / 2; ++i) AddRoom(mesh, i, j, RoomCentre(i, j));
        model.meshes.push_back(std::move(mesh));
      }
    layout.models.push_back(std::move(model));
    layout.pieces.push_back({"Edificio", "edificio.3ds", {0, 0, 0}});
  }

  // The doorway: the west door of the room in the building's middle, the camera in the room
  // behind; inside: a little east of that room's centre, the camera in the room.
  const int column = kRoomColumns / 2, row = kRoomRows / 2;
  const TAffineVector centre = RoomCentre(column, row);
  if (view == RoomView::doorway) layout.start = {centre.x - kRoom / 2, 0, centre.z + DoorOffset(WestDoor(column, row))};
  else layout.start = {centre.x + 1.5f, 0, centre.z};
  layout.startDirection = {1, 0, 0};
  return layout;
}

}  // namespace

const char* RoomBuilding::StandScriptText() { return "# Standing still, drawing.\nwait 2\n"; }

RoomBuilding::RoomBuilding(RoomMeshes meshes, RoomView view, const fs::path& folder)
    : folder_(folder.empty() ? MakeTemporaryFolder() : folder), temporary_(folder.empty()) {
  try {
    fs::create_directories(folder_);
    const SampleLayout layout = BuildBuilding(meshes, view);
    for (const SampleFile& f : MakeSampleFiles(layout, BuildCharacter(), QuakeAnimations())) WriteFile(folder_ / f.name, f.bytes);
    WriteFile(StandScript(), StandScriptText());
  } catch (...) {
    std::error_code ignored;
    if (temporary_) fs::remove_all(folder_, ignored);
    throw;
  }
}

RoomBuilding::~RoomBuilding() {
  std::error_code ignored;
  if (temporary_) fs::remove_all(folder_, ignored);
}

fs::path RoomBuilding::Description() const { return folder_ / kSampleDescription; }
fs::path RoomBuilding::StandScript() const { return folder_ / "quieto.walk"; }

}  // namespace paseo::bench

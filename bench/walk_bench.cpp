#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <memory>
#include <vector>

#include "allocation_counter.h"
#include "models/base_mesh.h"
#include "platform/scene/camera.h"
#include "platform/scene/dummy_cube.h"
#include "walk/camera_keeper.h"
#include "walk/walkable_space.h"
#include "walk/walker.h"

namespace paseo {
namespace {

// tiles bumpy tiles of 20,000 triangles (100 x 100 squares of 0.2), side by side in rows of
// ten: 50 tiles make a million triangles over 20 x 100 units.
std::vector<std::unique_ptr<TFreeForm>> BumpyTiles(int tiles) {
  std::vector<std::unique_ptr<TFreeForm>> meshes;
  constexpr int kSide = 100;
  constexpr float kSquare = 0.2f;
  for (int t = 0; t < tiles; ++t) {
    auto mesh = std::make_unique<TFreeForm>();
    TMeshObject& object = TMeshObject::CreateAttached(mesh->MeshObjects);
    object.Layout = mlFaceGroups;
    const float ox = static_cast<float>(t % 10) * kSide * kSquare, oz = static_cast<float>(t / 10) * kSide * kSquare;
    for (int k = 0; k <= kSide; ++k)
      for (int i = 0; i <= kSide; ++i) {
        const float x = ox + static_cast<float>(i) * kSquare, z = oz + static_cast<float>(k) * kSquare;
        object.Positions.Add({x, 0.05f * std::sin(x * 3) * std::cos(z * 2), z});
        object.VertexNormals.Add({0, 1, 0});
      }
    TFGVertexIndexList& group = TFGVertexIndexList::CreateAttached(object.FaceGroupList);
    for (int k = 0; k < kSide; ++k)
      for (int i = 0; i < kSide; ++i) {
        const int v = k * (kSide + 1) + i;
        for (int c : {v, v + kSide + 1, v + kSide + 2, v, v + kSide + 2, v + 1}) group.PositionIndices.Add(c);
      }
    meshes.push_back(std::move(mesh));
  }
  return meshes;
}

// Filing the level's triangles at load: the cost the walk adds to it (wall-clock time: the
// tree's large halves are built on threads of their own).
void BM_BuildLevelTriangles(benchmark::State& state) {
  const auto meshes = BumpyTiles(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    LevelTriangles level;
    std::vector<TBaseMesh*> all;
    for (const auto& mesh : meshes) all.push_back(mesh.get());
    level.AddMeshes(all);
    level.Build();
    benchmark::DoNotOptimize(level.Count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 20000);
}
BENCHMARK(BM_BuildLevelTriangles)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// A flat floor at height 0 of squares x squares squares (two triangles each) over side x side
// units from the origin.
std::unique_ptr<TFreeForm> FlatFloor(float side, int squares) {
  auto mesh = std::make_unique<TFreeForm>();
  TMeshObject& object = TMeshObject::CreateAttached(mesh->MeshObjects);
  object.Layout = mlFaceGroups;
  const float square = side / static_cast<float>(squares);
  for (int k = 0; k <= squares; ++k)
    for (int i = 0; i <= squares; ++i) {
      object.Positions.Add({static_cast<float>(i) * square, 0, static_cast<float>(k) * square});
      object.VertexNormals.Add({0, 1, 0});
    }
  TFGVertexIndexList& group = TFGVertexIndexList::CreateAttached(object.FaceGroupList);
  for (int k = 0; k < squares; ++k)
    for (int i = 0; i < squares; ++i) {
      const int v = k * (squares + 1) + i;
      for (int c : {v, v + squares + 1, v + squares + 2, v, v + squares + 2, v + 1}) group.PositionIndices.Add(c);
    }
  return mesh;
}

// Meshes and their triangles filed (the level keeps pointers to the meshes).
struct FiledLevel {
  explicit FiledLevel(std::vector<std::unique_ptr<TFreeForm>> filed) : meshes(std::move(filed)) {
    std::vector<TBaseMesh*> all;
    for (const auto& mesh : meshes) all.push_back(mesh.get());
    level.AddMeshes(all);
    level.Build();
  }
  std::vector<std::unique_ptr<TFreeForm>> meshes;
  LevelTriangles level;
};

std::vector<std::unique_ptr<TFreeForm>> One(std::unique_ptr<TFreeForm> mesh) {
  std::vector<std::unique_ptr<TFreeForm>> meshes;
  meshes.push_back(std::move(mesh));
  return meshes;
}

// Ticks of the walk as the walkthrough runs them at 60 frames a second: the character running
// (5 units a second) from start, turning now and then, back to start whenever it leaves the
// rectangle from lo to hi in x and z, and the camera kept in view.
void WalkTicks(benchmark::State& state, const LevelTriangles& level, const TAffineVector& start, const TAffineVector& lo, const TAffineVector& hi) {
  const Walker walker(level);
  TDummyCube actor;
  auto& target = actor.AddNewChild<TDummyCube>();
  target.SetPosition({0, 1.1f, 0});
  auto& camera = actor.AddNewChild<TCamera>();
  camera.SetPosition({0, 3.3f, -4.4f});
  camera.SetTargetObject(&target);
  CameraKeeper keeper(level, camera);
  WalkState walk{start, 0, false};
  walker.Settle(walk);
  float heading = 0;
  long ticks = 0;
  const long allocationsBefore = bench::AllocationCount();
  for (auto _ : state) {
    if (++ticks % 120 == 0) heading += 1.3f;
    const TAffineVector wish{std::sin(heading) * 5.0f / 60, 0, std::cos(heading) * 5.0f / 60};
    walker.Move(walk, wish, 1.0f / 60);
    if (walk.feet.x < lo.x || walk.feet.x > hi.x || walk.feet.z < lo.z || walk.feet.z > hi.z) {
      walk = {start, 0, false};
      walker.Settle(walk);
    }
    actor.SetPosition(walk.feet);
    keeper.Update(1.0f / 60);
    benchmark::DoNotOptimize(walk.feet);
  }
  state.counters["allocations_per_tick"] = static_cast<double>(bench::AllocationCount() - allocationsBefore) / static_cast<double>(ticks);
}

// One tick over the million bumpy triangles.
void BM_WalkTick(benchmark::State& state) {
  const FiledLevel filed(BumpyTiles(50));
  // Back into the level when it runs off its edge.
  WalkTicks(state, filed.level, {10, 0, 10}, {1, 0, 1}, {199, 0, 99});
}
BENCHMARK(BM_WalkTick)->Unit(benchmark::kMicrosecond);

// One tick on a floor of 8 x 8 units in 204,800, 410,418 and 819,200 triangles (squares of 2.5
// cm and finer): the tick should not grow with how finely the ground is cut.
void BM_WalkTickOnADenseFloor(benchmark::State& state) {
  const FiledLevel filed(One(FlatFloor(8, static_cast<int>(std::lround(320 * std::sqrt(static_cast<double>(state.range(0))))))));
  WalkTicks(state, filed.level, {4, 0, 4}, {0.5f, 0, 0.5f}, {7.5f, 0, 7.5f});
  state.counters["triangles"] = static_cast<double>(filed.level.Count());
}
BENCHMARK(BM_WalkTickOnADenseFloor)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

// One tick on a plane 2 km across in 8,192 triangles of 31 m: each spans hundreds of square
// metres.
void BM_WalkTickOnAWidePlane(benchmark::State& state) {
  const FiledLevel filed(One(FlatFloor(2000, 64)));
  WalkTicks(state, filed.level, {1000, 0, 1000}, {990, 0, 990}, {1010, 0, 1010});
}
BENCHMARK(BM_WalkTickOnAWidePlane)->Unit(benchmark::kMicrosecond);

enum class QueryLevel { kDenseFloor, kWidePlane, kBumpyMillion };

std::vector<std::unique_ptr<TFreeForm>> QueryMeshes(QueryLevel which) {
  if (which == QueryLevel::kDenseFloor) return One(FlatFloor(8, 320));
  if (which == QueryLevel::kWidePlane) return One(FlatFloor(2000, 64));
  return BumpyTiles(50);
}

// Where the queries go: points spread over the middle of the level, a few metres apart.
TAffineVector QueryPlace(QueryLevel which, int i) {
  const float u = static_cast<float>((i * 37) % 101) / 100, v = static_cast<float>((i * 61) % 103) / 102;
  if (which == QueryLevel::kDenseFloor) return {1 + 6 * u, 0, 1 + 6 * v};
  if (which == QueryLevel::kWidePlane) return {900 + 200 * u, 0, 900 + 200 * v};
  return {2 + 196 * u, 0, 2 + 96 * v};
}

// The walker's question of the ground under the feet: a box 0.3 across from a step above the
// ground to a step below it.
void BM_GroundBoxQuery(benchmark::State& state, QueryLevel which) {
  const FiledLevel filed(QueryMeshes(which));
  const LevelTriangles& level = filed.level;
  int i = 0;
  std::size_t met = 0;
  for (auto _ : state) {
    const TAffineVector p = QueryPlace(which, i++);
    level.ForEachNear({p.x - 0.15f, p.y - 0.35f, p.z - 0.15f}, {p.x + 0.15f, p.y + 0.35f, p.z + 0.15f}, [&](const WalkTriangle& t) { met += static_cast<std::size_t>(t.mesh + 1); });
    benchmark::DoNotOptimize(met);
  }
}
BENCHMARK_CAPTURE(BM_GroundBoxQuery, dense_floor, QueryLevel::kDenseFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GroundBoxQuery, wide_plane, QueryLevel::kWidePlane)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GroundBoxQuery, bumpy_million, QueryLevel::kBumpyMillion)->Unit(benchmark::kMicrosecond);

// The walker's question of the body: the capsule's box, above a step over the ground.
void BM_BodyBoxQuery(benchmark::State& state, QueryLevel which) {
  const FiledLevel filed(QueryMeshes(which));
  const LevelTriangles& level = filed.level;
  int i = 0;
  std::size_t met = 0;
  for (auto _ : state) {
    const TAffineVector p = QueryPlace(which, i++);
    level.ForEachNear({p.x - 0.3f, p.y + 0.35f, p.z - 0.3f}, {p.x + 0.3f, p.y + 1.8f, p.z + 0.3f}, [&](const WalkTriangle& t) { met += static_cast<std::size_t>(t.mesh + 1); });
    benchmark::DoNotOptimize(met);
  }
}
BENCHMARK_CAPTURE(BM_BodyBoxQuery, dense_floor, QueryLevel::kDenseFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BodyBoxQuery, wide_plane, QueryLevel::kWidePlane)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BodyBoxQuery, bumpy_million, QueryLevel::kBumpyMillion)->Unit(benchmark::kMicrosecond);

// The camera keeper's ray: from over the character's head to the camera 4.9 behind and above
// it, and one of 4 metres slanting down to meet the ground.
void BM_CameraRay(benchmark::State& state, QueryLevel which) {
  const FiledLevel filed(QueryMeshes(which));
  const LevelTriangles& level = filed.level;
  int i = 0;
  float far = 0;
  for (auto _ : state) {
    const TAffineVector p = QueryPlace(which, i++);
    const bool down = (i & 1) != 0;
    const TAffineVector direction = down ? TAffineVector{0.6f, -0.8f, 0} : TAffineVector{0, 0.4490f, -0.8935f};
    RayHit hit;
    level.Raycast({p.x, 1.1f, p.z}, direction, down ? 4.0f : 4.9f, hit);
    far += hit.distance;
    benchmark::DoNotOptimize(far);
  }
}
BENCHMARK_CAPTURE(BM_CameraRay, dense_floor, QueryLevel::kDenseFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CameraRay, wide_plane, QueryLevel::kWidePlane)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CameraRay, bumpy_million, QueryLevel::kBumpyMillion)->Unit(benchmark::kMicrosecond);

// A room 4 x 4 and 2.6 high, walls and ceiling 0.2 thick, each face two triangles.
std::unique_ptr<TFreeForm> SmallRoom() {
  auto mesh = std::make_unique<TFreeForm>();
  TMeshObject& object = TMeshObject::CreateAttached(mesh->MeshObjects);
  object.Layout = mlFaceGroups;
  TFGVertexIndexList& group = TFGVertexIndexList::CreateAttached(object.FaceGroupList);
  const auto box = [&](TAffineVector lo, TAffineVector hi) {
    for (int axis = 0; axis < 3; ++axis)
      for (const float side : {lo[axis], hi[axis]}) {
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        const int first = object.Positions.Count();
        for (const auto& [a, b] : {std::pair{lo[u], lo[v]}, std::pair{hi[u], lo[v]}, std::pair{hi[u], hi[v]}, std::pair{lo[u], hi[v]}}) {
          TAffineVector p;
          p[axis] = side;
          p[u] = a;
          p[v] = b;
          object.Positions.Add(p);
          object.VertexNormals.Add({0, 1, 0});
        }
        for (const int c : {0, 1, 2, 0, 2, 3}) group.PositionIndices.Add(first + c);
      }
  };
  box({-2.2f, -0.2f, -2.2f}, {2.2f, 0, 2.2f});
  box({-2.2f, 2.6f, -2.2f}, {2.2f, 2.8f, 2.2f});
  box({-2.2f, 0, -2.2f}, {-2, 2.6f, 2.2f});
  box({2, 0, -2.2f}, {2.2f, 2.6f, 2.2f});
  box({-2, 0, -2.2f}, {2, 2.6f, -2});
  box({-2, 0, 2}, {2, 2.6f, 2.2f});
  return mesh;
}

// One tick in a small room with the camera pressed by the walls: the character backing round
// it, so that the wall is always near behind and the camera rises over it every tick.
void BM_WalkTickBackingRoundARoom(benchmark::State& state) {
  const auto room = SmallRoom();
  LevelTriangles level;
  level.AddMesh(*room);
  level.Build();
  const Walker walker(level);
  TDummyCube actor;
  auto& target = actor.AddNewChild<TDummyCube>();
  target.SetPosition({0, 1.1f, 0});
  auto& camera = actor.AddNewChild<TCamera>();
  camera.SetPosition({0, 3.3f, -4.4f});
  camera.SetTargetObject(&target);
  CameraKeeper keeper(level, camera);
  WalkState walk{{0, 0, 0}, 0, false};
  walker.Settle(walk);
  float heading = 0;
  const long allocationsBefore = bench::AllocationCount();
  long ticks = 0;
  for (auto _ : state) {
    ++ticks;
    heading += 0.02f;
    const TAffineVector facing{std::sin(heading), 0, std::cos(heading)};
    walker.Move(walk, facing * (-2.0f / 60), 1.0f / 60);
    actor.SetPosition(walk.feet);
    actor.SetDirection(facing);
    keeper.Update(1.0f / 60);
    benchmark::DoNotOptimize(walk.feet);
  }
  state.counters["allocations_per_tick"] = static_cast<double>(bench::AllocationCount() - allocationsBefore) / static_cast<double>(ticks);
}
BENCHMARK(BM_WalkTickBackingRoundARoom)->Unit(benchmark::kMicrosecond);

// The hummocks of the big walkthrough (bench/big_walkthrough.cpp): mounds 4 across and 1.2 high
// of 20,000 triangles each, 7 apart in rows of ten, on a floor of two triangles round them.
std::vector<std::unique_ptr<TFreeForm>> Hummocks(int count) {
  constexpr int n = 100;
  constexpr float kRadius = 2, kHeight = 1.2f, kSpacing = 7;
  std::vector<std::unique_ptr<TFreeForm>> meshes;
  for (int h = 0; h < count; ++h) {
    auto mesh = std::make_unique<TFreeForm>();
    TMeshObject& object = TMeshObject::CreateAttached(mesh->MeshObjects);
    object.Layout = mlFaceGroups;
    const float cx = static_cast<float>(h % 10) * kSpacing, cz = static_cast<float>(h / 10) * kSpacing;
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        const float x = kRadius * (2 * static_cast<float>(i) / n - 1), z = kRadius * (2 * static_cast<float>(j) / n - 1);
        const float dome = std::max(0.0f, 1 - (x * x + z * z) / (kRadius * kRadius));
        object.Positions.Add({cx + x, kHeight * dome * (0.85f + 0.15f * std::sin(5 * x) * std::cos(4 * z)), cz + z});
      }
    TFGVertexIndexList& group = TFGVertexIndexList::CreateAttached(object.FaceGroupList);
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const int v = j * (n + 1) + i;
        for (int c : {v, v + n + 1, v + n + 2, v, v + n + 2, v + 1}) group.PositionIndices.Add(c);
      }
    meshes.push_back(std::move(mesh));
  }
  const float x1 = 10 * kSpacing - kSpacing / 2, z1 = static_cast<float>((count + 9) / 10) * kSpacing - kSpacing / 2, lo = -kSpacing / 2;
  auto floor = std::make_unique<TFreeForm>();
  TMeshObject& object = TMeshObject::CreateAttached(floor->MeshObjects);
  object.Layout = mlFaceGroups;
  for (const TAffineVector& p : {TAffineVector{lo, 0, lo}, TAffineVector{lo, 0, z1}, TAffineVector{x1, 0, z1}, TAffineVector{x1, 0, lo}}) object.Positions.Add(p);
  TFGVertexIndexList& group = TFGVertexIndexList::CreateAttached(object.FaceGroupList);
  for (int c : {0, 1, 2, 0, 2, 3}) group.PositionIndices.Add(c);
  meshes.push_back(std::move(floor));
  return meshes;
}

// Building the walkable space of a level of hummocks: 50, 100 and 200 of them (one, two and
// four million triangles on a floor that grows with them), wall-clock time on all cores.
void BM_BuildWalkableSpace(benchmark::State& state) {
  const auto meshes = Hummocks(static_cast<int>(state.range(0)));
  LevelTriangles level;
  std::vector<TBaseMesh*> all;
  for (const auto& mesh : meshes) all.push_back(mesh.get());
  level.AddMeshes(all);
  level.Build();
  std::size_t regions = 0;
  for (auto _ : state) {
    const WalkableSpace space = WalkableSpace::Build(level);
    regions = space.Regions().size();
    benchmark::DoNotOptimize(regions);
  }
  state.counters["triangles"] = static_cast<double>(level.Count());
  state.counters["regions"] = static_cast<double>(regions);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(level.Count()));
}
BENCHMARK(BM_BuildWalkableSpace)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// A terrain 2 km across in two triangles: as many cells as any level gets (about 16 million
// columns), in cells of about half a metre.
void BM_BuildWalkableSpaceOfAWideTerrain(benchmark::State& state) {
  TFreeForm mesh;
  TMeshObject& object = TMeshObject::CreateAttached(mesh.MeshObjects);
  object.Layout = mlFaceGroups;
  for (const TAffineVector& p : {TAffineVector{0, 0, 0}, TAffineVector{0, 0, 2000}, TAffineVector{2000, 0, 2000}, TAffineVector{2000, 0, 0}}) object.Positions.Add(p);
  TFGVertexIndexList& group = TFGVertexIndexList::CreateAttached(object.FaceGroupList);
  for (int c : {0, 1, 2, 0, 2, 3}) group.PositionIndices.Add(c);
  LevelTriangles level;
  level.AddMesh(mesh);
  level.Build();
  for (auto _ : state) benchmark::DoNotOptimize(WalkableSpace::Build(level).Regions().size());
}
BENCHMARK(BM_BuildWalkableSpaceOfAWideTerrain)->Unit(benchmark::kMillisecond)->UseRealTime();

// Loading a saved walkable space (the hummocks' million triangles), as opening a walkthrough
// does.
void BM_LoadWalkableSpace(benchmark::State& state) {
  const auto meshes = Hummocks(50);
  LevelTriangles level;
  for (const auto& mesh : meshes) level.AddMesh(*mesh);
  level.Build();
  const std::string bytes = WalkableSpace::Build(level).Save();
  for (auto _ : state) benchmark::DoNotOptimize(WalkableSpace::Load(bytes, "bench.walk").Regions().size());
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_LoadWalkableSpace)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace paseo

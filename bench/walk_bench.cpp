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

// Filing the level's triangles at load: the cost the walk adds to it.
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
BENCHMARK(BM_BuildLevelTriangles)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

// One tick of the walk as the walkthrough runs it at 60 frames a second: the character running
// (5 units a second) over the bumps, turning now and then, and the camera kept in view.
void BM_WalkTick(benchmark::State& state) {
  const auto meshes = BumpyTiles(50);
  LevelTriangles level;
  for (const auto& mesh : meshes) level.AddMesh(*mesh);
  level.Build();
  const Walker walker(level);
  TDummyCube actor;
  auto& target = actor.AddNewChild<TDummyCube>();
  target.SetPosition({0, 1.1f, 0});
  auto& camera = actor.AddNewChild<TCamera>();
  camera.SetPosition({0, 3.3f, -4.4f});
  camera.SetTargetObject(&target);
  CameraKeeper keeper(level, camera);
  WalkState walk{{10, 0, 10}, 0, false};
  walker.Settle(walk);
  float heading = 0;
  long ticks = 0;
  const long allocationsBefore = bench::AllocationCount();
  for (auto _ : state) {
    if (++ticks % 120 == 0) heading += 1.3f;
    const TAffineVector wish{std::sin(heading) * 5.0f / 60, 0, std::cos(heading) * 5.0f / 60};
    walker.Move(walk, wish, 1.0f / 60);
    // Back into the level when it runs off its edge.
    if (walk.feet.x < 1 || walk.feet.x > 199 || walk.feet.z < 1 || walk.feet.z > 99) {
      walk = {{10, 0, 10}, 0, false};
      walker.Settle(walk);
    }
    actor.SetPosition(walk.feet);
    keeper.Update(1.0f / 60);
    benchmark::DoNotOptimize(walk.feet);
  }
  state.counters["allocations_per_tick"] = static_cast<double>(bench::AllocationCount() - allocationsBefore) / static_cast<double>(ticks);
}
BENCHMARK(BM_WalkTick)->Unit(benchmark::kMicrosecond);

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

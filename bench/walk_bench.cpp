#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "allocation_counter.h"
#include "models/base_mesh.h"
#include "platform/scene/camera.h"
#include "platform/scene/dummy_cube.h"
#include "walk/camera_keeper.h"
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

}  // namespace
}  // namespace paseo

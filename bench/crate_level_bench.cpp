#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <set>

#include "allocation_counter.h"
#include "app/input_state.h"
#include "app/walkthrough.h"
#include "formats/register_formats.h"
#include "models/actor.h"
#include "models/base_mesh.h"
#include "platform/scene/dummy_cube.h"

namespace paseo {
namespace {

// A crate as the walkthrough's level meshes are modelled: a box of 12 triangles about its own
// origin, standing on y = 0.
void FillCrate(TFreeForm& crate, float size) {
  TMeshObject& object = TMeshObject::CreateAttached(crate.MeshObjects);
  const float h = size / 2;
  const auto corner = [&](int i) {
    return TAffineVector{(i & 1) ? h : -h, (i & 2) ? size : 0.0f, (i & 4) ? h : -h};
  };
  constexpr int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  for (const auto& f : kFaces)
    for (const int i : {f[0], f[1], f[2], f[0], f[2], f[3]}) object.Positions.Add(corner(i));
  crate.NotifyStructureChanged();
}

// The walkthrough with its level built in code: crates as level meshes (each its own freeform
// with a box volume in group 1 and an octree of depth 3, as the loading sequence makes them)
// spread over a floor of 4 x 4 units per crate, the character's "Actor" with its sphere's
// object "col_personaje" in the middle, and knight.md2 as "personaje" when it is installed.
struct CrateLevel {
  double now = 0;
  Walkthrough walk{MakeWalkthroughModules(), [this] { return now; }};
  std::set<std::int32_t> held;

  explicit CrateLevel(int crates) {
    static const bool registered = (RegisterModelFormats(), true);
    (void)registered;
    walk.KeyState = [this](std::int32_t key) { return held.count(key) > 0; };
    TBaseSceneObject& root = walk.Scene1.Objects();
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(crates))));
    std::mt19937 random(3);
    std::uniform_real_distribution<float> jitter(-1, 1), size(0.7f, 1.5f), angle(0, 6.283f);
    for (int i = 0; i < crates; ++i) {
      auto& crate = root.AddNewChild<TFreeForm>();
      crate.SetName("Caja" + std::to_string(i));
      FillCrate(crate, size(random));
      const float x = (static_cast<float>(i % side) - side / 2.0f) * 4, z = (static_cast<float>(i / side) - side / 2.0f) * 4;
      // Leave the middle free for the character.
      crate.SetPosition({x + jitter(random), 0, z + 2 + jitter(random)});
      const float a = angle(random);
      crate.SetDirection({std::sin(a), 0, std::cos(a)});
      walk.Modules().AttachCollision(crate, CollisionShape::box, 1);
      walk.Modules().BuildTriangleOctree(crate, 3);
    }
    auto& actor = root.AddNewChild<TDummyCube>();
    actor.SetName("Actor");
    auto& volume = actor.AddNewChild<TDummyCube>();
    volume.SetName("col_personaje");
    volume.SetCubeSize(0.6f);
    volume.SetPosition({0, 0.9f, 0});
    walk.Modules().AttachCollision(volume, CollisionShape::sphere, 0);
    auto& character = actor.AddNewChild<TActor>();
    character.SetName("personaje");
    const std::string knight = "/usr/share/doc/gambas3-examples/examples/OpenGL/Md2Model/knight.md2";
    if (std::filesystem::exists(knight)) {
      character.LoadModelFile(knight);
      walk.Modules().SetAnimationModeLoop(character);
      walk.Modules().PlayAnimation(character, "stand", false);
    }
    walk.Navigator1.SetMovingObject(&actor);
    walk.SceneLoaded = character.MeshObjects.Count() > 0;
  }

  void Tick() {
    now += 1.0 / 60;
    walk.Cadencer1.Progress();
  }
};

// The octrees of the crates, as the load builds them (one per level mesh, depth 3).
void BM_CrateOctrees(benchmark::State& state) {
  const int crates = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<TFreeForm>> level;
  for (int i = 0; i < crates; ++i) {
    level.push_back(std::make_unique<TFreeForm>());
    FillCrate(*level.back(), 1);
  }
  for (auto _ : state)
    for (auto& crate : level) crate->BuildTriangleOctree(3);
  state.SetItemsProcessed(state.iterations() * crates);
}
BENCHMARK(BM_CrateOctrees)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// One tick (the scene's progress, the character control, the collision check after the step)
// with Up and Left held, so that the character walks a circle among the crates and the check
// runs every tick; the first simulated second is left out.
void BM_CrateLevelTick(benchmark::State& state) {
  CrateLevel level(static_cast<int>(state.range(0)));
  level.held = {VK_UP, VK_LEFT};
  for (int i = 0; i < 60; ++i) level.Tick();
  const long before = bench::AllocationCount();
  for (auto _ : state) level.Tick();
  state.counters["allocsPerTick"] =
      static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CrateLevelTick)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace paseo

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "formats/register_formats.h"
#include "maker/walkthrough_maker.h"
#include "models/base_mesh.h"

// Making a walkthrough from a generated level of n objects of 1000 triangles each: 250, 500
// and 1000 objects (a million triangles), so that the times show whether the cost grows
// linearly. Each object is a wavy wall of 25 by 20 quads standing on a floor slab, laid out on a
// square grid; the middle of the level is open, so the start's search has work to do. Walking on
// triangles, the make builds the level's walkable space too.

namespace {

namespace fs = std::filesystem;

constexpr int kColumns = 25, kRows = 20;  // quads per object: 1000 triangles

std::string LevelFile(int objects) {
  static std::map<int, std::string> made;
  auto found = made.find(objects);
  if (found != made.end()) return found->second;
  paseo::TFreeForm level;
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(objects))));
  for (int n = 0; n < objects; ++n) {
    const float ox = static_cast<float>(n % side) * 4, oz = static_cast<float>(n / side) * 4;
    auto& mesh = paseo::TMeshObject::CreateAttached(level.MeshObjects);
    mesh.MeshName = "Pared" + std::to_string(n);
    mesh.Layout = paseo::mlFaceGroups;
    for (int j = 0; j <= kRows; ++j)
      for (int i = 0; i <= kColumns; ++i) {
        const float x = ox + 2.0f * static_cast<float>(i) / kColumns, y = 2.5f * static_cast<float>(j) / kRows;
        mesh.Positions.Add({x, y, oz + 0.1f * std::sin(x * 3 + y)});
        mesh.VertexNormals.Add({0, 0, 1});
        mesh.TexturePoints.Add({x, y, 0});
      }
    auto& group = paseo::TFGVertexIndexList::CreateAttached(mesh.FaceGroupList);
    group.MaterialKey = "Pared";
    for (int j = 0; j < kRows; ++j)
      for (int i = 0; i < kColumns; ++i) {
        const int a = j * (kColumns + 1) + i, b = a + 1, c = a + kColumns + 1, d = c + 1;
        for (int v : {a, b, d, a, d, c}) group.AddIndex(v);
      }
  }
  // The floor under them all, a slab whose top is at 0.
  auto& floor = paseo::TMeshObject::CreateAttached(level.MeshObjects);
  floor.MeshName = "Suelo";
  floor.Layout = paseo::mlFaceGroups;
  const float extent = static_cast<float>(side) * 4;
  for (const float y : {0.0f, -0.2f})
    for (const auto& [x, z] : {std::pair{-1.0f, -1.0f}, {-1.0f, extent + 1}, {extent + 1, extent + 1}, {extent + 1, -1.0f}}) {
      floor.Positions.Add({x, y, z});
      floor.VertexNormals.Add({0, y == 0 ? 1.0f : -1.0f, 0});
    }
  auto& slab = paseo::TFGVertexIndexList::CreateAttached(floor.FaceGroupList);
  slab.MaterialKey = "Suelo";
  for (int v : {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6}) slab.AddIndex(v);
  const std::string file = (fs::temp_directory_path() / ("paseo_maker_bench_" + std::to_string(objects) + ".glsm")).string();
  level.SaveModelFile(file);
  return made[objects] = file;
}

void MakeWalkthrough(benchmark::State& state, paseo::SplitMode split, paseo::WalkMode walk = paseo::WalkMode::triangles) {
  static const bool registered = (paseo::RegisterModelFormats(), true);
  (void)registered;
  const int objects = static_cast<int>(state.range(0));
  paseo::WalkthroughOptions options;
  options.models = {LevelFile(objects)};
  options.split = split;
  options.walk = walk;
  const fs::path out = fs::temp_directory_path() / "paseo_maker_bench_out";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    state.ResumeTiming();
    const paseo::WalkthroughReport report = paseo::MakeWalkthrough(out.string(), options);
    benchmark::DoNotOptimize(report.meshes.size());
  }
  fs::remove_all(out);
  state.counters["triangles"] = static_cast<double>(objects) * kColumns * kRows * 2;
}

void MakeWalkthroughByObjects(benchmark::State& state) { MakeWalkthrough(state, paseo::SplitMode::objects); }
void MakeWalkthroughByParts(benchmark::State& state) { MakeWalkthrough(state, paseo::SplitMode::parts); }
void MakeWalkthroughWithBoxes(benchmark::State& state) { MakeWalkthrough(state, paseo::SplitMode::objects, paseo::WalkMode::boxes); }

}  // namespace

BENCHMARK(MakeWalkthroughByObjects)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(MakeWalkthroughByParts)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
// Walking with boxes, the make builds no walkable space: the difference is what it costs.
BENCHMARK(MakeWalkthroughWithBoxes)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

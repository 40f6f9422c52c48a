// Reading must cost time linear in the file's size. Each family reads files of 1x, 2x and 4x a
// size from disk (so that the file stream's costs count too); after the runs the ratios of the
// larger sizes' times to the smallest are printed, and they should be about 2 and 4. The fuzzers
// cannot find a quadratic step, since their inputs stay small: this is where one shows.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "archive/persistent_object_list.h"
#include "formats/3ds/vector_file_3ds.h"
#include "formats/md2/md2_vector_file.h"
#include "models/actor.h"
#include "models/base_mesh.h"
#include "models/face_groups.h"
#include "models/mesh_object.h"
#include "models/models_startup.h"
#include "platform/materials/material_library.h"
#include "platform/scene/scene.h"
#include "writers/chunk_writer_3ds.h"
#include "writers/md2_writer.h"

namespace paseo {
namespace {

std::string TempFile(const std::string& name) {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("paseo_linear_" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return (dir / name).string();
}

void Registered() {
  static const bool done = [] {
    RegisterModelsModule();
    RegisterMD2Module();
    Register3DSModule();
    return true;
  }();
  (void)done;
}

// prefix followed by n (written so, GCC 12 warns wrongly on "literal" + std::to_string).
std::string Numbered(const char* prefix, int n, const char* suffix = "") {
  std::string text(prefix);
  text += std::to_string(n);
  text += suffix;
  return text;
}

void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

// An MD2 model of frames of one vertex, each frame starting an animation of its own.
std::string DistinctAnimationsMD2(int frames) {
  const std::string name = TempFile(Numbered("animations", frames, ".md2"));
  MD2Model model;
  for (int f = 0; f < frames; ++f)
    model.frames.push_back({Numbered("a", f, "x"), {1, 1, 1}, {0, 0, 0}, {{0, 0, 0}}});
  WriteFile(name, WriteMD2(model));
  return name;
}

// An MD2 model of as many frames as triangles over three vertices: the normals work grows with
// the square of the size. Files past the reader's bound are refused before any work.
std::string SquareMD2(int frames, int triangles, const char* tag) {
  const std::string name = TempFile(Numbered(tag, frames, ".md2"));
  MD2Model model;
  model.texCoords = {{0, 0}, {1, 0}, {0, 1}};
  model.triangles.assign(static_cast<std::size_t>(triangles), MD2Triangle{{0, 1, 2}, {0, 1, 2}});
  for (int f = 0; f < frames; ++f)
    model.frames.push_back({Numbered("run", f), {1, 1, 1}, {0, 0, 0}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}});
  WriteFile(name, WriteMD2(model));
  return name;
}

// A 3DS mesh of one face in n material groups, each naming a material of its own.
std::string MaterialGroups3DS(int n) {
  const std::string name = TempFile(Numbered("groups", n, ".3ds"));
  Model3DSDescription model;
  Mesh3DSDescription mesh;
  mesh.name = "m";
  mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  mesh.faces = {{0, 1, 2}};
  for (int i = 0; i < n; ++i) {
    model.materials.push_back({.name = Numbered("M", i)});
    mesh.groups.push_back({Numbered("M", i), {0}});
  }
  model.meshes = {mesh};
  WriteFile(name, Write3DSFile(model));
  return name;
}

// An object list of n empty entries.
std::string EmptyEntriesFile(int n) {
  const std::string name = TempFile("entries" + std::to_string(n) + ".bin");
  TPersistentObjectList list;
  list.SetCount(n);
  list.SaveArchiveToFile(name);
  return name;
}

// One mesh object of n face groups of one triangle each.
std::string FaceGroupsFile(int n) {
  const std::string name = TempFile("groups" + std::to_string(n) + ".glsm");
  TFreeForm model;
  TMeshObject& mesh = TMeshObject::CreateAttached(model.MeshObjects);
  mesh.Layout = mlFaceGroups;
  for (int i = 0; i < 3; ++i) mesh.Positions.Add({float(i), float(i % 2), 0});
  for (int g = 0; g < n; ++g) TFGVertexIndexList::CreateAttached(mesh.FaceGroupList).PositionIndices.AddSerie(0, 3);
  model.SaveModelFile(name);
  return name;
}

// One mesh object of n extra texture sets of one point each: a count check per set.
std::string TextureSetsFile(int n) {
  const std::string name = TempFile("sets" + std::to_string(n) + ".glsm");
  TFreeForm model;
  TMeshObject& mesh = TMeshObject::CreateAttached(model.MeshObjects);
  for (int s = 0; s < n; ++s) mesh.ExtraTexturePoints(s).Add({1, 2, 3, 4});
  model.SaveModelFile(name);
  return name;
}

// n sibling objects.
std::string SiblingsScene(int n) {
  const std::string name = TempFile("siblings" + std::to_string(n) + ".json");
  std::ofstream out(name);
  out << R"({"format": "paseo-scene", "version": 1, "objects": [)";
  for (int i = 0; i < n; ++i)
    out << (i ? "," : "") << R"({"class": "TDummyCube", "name": "Cube)" << i << R"(", "position": [1, 2, 3]})";
  out << "]}";
  return name;
}

void BM_ObjectListEntries(benchmark::State& state) {
  const std::string file = EmptyEntriesFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TPersistentObjectList list;
    list.LoadArchiveFromFile(file);
    benchmark::DoNotOptimize(list.Count());
  }
}
BENCHMARK(BM_ObjectListEntries)->Arg(200'000)->Arg(400'000)->Arg(800'000)->Unit(benchmark::kMillisecond);

void BM_NativeFaceGroups(benchmark::State& state) {
  Registered();
  const std::string file = FaceGroupsFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TFreeForm model;
    model.LoadModelFile(file);
    benchmark::DoNotOptimize(model.MeshObjects.Count());
  }
}
BENCHMARK(BM_NativeFaceGroups)->Arg(25'000)->Arg(50'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_NativeExtraTextureSets(benchmark::State& state) {
  Registered();
  const std::string file = TextureSetsFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TFreeForm model;
    model.LoadModelFile(file);
    benchmark::DoNotOptimize(model.MeshObjects.Count());
  }
}
BENCHMARK(BM_NativeExtraTextureSets)->Arg(25'000)->Arg(50'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_SceneSiblings(benchmark::State& state) {
  const std::string file = SiblingsScene(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TScene scene;
    scene.LoadSceneFile(file);
    benchmark::DoNotOptimize(scene.Objects().Count());
  }
}
BENCHMARK(BM_SceneSiblings)->Arg(25'000)->Arg(50'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_MD2DistinctAnimations(benchmark::State& state) {
  Registered();
  const std::string file = DistinctAnimationsMD2(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TActor actor;
    actor.LoadModelFile(file);
    benchmark::DoNotOptimize(actor.Animations().Count());
  }
}
BENCHMARK(BM_MD2DistinctAnimations)->Arg(10'000)->Arg(20'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

// Square files of 1x, 2x and 4x the bytes: past the reader's bound, refused at the header.
void BM_MD2SquareFrames(benchmark::State& state) {
  Registered();
  const int k = static_cast<int>(state.range(0));
  const std::string file = SquareMD2(k, k, "square");
  for (auto _ : state) {
    TActor actor;
    try {
      actor.LoadModelFile(file);
    } catch (const EReadError&) {
    }
    benchmark::DoNotOptimize(actor.MeshObjects.Count());
  }
}
BENCHMARK(BM_MD2SquareFrames)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

// The most normals a file may ask for per byte: 400 triangles over three vertices in every one
// of 1x, 2x and 4x the frames (about 7.7 of the 8 the bound allows).
void BM_MD2HeaviestAccepted(benchmark::State& state) {
  Registered();
  const std::string file = SquareMD2(static_cast<int>(state.range(0)), 400, "heavy");
  for (auto _ : state) {
    TActor actor;
    actor.LoadModelFile(file);
    benchmark::DoNotOptimize(actor.MeshObjects.Count());
  }
}
BENCHMARK(BM_MD2HeaviestAccepted)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_3DSMaterialGroupsWithLibrary(benchmark::State& state) {
  Registered();
  const std::string file = MaterialGroups3DS(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TMaterialLibrary library;
    TFreeForm model;
    model.SetMaterialLibrary(&library);
    model.LoadModelFile(file);
    benchmark::DoNotOptimize(library.Materials().Count());
  }
}
BENCHMARK(BM_3DSMaterialGroupsWithLibrary)->Arg(5'000)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

// The console report, then per family the ratio of each size's time to the first size's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const std::string name = run.benchmark_name();
      families_[name.substr(0, name.find('/'))].push_back({name, run.GetAdjustedRealTime()});
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nTime ratios to the smallest size (linear: 2 and 4)\n");
    for (const auto& [family, times] : families_) {
      if (times.empty() || times.front().second <= 0) continue;
      for (std::size_t i = 1; i < times.size(); ++i)
        std::printf("  %-40s %5.2f\n", times[i].first.c_str(), times[i].second / times.front().second);
    }
  }

private:
  std::map<std::string, std::vector<std::pair<std::string, double>>> families_;
};

}  // namespace
}  // namespace paseo

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  paseo::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::path(paseo::TempFile("x")).parent_path(), ignored);
  return 0;
}

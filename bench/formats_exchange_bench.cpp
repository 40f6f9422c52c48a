#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "formats/collada/vector_file_collada.h"
#include "formats/ply/vector_file_ply.h"
#include "formats/stl/vector_file_stl.h"
#include "models/base_mesh.h"
#include "writers/collada_writer.h"
#include "writers/ply_writer.h"
#include "writers/stl_writer.h"

namespace paseo {
namespace {

constexpr int kSide = 100;  // a 100 x 100 grid: 10,201 vertices and 20,000 triangles

// One object of the generated model: a gently bumpy grid with its normals and texture
// coordinates, every number with all its digits.
struct Grid {
  std::vector<TAffineVector> positions, normals;
  std::vector<TTexPoint> texCoords;
  std::vector<std::array<int, 3>> triangles;
};

Grid GridObject(int m) {
  Grid g;
  for (int y = 0; y <= kSide; ++y)
    for (int x = 0; x <= kSide; ++x) {
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      const float height = 0.1f * static_cast<float>((x * 7 + y * 3) % 5);
      g.positions.push_back({fx * 0.37f + static_cast<float>(m) * 40.1f, fy * 0.37f, height});
      g.texCoords.push_back({fx / kSide, fy / kSide});
      const float tilt = 0.1f * static_cast<float>((x + y) % 3) - 0.1f;
      g.normals.push_back(Normalized({tilt, 0.05f * static_cast<float>(x % 4), 1}));
    }
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const int v = y * (kSide + 1) + x;
      g.triangles.push_back({v, v + 1, v + kSide + 1});
      g.triangles.push_back({v + 1, v + kSide + 2, v + kSide + 1});
    }
  return g;
}

enum Format { kCollada, kPly, kStl };
constexpr const char* kExtensions[] = {".dae", ".ply", ".stl"};

std::filesystem::path ModelPath(Format format, int objects) {
  return std::filesystem::temp_directory_path() /
         ("paseo_bench_exchange_" + std::to_string(::getpid()) + "_" + std::to_string(objects) + kExtensions[format]);
}

std::string Generate(Format format, int objects) {
  if (format == kCollada) {
    ColladaOutModel model;
    for (int k = 0; k < 8; ++k) model.materials.push_back({.id = "m" + std::to_string(k), .name = "Material" + std::to_string(k)});
    for (int m = 0; m < objects; ++m) {
      const Grid g = GridObject(m);
      ColladaOutGeometry geometry{.id = "grid" + std::to_string(m), .positions = g.positions, .normals = g.normals, .texCoords = g.texCoords};
      ColladaOutPrimitive primitive{.kind = "triangles", .material = "sym"};
      for (const auto& t : g.triangles) primitive.faces.push_back({t[0], t[1], t[2]});
      geometry.primitives.push_back(std::move(primitive));
      model.geometries.push_back(std::move(geometry));
      model.scene.push_back({.id = "node" + std::to_string(m), .name = "Grid" + std::to_string(m), .geometries = {"grid" + std::to_string(m)},
                             .bindings = {{"sym", "m" + std::to_string(m % 8)}}});
    }
    return WriteCollada(model);
  }
  if (format == kPly) {
    PlyOutModel model;
    model.format = "binary_little_endian";
    for (int m = 0; m < objects; ++m) {
      const Grid g = GridObject(m);
      const int base = static_cast<int>(model.positions.size());
      model.positions.insert(model.positions.end(), g.positions.begin(), g.positions.end());
      model.normals.insert(model.normals.end(), g.normals.begin(), g.normals.end());
      model.texCoords.insert(model.texCoords.end(), g.texCoords.begin(), g.texCoords.end());
      for (const auto& t : g.triangles) model.faces.push_back({base + t[0], base + t[1], base + t[2]});
    }
    return WritePly(model);
  }
  std::vector<StlOutTriangle> triangles;
  for (int m = 0; m < objects; ++m) {
    const Grid g = GridObject(m);
    for (const auto& t : g.triangles)
      triangles.push_back({g.positions[static_cast<std::size_t>(t[0])], g.positions[static_cast<std::size_t>(t[1])], g.positions[static_cast<std::size_t>(t[2])]});
  }
  return WriteBinaryStl(triangles);
}

// The model of a format and size, written once.
const std::string& GeneratedModel(Format format, int objects) {
  static std::map<std::pair<int, int>, std::string> files;
  std::string& name = files[{format, objects}];
  if (!name.empty()) return name;
  name = ModelPath(format, objects).string();
  std::ofstream(name, std::ios::binary) << Generate(format, objects);
  return name;
}

struct Cleanup {
  ~Cleanup() {
    std::error_code ignored;
    for (const Format format : {kCollada, kPly, kStl})
      for (const int count : {50, 100, 200}) std::filesystem::remove(ModelPath(format, count), ignored);
  }
} cleanup;

double WallMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// What assimp is asked for: what Paseo's reader gives. STL corners are merged by Paseo (so
// that normals can be smoothed), so assimp joins its identical vertices too.
unsigned RivalFlags(Format format) {
  return aiProcess_Triangulate | (format == kStl ? static_cast<unsigned>(aiProcess_JoinIdenticalVertices) : 0u);
}

// assimp reading the same file, the mean of two runs; triangles counted.
double AssimpMilliseconds(const std::string& file, unsigned flags, int& triangles) {
  constexpr int kRuns = 2;
  const double start = WallMilliseconds();
  for (int run = 0; run < kRuns; ++run) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(file, flags);
    if (scene == nullptr) return 0;
    triangles = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) triangles += static_cast<int>(scene->mMeshes[m]->mNumFaces);
  }
  return (WallMilliseconds() - start) / kRuns;
}

// Loads a generated model (one, two and four million triangles) into a freeform without material
// library, against assimp in the same run asked for the same result (assimp_ms, x_faster) and
// as it reads by default (assimp_plain_ms); ms_per_Mtri stays flat when the reader is linear.
void BM_Load(benchmark::State& state, Format format) {
  static const bool registered = [] {
    RegisterCOLLADAModule();
    RegisterPLYModule();
    RegisterSTLModule();
    return true;
  }();
  (void)registered;
  const std::string& file = GeneratedModel(format, static_cast<int>(state.range(0)));
  int assimpTriangles = 0, plainTriangles = 0;
  const double assimpMs = AssimpMilliseconds(file, RivalFlags(format), assimpTriangles);
  const double plainMs = AssimpMilliseconds(file, 0, plainTriangles);
  int triangles = 0;
  {
    TFreeForm mesh;
    mesh.LoadModelFile(file);
    triangles = mesh.MeshObjects.CountTriangles();
  }
  if (triangles != assimpTriangles) state.SkipWithError("triangle counts differ from assimp's");
  const double start = WallMilliseconds();
  for (auto _ : state) {
    TFreeForm mesh;
    mesh.LoadModelFile(file);
    benchmark::DoNotOptimize(mesh.MeshObjects.Count());
  }
  const double ms = (WallMilliseconds() - start) / static_cast<double>(state.iterations());
  const double fileBytes = static_cast<double>(std::filesystem::file_size(file));
  state.counters["ms"] = ms;
  state.counters["assimp_ms"] = assimpMs;
  state.counters["assimp_plain_ms"] = plainMs;
  state.counters["x_faster"] = assimpMs / ms;
  state.counters["ms_per_Mtri"] = ms / (triangles / 1e6);
  state.counters["file_MB"] = fileBytes / 1e6;
  state.SetItemsProcessed(state.iterations() * triangles);
}
BENCHMARK_CAPTURE(BM_Load, COLLADA, kCollada)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK_CAPTURE(BM_Load, BinaryPLY, kPly)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK_CAPTURE(BM_Load, BinarySTL, kStl)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

double NumberAfter(const std::string& text, const std::string& key) {
  const std::size_t at = text.find(key);
  return at == std::string::npos ? 0 : std::stod(text.substr(at + key.size()));
}

std::string OutputOf(const std::string& command) {
  std::string output;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  pclose(pipe);
  return output;
}

#ifdef PASEO_INFO
// The first load in a fresh process, as a person running paseo-info --time meets it, against
// assimp's first load in a fresh process of its own (this program started again).
void BM_FreshProcess(benchmark::State& state, Format format) {
  const std::string& file = GeneratedModel(format, static_cast<int>(state.range(0)));
  double assimpMs = 0, paseoMs = 0;
  for (auto _ : state) {
    const double ms = NumberAfter(OutputOf(std::string("exec ") + PASEO_INFO + " --time --no-materials " + file), "\"loadMilliseconds\": ");
    const double rival = NumberAfter(OutputOf("exec /proc/" + std::to_string(::getpid()) + "/exe --assimp-load " + std::to_string(RivalFlags(format)) + " " + file),
                                     "assimp_ms=");
    if (ms <= 0 || rival <= 0) {
      state.SkipWithError("a fresh process reported no load time");
      return;
    }
    assimpMs += rival;
    paseoMs += ms;
    state.SetIterationTime(ms / 1000);
  }
  state.counters["assimp_ms"] = assimpMs / static_cast<double>(state.iterations());
  state.counters["x_faster"] = assimpMs / paseoMs;
}
BENCHMARK_CAPTURE(BM_FreshProcess, COLLADA, kCollada)->Arg(50)->Arg(100)->Arg(200)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FreshProcess, BinaryPLY, kPly)->Arg(50)->Arg(100)->Arg(200)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FreshProcess, BinarySTL, kStl)->Arg(50)->Arg(100)->Arg(200)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace paseo

int main(int argc, char** argv) {
  // Started again by BM_FreshProcess: one load with assimp, its wall time printed.
  if (argc == 4 && std::string(argv[1]) == "--assimp-load") {
    const double start = paseo::WallMilliseconds();
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(argv[3], static_cast<unsigned>(std::stoul(argv[2])));
    std::printf("assimp_ms=%f\n", paseo::WallMilliseconds() - start);
    return scene != nullptr ? 0 : 1;
  }
  // --write-models DIR: the generated models of one million triangles (grid.dae, grid.ply,
  // grid.stl), to time a program on them from outside.
  if (argc == 3 && std::string(argv[1]) == "--write-models") {
    for (const paseo::Format format : {paseo::kCollada, paseo::kPly, paseo::kStl})
      std::ofstream(std::string(argv[2]) + "/grid" + paseo::kExtensions[format], std::ios::binary) << paseo::Generate(format, 50);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

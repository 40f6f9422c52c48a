#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "allocation_counter.h"
#include "formats/obj/vector_file_obj.h"
#include "geometry/polygon_triangulation.h"
#include "models/base_mesh.h"
#include "writers/obj_writer.h"

namespace paseo {
namespace {

constexpr int kSide = 100;  // a 100 x 100 grid: 10,201 vertices and 20,000 triangles

// An object as exporters write them: positions, texture coordinates and normals with all
// their digits, every corner v/vt/vn.
OBJObjectDescription GridObject(int m) {
  OBJObjectDescription o;
  o.name = "Grid" + std::to_string(m);
  for (int y = 0; y <= kSide; ++y)
    for (int x = 0; x <= kSide; ++x) {
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      const float height = 0.1f * static_cast<float>((x * 7 + y * 3) % 5);
      o.positions.push_back({fx * 0.37f + static_cast<float>(m) * 40.1f, fy * 0.37f, height});
      o.texCoords.push_back({fx / kSide, fy / kSide});
      const float tilt = 0.1f * static_cast<float>((x + y) % 3) - 0.1f;
      o.normals.push_back(Normalized({tilt, 0.05f * static_cast<float>(x % 4), 1}));
    }
  OBJFaceGroupDescription group{.material = "Material" + std::to_string(m % 8)};
  const auto corner = [](int k) { return OBJCornerDescription{k, k, k}; };
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const int v = y * (kSide + 1) + x;
      group.faces.push_back({{corner(v), corner(v + 1), corner(v + kSide + 1)}});
      group.faces.push_back({{corner(v + 1), corner(v + kSide + 2), corner(v + kSide + 1)}});
    }
  o.groups.push_back(std::move(group));
  return o;
}

// Where the model of objectCount objects goes: the temporary folder, named after this process
// so that no stale file is read.
std::filesystem::path ModelPath(int objectCount) {
  return std::filesystem::temp_directory_path() /
         ("paseo_bench_obj_" + std::to_string(::getpid()) + "_" + std::to_string(objectCount) + ".obj");
}

// The model of objectCount objects of 20,000 triangles, written once per size.
const std::string& GeneratedModel(int objectCount) {
  static std::map<int, std::string> files;
  std::string& name = files[objectCount];
  if (!name.empty()) return name;
  name = ModelPath(objectCount).string();
  std::ofstream out(name, std::ios::binary);
  OBJTextWriter writer;
  out << writer.Header({"materials.mtl"});
  for (int m = 0; m < objectCount; ++m) out << writer.Object(GridObject(m));
  return name;
}

// Removes the generated files when the program ends.
struct Cleanup {
  ~Cleanup() {
    std::error_code ignored;
    for (const int count : {50, 100, 200}) std::filesystem::remove(ModelPath(count), ignored);
  }
} cleanup;

// Time as the person waiting sees it: the reader reads large files on several threads, so
// the CPU time of one thread would tell too little and that of the process too much.
double WallMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Page faults of the whole process so far: fresh memory is what a load pays most for.
double PageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_minflt + usage.ru_majflt);
}

// CPU time of the whole process, threads included.
double ProcessCpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// assimp reading the same file with its polygons made triangles (these are already), the
// mean of two runs so that it too runs with a warm allocator.
double AssimpMilliseconds(const std::string& file, int& triangles) {
  constexpr int kRuns = 2;
  triangles = 0;
  const double start = WallMilliseconds();
  for (int run = 0; run < kRuns; ++run) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(file, aiProcess_Triangulate);
    if (scene == nullptr) return 0;
    triangles = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) triangles += static_cast<int>(scene->mMeshes[m]->mNumFaces);
  }
  return (WallMilliseconds() - start) / kRuns;
}

// Loads a generated model into a freeform without material library, as paseo-info
// --no-materials does, and reports assimp's time for the same file in the same run, the
// ratio, the time per million triangles (flat when the reader is linear) and the peak of
// memory held during one load against the file's size. Times are wall times (the reader
// works on every core); cpu_ms is the CPU time of all threads of one load.
void BM_LoadOBJ_GeneratedModel(benchmark::State& state) {
  static const bool registered = [] {
    RegisterOBJModule();
    return true;
  }();
  (void)registered;
  const std::string& file = GeneratedModel(static_cast<int>(state.range(0)));
  int assimpTriangles = 0;
  const double assimpMs = AssimpMilliseconds(file, assimpTriangles);
  long peak = 0;
  int triangles = 0;
  {
    TFreeForm mesh;
    const long before = bench::LiveBytes();
    bench::ResetPeakBytes();
    mesh.LoadModelFile(file);
    peak = bench::PeakBytes() - before;
    triangles = mesh.MeshObjects.CountTriangles();
  }
  if (triangles != assimpTriangles) state.SkipWithError("triangle counts differ from assimp's");
  const double start = WallMilliseconds();
  const double cpuStart = ProcessCpuMilliseconds();
  const double faultsStart = PageFaults();
  for (auto _ : state) {
    TFreeForm mesh;
    mesh.LoadModelFile(file);
    benchmark::DoNotOptimize(mesh.MeshObjects.Count());
  }
  const double ms = (WallMilliseconds() - start) / static_cast<double>(state.iterations());
  state.counters["cpu_ms"] = (ProcessCpuMilliseconds() - cpuStart) / static_cast<double>(state.iterations());
  state.counters["faults"] = (PageFaults() - faultsStart) / static_cast<double>(state.iterations());
  const double fileBytes = static_cast<double>(std::filesystem::file_size(file));
  state.counters["ms"] = ms;
  state.counters["assimp_ms"] = assimpMs;
  state.counters["x_faster"] = assimpMs / ms;
  state.counters["ms_per_Mtri"] = ms / (triangles / 1e6);
  state.counters["file_MB"] = fileBytes / 1e6;
  state.counters["MB_per_s"] = fileBytes / 1e3 / ms;
  state.counters["peak_MB"] = peak / 1e6;
  state.SetItemsProcessed(state.iterations() * triangles);
}
// 50, 100 and 200 objects: one, two and four million triangles.
BENCHMARK(BM_LoadOBJ_GeneratedModel)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime();

// The number after key in text (0 when it is not there).
double NumberAfter(const std::string& text, const std::string& key) {
  const std::size_t at = text.find(key);
  return at == std::string::npos ? 0 : std::stod(text.substr(at + key.size()));
}

// What command prints on its standard output.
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
// The first load in a fresh process, as a person running paseo-info --time meets it (every page
// the load writes is new to the process), against assimp's first load in a fresh process of
// its own (this program, started again to load the file with assimp alone).
void BM_LoadOBJ_FreshProcess(benchmark::State& state) {
  const std::string& file = GeneratedModel(static_cast<int>(state.range(0)));
  double assimpMs = 0, paseoMs = 0;
  for (auto _ : state) {
    const double ms = NumberAfter(OutputOf(std::string("exec ") + PASEO_INFO + " --time --no-materials " + file),
                                  "\"loadMilliseconds\": ");
    const double rival = NumberAfter(OutputOf("exec /proc/" + std::to_string(::getpid()) + "/exe --assimp-load " + file),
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
BENCHMARK(BM_LoadOBJ_FreshProcess)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A file of one face of n corners over four places ("f 1 2 3 4 1 2 ..."), two bytes a corner,
// the smallest a corner can be written: the memory one such face takes, against its bytes in
// the file and per corner, must stay flat (1M, 2M, 4M corners).
void BM_LoadOBJ_OneHugeFace(benchmark::State& state) {
  static const bool registered = [] {
    RegisterOBJModule();
    return true;
  }();
  (void)registered;
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("paseo_bench_obj_face_" + std::to_string(::getpid()) + "_" + std::to_string(n) + ".obj");
  {
    std::ofstream out(path, std::ios::binary);
    out << "v 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\nf";
    for (std::size_t k = 0; k < n; ++k) out << ' ' << static_cast<char>('1' + k % 4);
    out << '\n';
  }
  long peak = 0;
  const double start = WallMilliseconds();
  for (auto _ : state) {
    TFreeForm mesh;
    const long before = bench::LiveBytes();
    bench::ResetPeakBytes();
    mesh.LoadModelFile(path.string());
    peak = std::max(peak, bench::PeakBytes() - before);
    benchmark::DoNotOptimize(mesh.MeshObjects.Count());
  }
  const double ms = (WallMilliseconds() - start) / static_cast<double>(state.iterations());
  const double fileBytes = static_cast<double>(std::filesystem::file_size(path));
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  state.SetIterationTime(ms / 1e3);
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["peak_per_file_byte"] = peak / fileBytes;
  state.counters["bytes_per_corner"] = static_cast<double>(peak) / static_cast<double>(n);
  state.counters["ms_per_Mcorner"] = ms / (static_cast<double>(n) / 1e6);
}
BENCHMARK(BM_LoadOBJ_OneHugeFace)->Arg(1 << 20)->Arg(1 << 21)->Arg(1 << 22)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// One face of n corners round a circle, each corner's place rounded to a micrometre so that
// neighbours turn either way (as a file writes them): no fan, and more corners than the ear
// clipper may finish exactly. The cost must stay linear in the corners (250k, 500k, 1M).
void BM_TriangulateJaggedPolygon(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<TAffineVector> corners(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double a = 6.283185307179586 * static_cast<double>(i) / static_cast<double>(n);
    corners[i] = {static_cast<float>(std::round(std::cos(a) * 1e6) / 1e6), 0, static_cast<float>(std::round(std::sin(a) * 1e6) / 1e6)};
  }
  std::vector<std::int32_t> triangles;
  PolygonScratch scratch;
  for (auto _ : state) {
    triangles.clear();
    benchmark::DoNotOptimize(TriangulatePolygon(corners, triangles, scratch));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK(BM_TriangulateJaggedPolygon)->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace paseo

int main(int argc, char** argv) {
  // Started again by BM_LoadOBJ_FreshProcess: one load with assimp, its wall time printed.
  if (argc == 3 && std::string(argv[1]) == "--assimp-load") {
    int triangles = 0;
    const double start = paseo::WallMilliseconds();
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(argv[2], aiProcess_Triangulate);
    const double ms = paseo::WallMilliseconds() - start;
    for (unsigned m = 0; scene != nullptr && m < scene->mNumMeshes; ++m)
      triangles += static_cast<int>(scene->mMeshes[m]->mNumFaces);
    std::printf("assimp_ms=%f triangles=%d\n", ms, triangles);
    return scene != nullptr ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

/*
 * Measures how long 3DS files take to load into a freeform and how much memory a load needs, with
 * assimp reading the same file for comparison. LoadFile first times assimp, then makes one load to
 * record peak memory and triangle count, and only then runs the timed loop. Its inputs are two
 * installed models and levels that GeneratedLevel writes to the temporary folder. A missing file,
 * or a triangle count that differs from assimp's, is reported as a benchmark error.
 */
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include "allocation_counter.h"
#include "formats/3ds/vector_file_3ds.h"
#include "models/base_mesh.h"
#include "writers/chunk_writer_3ds.h"
#include "cpu_time.h"

namespace paseo {
namespace {

// Where the Debian package glmark2-data puts its models.
const std::string kGlmark2 = "/usr/share/glmark2/models/";

// A level of meshCount meshes, each a 100 x 100 grid: 10,201 vertices and 20,000 faces in one
// smoothing group and one material group.
const std::string& GeneratedLevel(int meshCount) {
  // Indexed by meshCount, which must therefore lie between 0 and 64. A name already set means that
  // this process has written the file, so repeated calls by the library do not generate it again.
  static std::string files[65];
  std::string& name = files[meshCount];
  if (!name.empty()) return name;
  constexpr int kSide = 100;
  Model3DSDescription model;
  for (int m = 0; m < 8; ++m) model.materials.push_back({.name = "Material" + std::to_string(m)});
  for (int m = 0; m < meshCount; ++m) {
    Mesh3DSDescription mesh;
    mesh.name = "Grid" + std::to_string(m);
    for (int y = 0; y <= kSide; ++y)
      for (int x = 0; x <= kSide; ++x) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        // Each grid is 100 wide and shifted by 101, which leaves a gap of 1 between neighbours.
        // The heights vary from 0 to 0.4, so the faces are not all in one plane.
        mesh.vertices.push_back({fx + static_cast<float>(m) * 101, fy, 0.1f * ((x * 7 + y * 3) % 5)});
        mesh.texCoords.push_back({fx / kSide, fy / kSide});
      }
    MaterialGroup3DSDescription group{.material = "Material" + std::to_string(m % 8)};
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        // The index of the square's first corner, with 101 vertices to a row. The first square
        // gives faces {0, 1, 101} and {1, 102, 101}; the highest index used is 10,200, which fits
        // in 16 bits.
        const auto v = static_cast<std::uint16_t>(y * (kSide + 1) + x);
        // Taken before the face is added, when the size equals the index the face is about to get.
        group.faces.push_back(static_cast<std::uint16_t>(mesh.faces.size()));
        mesh.faces.push_back({v, static_cast<std::uint16_t>(v + 1), static_cast<std::uint16_t>(v + kSide + 1)});
        group.faces.push_back(static_cast<std::uint16_t>(mesh.faces.size()));
        mesh.faces.push_back({static_cast<std::uint16_t>(v + 1), static_cast<std::uint16_t>(v + kSide + 2),
                              static_cast<std::uint16_t>(v + kSide + 1)});
      }
    mesh.smoothing.assign(mesh.faces.size(), 1);
    mesh.groups.push_back(std::move(group));
    model.meshes.push_back(std::move(mesh));
  }
  name = (std::filesystem::temp_directory_path() / ("paseo_bench_level_" + std::to_string(meshCount) + ".3ds")).string();
  // The temporary stream closes at the end of the statement, so the file is written out before its
  // name is returned.
  std::ofstream(name, std::ios::binary) << Write3DSFile(model);
  return name;
}

// Counts capacity rather than used entries, because spare room is also memory held. Face groups of
// other types than TFGVertexIndexList add nothing.
long ModelBytes(const TBaseMesh& mesh) {
  long bytes = 0;
  for (int i = 0; i < mesh.MeshObjects.Count(); ++i) {
    const TMeshObject& mo = *mesh.MeshObjects.ItemAt(i);
    bytes += 12L * (mo.Positions.Capacity() + mo.VertexNormals.Capacity() + mo.TexturePoints.Capacity());
    bytes += 8L * mo.LightMapPoints.Capacity();
    for (int g = 0; g < mo.FaceGroupList.Count(); ++g)
      if (const auto* group = dynamic_cast<const TFGVertexIndexList*>(mo.FaceGroupList.ItemAt(g)))
        bytes += 4L * group->PositionIndices.Capacity();
  }
  return bytes;
}

using bench::CpuMilliseconds;

double AssimpMilliseconds(const std::string& file, int& faces) {
  constexpr int kRuns = 10;
  faces = 0;
  const double start = CpuMilliseconds();
  for (int i = 0; i < kRuns; ++i) {
    // A new importer for each run, so nothing carries over from the last one. It owns the scene,
    // and freeing it counts in the time.
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(file, 0);
    if (scene == nullptr) return 0;
    // Reset on every run, so that the result is the face count of one load and not the sum of ten.
    faces = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) faces += static_cast<int>(scene->mMeshes[m]->mNumFaces);
  }
  return (CpuMilliseconds() - start) / kRuns;
}

// Loads the file into a freeform without material library, as paseo-info --no-materials does,
// and reports assimp's time for the same file (ReadFile, no post-processing), the ratio, and
// the peak of memory held during one load against the model and the file.
void LoadFile(benchmark::State& state, const std::string& file) {
  static const bool registered = [] {
    Register3DSModule();
    return true;
  }();
  (void)registered;
  if (!std::filesystem::exists(file)) {
    state.SkipWithError(("missing " + file).c_str());
    return;
  }
  int assimpFaces = 0;
  const double assimpMs = AssimpMilliseconds(file, assimpFaces);
  long peak = 0, model = 0;
  int triangles = 0;
  {
    TFreeForm mesh;
    // Taken after the empty mesh exists, so only what the load adds is counted: 50 MB live before
    // and a peak of 80 MB give 30 MB.
    const long before = bench::LiveBytes();
    bench::ResetPeakBytes();
    mesh.LoadModelFile(file);
    peak = bench::PeakBytes() - before;
    model = ModelBytes(mesh);
    triangles = mesh.MeshObjects.CountTriangles();
  }
  if (triangles != assimpFaces) state.SkipWithError("triangle counts differ from assimp's");
  // The clock runs around the whole loop, so ms includes building and destroying the mesh as well
  // as loading it.
  const double start = CpuMilliseconds();
  for (auto _ : state) {
    TFreeForm mesh;
    mesh.LoadModelFile(file);
    benchmark::DoNotOptimize(mesh.MeshObjects.Count());
  }
  const double ms = (CpuMilliseconds() - start) / static_cast<double>(state.iterations());
  const double fileBytes = static_cast<double>(std::filesystem::file_size(file));
  // Both timed in CPU milliseconds.
  state.counters["ms"] = ms;
  state.counters["assimp_ms"] = assimpMs;
  // Above 1 when this loader needs less CPU time than assimp.
  state.counters["x_faster"] = assimpMs / ms;
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["model_MB"] = model / 1e6;
  state.counters["file_MB"] = fileBytes / 1e6;
  // The goal: a load holds at most about twice the model plus the file.
  state.counters["peak_share"] = peak / (2.0 * model + fileBytes);
  // Items are triangles, which makes the rate comparable between files of different size.
  state.SetItemsProcessed(state.iterations() * triangles);
}

void BM_Load3DS_AsteroidHigh(benchmark::State& state) { LoadFile(state, kGlmark2 + "asteroid-high.3ds"); }
BENCHMARK(BM_Load3DS_AsteroidHigh)->Unit(benchmark::kMillisecond);

void BM_Load3DS_Horse(benchmark::State& state) { LoadFile(state, kGlmark2 + "horse.3ds"); }
BENCHMARK(BM_Load3DS_Horse)->Unit(benchmark::kMillisecond);

// 16, 32 and 64 meshes of 20,000 smoothed faces: the cost must grow linearly.
void BM_Load3DS_GeneratedLevel(benchmark::State& state) {
  LoadFile(state, GeneratedLevel(static_cast<int>(state.range(0))));
}
// These are 320,000, 640,000 and 1,280,000 faces; with linear cost the triangles per second stay
// about level from one to the next.
BENCHMARK(BM_Load3DS_GeneratedLevel)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace paseo

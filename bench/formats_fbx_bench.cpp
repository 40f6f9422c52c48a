#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "cpu_time.h"
#include "formats/fbx/vector_file_fbx.h"
#include "models/base_mesh.h"
#include "platform/materials/material_library.h"
#include "writers/fbx_writer.h"

namespace paseo {
namespace {

// A binary FBX of objects x 20,000 triangles, written as exporters write them: each object a
// bumpy 100 x 100 grid of quads in a model of its own, normals by polygon vertex, texture
// coordinates by polygon vertex through an index, one of eight materials. 50 objects make a
// million triangles. compressed: arrays deflated, as the FBX SDK writes large ones.
const std::string& GeneratedFbx(int objects, bool compressed) {
  static std::string files[2][257];
  std::string& name = files[compressed ? 1 : 0][objects];
  if (!name.empty()) return name;
  constexpr int kSide = 100;
  FbxOutScene scene;
  scene.compress = compressed;
  scene.settings = {{"UpAxis", {1}, true}, {"UnitScaleFactor", {100}}};
  for (int m = 0; m < 8; ++m) scene.materials.push_back({"Material" + std::to_string(m), {{"DiffuseColor", {0.8, 0.8, 0.8}}}, -1});
  for (int o = 0; o < objects; ++o) {
    FbxOutMesh mesh;
    mesh.name = "Grid" + std::to_string(o);
    for (int z = 0; z <= kSide; ++z)
      for (int x = 0; x <= kSide; ++x)
        mesh.positions.insert(mesh.positions.end(), {double(x), 0.1 * ((x * 7 + z * 3) % 5), double(z)});
    mesh.uvs = {"ByPolygonVertex", "IndexToDirect", {}, {}};
    for (int z = 0; z <= kSide; ++z)
      for (int x = 0; x <= kSide; ++x) mesh.uvs.values.insert(mesh.uvs.values.end(), {double(x) / kSide, double(z) / kSide});
    mesh.normals = {"ByPolygonVertex", "Direct", {}, {}};
    for (int z = 0; z < kSide; ++z)
      for (int x = 0; x < kSide; ++x) {
        const std::int64_t v = z * (kSide + 1) + x;
        const std::int64_t corners[4] = {v, v + kSide + 1, v + kSide + 2, v + 1};
        mesh.polygonIndex.insert(mesh.polygonIndex.end(), {corners[0], corners[1], corners[2], ~corners[3]});
        for (const std::int64_t c : corners) {
          mesh.uvs.index.push_back(c);
          mesh.normals.values.insert(mesh.normals.values.end(), {0, 1, 0});
        }
      }
    mesh.materials = {"AllSame", "IndexToDirect", {0}, {}};
    scene.meshes.push_back(std::move(mesh));
    scene.models.push_back({"Grid" + std::to_string(o), o, -1, {o % 8}, {{"Lcl Translation", {double(o) * 101, 0, 0}}}});
  }
  name = (std::filesystem::temp_directory_path() /
          ("paseo_bench_level_" + std::to_string(objects) + (compressed ? "_z" : "") + ".fbx")).string();
  std::ofstream(name, std::ios::binary) << FbxBinaryScene(scene, 7400);
  return name;
}

// Wall-clock time: the reader inflates and builds a large file's geometries on several threads,
// and a person waits for the whole of it.
using bench::WallMilliseconds;

double AssimpMilliseconds(const std::string& file, int& faces) {
  constexpr int kRuns = 2;
  faces = 0;
  const double start = WallMilliseconds();
  for (int i = 0; i < kRuns; ++i) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(file, aiProcess_Triangulate);
    if (scene == nullptr) return 0;
    faces = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) faces += static_cast<int>(scene->mMeshes[m]->mNumFaces);
  }
  return (WallMilliseconds() - start) / kRuns;
}

// Loads the file into a freeform with a material library, as paseo-info does, next to
// assimp's time for the same file (with triangulation) in the same run.
void LoadFbx(benchmark::State& state, bool compressed) {
  static const bool registered = [] {
    RegisterFBXModule();
    return true;
  }();
  (void)registered;
  const std::string& file = GeneratedFbx(static_cast<int>(state.range(0)), compressed);
  int assimpFaces = 0;
  const double assimpMs = AssimpMilliseconds(file, assimpFaces);
  int triangles = 0;
  const double start = WallMilliseconds();
  for (auto _ : state) {
    TMaterialLibrary library;
    TFreeForm mesh;
    mesh.SetMaterialLibrary(&library);
    mesh.LoadModelFile(file);
    triangles = mesh.MeshObjects.CountTriangles();
    benchmark::DoNotOptimize(triangles);
  }
  if (triangles != assimpFaces) state.SkipWithError("triangle counts differ from assimp's");
  const double ms = (WallMilliseconds() - start) / static_cast<double>(state.iterations());
  state.counters["ms"] = ms;
  state.counters["assimp_ms"] = assimpMs;
  state.counters["x_faster"] = assimpMs / ms;
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
  state.SetItemsProcessed(state.iterations() * triangles);
}

void BM_LoadFbx(benchmark::State& state) { LoadFbx(state, false); }
void BM_LoadFbxCompressed(benchmark::State& state) { LoadFbx(state, true); }
// 50, 100 and 200 objects of 20,000 triangles (1, 2 and 4 million): the cost must grow linearly.
BENCHMARK(BM_LoadFbx)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadFbxCompressed)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace paseo

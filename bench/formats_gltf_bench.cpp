#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "formats/gltf/vector_file_gltf.h"
#include "models/base_mesh.h"
#include "writers/gltf_writer.h"
#include "writers/picture_file_writer.h"
#include "cpu_time.h"

namespace paseo {
namespace {

// A .glb of objects x 20,000 triangles: each object a bumpy 100 x 100 grid with normals and
// texture coordinates, its own node and one of eight materials (normal-mapped ones, whose
// tangents the reader works out from the coordinates, when mapped). 50 objects make a million
// triangles.
const std::string& GeneratedGlb(int objects, bool mapped = false) {
  static std::string files[2][257];
  std::string& name = files[mapped ? 1 : 0][objects];
  if (!name.empty()) return name;
  constexpr int kSide = 100;
  GltfOutModel model;
  for (int m = 0; m < 8; ++m) model.materials.push_back({"Material" + std::to_string(m), {0.8f, 0.8f, 0.8f, 1}, "", "", "", false, false});
  if (mapped) {
    TPicture flat(2, 2);
    for (std::size_t i = 0; i < flat.Pixels().size(); i += 4) {
      const std::uint8_t normal[4] = {128, 128, 255, 255};
      std::copy(std::begin(normal), std::end(normal), flat.Pixels().begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (GltfOutMaterial& m : model.materials) m.normalPicture = JpegFile(flat, 100);
  }
  for (int o = 0; o < objects; ++o) {
    GltfOutPrimitive p;
    for (int z = 0; z <= kSide; ++z)
      for (int x = 0; x <= kSide; ++x) {
        const float fx = static_cast<float>(x), fz = static_cast<float>(z);
        p.positions.insert(p.positions.end(), {fx + static_cast<float>(o) * 101, 0.1f * static_cast<float>((x * 7 + z * 3) % 5), fz});
        p.normals.insert(p.normals.end(), {0, 1, 0});
        p.texCoords.insert(p.texCoords.end(), {fx / kSide, fz / kSide});
      }
    for (int z = 0; z < kSide; ++z)
      for (int x = 0; x < kSide; ++x) {
        const auto v = static_cast<std::uint32_t>(z * (kSide + 1) + x);
        p.indices.insert(p.indices.end(), {v, v + kSide + 1, v + 1, v + 1, v + kSide + 1, v + kSide + 2});
      }
    p.material = o % 8;
    model.meshes.push_back({"Grid" + std::to_string(o), {std::move(p)}});
  }
  name = (std::filesystem::temp_directory_path() /
          ("paseo_bench_level_" + std::string(mapped ? "mapped_" : "") + std::to_string(objects) + ".glb"))
             .string();
  std::ofstream(name, std::ios::binary) << GlbFile(model);
  return name;
}

using bench::CpuMilliseconds;

double AssimpMilliseconds(const std::string& file, int& faces) {
  constexpr int kRuns = 3;
  faces = 0;
  const double start = CpuMilliseconds();
  for (int i = 0; i < kRuns; ++i) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(file, aiProcess_Triangulate);
    if (scene == nullptr) return 0;
    faces = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) faces += static_cast<int>(scene->mMeshes[m]->mNumFaces);
  }
  return (CpuMilliseconds() - start) / kRuns;
}

// Loads the file into a freeform with a material library, as paseo-info does, next to
// assimp's time for the same file (with triangulation) in the same run.
void BM_LoadGlb(benchmark::State& state) {
  static const bool registered = [] {
    RegisterGLTFModule();
    return true;
  }();
  (void)registered;
  const std::string& file = GeneratedGlb(static_cast<int>(state.range(0)));
  int assimpFaces = 0;
  const double assimpMs = AssimpMilliseconds(file, assimpFaces);
  int triangles = 0;
  const double start = CpuMilliseconds();
  for (auto _ : state) {
    TMaterialLibrary library;
    TFreeForm mesh;
    mesh.SetMaterialLibrary(&library);
    mesh.LoadModelFile(file);
    triangles = mesh.MeshObjects.CountTriangles();
    benchmark::DoNotOptimize(triangles);
  }
  if (triangles != assimpFaces) state.SkipWithError("triangle counts differ from assimp's");
  const double ms = (CpuMilliseconds() - start) / static_cast<double>(state.iterations());
  state.counters["ms"] = ms;
  state.counters["assimp_ms"] = assimpMs;
  state.counters["x_faster"] = assimpMs / ms;
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
  state.SetItemsProcessed(state.iterations() * triangles);
}
// 50, 100 and 200 objects of 20,000 triangles (1, 2 and 4 million): the cost must grow linearly.
BENCHMARK(BM_LoadGlb)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

// The same levels normal-mapped, without tangents in the file: working them out must grow
// linearly too (about 10 ms a million triangles, on top of BM_LoadGlb's 5).
void BM_LoadNormalMappedGlb(benchmark::State& state) {
  const std::string& file = GeneratedGlb(static_cast<int>(state.range(0)), true);
  std::size_t tangents = 0;
  for (auto _ : state) {
    TMaterialLibrary library;
    TFreeForm mesh;
    mesh.SetMaterialLibrary(&library);
    mesh.LoadModelFile(file);
    tangents = 0;
    for (int i = 0; i < mesh.MeshObjects.Count(); ++i) tangents += static_cast<std::size_t>(mesh.MeshObjects.ItemAt(i)->Tangents.Count());
    benchmark::DoNotOptimize(tangents);
  }
  if (tangents == 0) state.SkipWithError("no tangents were worked out");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tangents));
}
BENCHMARK(BM_LoadNormalMappedGlb)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

// A .glb of count primitives of two triangles each, all in one mesh; with materialEach every
// primitive has a material of its own (as exporters write a model of many small parts),
// otherwise they share eight.
const std::string& ManyPrimitivesGlb(int count, bool materialEach) {
  static std::map<std::pair<int, bool>, std::string> files;
  std::string& name = files[{count, materialEach}];
  if (!name.empty()) return name;
  GltfOutModel model;
  const int materials = materialEach ? count : 8;
  for (int m = 0; m < materials; ++m)
    model.materials.push_back({"Part" + std::to_string(m), {0.8f, 0.5f, 0.2f, 1}, "", "", "", false, false});
  GltfOutMesh mesh{"Parts", {}};
  for (int k = 0; k < count; ++k) {
    GltfOutPrimitive p;
    const float x = static_cast<float>(k % 200), z = static_cast<float>(k / 200);
    p.positions = {x, 0, z, x + 0.9f, 0, z, x, 0, z + 0.9f, x + 0.9f, 0, z + 0.9f};
    p.indices = {0, 2, 1, 1, 2, 3};
    p.material = k % materials;
    mesh.primitives.push_back(std::move(p));
  }
  model.meshes.push_back(std::move(mesh));
  name = (std::filesystem::temp_directory_path() /
          ("paseo_bench_parts_" + std::to_string(count) + (materialEach ? "_own" : "_shared") + ".glb")).string();
  std::ofstream(name, std::ios::binary) << GlbFile(model);
  return name;
}

// The cost of a primitive (us_per_primitive): reading, its face group and, with a material of
// its own, the material's name and library entry. Flat over 8,000 to 32,000 when linear.
void BM_LoadGlbPrimitives(benchmark::State& state) {
  static const bool registered = [] {
    RegisterGLTFModule();
    return true;
  }();
  (void)registered;
  const int count = static_cast<int>(state.range(0));
  const std::string& file = ManyPrimitivesGlb(count, state.range(1) != 0);
  const double start = CpuMilliseconds();
  for (auto _ : state) {
    TMaterialLibrary library;
    TFreeForm mesh;
    mesh.SetMaterialLibrary(&library);
    mesh.LoadModelFile(file);
    benchmark::DoNotOptimize(mesh.MeshObjects.CountTriangles());
  }
  const double ms = (CpuMilliseconds() - start) / static_cast<double>(state.iterations());
  state.counters["us_per_primitive"] = ms * 1000 / count;
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_LoadGlbPrimitives)
    ->ArgsProduct({{8000, 16000, 32000}, {0, 1}})
    ->ArgNames({"primitives", "material_each"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace paseo

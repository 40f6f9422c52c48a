#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "formats/register_formats.h"
#include "platform/materials/picture.h"
#include "tools/info_report.h"
#include "tools/make_library.h"
#include "writers/chunk_writer_3ds.h"

namespace paseo {
namespace {

// A description of n materials, each with every field written out, a 16 x 16 picture and an
// extra texture: what paseo-info --pictures prints for a large library.
std::string DescriptionFile(std::int64_t n) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "paseo_tools_bench";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "p.bmp", std::ios::binary) << EncodeBitmap(TPicture(16, 16));
  nlohmann::ordered_json materials = nlohmann::ordered_json::array();
  const nlohmann::ordered_json face = {{"ambient", {0.2, 0.2, 0.2, 1}}, {"diffuse", {0.8, 0.8, 0.8, 1}},
                                       {"emission", {0, 0, 0, 1}},      {"specular", {0, 0, 0, 1}},
                                       {"shininess", 10},               {"polygonMode", "pmFill"}};
  for (std::int64_t i = 0; i < n; ++i)
    materials.push_back({{"name", "Material" + std::to_string(i)},
                         {"front", face},
                         {"back", face},
                         {"blendingMode", "bmOpaque"},
                         {"materialOptions", {"moIgnoreFog"}},
                         {"texture", {{"picture", {{"file", "p.bmp"}, {"width", 16}, {"height", 16}}}}},
                         {"textureOffset", {0, 0, 0}},
                         {"textureScale", {1, 1, 1}},
                         {"texture2Name", ""},
                         {"textureEx", {{{"textureIndex", 1}, {"texture", {{"picture", nullptr}}}}}}});
  const std::filesystem::path file = folder / ("library" + std::to_string(n) + ".json");
  std::ofstream(file, std::ios::binary) << nlohmann::ordered_json{{"materials", materials}}.dump();
  return file.string();
}

// Reading, building, writing and the read-back check of paseo-make-library; the cost must grow
// linearly with the number of materials.
void BM_LibraryFileFromDescription(benchmark::State& state) {
  const std::string file = DescriptionFile(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(LibraryFileFromDescription(file));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LibraryFileFromDescription)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// A 3DS model of n faces in meshes of at most 40,000, each face in a material group of its own
// naming a material of its own.
// prefix followed by n (written so, GCC 12 warns wrongly on "literal" + std::to_string).
std::string Numbered(const char* prefix, std::int64_t n) {
  std::string text(prefix);
  text += std::to_string(n);
  return text;
}

std::string MaterialGroupsModel(std::int64_t n) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / "paseo_tools_bench" / (Numbered("groups", n) + ".3ds");
  std::filesystem::create_directories(file.parent_path());
  Model3DSDescription model;
  for (std::int64_t first = 0; first < n; first += 40'000) {
    Mesh3DSDescription mesh;
    mesh.name = Numbered("m", first);
    const std::int64_t faces = std::min<std::int64_t>(40'000, n - first);
    // A strip of quads: two faces each.
    for (std::int64_t v = 0; v < faces / 2 + 2; ++v) {
      mesh.vertices.push_back({static_cast<float>(v), 0, 0});
      mesh.vertices.push_back({static_cast<float>(v), 1, 0});
    }
    for (std::int64_t f = 0; f < faces; ++f) {
      const auto a = static_cast<std::uint16_t>(f / 2 * 2);
      const auto b = static_cast<std::uint16_t>(a + 1), c = static_cast<std::uint16_t>(a + 2),
                 d = static_cast<std::uint16_t>(a + 3);
      mesh.faces.push_back(f % 2 == 0 ? std::array<std::uint16_t, 3>{a, c, b} : std::array<std::uint16_t, 3>{b, c, d});
      const std::string material = Numbered("M", first + f);
      model.materials.push_back({.name = material});
      mesh.groups.push_back({material, {static_cast<std::uint16_t>(f)}});
    }
    model.meshes.push_back(std::move(mesh));
  }
  std::ofstream(file, std::ios::binary) << Write3DSFile(model);
  return file.string();
}

// What paseo-info does with such a model: load it (with its materials into a library, or
// without one), describe it and print the description. Linear in n, JSON output included.
void BM_DescribeMaterialGroups(benchmark::State& state) {
  RegisterModelFormats();
  const std::string file = MaterialGroupsModel(state.range(0));
  TInfoOptions options;
  options.noMaterials = state.range(1) != 0;
  for (auto _ : state) {
    std::ostringstream out;
    if (!WriteFileDescriptions({file}, options, out)) state.SkipWithError("the model did not read");
    benchmark::DoNotOptimize(out.str().size());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DescribeMaterialGroups)
    ->ArgsProduct({{10'000, 20'000, 40'000, 80'000}, {0, 1}})
    ->ArgNames({"faces", "noMaterials"})
    ->Unit(benchmark::kMillisecond);

// An OBJ of n one-triangle objects sharing three corners ("o a" and "f 1 2 3" each): the
// model whose entry is longest for its size.
std::string OneTriangleObjects(std::int64_t n) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / "paseo_tools_bench" / ("objects" + std::to_string(n) + ".obj");
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  for (std::int64_t i = 0; i < n; ++i) out << "o a\nf 1 2 3\n";
  return file.string();
}

// Counts what is written and keeps none of it, as a pipe to another program would.
class CountingBuffer final : public std::streambuf {
public:
  std::int64_t written = 0;

protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) ++written;
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char*, std::streamsize n) override {
    written += n;
    return n;
  }
};

// paseo-info on that model, its description written out as it is made: linear in n, the
// load included.
void BM_DescribeManyObjects(benchmark::State& state) {
  RegisterModelFormats();
  const std::string file = OneTriangleObjects(state.range(0));
  TInfoOptions options;
  options.noMaterials = true;
  for (auto _ : state) {
    CountingBuffer buffer;
    std::ostream out(&buffer);
    if (!WriteFileDescriptions({file}, options, out)) state.SkipWithError("the model did not read");
    benchmark::DoNotOptimize(buffer.written);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DescribeManyObjects)->Arg(50'000)->Arg(100'000)->Arg(200'000)->ArgName("objects")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace paseo

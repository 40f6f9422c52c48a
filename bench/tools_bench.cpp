#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/materials/picture.h"
#include "tools/make_library.h"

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

}  // namespace
}  // namespace paseo

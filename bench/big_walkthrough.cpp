#include "big_walkthrough.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "big_model.h"
#include "formats/register_formats.h"
#include "maker/figure.h"
#include "maker/walkthrough_maker.h"
#include "tools/sample/sample_files.h"
#include "tools/sample/sample_level.h"

namespace paseo::bench {

namespace {

namespace fs = std::filesystem;

// Where the added meshes stand: a grid east of the bundled level (whose east wall is at
// x = 14), rows along x with aisles between them that the character walks down.
constexpr float kFieldStartX = 22;
constexpr float kCrateSpacing = 3;    // a crate's box spans 2 units (its largest coordinate is 1)
constexpr float kHummockSpacing = 7;  // a hummock's box spans 4
constexpr float kHummockRadius = 2, kHummockHeight = 1.2f;
constexpr int kHummockCells = 100;  // 100 x 100 quads: 20,000 triangles, 10,201 vertices

// A smooth mound of 20,000 triangles around its own origin, standing on y = 0: every face in
// smoothing group 1, so the reader averages the normals of every shared vertex.
LevelModel Hummock() {
  LevelMaterial stone;
  stone.name = "Roca";
  stone.textureFile = "columna.bmp";
  stone.specular = {0.4f, 0.4f, 0.4f};
  stone.shinStrength = 0.7f;
  LevelModel model{"monticulo.3ds", {stone}, {}};
  LevelMesh mesh;
  mesh.name = "Monticulo";
  constexpr int n = kHummockCells;
  mesh.AddGrid(
      n, n,
      [](int i, int j) {
        const float x = kHummockRadius * (2 * static_cast<float>(i) / n - 1);
        const float z = kHummockRadius * (2 * static_cast<float>(j) / n - 1);
        const float dome = std::max(0.0f, 1 - (x * x + z * z) / (kHummockRadius * kHummockRadius));
        const float y = kHummockHeight * dome * (0.85f + 0.15f * std::sin(5 * x) * std::cos(4 * z));
        return std::pair{TAffineVector{x, y, z}, TTexPoint{x / 2, z / 2}};
      },
      1, "Roca");
  model.meshes.push_back(std::move(mesh));
  return model;
}

fs::path MakeTemporaryFolder() {
  std::string pattern = (fs::temp_directory_path() / "paseo-big-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  return pattern;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

const char* BigWalkthrough::WalkScriptText() {
  return "# Down an aisle of the added meshes, a turn, on among them, and round.\n"
         "wait 0.25\n"
         "press Up 4\n"
         "press Left 0.5\n"
         "press Up+Shift 1\n"
         "press Right 1\n"
         "press Up 2\n";
}

BigWalkthrough::BigWalkthrough(BigLevel kind, int count) : folder_(MakeTemporaryFolder()) {
  try {
    if (kind == BigLevel::madeHummocks || kind == BigLevel::madeBoxes) {
      static const bool registered = (RegisterModelFormats(), true);
      (void)registered;
      const fs::path model = folder_ / "modelo.obj";
      WriteBigModel(kind == BigLevel::madeHummocks ? BigModel::hummocks : BigModel::boxes, count, model.string());
      WalkthroughOptions options;
      options.models = {model.string()};
      options.force = true;
      mesh_count_ = static_cast<int>(MakeWalkthrough(folder_.string(), options).meshes.size());
      fs::remove(model);
      WriteFile(WalkScript(), WalkScriptText());
      return;
    }
    SampleLayout layout = BuildLevel();
    const bool crates = kind == BigLevel::crates;
    const float spacing = crates ? kCrateSpacing : kHummockSpacing;
    const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count)))));
    const int rows = std::max(1, (count + columns - 1) / columns);
    const float fieldWidth = spacing * static_cast<float>(columns);
    const float fieldDepth = spacing * static_cast<float>(rows);

    // One floor under the bundled level (x from -14) and the field, with a margin.
    const float west = -14, east = kFieldStartX + fieldWidth + 4;
    const float depth = std::max(12.0f, fieldDepth + 8);
    layout.models.front() = Floor(east - west, depth);
    layout.pieces.front().position = {(west + east) / 2, 0, 0};

    if (!crates) layout.models.push_back(Hummock());
    const std::string file = crates ? "caja.3ds" : "monticulo.3ds";
    const std::string name = crates ? "CajaCampo" : "Monticulo";
    const float firstZ = -spacing * static_cast<float>(rows - 1) / 2;
    for (int k = 0; k < count; ++k) {
      const float x = kFieldStartX + spacing * static_cast<float>(k % columns);
      const float z = firstZ + spacing * static_cast<float>(k / columns);
      layout.pieces.push_back({name + std::to_string(k + 1), file, {x, 0, z}});
    }
    mesh_count_ = static_cast<int>(layout.pieces.size());

    // The character starts west of the field, in the aisle next to the middle row, facing east.
    const float aisle = firstZ + spacing * static_cast<float>(std::max(0, rows / 2 - 1)) + spacing / 2;
    layout.start = {kFieldStartX - 3, 0, aisle};
    layout.startDirection = {1, 0, 0};

    for (const SampleFile& f : MakeSampleFiles(layout, BuildCharacter(), QuakeAnimations()))
      WriteFile(folder_ / f.name, f.bytes);
    WriteFile(WalkScript(), WalkScriptText());
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    throw;
  }
}

BigWalkthrough::~BigWalkthrough() {
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

fs::path BigWalkthrough::Description() const { return folder_ / kSampleDescription; }
fs::path BigWalkthrough::WalkScript() const { return folder_ / "grande.walk"; }

fs::path BundledDescription() { return fs::path(PASEO_SAMPLES_DIR) / kSampleDescription; }

}  // namespace paseo::bench

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "formats/register_formats.h"
#include "house_model.h"
#include "maker/walkthrough_maker.h"
#include "support/loaded_walkthrough.h"
#include "support/temp_dir.h"
#include "tools/sample/sample_files.h"

namespace paseo {
namespace {

class UprightModelsTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { RegisterModelFormats(); }
  test::TempDir dir_;
};

bool HasWarning(const WalkthroughReport& report, const std::string& part) {
  for (const MakerWarning& warning : report.warnings)
    if (warning.Whole().find(part) != std::string::npos) return true;
  return false;
}

// The same house exported the usual way from each format opens upright with the defaults: the
// storeys stack along y, and the character stands on the ground slab's top inside the house.
TEST_F(UprightModelsTest, TheHouseStandsUprightFromEveryFormat) {
  struct Case {
    const char* format;
    std::function<std::string(const std::string&)> write;
    UpAxis up;
  };
  // A COLLADA file's own unit and up axis are applied as it is read: it arrives y up in metres.
  const Case cases[] = {{"3ds", test::WriteHouse3DS, UpAxis::z}, {"glb", test::WriteHouseGlb, UpAxis::y}, {"obj", test::WriteHouseObj, UpAxis::y},
                        {"dae", test::WriteHouseDae, UpAxis::y},  {"ply", test::WriteHousePly, UpAxis::y}, {"stl", test::WriteHouseStl, UpAxis::z}};
  const test::House house = test::MakeHouse();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const std::string folder = dir_.File(std::string("modelo_") + c.format);
    std::filesystem::create_directories(folder);
    WalkthroughOptions options;
    options.models = {c.write(folder)};
    options.split = SplitMode::automatic;
    options.walk = WalkMode::boxes;
    const WalkthroughReport report = MakeWalkthrough(dir_.File(std::string("paseo_") + c.format), options);
    ASSERT_EQ(report.up.size(), 1u);
    EXPECT_EQ(report.up[0].axis, c.up);
    EXPECT_FALSE(report.up[0].reason.empty());
    EXPECT_FALSE(HasWarning(report, "on its side"));
    // Whole storeys' walls leave no room: the maker split them into their walls.
    EXPECT_EQ(report.split, SplitMode::parts);
    TAffineVector lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (const MadeLevelMesh& mesh : report.meshes) {
      lo = MinVector(lo, mesh.boxMin);
      hi = MaxVector(hi, mesh.boxMax);
    }
    EXPECT_NEAR(lo.y, 0, 1e-4);
    EXPECT_NEAR(hi.y, house.height, 1e-4);
    EXPECT_NEAR(hi.x - lo.x, 10, 1e-4);
    EXPECT_NEAR(hi.z - lo.z, 8, 1e-4);
    // Feet on the slab's top, inside the house.
    EXPECT_NEAR(report.start.y, house.slabTop, 1e-4);
    EXPECT_GT(report.start.x, lo.x + 0.2f);
    EXPECT_LT(report.start.x, hi.x - 0.2f);
    EXPECT_GT(report.start.z, lo.z + 0.2f);
    EXPECT_LT(report.start.z, hi.z - 0.2f);

    test::LoadedWalkthrough walkthrough(dir_.File(std::string("paseo_") + c.format), kDescriptionFile);
    EXPECT_EQ(walkthrough.Actor().Position(), report.start);
    EXPECT_EQ(walkthrough.Check(), std::set<std::string>{});

    // Walking on the triangles, the start stands on the slab's top too, inside the house.
    options.walk = WalkMode::triangles;
    const WalkthroughReport walking = MakeWalkthrough(dir_.File(std::string("caminar_") + c.format), options);
    EXPECT_NEAR(walking.start.y, house.slabTop, 1e-4);
    EXPECT_GT(walking.start.x, 0.2f);
    EXPECT_LT(walking.start.x, 9.8f);
    EXPECT_GT(walking.start.z, 0.2f);
    EXPECT_LT(walking.start.z, 7.8f);
  }
}

// A flat ground exported z up but read y up stands as a wall: the maker says so and names the
// axis to try.
TEST_F(UprightModelsTest, AModelLyingOnItsSideIsToldOf) {
  const std::string file = test::WriteHouse3DS(dir_.path());
  WalkthroughOptions options;
  options.models = {file};
  options.up = UpAxis::y;
  options.split = SplitMode::automatic;
  // Beside the model, with boxes: lying down, it has no floor to start on.
  options.walk = WalkMode::boxes;
  options.start = StartPlace{-20, -20, std::nullopt};
  const WalkthroughReport report = MakeWalkthrough(dir_.File("tumbada"), options);
  EXPECT_EQ(report.up[0].axis, UpAxis::y);
  EXPECT_EQ(report.up[0].reason, "as asked (--up=y)");
  // Lying down, the 10 x 8 x 6 house is 8 high and 6 deep: not yet suspicious.
  EXPECT_FALSE(HasWarning(report, "on its side"));

  // A ground of 20 x 20 x 0.2, z up, read as y up, is 20 high and 0.2 deep.
  test::House ground;
  test::HouseMesh slab{"Terreno", "Suelo", {}};
  slab.quads = {{{{0, 0, 0}, {0, 0, 20}, {20, 0, 20}, {20, 0, 0}}}, {{{0, -0.2f, 0}, {20, -0.2f, 0}, {20, -0.2f, 20}, {0, -0.2f, 20}}}};
  LevelModel model{"terreno.3ds", {LevelMaterial()}, {}};
  model.materials[0].name = "Suelo";
  LevelMesh mesh;
  mesh.name = "Terreno";
  for (const auto& quad : slab.quads) {
    std::array<TAffineVector, 4> stored;
    for (std::size_t i = 0; i < 4; ++i) stored[i] = {quad[i].x, -quad[i].z, quad[i].y};
    mesh.AddQuad(stored, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, 0, "Suelo");
  }
  model.meshes.push_back(mesh);
  options.models = {dir_.Write("terreno.3ds", LevelModelFile(model))};
  const WalkthroughReport lying = MakeWalkthrough(dir_.File("terreno_tumbado"), options);
  EXPECT_TRUE(HasWarning(lying, "may lie on its side; try --up=z"));
  // A window shows it without the advice for the command line, which the warning holds apart.
  for (const MakerWarning& warning : lying.warnings) {
    if (warning.text.find("on its side") != std::string::npos) {
      EXPECT_EQ(warning.advice, "try --up=z");
      EXPECT_EQ(warning.kind, pkDoubtfulShape);
      EXPECT_EQ(warning.text, warning.Whole().substr(0, warning.Whole().find("; try --up=z")));
    }
  }
  options.up = UpAxis::automatic;
  options.start.reset();
  const WalkthroughReport upright = MakeWalkthrough(dir_.File("terreno"), options);
  EXPECT_FALSE(HasWarning(upright, "on its side"));
  EXPECT_EQ(upright.up[0].axis, UpAxis::z);
  EXPECT_EQ(upright.up[0].reason, "most of its surface lies flat with z up");
  // On the ground's top, not its underside.
  EXPECT_NEAR(upright.start.y, 0, 1e-4);
}

// Each warning the maker gives holds the advice for its command line apart from what a window
// shows; a reader's words keep their colons and semicolons, having no advice.
TEST_F(UprightModelsTest, TheAdviceForTheCommandLineIsHeldApart) {
  struct Case {
    const char* name;
    std::string file;
    MakerWarning expected;
  };
  // A box 0.4 high in a 3D Studio file, whose units nothing tells; an OBJ triangle naming a
  // material that no library defines.
  LevelModel small{"caja.3ds", {LevelMaterial()}, {}};
  small.materials[0].name = "Caja";
  LevelMesh mesh;
  mesh.name = "Caja";
  mesh.AddQuad({{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}}, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, 0, "Caja");
  mesh.AddQuad({{{0, 0, 0.4f}, {0, 2, 0.4f}, {2, 2, 0.4f}, {2, 0, 0.4f}}}, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, 0, "Caja");
  small.meshes.push_back(mesh);
  const std::string obj = dir_.Write("modelo.obj", "v 0 0 0\nv 4 0 0\nv 0 0 4\nusemtl a: b\nf 1 3 2\n");
  const Case cases[] = {
      {"a level too small for its units", dir_.Write("caja.3ds", LevelModelFile(small)),
       {pkDoubtfulShape, {}, "the level is 0.400000 units high and the character 1.83", "for a building, try --scale=8", ": "}},
      {"a reader's warning", obj,
       {pkOther, {}, "modelo.obj:4: material \"a: b\" is defined in no material library; it is drawn in default colours"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WalkthroughOptions options;
    options.models = {c.file};
    options.walk = WalkMode::boxes;
    const WalkthroughReport report = MakeWalkthrough(dir_.File(std::string("paseo_") + c.name), options);
    EXPECT_NE(std::find(report.warnings.begin(), report.warnings.end(), c.expected), report.warnings.end())
        << c.expected.Whole() << "\nbut:\n" << ReportText(report);
  }
}

}  // namespace
}  // namespace paseo

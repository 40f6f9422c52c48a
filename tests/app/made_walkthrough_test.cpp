#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless_runner.h"
#include "app/walkthrough.h"
#include "house_model.h"
#include "formats/register_formats.h"
#include "maker/walkthrough_maker.h"
#include "platform/core/file_open.h"
#include "render/golden.h"
#include "render/image.h"
#include "support/temp_dir.h"
#include "tools/sample/sample_files.h"
#include "tools/sample/sample_level.h"

namespace paseo {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Walkthroughs made by the walkthrough maker, run by the headless runner as `paseo` runs them.
class MadeWalkthroughTest : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    static const bool registered = (RegisterModelFormats(), true);
    (void)registered;
  }

  // Runs the script on the walkthrough in folder; answers the report.
  Json Run(const std::string& folder, const std::string& script, const std::string& snapshot, int width, int height) {
    HeadlessOptions options;
    options.sceneFile = folder + "/paseo.scn";
    options.width = width;
    options.height = height;
    options.scriptFile = out_.Write("walk.txt", script);
    options.reportFile = out_.File("report.json");
    options.snapshotFile = snapshot;
    std::ostringstream out, err;
    EXPECT_EQ(RunHeadless(options, out, err), kHeadlessOk) << err.str();
    return Json::parse(ReadWholeFile(out_.File("report.json")));
  }

  test::TempDir out_;
};

std::vector<std::string> ModelsOf(std::initializer_list<const char*> folders) {
  std::vector<std::string> files;
  for (const char* folder : folders) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
      if (entry.path().extension() == ".3ds") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Every 3D Studio model of two Debian packages: a walkthrough that loads without an error, the
// character free to walk at its start, and a view that shows something.
TEST_F(MadeWalkthroughTest, EveryModelOfOtherPeopleBecomesAWalkthrough) {
  const auto models = ModelsOf({"/usr/share/glmark2/models", "/usr/share/games/gl-117/models"});
  if (models.empty()) GTEST_SKIP() << "glmark2-data and gl-117-data are not installed";
  for (const std::string& model : models) {
    SCOPED_TRACE(model);
    const std::string folder = out_.File(fs::path(model).stem().string());
    WalkthroughOptions options;
    options.models = {model};
    const WalkthroughReport made = MakeWalkthrough(folder, options);
    const Json report = Run(folder, "press Up 0.5\n", out_.File("view.png"), 96, 72);
    EXPECT_EQ(report["sceneLoaded"], true);
    EXPECT_EQ(report["errors"], Json::array());
    const Json& at = report["actor"]["position"];
    const float moved = std::hypot(at[0].get<float>() - made.start.x, at[2].get<float>() - made.start.z);
    EXPECT_GT(moved, 0.5f) << "the character did not walk from its start";
    const RgbaImage view = ReadPng(out_.File("view.png"));
    std::size_t lit = 0;
    for (std::size_t i = 0; i < view.pixels.size(); i += 4) lit += (view.pixels[i] | view.pixels[i + 1] | view.pixels[i + 2]) != 0;
    EXPECT_GT(lit, view.pixels.size() / 4 / 100) << "the view is empty";
  }
}

// Models of the other formats from Debian's assimp-testmodels (a textured COLLADA duck, teapots
// placed by instanced nodes in a z-up file, a PLY and two STL figures): each becomes a walkthrough
// that loads without an error, where the character walks and the view shows something.
TEST_F(MadeWalkthroughTest, ModelsOfTheExchangeFormatsBecomeWalkthroughs) {
  const fs::path root = "/usr/share/assimp/models";
  if (!fs::exists(root / "Collada/duck.dae")) GTEST_SKIP() << "assimp-testmodels is not installed";
  for (const char* model : {"Collada/duck.dae", "Collada/teapot_instancenodes.DAE", "PLY/Wuson.ply", "STL/Spider_binary.stl",
                            "STL/sphereWithHole.stl"}) {
    SCOPED_TRACE(model);
    const std::string folder = out_.File(fs::path(model).stem().string());
    WalkthroughOptions options;
    options.models = {(root / model).string()};
    const WalkthroughReport made = MakeWalkthrough(folder, options);
    const Json report = Run(folder, "press Up 0.5\n", out_.File("view.png"), 96, 72);
    EXPECT_EQ(report["sceneLoaded"], true);
    EXPECT_EQ(report["errors"], Json::array());
    const Json& at = report["actor"]["position"];
    const float moved = std::hypot(at[0].get<float>() - made.start.x, at[2].get<float>() - made.start.z);
    EXPECT_GT(moved, 0.5f) << "the character did not walk from its start";
    const RgbaImage view = ReadPng(out_.File("view.png"));
    std::size_t lit = 0;
    for (std::size_t i = 0; i < view.pixels.size(); i += 4) lit += (view.pixels[i] | view.pixels[i + 1] | view.pixels[i + 2]) != 0;
    EXPECT_GT(lit, view.pixels.size() / 4 / 100) << "the view is empty";
  }
}

fs::path SamplesDir() { return fs::path(PASEO_SAMPLES_DIR); }

// The bundled level exported as one model and made into a walkthrough looks like the model:
// its pictures on the walls, floor, pillars and crates.
TEST_F(MadeWalkthroughTest, AMadeWalkthroughShowsTheModelsPictures) {
  for (const char* picture : {"suelo.jpg", "pared.jpg", "columna.bmp", "caja.bmp"})
    out_.Write(std::string("modelo/") + picture, ReadWholeFile((SamplesDir() / picture).string()));
  const LevelModel whole = WholeLevelModel(BuildLevel(), false);
  WalkthroughOptions options;
  options.models = {out_.Write("modelo/" + whole.fileName, LevelModelFile(whole))};
  MakeWalkthrough(out_.File("paseo"), options);
  Run(out_.File("paseo"), "wait 0.2\n", out_.File("made.png"), 320, 240);
  EXPECT_TRUE(test::MatchesGolden(ReadPng(out_.File("made.png")), "made_walkthrough"));
}

// The two-storey house made from its glTF file with the defaults walks on its triangles: in at
// the west room, through the door; the camera stays inside the house all the way, and the
// views show the rooms lit, not black.
TEST_F(MadeWalkthroughTest, TheHouseIsWalkedWithTheCameraInside) {
  const std::string folder = out_.File("modelo");
  fs::create_directories(folder);
  WalkthroughOptions options;
  options.models = {test::WriteHouseGlb(folder)};
  options.start = StartPlace{2.5f, 3.45f, std::nullopt};
  const WalkthroughReport made = MakeWalkthrough(out_.File("casa"), options);
  EXPECT_EQ(made.direction, (TAffineVector{1, 0, 0}));
  const Json report = Run(out_.File("casa"), "snapshot " + out_.File("start.png") + "\npress Up 1.6\nsnapshot " + out_.File("door.png") + "\n",
                          "", 160, 120);
  EXPECT_EQ(report["errors"], Json::array());
  EXPECT_EQ(report["walk"]["mode"], "triangles");
  EXPECT_EQ(report["walk"]["onGround"], true);
  EXPECT_NEAR(report["walk"]["height"].get<float>(), 0.2f, 1e-4);
  EXPECT_GT(report["actor"]["position"][0].get<float>(), 5.3f) << "through the door";
  for (const Json& command : report["commands"]) {
    const Json& at = command["camera"]["position"];
    const float x = at[0].get<float>(), y = at[1].get<float>(), z = at[2].get<float>();
    EXPECT_TRUE(x > 0.2f && x < 9.8f && y > 0.2f && y < 3.0f && z > 0.2f && z < 7.8f)
        << "camera at (" << x << ", " << y << ", " << z << ") after line " << command["line"];
  }
  for (const char* picture : {"start.png", "door.png"}) {
    const RgbaImage view = ReadPng(out_.File(picture));
    std::size_t dark = 0;
    for (std::size_t i = 0; i < view.pixels.size(); i += 4) dark += view.pixels[i] + view.pixels[i + 1] + view.pixels[i + 2] < 60;
    EXPECT_LT(dark, view.pixels.size() / 4 / 10) << picture << ": a tenth or more of the view is black";
  }
}

// Stalls of two seconds while running at a wall (long ticks) leave the character on this side
// of it, on the floor.
TEST_F(MadeWalkthroughTest, AStallRunningAtAWallGoesThroughNothing) {
  const std::string folder = out_.File("modelo");
  fs::create_directories(folder);
  WalkthroughOptions options;
  options.models = {test::WriteHouseGlb(folder)};
  options.start = StartPlace{2.5f, 1.0f, std::nullopt};
  MakeWalkthrough(out_.File("casa"), options);
  double now = 0;
  Walkthrough walkthrough(MakeWalkthroughModules(), [&now] { return now; });
  {
    test::ScopedWorkingDir here(out_.File("casa"));
    walkthrough.LoadDescription("paseo.scn");
  }
  ASSERT_TRUE(walkthrough.WalksOnTriangles());
  walkthrough.KeyState = [](std::int32_t key) { return key == VK_UP || key == VK_SHIFT; };
  walkthrough.Cadencer1.Progress();
  for (int stall = 0; stall < 2; ++stall) {
    now += 2.0;
    walkthrough.Cadencer1.Progress();
  }
  const TAffineVector at = walkthrough.Scene1.FindSceneObject("Actor")->Position();
  // Running at 5 a second for the second each tick may carry, it got to a wall of the west room
  // (x 0.2 to 4.9, z 0.2 to 7.8), its capsule's radius short of it.
  EXPECT_GT(std::hypot(at.x - 2.5f, at.z - 1.0f), 1.5f);
  EXPECT_TRUE(at.x >= 0.49f && at.x <= 4.61f && at.z >= 0.49f && at.z <= 7.51f) << at.x << ", " << at.z;
  EXPECT_TRUE(std::fabs(at.x - 0.5f) < 0.02f || std::fabs(at.x - 4.6f) < 0.02f || std::fabs(at.z - 0.5f) < 0.02f ||
              std::fabs(at.z - 7.5f) < 0.02f)
      << at.x << ", " << at.z << ": not at a wall";
  EXPECT_NEAR(at.y, 0.2f, 1e-4);
  ASSERT_NE(walkthrough.TriangleWalkState(), nullptr);
  EXPECT_TRUE(walkthrough.TriangleWalkState()->onGround);
}

}  // namespace
}  // namespace paseo

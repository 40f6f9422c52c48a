#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless_runner.h"
#include "app/walkthrough.h"
#include "house_model.h"
#include "formats/register_formats.h"
#include "maker/walkthrough_maker.h"
#include "platform/core/file_open.h"
#include "support/level_shapes.h"
#include "support/picture_files.h"
#include "writers/gltf_writer.h"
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

// A made walkthrough has a sky behind everything, never black: a light blue-grey at the
// horizon (and below it, where the level ends), a deeper blue above; looking up (the camera
// orbited down) shows more of the deeper blue.
TEST_F(MadeWalkthroughTest, AMadeWalkthroughHasASky) {
  const std::string folder = out_.File("modelo");
  fs::create_directories(folder);
  WalkthroughOptions options;
  options.models = {test::WriteShapeObj(folder, test::ThickSlab())};
  MakeWalkthrough(out_.File("losa"), options);
  const Json report = Run(out_.File("losa"), "wait 0.2\nsnapshot " + out_.File("level.png") + "\ndrag 0 -40\nsnapshot " + out_.File("up.png") + "\n", "", 160, 120);
  EXPECT_EQ(report["errors"], Json::array());
  // How blue the top rows are (blue less red), each pixel of them light and bluish.
  const auto topBlue = [](const RgbaImage& view, const char* name) {
    int blue = 0;
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < view.width; ++x) {
        const std::uint8_t* p = view.PixelAt(x, y);
        EXPECT_GT(p[0] + p[1] + p[2], 300) << name << ": dark at " << x << ", " << y;
        EXPECT_GT(p[2], p[0] + 15) << name << ": not sky at " << x << ", " << y;
        blue += p[2] - p[0];
      }
    return blue / (10 * view.width);
  };
  const int level = topBlue(ReadPng(out_.File("level.png")), "level.png");
  const int up = topBlue(ReadPng(out_.File("up.png")), "up.png");
  EXPECT_GT(up, level + 30) << "looking up shows no deeper blue";
  // A hand-written walkthrough opened after it is black behind again, with grey fog.
  Walkthrough walkthrough;
  for (const auto& [description, sky] : {std::pair{out_.File("losa/paseo.scn"), true}, std::pair{(SamplesDir() / "paseo.scn").string(), false}}) {
    test::ScopedWorkingDir here(fs::path(description).parent_path().string());
    walkthrough.LoadDescription(fs::path(description).filename().string());
    const ViewSettings& view = walkthrough.SceneViewer1.Buffer();
    EXPECT_EQ(view.sky, sky) << description;
    EXPECT_EQ(view.backgroundColour.x, sky ? view.skyHorizon.x : 0) << description;
    EXPECT_EQ(view.fogColour.x, sky ? view.skyHorizon.x : 0.75f) << description;
    // The made one keeps "F1: ayuda" until a key; the hand-written one's status line is emptied
    // by the frame drawn after its load, whatever the walkthrough before it showed.
    walkthrough.SceneViewer1AfterRender();
    EXPECT_EQ(walkthrough.StatusText(), sky ? "F1: ayuda" : "") << description;
  }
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

// What a picture of the coloured house shows, by the colours its materials have.
struct HouseView {
  std::vector<std::array<int, 3>> floor, wall, table;
  std::size_t pixels = 0, clipped = 0;
};

int Luminance(const std::uint8_t* p) { return (2 * p[0] + 7 * p[1] + p[2]) / 10; }

HouseView Classify(const RgbaImage& view) {
  HouseView out;
  for (int y = 0; y < view.height; ++y)
    for (int x = 0; x < view.width; ++x) {
      const std::uint8_t* p = view.PixelAt(x, y);
      const int r = p[0], g = p[1], b = p[2];
      ++out.pixels;
      if (r >= 250 && g >= 250 && b >= 250) ++out.clipped;
      if (g > r + 15 && g > b + 15) out.floor.push_back({r, g, b});
      else if (r > g + 25 && g > b + 5 && r < 250) out.wall.push_back({r, g, b});
      else if (r > g + 30 && b > g + 30) out.table.push_back({r, g, b});
    }
  return out;
}

std::array<float, 3> Mean(const std::vector<std::array<int, 3>>& colours) {
  std::array<float, 3> sum{};
  for (const auto& c : colours)
    for (int i = 0; i < 3; ++i) sum[static_cast<std::size_t>(i)] += static_cast<float>(c[static_cast<std::size_t>(i)]);
  for (float& v : sum) v /= static_cast<float>(std::max<std::size_t>(colours.size(), 1));
  return sum;
}

// The two-storey house in colours of its own, made from glTF, seen as a person walking it
// sees it: in the upper west room (open to the sky, a table in the sun) and in the ground
// storey's west room (under the upper floor, lit by the sky alone). In each view the floor
// keeps its colour (its mean within a quarter of its base colour), hardly anything is clipped
// white, walls facing different ways are lit differently, so the room's corners show, and the
// table casts a shadow on the floor (what the same view of the house without the table shows
// lighter). The sunlit room is the golden image "sunlit_room".
TEST_F(MadeWalkthroughTest, TheHouseInDaylightShowsItsColoursItsCornersAndTheTablesShadow) {
  const std::string folder = out_.File("modelo");
  fs::create_directories(folder);
  const std::string furnished = test::WriteFurnishedHouseGlb(folder, true);
  const std::string empty = test::WriteFurnishedHouseGlb(folder, false);
  // Into the upper west room, then round to the table with both walls of a corner behind it.
  const std::string upstairs = "wait 0.2\nsnapshot " + out_.File("upper.png") + "\ndrag 300 -20\ndrag 300 0\nsnapshot " + out_.File("table.png") + "\n";
  struct Case {
    const char* name;
    std::string model;
    StartPlace start;
    std::string script;
  };
  const Case cases[] = {
      {"upstairs", furnished, StartPlace{2.5f, 3.0f, 5.5f}, upstairs},
      {"downstairs", furnished, StartPlace{2.5f, 5.0f, 1.0f}, "wait 0.2\nsnapshot " + out_.File("lower.png") + "\npress Left 1.2\nsnapshot " + out_.File("lower2.png") + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WalkthroughOptions options;
    options.models = {c.model};
    options.start = c.start;
    MakeWalkthrough(out_.File(std::string("casa_") + c.name), options);
    const Json report = Run(out_.File(std::string("casa_") + c.name), c.script, "", 320, 240);
    EXPECT_EQ(report["errors"], Json::array());
  }
  for (const char* picture : {"upper.png", "table.png", "lower.png", "lower2.png"}) {
    SCOPED_TRACE(picture);
    const HouseView view = Classify(ReadPng(out_.File(picture)));
    EXPECT_LE(view.clipped * 50, view.pixels) << "more than 2% clipped white";
    ASSERT_GT(view.floor.size(), view.pixels / 20) << "hardly any floor";
    const std::array<float, 3> floor = Mean(view.floor);
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_NEAR(floor[i], static_cast<float>(test::kFloorColour[i]), 0.25f * static_cast<float>(test::kFloorColour[i])) << "floor channel " << i;
    ASSERT_GT(view.wall.size(), view.pixels / 20) << "hardly any wall";
    // Walls facing different ways are lit differently: their brightest tenth stands apart from
    // their darkest (walls lit alike differ by a step or two; two walls of a corner that both
    // lean towards the sun's side, the least different pair, by about five).
    std::vector<int> lum;
    for (const auto& w : view.wall) lum.push_back((2 * w[0] + 7 * w[1] + w[2]) / 10);
    std::sort(lum.begin(), lum.end());
    EXPECT_GE(lum[lum.size() * 9 / 10] - lum[lum.size() / 10], 5) << "the walls are lit alike: the corners do not show";
    const std::array<float, 3> wall = Mean(view.wall);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_LE(wall[i], 1.08f * static_cast<float>(test::kWallColour[i])) << "walls brighter than their colour, channel " << i;
      EXPECT_GE(wall[i], 0.5f * static_cast<float>(test::kWallColour[i])) << "walls too dark, channel " << i;
    }
  }
  // The table's shadow: floor the empty house's view shows lighter.
  WalkthroughOptions options;
  options.models = {empty};
  options.start = cases[0].start;
  MakeWalkthrough(out_.File("casa_vacia"), options);
  Run(out_.File("casa_vacia"), "wait 0.2\ndrag 300 -20\ndrag 300 0\n", out_.File("empty.png"), 320, 240);
  const RgbaImage withTable = ReadPng(out_.File("table.png"));
  const RgbaImage without = ReadPng(out_.File("empty.png"));
  ASSERT_EQ(withTable.pixels.size(), without.pixels.size());
  std::size_t shadowed = 0;
  for (int y = 0; y < withTable.height; ++y)
    for (int x = 0; x < withTable.width; ++x) {
      const std::uint8_t* a = withTable.PixelAt(x, y);
      const std::uint8_t* b = without.PixelAt(x, y);
      const bool floorInBoth = a[1] > a[0] + 15 && a[1] > a[2] + 15 && b[1] > b[0] + 15 && b[1] > b[2] + 15;
      shadowed += floorInBoth && Luminance(a) * 100 < Luminance(b) * 85;
    }
  EXPECT_GT(shadowed, withTable.pixels.size() / 4 / 300) << "the table casts no shadow on the floor";
  EXPECT_TRUE(test::MatchesGolden(withTable, "sunlit_room"));
}

// A yard of 16 by 16 paving slabs, each a picture's worth of texture, with a crate on it: as
// glTF with a normal map (each slab a low dome, its edges sloping down into a groove) and an
// occlusion map (dark in the grooves), or with neither.
std::string WriteMappedYardGlb(const std::string& dir, bool withMaps) {
  constexpr int kSide = 32;
  TPicture normals(kSide, kSide), occlusion(kSide, kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      // Across the slab from -1 to 1; the slope grows towards the edges.
      const float u = (x + 0.5f) / kSide * 2 - 1, v = (y + 0.5f) / kSide * 2 - 1;
      const float nx = 0.8f * u * std::fabs(u), ny = -0.8f * v * std::fabs(v);
      const float length = std::sqrt(nx * nx + ny * ny + 1);
      const auto byte = [](float f) { return static_cast<std::uint8_t>(std::lround((f * 0.5f + 0.5f) * 255)); };
      std::uint8_t* n = normals.PixelAt(x, y);
      n[0] = byte(nx / length);
      n[1] = byte(ny / length);
      n[2] = byte(1 / length);
      n[3] = 255;
      const float edge = std::max(std::fabs(u), std::fabs(v));
      const auto ao = static_cast<std::uint8_t>(edge > 0.85f ? 40 : 255);
      std::uint8_t* o = occlusion.PixelAt(x, y);
      o[0] = o[1] = o[2] = ao;
      o[3] = 255;
    }
  GltfOutModel model;
  GltfOutPrimitive yard;
  yard.positions = {-8, 0, -8, -8, 0, 8, 8, 0, 8, 8, 0, -8};
  yard.normals = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0};
  yard.texCoords = {0, 0, 0, 16, 16, 16, 16, 0};
  yard.indices = {0, 1, 2, 0, 2, 3};
  yard.material = 0;
  GltfOutPrimitive crate;
  for (const auto& [p, n] : std::vector<std::pair<std::array<float, 3>, std::array<float, 3>>>{
           {{1, 0, -2}, {0, 0, 1}}, {{2, 0, -2}, {0, 0, 1}}, {{2, 1, -2}, {0, 0, 1}}, {{1, 1, -2}, {0, 0, 1}},
           {{1, 1, -2}, {0, 1, 0}}, {{2, 1, -2}, {0, 1, 0}}, {{2, 1, -3}, {0, 1, 0}}, {{1, 1, -3}, {0, 1, 0}},
           {{2, 0, -2}, {1, 0, 0}}, {{2, 0, -3}, {1, 0, 0}}, {{2, 1, -3}, {1, 0, 0}}, {{2, 1, -2}, {1, 0, 0}},
           {{1, 0, -3}, {-1, 0, 0}}, {{1, 0, -2}, {-1, 0, 0}}, {{1, 1, -2}, {-1, 0, 0}}, {{1, 1, -3}, {-1, 0, 0}},
           {{2, 0, -3}, {0, 0, -1}}, {{1, 0, -3}, {0, 0, -1}}, {{1, 1, -3}, {0, 0, -1}}, {{2, 1, -3}, {0, 0, -1}}}) {
    crate.positions.insert(crate.positions.end(), p.begin(), p.end());
    crate.normals.insert(crate.normals.end(), n.begin(), n.end());
  }
  for (std::uint32_t face = 0; face < 5; ++face)
    crate.indices.insert(crate.indices.end(), {face * 4, face * 4 + 1, face * 4 + 2, face * 4, face * 4 + 2, face * 4 + 3});
  crate.material = 1;
  model.meshes.push_back({"patio", {yard, crate}});
  GltfOutMaterial paving;
  paving.name = "Losas";
  paving.baseColor = {0.55f, 0.42f, 0.3f, 1};
  paving.roughness = 0.7f;
  if (withMaps) {
    paving.normalPicture = test::PngFile(normals);
    paving.occlusionPicture = test::PngFile(occlusion);
  }
  GltfOutMaterial wood;
  wood.name = "Caja";
  wood.baseColor = {0.3f, 0.15f, 0.05f, 1};
  model.materials = {paving, wood};
  const std::string file = dir + (withMaps ? "/patio_mapas.glb" : "/patio.glb");
  std::ofstream(file, std::ios::binary) << GlbFile(model);
  return file;
}

// A paved yard made from a glTF file with a normal map and an occlusion map: its slabs show
// (each lit more on the side facing the sun, its grooves dark), where the yard without the
// maps is one even colour; the view is the golden image "mapped_yard".
TEST_F(MadeWalkthroughTest, TheNormalAndOcclusionMapsShowInAMadeWalkthrough) {
  const std::string folder = out_.File("modelo");
  fs::create_directories(folder);
  // The spread of the luminance of the view's lower right corner, which is yard alone (the
  // crate stands on the left, the character in the middle).
  const auto spread = [](const RgbaImage& view) {
    std::vector<int> lum;
    for (int y = view.height * 3 / 4; y < view.height; ++y)
      for (int x = view.width * 7 / 10; x < view.width; ++x) lum.push_back(Luminance(view.PixelAt(x, y)));
    std::sort(lum.begin(), lum.end());
    return lum[lum.size() * 95 / 100] - lum[lum.size() * 5 / 100];
  };
  int spreads[2] = {};
  for (const bool maps : {false, true}) {
    SCOPED_TRACE(maps ? "with maps" : "without");
    WalkthroughOptions options;
    options.models = {WriteMappedYardGlb(folder, maps)};
    const std::string made = out_.File(maps ? "patio_mapas" : "patio");
    MakeWalkthrough(made, options);
    const std::string snapshot = out_.File(maps ? "mapas.png" : "liso.png");
    const Json report = Run(made, "wait 0.2\n", snapshot, 320, 240);
    EXPECT_EQ(report["errors"], Json::array());
    spreads[maps ? 1 : 0] = spread(ReadPng(snapshot));
  }
  EXPECT_LT(spreads[0], 12) << "the plain yard is not even";
  EXPECT_GT(spreads[1], spreads[0] + 25) << "the slabs do not show";
  EXPECT_TRUE(test::MatchesGolden(ReadPng(out_.File("mapas.png")), "mapped_yard"));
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

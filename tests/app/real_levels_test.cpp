#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless_runner.h"
#include "formats/register_formats.h"
#include "house_model.h"
#include "maker/walkthrough_maker.h"
#include "maker/walkthrough_scene.h"
#include "platform/core/file_open.h"
#include "render/image.h"
#include "models/base_mesh.h"
#include "support/level_shapes.h"
#include "support/loaded_walkthrough.h"
#include "support/temp_dir.h"
#include "walk/walkable_space.h"
#include "walk/walker.h"

namespace paseo {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

std::string Text(const TAffineVector& p) {
  char text[96];
  std::snprintf(text, sizeof text, "(%g, %g, %g)", static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z));
  return text;
}

// Levels shaped as people make them, and real ones from Debian's packages, made into
// walkthroughs with the defaults: the character starts where a person would begin, standing on
// the ground touching nothing, and the first picture shows the model.
class RealLevelsTest : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    static const bool registered = (RegisterModelFormats(), true);
    (void)registered;
  }

  // Waits a second in the walkthrough; answers the report and leaves the view in view.png.
  Json Stand(const std::string& folder) {
    HeadlessOptions options;
    options.sceneFile = folder + "/" + kDescriptionFile;
    options.width = 160;
    options.height = 120;
    options.scriptFile = dir_.Write("espera.walk", "wait 1\n");
    options.reportFile = dir_.File("report.json");
    options.snapshotFile = dir_.File("view.png");
    std::ostringstream out, err;
    EXPECT_EQ(RunHeadless(options, out, err), kHeadlessOk) << err.str();
    return Json::parse(ReadWholeFile(dir_.File("report.json")));
  }

  // The character stood where it started for a second, on the ground, and the view shows the
  // model: not black, not one colour filling it (a wall an arm's length away).
  void ExpectStandsAndSeesTheModel(const std::string& folder, const WalkthroughReport& made) {
    const Json report = Stand(folder);
    ASSERT_EQ(report["errors"], Json::array());
    EXPECT_EQ(report["walk"]["onGround"], true);
    const Json& at = report["actor"]["position"];
    EXPECT_NEAR(at[1].get<float>(), made.start.y, 0.02f) << "the character fell from its start";
    EXPECT_NEAR(at[0].get<float>(), made.start.x, 0.02f);
    EXPECT_NEAR(at[2].get<float>(), made.start.z, 0.02f);
    // PASEO_KEEP_VIEWS=FOLDER keeps each first view there, to be looked at.
    if (const char* keep = std::getenv("PASEO_KEEP_VIEWS"))
      fs::copy_file(dir_.File("view.png"), fs::path(keep) / (fs::path(folder).filename().string() + ".png"), fs::copy_options::overwrite_existing);
    const RgbaImage view = ReadPng(dir_.File("view.png"));
    std::size_t dark = 0;
    std::vector<std::size_t> shades(512, 0);
    for (std::size_t i = 0; i < view.pixels.size(); i += 4) {
      const int r = view.pixels[i], g = view.pixels[i + 1], b = view.pixels[i + 2];
      dark += r + g + b < 30;
      ++shades[static_cast<std::size_t>((r >> 5) * 64 + (g >> 5) * 8 + (b >> 5))];
    }
    const std::size_t pixels = view.pixels.size() / 4;
    // Made walkthroughs have a light sky, so a view mostly black is of unlit geometry.
    EXPECT_LT(dark, pixels * 3 / 4) << "three quarters of the first view or more is black";
    EXPECT_LT(*std::max_element(shades.begin(), shades.end()), pixels * 9 / 10) << "one colour fills the first view";
    // The walkable space kept in the folder has the start on it.
    const WalkableSpace space = WalkableSpace::Load(ReadWholeFile(folder + "/" + kWalkableSpaceFile), kWalkableSpaceFile);
    WalkablePlace place;
    EXPECT_TRUE(space.Nearest(made.start, 0.3f, 0.5f, place)) << "the start is not on the walkable space";
    ExpectTheWalkerStandsEverywhereOnIt(folder, space);
  }

  // Every place of the walkthrough's walkable space (each polygon's centre and points towards its
  // corners) is one where the walker, on the level meshes as the walkthrough loads them, stands
  // on ground touching nothing.
  static void ExpectTheWalkerStandsEverywhereOnIt(const std::string& folder, const WalkableSpace& space) {
    test::LoadedWalkthrough walkthrough(folder, kDescriptionFile);
    LevelTriangles level;
    std::vector<TBaseMesh*> meshes;
    const TBaseSceneObject& nivel = *walkthrough.Scene().FindSceneObject("Nivel");
    for (int i = 0; i < nivel.Count(); ++i) meshes.push_back(dynamic_cast<TBaseMesh*>(&nivel.Children(i)));
    level.AddMeshes(meshes);
    level.Build();
    const Walker walker(level);
    int checked = 0, failures = 0;
    for (const WalkablePolygon& polygon : space.Polygons()) {
      std::vector<TAffineVector> samples{polygon.centre.point};
      for (const TAffineVector& corner : polygon.corners) samples.push_back(Lerp(polygon.centre.point, corner, 0.9f));
      for (const TAffineVector& s : samples) {
        WalkablePlace on;
        if (!space.Nearest(s, 0.01f, 0.5f, on)) continue;
        float ground = 0;
        std::int32_t mesh = -1;
        // The mesh's height is within a step of the ground under it (its detail heights pass
        // over a step's edge).
        const bool stands = walker.GroundAt(on.point, on.point.y + 0.35f, on.point.y - 0.35f, ground);
        const bool touches = stands && walker.Touches({on.point.x, ground, on.point.z}, mesh);
        ++checked;
        if ((!stands || touches) && ++failures <= 5)
          ADD_FAILURE() << (stands ? "touches the level" : "no ground") << " at " << Text(on.point);
      }
    }
    EXPECT_GT(checked, 0);
    EXPECT_EQ(failures, 0) << "of " << checked;
  }

  WalkthroughReport Make(const std::string& model, const std::string& name, WalkthroughOptions options = {}) {
    options.models = {model};
    return MakeWalkthrough(dir_.File(name), options);
  }

  std::string ModelFolder(const std::string& name) {
    const std::string folder = dir_.File(name);
    fs::create_directories(folder);
    return folder;
  }

  test::TempDir dir_;
};

bool Inside(const TAffineVector& p, const TAffineVector& lo, const TAffineVector& hi) {
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}


TEST_F(RealLevelsTest, EachShapeStartsWhereAPersonWouldBegin) {
  const test::LevelShape shapes[] = {test::ThickSlab(),          test::FloorWithSkirt(), test::RaisedTerrace(), test::HouseOnSiteSlab(),
                                     test::WallsBelowTheFloor(), test::Slope(),          test::TwoRoomsNarrowDoor(), test::StrayFarOut()};
  for (const test::LevelShape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const WalkthroughReport made = Make(test::WriteShapeObj(ModelFolder("modelos"), shape), shape.name);
    EXPECT_TRUE(Inside(made.start, shape.startMin, shape.startMax)) << "start " << Text(made.start) << " (" << made.startReason << ")";
    EXPECT_FALSE(made.groundAdded);
    for (const std::string& warning : WholeWarnings(made.warnings)) {
      EXPECT_EQ(warning.find("on nothing"), std::string::npos) << warning;
      EXPECT_EQ(warning.find("on its side"), std::string::npos) << warning;
    }
    ExpectStandsAndSeesTheModel(dir_.File(shape.name), made);
  }
}

TEST_F(RealLevelsTest, TheReasonForTheStartIsTold) {
  const std::pair<test::LevelShape, const char*> cases[] = {{test::HouseOnSiteSlab(), "inside, in the most open room of the lowest storey"},
                                                            {test::FloorWithSkirt(), "on open ground near the middle of the level"}};
  for (const auto& [shape, reason] : cases) {
    SCOPED_TRACE(shape.name);
    const WalkthroughReport made = Make(test::WriteShapeObj(ModelFolder("modelos"), shape), shape.name);
    EXPECT_EQ(made.startReason, reason);
    EXPECT_NE(ReportText(made).find(reason), std::string::npos);
    EXPECT_EQ(ReportJson(made)["start"]["reason"], reason);
  }
}

// Ground the start cannot reach is listed with its height and, where the level tells, why.
TEST_F(RealLevelsTest, WhatTheStartCannotReachIsListedWithWhy) {
  struct Case {
    test::LevelShape shape;
    float height;
    const char* why;
  };
  const Case cases[] = {{test::RaisedTerrace(), 1.0f, "a step higher than the body climbs (0.35)"},
                        {test::TwoRoomsNarrowDoor(), 0.0f, "the way there is narrower than the body (0.6)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape.name);
    const WalkthroughReport made = Make(test::WriteShapeObj(ModelFolder("modelos"), c.shape), c.shape.name);
    ASSERT_EQ(made.unreachable.size(), 1u);
    EXPECT_NEAR(made.unreachable[0].height, c.height, 0.1f);
    EXPECT_GT(made.unreachable[0].area, 20.0f);
    EXPECT_EQ(made.unreachable[0].why, c.why);
    EXPECT_NE(ReportText(made).find(c.why), std::string::npos);
  }
  // Where everything is reached, nothing is listed.
  EXPECT_TRUE(Make(test::WriteShapeObj(ModelFolder("modelos"), test::ThickSlab()), "losa").unreachable.empty());
}

// An object (no walkable place of its own) gets a ground under it; the character starts beside
// it, facing it, and can walk round it.
TEST_F(RealLevelsTest, AnObjectGetsAGroundAndTheCharacterFacesIt) {
  const WalkthroughReport made = Make(test::WriteShapeObj(ModelFolder("modelos"), test::Ball()), "bola");
  EXPECT_TRUE(made.groundAdded);
  EXPECT_NEAR(made.start.y, 0, 0.02f);
  const float away = std::hypot(made.start.x, made.start.z);
  EXPECT_GT(away, 1.0f);
  EXPECT_LT(away, 5.0f);
  EXPECT_GT(-(made.start.x * made.direction.x + made.start.z * made.direction.z) / away, 0.95f) << "not facing the ball";
  EXPECT_NE(ReportText(made).find("Ground: laid under the model"), std::string::npos);
  ExpectStandsAndSeesTheModel(dir_.File("bola"), made);
}

// The same house in metres, centimetres and millimetres, stored y up or z up, starts at the same
// place: inside its large room.
TEST_F(RealLevelsTest, UnitsAndAxesComeFromTheModel) {
  struct Case {
    float scale;
    bool zUp;
    const char* unit;
    float undo;
  };
  const Case cases[] = {{1, false, "metres", 1}, {100, false, "centimetres", 0.01f}, {1000, true, "millimetres", 0.001f}, {1, true, "metres", 1}};
  const test::LevelShape house = test::HouseOnSiteSlab();
  for (const Case& c : cases) {
    char name[32];
    std::snprintf(name, sizeof name, "casa_%d%s", static_cast<int>(c.scale), c.zUp ? "z" : "y");
    SCOPED_TRACE(name);
    const std::string folder = ModelFolder(name);
    const WalkthroughReport made = Make(test::WriteShapeObj(folder, house, c.scale, c.zUp), std::string("paseo_").append(name));
    ASSERT_EQ(made.up.size(), 1u);
    EXPECT_EQ(made.up[0].axis, c.zUp ? UpAxis::z : UpAxis::y) << made.up[0].reason;
    EXPECT_EQ(made.up[0].unit, c.unit) << made.up[0].unitReason;
    EXPECT_FLOAT_EQ(made.up[0].scale, c.undo);
    EXPECT_TRUE(Inside(made.start, house.startMin, house.startMax)) << Text(made.start);
    EXPECT_NE(ReportText(made).find(std::string("Units: ").append(c.unit)), std::string::npos);
  }
  // Asked for, the scale is the one asked.
  WalkthroughOptions options;
  options.scale = 0.5f;
  const WalkthroughReport asked = Make(test::WriteShapeObj(ModelFolder("casa_pedida"), house, 100), "pedida", options);
  EXPECT_FLOAT_EQ(asked.up[0].scale, 0.5f);
}

// --start=X,Z stands on the lowest walkable ground there, X,Y,Z on the ground nearest below Y;
// where there is none within a metre, the maker says where the nearest is.
TEST_F(RealLevelsTest, AGivenStartStandsOnTheGroundThere) {
  const std::string model = test::WriteHouseObj(ModelFolder("casa"));
  struct Case {
    StartPlace at;
    float feet;
  };
  const Case cases[] = {{{2.5f, 3.45f, std::nullopt}, 0.2f}, {{2.5f, 3.45f, 5.0f}, 3.2f}, {{2.5f, 3.45f, 2.0f}, 0.2f},
                        // Against a wall, the ground within a metre.
                        {{0.05f, 3.45f, std::nullopt}, 0.2f}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    WalkthroughOptions options;
    options.start = c.at;
    const WalkthroughReport made = Make(model, std::string("inicio").append(std::to_string(n++)), options);
    EXPECT_NEAR(made.start.y, c.feet, 0.02f);
    EXPECT_LT(std::hypot(made.start.x - c.at.x, made.start.z - c.at.z), 1.0f);
    EXPECT_FALSE(made.startFound);
    for (const std::string& warning : WholeWarnings(made.warnings)) EXPECT_EQ(warning.find("no floor"), std::string::npos) << warning;
  }
  WalkthroughOptions far;
  far.start = StartPlace{40, 40, std::nullopt};
  try {
    Make(model, "lejos", far);
    FAIL() << "a start far from any ground was taken";
  } catch (const EWalkthroughUsage& e) {
    EXPECT_NE(std::string(e.what()).find("(40, 40)"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("the nearest walkable place is ("), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(dir_.File("lejos")));
}

// A level two million units from the origin is moved to it, and says so, so that the character
// walks (float steps there would not move it); one of ±3.4e38 is refused in either way of
// walking, with no numbers that are not numbers anywhere.
TEST_F(RealLevelsTest, ALevelFarOutIsMovedAndOneTooLargeRefused) {
  const std::string far = dir_.Write("lejos.obj", "v 2000000 0 0\nv 2000000 0 10\nv 2000010 0 10\nv 2000010 0 0\nf 1 2 3 4\n");
  const WalkthroughReport made = Make(far, "lejos");
  EXPECT_LT(std::hypot(made.start.x, made.start.z), 10.0f);
  EXPECT_TRUE(std::any_of(made.warnings.begin(), made.warnings.end(), [](const MakerWarning& w) { return w.text.find("moved by (-2e+06") != std::string::npos; }));
  HeadlessOptions options;
  options.sceneFile = dir_.File("lejos/paseo.scn");
  options.scriptFile = dir_.Write("anda.walk", "press Up 1\n");
  options.reportFile = dir_.File("lejos.json");
  options.width = 32;
  options.height = 24;
  std::ostringstream out, err;
  ASSERT_EQ(RunHeadless(options, out, err), kHeadlessOk) << err.str();
  const Json report = Json::parse(ReadWholeFile(dir_.File("lejos.json")));
  const Json& at = report["actor"]["position"];
  EXPECT_GT(std::hypot(at[0].get<float>() - made.start.x, at[2].get<float>() - made.start.z), 1.0f) << "the character did not walk";

  // A triangle across the float range, and a quad of one unit at 2e38 (floats there are 2e31
  // apart, so its width is no unit).
  const std::string models[] = {dir_.Write("enorme.obj", "v -3.4e38 0 -3.4e38\nv 3.4e38 0 3.4e38\nv 3.4e38 0 -3.4e38\nf 1 2 3\n"),
                                dir_.Write("lejisimos.obj", "v 2e38 0 0\nv 2e38 0 1\nv 2.0000001e38 0 1\nv 2.0000001e38 0 0\nf 1 2 3 4\n")};
  for (const std::string& model : models)
    for (const WalkMode walk : {WalkMode::triangles, WalkMode::boxes}) {
      SCOPED_TRACE(model);
      WalkthroughOptions options;
      options.walk = walk;
      try {
        Make(model, "enorme", options);
        ADD_FAILURE() << "made";
      } catch (const EModelError& e) {
        EXPECT_NE(std::string(e.what()).find("too large to walk in"), std::string::npos) << e.what();
      }
      EXPECT_FALSE(fs::exists(dir_.File("enorme")));
    }
}

// Real levels made by other people: a racing terrain with a skirt, a horse (an object), the
// bundled floor opened as a model.
TEST_F(RealLevelsTest, RealFilesStartOnTheirGround) {
  struct Case {
    std::string file;
    UpAxis up;
    bool object;
  };
  const Case cases[] = {{"/usr/share/games/stormbaancoureur/models/terrain3.3ds", UpAxis::z, false},
                        {"/usr/share/glmark2/models/horse.3ds", UpAxis::y, true},
                        {std::string(PASEO_SAMPLES_DIR) + "/suelo.3ds", UpAxis::y, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    if (!fs::exists(c.file)) {
      ADD_FAILURE() << c.file << " is not installed (scripts/deps installs it)";
      continue;
    }
    const std::string name = fs::path(c.file).stem().string();
    const WalkthroughReport made = Make(c.file, name);
    EXPECT_EQ(made.up[0].axis, c.up) << made.up[0].reason;
    EXPECT_EQ(made.groundAdded, c.object);
    for (const std::string& warning : WholeWarnings(made.warnings)) {
      EXPECT_EQ(warning.find("on nothing"), std::string::npos) << warning;
      EXPECT_EQ(warning.find("on its side"), std::string::npos) << warning;
    }
    ExpectStandsAndSeesTheModel(dir_.File(name), made);
  }
}

}  // namespace
}  // namespace paseo

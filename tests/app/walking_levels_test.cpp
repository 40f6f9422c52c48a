#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless_runner.h"
#include "formats/register_formats.h"
#include "maker/walkthrough_maker.h"
#include "maker/walkthrough_scene.h"
#include "platform/core/file_open.h"
#include "render/image.h"
#include "support/level_shapes.h"
#include "support/temp_dir.h"

namespace paseo {
namespace {

using Json = nlohmann::json;
using test::LevelShape;
using test::ShapeObject;
using test::ShapeQuad;

constexpr float kPi = 3.14159265f;

// A floor of side by side at height y, its top facing up, in squares of cell (many triangles
// when cell is small).
ShapeObject Floor(const std::string& name, float x0, float z0, float x1, float z1, float y, float cell) {
  ShapeObject floor{name, {}};
  const int nx = std::max(1, static_cast<int>(std::lround((x1 - x0) / cell))), nz = std::max(1, static_cast<int>(std::lround((z1 - z0) / cell)));
  for (int j = 0; j < nz; ++j)
    for (int i = 0; i < nx; ++i) {
      const float a = x0 + (x1 - x0) * static_cast<float>(i) / nx, b = x0 + (x1 - x0) * static_cast<float>(i + 1) / nx;
      const float c = z0 + (z1 - z0) * static_cast<float>(j) / nz, d = z0 + (z1 - z0) * static_cast<float>(j + 1) / nz;
      floor.quads.push_back({{{a, y, c}, {a, y, d}, {b, y, d}, {b, y, c}}});
    }
  return floor;
}

// A ridge along z at x = at, its sides rising at degrees to height, 20 long.
ShapeObject Ridge(float at, float degrees, float height) {
  const float run = height / std::tan(degrees * kPi / 180);
  return {"Roca",
          {{{{at - run, 0, -10}, {at - run, 0, 10}, {at, height, 10}, {at, height, -10}}},
           {{{at, height, -10}, {at, height, 10}, {at + run, 0, 10}, {at + run, 0, -10}}}}};
}

// Cones of four sides (pyramids) rising at degrees to height, in a row along z at x = at.
ShapeObject Bumps(float at, float degrees, float height) {
  ShapeObject bumps{"Bultos", {}};
  const float run = height / std::tan(degrees * kPi / 180);
  for (float z = -6; z <= 6; z += 2 * run + 0.5f) {
    const TAffineVector top{at, height, z};
    const TAffineVector c[4] = {{at - run, 0, z - run}, {at - run, 0, z + run}, {at + run, 0, z + run}, {at + run, 0, z - run}};
    for (int i = 0; i < 4; ++i) bumps.quads.push_back({{c[i], c[(i + 1) % 4], top, top}});
  }
  return bumps;
}

// A floor of 20 x 20 with a trench along z at x = at, depth deep, its sides at degrees.
ShapeObject FloorWithTrench(float at, float degrees, float depth) {
  const float half = depth / std::tan(degrees * kPi / 180);
  return {"Suelo",
          {{{{-10, 0, -10}, {-10, 0, 10}, {at - half, 0, 10}, {at - half, 0, -10}}},
           {{{at - half, 0, -10}, {at - half, 0, 10}, {at, -depth, 10}, {at, -depth, -10}}},
           {{{at, -depth, -10}, {at, -depth, 10}, {at + half, 0, 10}, {at + half, 0, -10}}},
           {{{at + half, 0, -10}, {at + half, 0, 10}, {10, 0, 10}, {10, 0, -10}}}}};
}

// The box's six faces turned inward (each face's corners in the other order).
ShapeObject InwardBox(const std::string& name, TAffineVector lo, TAffineVector hi) {
  ShapeObject box{name, {}};
  test::AddShapeBox(box, lo, hi);
  for (ShapeQuad& q : box.quads) std::swap(q[1], q[3]);
  return box;
}

// Levels that walk on their own triangles, made into walkthroughs and walked in the headless
// runner in short commands; after every command the feet are on the surface (never sunk into
// it, never above it while on the ground).
class WalkingLevelsTest : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    static const bool registered = (RegisterModelFormats(), true);
    (void)registered;
  }

  // Makes the walkthrough of the shape (written in that style) with the character at start
  // facing direction, walks the script, answers the report.
  Json Walk(const LevelShape& shape, const test::ShapeObjStyle& style, const TAffineVector& start, const TAffineVector& direction,
            const std::string& script) {
    WalkthroughOptions options;
    options.models = {test::WriteShapeObj(dir_.path(), shape, style)};
    options.up = UpAxis::y;
    options.scale = 1;
    options.start = StartPlace{start.x, start.z, start.y};
    const std::string name = shape.name + std::to_string(++walks_);
    const std::string folder = dir_.File(name);
    made_ = MakeWalkthrough(folder, options);
    // Facing the way the case walks.
    const std::string sceneFile = folder + "/escena.json";
    Json scene = Json::parse(ReadWholeFile(sceneFile));
    bool faced = false;
    std::function<void(Json&)> face = [&](Json& object) {
      if (object.value("name", "") == "Actor") {
        object["direction"] = {direction.x, direction.y, direction.z};
        faced = true;
      }
      if (object.contains("children"))
        for (Json& child : object["children"]) face(child);
    };
    for (Json& object : scene["objects"]) face(object);
    EXPECT_TRUE(faced) << "no Actor in " << sceneFile;
    std::ofstream(sceneFile, std::ios::binary) << scene.dump(2);

    HeadlessOptions run;
    run.sceneFile = folder + "/" + kDescriptionFile;
    run.width = 96;
    run.height = 72;
    run.scriptFile = dir_.Write(name + ".walk", script);
    run.reportFile = dir_.File(name + ".json");
    std::ostringstream out, err;
    EXPECT_EQ(RunHeadless(run, out, err), kHeadlessOk) << err.str();
    return Json::parse(ReadWholeFile(run.reportFile));
  }

  // Every command left the feet on the surface.
  static void ExpectFeetOnTheSurface(const Json& report) {
    ASSERT_EQ(report["errors"], Json::array());
    ASSERT_FALSE(report["commands"].empty());
    for (const Json& command : report["commands"]) {
      const Json& walk = command["walk"];
      ASSERT_EQ(walk["mode"], "triangles");
      const float gap = walk["gap"].get<float>();
      EXPECT_GT(gap, -0.01f) << "sunk into the level after line " << command["line"];
      if (walk["onGround"].get<bool>()) {
        EXPECT_LT(gap, 0.01f) << "standing above the ground after line " << command["line"];
      }
      // The camera frames the character from more than an arm's length.
      const Json& at = command["actor"]["position"];
      const Json& camera = command["camera"]["position"];
      const TAffineVector middle{at[0].get<float>(), at[1].get<float>() + 0.9f, at[2].get<float>()};
      const TAffineVector eye{camera[0].get<float>(), camera[1].get<float>(), camera[2].get<float>()};
      EXPECT_GT(Length(eye - middle), 1.0f) << "the camera presses on the character after line " << command["line"];
    }
  }

  // The script holding keys for seconds in commands of a quarter of a second.
  static std::string Press(const std::string& keys, float seconds) {
    std::string script;
    for (float t = 0; t < seconds - 1e-3f; t += 0.25f) script.append("press ").append(keys).append(" 0.25\n");
    return script;
  }

  static float Height(const Json& command) { return command["walk"]["height"].get<float>(); }

  test::TempDir dir_;
  WalkthroughReport made_;
  int walks_ = 0;
};

TEST_F(WalkingLevelsTest, SteepGroundIsNeitherClimbedNorSunkInto) {
  struct Case {
    const char* what;
    ShapeObject obstacle;
    TAffineVector start, direction;
  };
  const Case cases[] = {
      {"along the foot of a steep rock", Ridge(2, 75, 3), {0, 0, -6}, Normalized(TAffineVector{0.4f, 0, 1})},
      {"into bumps of 66 degrees", Bumps(2, 66, 0.6f), {0, 0, 0.3f}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LevelShape shape{"roca", {Floor("Suelo", -10, -10, 10, 10, 0, 20), c.obstacle}, {}, {}};
    const Json report = Walk(shape, {}, c.start, c.direction, Press("Up", 4) + "wait 1\n");
    ExpectFeetOnTheSurface(report);
    for (const Json& command : report["commands"]) {
      EXPECT_TRUE(command["walk"]["onGround"].get<bool>()) << "left the ground after line " << command["line"];
      EXPECT_NEAR(Height(command), 0, 1e-4) << "line " << command["line"];
    }
  }
}

// Walked across a trench 0.3 deep with sides of 55 degrees and stopped in it: the body rests in
// it or over it, and walks on out.
TEST_F(WalkingLevelsTest, ATrenchHoldsTheBody) {
  LevelShape shape{"zanja", {FloorWithTrench(1, 55, 0.3f)}, {}, {}};
  const Json report = Walk(shape, {}, {0, 0, 0}, {1, 0, 0}, "press Up 0.5\nwait 1\nwait 2\n" + Press("Up", 1));
  ExpectFeetOnTheSurface(report);
  for (const Json& command : report["commands"]) EXPECT_GT(Height(command), -0.301f) << "line " << command["line"];
  EXPECT_GT(report["actor"]["position"][0].get<float>(), 1.5f) << "did not walk on out of the trench";
  EXPECT_NEAR(Height(report["commands"].back()), 0, 1e-3);
}

// A floor slab whose faces are wound the other way (clockwise seen from outside, as mirrored
// models are), with its normals and without, and a slab whose every face is turned inward: the
// character stands and walks on their tops.
TEST_F(WalkingLevelsTest, FloorsOfEitherWindingAreWalkedOnTheirTops) {
  struct Case {
    const char* what;
    ShapeObject slab;
    test::ShapeObjStyle style;
  };
  ShapeObject slab{"Losa", {}};
  test::AddShapeBox(slab, {-6, -0.3f, -6}, {6, 0, 6});
  test::ShapeObjStyle clockwise, clockwiseWithNormals;
  clockwise.clockwise = true;
  clockwiseWithNormals.clockwise = true;
  clockwiseWithNormals.normals = true;
  const Case cases[] = {{"clockwise without normals", slab, clockwise},
                        {"clockwise with normals", slab, clockwiseWithNormals},
                        {"turned inward", InwardBox("Losa", {-6, -0.3f, -6}, {6, 0, 6}), {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LevelShape shape{"losa", {c.slab}, {}, {}};
    const Json report = Walk(shape, c.style, {0, 0.5f, 0}, {1, 0, 0}, Press("Up", 2) + "wait 0.5\n");
    EXPECT_NEAR(made_.start.y, 0, 1e-3) << "the start is not on the slab's top";
    ExpectFeetOnTheSurface(report);
    for (const Json& command : report["commands"]) {
      EXPECT_TRUE(command["walk"]["onGround"].get<bool>()) << "line " << command["line"];
      EXPECT_NEAR(Height(command), 0, 1e-3) << "line " << command["line"];
    }
    EXPECT_GT(report["actor"]["position"][0].get<float>(), 3.5f);
  }
}

// Walked off the edge of a platform, the character falls, and 20 below the lowest ground it
// comes back to the start; the status line says so and the report counts it.
TEST_F(WalkingLevelsTest, AFallIntoTheVoidComesBackToTheStart) {
  LevelShape shape{"plataforma", {Floor("Suelo", -3, -3, 3, 3, 0, 6)}, {}, {}};
  const Json report = Walk(shape, {}, {0, 0, 0}, {1, 0, 0}, "press Up 2\nwait 2\nwait 0.5\n");
  ASSERT_EQ(report["errors"], Json::array());
  const Json& commands = report["commands"];
  EXPECT_EQ(commands[0]["walk"]["voidReturns"], 0);
  EXPECT_EQ(report["walk"]["voidReturns"], 1);
  EXPECT_TRUE(report["walk"]["onGround"].get<bool>());
  EXPECT_NEAR(report["actor"]["position"][0].get<float>(), 0, 1e-3);
  EXPECT_NEAR(report["actor"]["position"][1].get<float>(), 0, 1e-3);
  EXPECT_NEAR(report["actor"]["direction"][0].get<float>(), 1, 1e-3);
  bool told = false;
  for (const Json& text : report["statusTexts"]) told = told || text == "El personaje cayó al vacío y vuelve al comienzo";
  EXPECT_TRUE(told) << report["statusTexts"];
}

// Floors of many triangles and of huge ones are walked like any other.
TEST_F(WalkingLevelsTest, DenseAndHugeFloorsAreWalked) {
  struct Case {
    const char* what;
    ShapeObject floor;
  };
  const Case cases[] = {{"an 8 x 8 floor of 200,000 triangles", Floor("Suelo", -4, -4, 4, 4, 0, 8.0f / 316)},
                        {"a plane 2 km across of 8,192 triangles", Floor("Suelo", -1000, -1000, 1000, 1000, 0, 2000.0f / 64)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LevelShape shape{"suelo", {c.floor}, {}, {}};
    const Json report = Walk(shape, {}, {-3, 0, 0}, {1, 0, 0}, Press("Up", 2) + Press("Up+Left", 1));
    ExpectFeetOnTheSurface(report);
    for (const Json& command : report["commands"]) EXPECT_NEAR(Height(command), 0, 1e-3) << "line " << command["line"];
    EXPECT_GT(report["actor"]["position"][0].get<float>(), 0.5f);
  }
}

// Two rooms joined by a door 1.0 wide and 2.1 high at x -0.5..0.5 of a wall at z 0..0.2.
LevelShape TwoRoomsWithADoor() {
  ShapeObject wall{"Muro", {}};
  test::AddShapeBox(wall, {-10, 0, 0}, {-0.5f, 3, 0.2f});
  test::AddShapeBox(wall, {0.5f, 0, 0}, {10, 3, 0.2f});
  test::AddShapeBox(wall, {-0.5f, 2.1f, 0}, {0.5f, 3, 0.2f});
  ShapeObject floor{"Suelo", {}};
  test::AddShapeBox(floor, {-10, -0.2f, -10}, {10, 0, 10});
  return {"dos_salas", {floor, wall}, {}, {}};
}

float Heading(const Json& direction) {
  return std::atan2(direction[0].get<float>(), direction[2].get<float>()) * 180 / kPi;
}

// The letters walk and turn as the arrows do, by their places on the keyboard; the wheel and +
// and - change the speed; the mouse looks round.
TEST_F(WalkingLevelsTest, LettersWheelAndMouseSteerAsTheArrowsDo) {
  const LevelShape shape{"suelo", {Floor("Suelo", -10, -10, 10, 10, 0, 20)}, {}, {}};
  struct Case {
    const char* what;
    std::string letters, arrows;
  };
  const Case cases[] = {{"W walks as Up", "press W 1\n", "press Up 1\n"},
                        {"S walks back as Down", "press S 1\n", "press Down 1\n"},
                        {"Q and E turn as Left and Right", "press Q 0.5\npress E 0.2\n", "press Left 0.5\npress Right 0.2\n"},
                        {"A and D sidestep as Ctrl with the arrows", "press A 0.5\npress D 0.2\n", "press Ctrl+Left 0.5\npress Ctrl+Right 0.2\n"},
                        {"Shift runs with W", "press W+Shift 1\n", "press Up+Shift 1\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Json letters = Walk(shape, {}, {0, 0, 0}, {0, 0, 1}, c.letters);
    const Json arrows = Walk(shape, {}, {0, 0, 0}, {0, 0, 1}, c.arrows);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(letters["actor"]["position"][i].get<float>(), arrows["actor"]["position"][i].get<float>(), 1e-4) << i;
      EXPECT_NEAR(letters["actor"]["direction"][i].get<float>(), arrows["actor"]["direction"][i].get<float>(), 1e-4) << i;
    }
    EXPECT_GT(Length(TAffineVector{letters["actor"]["position"][0].get<float>(), 0, letters["actor"]["position"][2].get<float>()}) +
                  std::fabs(Heading(letters["actor"]["direction"])),
              0.1f)
        << "nothing moved";
  }
  // Three notches up double the walk (1.25, 1.5, 2); minus goes back a step; the view tells it.
  const Json faster = Walk(shape, {}, {0, 0, 0}, {0, 0, 1}, "wheel 3\npress W 1\npress Minus 0.01\n");
  EXPECT_NEAR(faster["commands"][1]["actor"]["position"][2].get<float>(), 4, 0.05);
  bool told = false;
  for (const Json& text : faster["statusTexts"]) told = told || text == "Velocidad: 2×";
  EXPECT_TRUE(told) << faster["statusTexts"];
  const Json slower = Walk(shape, {}, {0, 0, 0}, {0, 0, 1}, "wheel -9\npress Up 1\n");
  EXPECT_NEAR(slower["actor"]["position"][2].get<float>(), 0.5, 0.02) << "the slowest is a quarter";
  // 100 pixels to the right turn the character 25 degrees the way Right turns it; the vertical
  // motion does not turn it.
  const Json looked = Walk(shape, {}, {0, 0, 0}, {0, 0, 1}, "look 100 0\nlook 0 -40\n");
  const Json right = Walk(shape, {}, {0, 0, 0}, {0, 0, 1}, "press Right 0.1\n");
  EXPECT_GT(Heading(right["actor"]["direction"]), 0);
  EXPECT_NEAR(Heading(looked["commands"][0]["actor"]["direction"]), 25, 0.1);
  EXPECT_NEAR(Heading(looked["commands"][1]["actor"]["direction"]), 25, 0.1);
  EXPECT_LT(looked["commands"][1]["camera"]["position"][1].get<float>(), looked["commands"][0]["camera"]["position"][1].get<float>() - 0.1f)
      << "looking up did not lower the camera behind the character";
}

// Space jumps about 0.4 and lands; F flies through a wall, and lands on the ground beyond when
// pressed again; Home goes back to the start.
TEST_F(WalkingLevelsTest, JumpFlyAndGoHome) {
  const Json jumped = Walk(TwoRoomsWithADoor(), {}, {3, 0, -2}, {0, 0, 1}, "press Space 0.15\nwait 0.1\nwait 1\n");
  ExpectFeetOnTheSurface(jumped);
  EXPECT_GT(Height(jumped["commands"][0]), 0.2f);
  EXPECT_LT(Height(jumped["commands"][1]), 0.45f);
  EXPECT_NEAR(Height(jumped["commands"][2]), 0, 1e-3);

  const Json flown = Walk(TwoRoomsWithADoor(), {}, {3, 0, -2}, {0, 0, 1}, "press F 0.01\npress Space+W 1.5\npress F 0.01\nwait 2\npress Home 0.01\n");
  const Json& commands = flown["commands"];
  EXPECT_GT(commands[1]["actor"]["position"][2].get<float>(), 0.5f) << "did not fly through the wall";
  EXPECT_GT(Height(commands[1]), 1);
  EXPECT_TRUE(commands[3]["walk"]["onGround"].get<bool>());
  EXPECT_NEAR(Height(commands[3]), 0, 1e-3) << "did not land";
  EXPECT_GT(commands[3]["actor"]["position"][2].get<float>(), 0.5f);
  EXPECT_NEAR(commands[4]["actor"]["position"][0].get<float>(), 3, 1e-3);
  EXPECT_NEAR(commands[4]["actor"]["position"][2].get<float>(), -2, 1e-3);
}

// A double click on the floor of the next room beyond the door walks the character there along
// the walkable space's path; a key of the walk stops it.
TEST_F(WalkingLevelsTest, ADoubleClickWalksThereThroughTheDoor) {
  // The middle of the view looks over the character at the floor about two metres ahead of
  // it, beyond the door.
  const Json walked = Walk(TwoRoomsWithADoor(), {}, {0, 0, -1}, {0, 0, 1}, "doubleclick 48 36\nwait 3\n");
  ExpectFeetOnTheSurface(walked);
  EXPECT_GT(walked["actor"]["position"][2].get<float>(), 0.6f) << walked["statusTexts"];
  const Json stopped = Walk(TwoRoomsWithADoor(), {}, {0, 0, -1}, {0, 0, 1}, "doubleclick 48 36\nwait 0.2\npress Left 0.01\nwait 2\n");
  EXPECT_LT(stopped["actor"]["position"][2].get<float>(), 0) << "a key did not stop it";
}

// Ctrl+3 keeps the place and heading, 3 goes back to it, also in the next session: the
// viewpoints are kept beside the description.
TEST_F(WalkingLevelsTest, ViewpointsAreKeptAndRecalled) {
  const LevelShape shape{"suelo", {Floor("Suelo", -10, -10, 10, 10, 0, 20)}, {}, {}};
  const Json first = Walk(shape, {}, {0, 0, 0}, {0, 0, 1}, "press W 1\npress Q 0.5\npress Ctrl+3 0.01\npress S 1\npress 3 0.01\npress 4 0.01\n");
  const Json& commands = first["commands"];
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(commands[4]["actor"]["position"][i].get<float>(), commands[2]["actor"]["position"][i].get<float>(), 1e-3);
    EXPECT_NEAR(commands[4]["actor"]["direction"][i].get<float>(), commands[2]["actor"]["direction"][i].get<float>(), 1e-3);
  }
  bool toldMissing = false;
  for (const Json& text : first["statusTexts"]) toldMissing = toldMissing || text.get<std::string>().find("La vista 4 no está guardada") == 0;
  EXPECT_TRUE(toldMissing) << first["statusTexts"];
  // The next session of the same walkthrough finds it.
  HeadlessOptions run;
  run.sceneFile = made_.folder + "/" + kDescriptionFile;
  run.width = 96;
  run.height = 72;
  run.scriptFile = dir_.Write("vuelta.walk", "press 3 0.01\n");
  run.reportFile = dir_.File("vuelta.json");
  std::ostringstream out, err;
  ASSERT_EQ(RunHeadless(run, out, err), kHeadlessOk) << err.str();
  const Json again = Json::parse(ReadWholeFile(run.reportFile));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(again["actor"]["position"][i].get<float>(), commands[2]["actor"]["position"][i].get<float>(), 1e-3);
  // A damaged file, or viewpoints in it that are not whole, are no viewpoints.
  const std::string damaged[] = {"{\"vistas\": [", "[1, 2]",
                                 "{\"vistas\": [{\"numero\": 3, \"pies\": [1, 2], \"direccion\": [0, 0, 1]}]}",
                                 "{\"vistas\": [{\"numero\": 3, \"pies\": [1e39, 0, 0], \"direccion\": [0, 0, 1]}]}",
                                 "{\"vistas\": [{\"numero\": 30, \"pies\": [1, 0, 0], \"direccion\": [0, 0, 1]}]}"};
  for (const std::string& bytes : damaged) {
    SCOPED_TRACE(bytes);
    std::ofstream(made_.folder + "/vistas.json", std::ios::binary | std::ios::trunc) << bytes;
    std::ostringstream out2, err2;
    ASSERT_EQ(RunHeadless(run, out2, err2), kHeadlessOk) << err2.str();
    const Json none = Json::parse(ReadWholeFile(run.reportFile));
    EXPECT_EQ(none["errors"], Json::array());
    EXPECT_NEAR(none["actor"]["position"][2].get<float>(), 0, 1e-3) << "went to a damaged viewpoint";
  }
}

// M shows the map and M again hides it; the report tells, and the snapshot draws the map in
// the view's top right corner and nothing elsewhere.
TEST_F(WalkingLevelsTest, MShowsTheMapInTheSnapshot) {
  const std::string on = dir_.File("mapa.png"), off = dir_.File("sin_mapa.png");
  const Json report = Walk(TwoRoomsWithADoor(), {}, {3, 0, -2}, {0, 0, 1},
                           "press M 0.01\nsnapshot " + on + "\npress M 0.01\nsnapshot " + off + "\n");
  ASSERT_EQ(report["errors"], Json::array());
  EXPECT_TRUE(report["commands"][0]["view"]["map"].get<bool>());
  EXPECT_FALSE(report["commands"][2]["view"]["map"].get<bool>());
  const RgbaImage withMap = ReadPng(on), without = ReadPng(off);
  ASSERT_EQ(withMap.width, 96);
  const auto differs = [&](int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        for (int c = 0; c < 3; ++c) count += withMap.PixelAt(x, y)[c] != without.PixelAt(x, y)[c] ? 1 : 0;
    return count;
  };
  // On so small a view the map is as tall as the view less its margins of 8: 56 pixels square.
  EXPECT_GT(differs(32, 8, 88, 64), 56 * 56);
  EXPECT_EQ(differs(0, 0, 30, 72), 0);
  EXPECT_EQ(differs(0, 68, 96, 72), 0);
}

}  // namespace
}  // namespace paseo

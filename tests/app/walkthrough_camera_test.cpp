#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/walkthrough.h"
#include "formats/register_formats.h"
#include "house_model.h"
#include "maker/walkthrough_maker.h"
#include "platform/scene/camera.h"
#include "render/image.h"
#include "render/scene_renderer.h"
#include "support/level_shapes.h"
#include "support/temp_dir.h"
#include "walk/level_triangles.h"

namespace paseo {
namespace {

namespace fs = std::filesystem;

std::string Text(const TAffineVector& p) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.3f, %.3f, %.3f)", static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z));
  return text;
}

// The triangles of a level as it was written, for asking how near the camera came to them
// (apart from what the walkthrough asks of its own level).
struct LevelSurfaces {
  std::vector<std::array<TAffineVector, 3>> triangles;

  explicit LevelSurfaces(const test::LevelShape& shape) {
    for (const test::ShapeObject& object : shape.objects)
      for (const test::ShapeQuad& q : object.quads) Add(q);
  }
  explicit LevelSurfaces(const test::House& house) {
    for (const test::HouseMesh& mesh : house.meshes)
      for (const auto& q : mesh.quads) Add(q);
  }
  void Add(const std::array<TAffineVector, 4>& q) {
    triangles.push_back({q[0], q[1], q[2]});
    triangles.push_back({q[0], q[2], q[3]});
  }
  float Nearest(const TAffineVector& p) const {
    float nearest = std::numeric_limits<float>::max();
    for (const auto& t : triangles) nearest = std::min(nearest, Length(p - ClosestPointOnTriangle(p, t[0], t[1], t[2])));
    return nearest;
  }
};

// Made walkthroughs of small levels, driven tick by tick on a clock of their own, with the
// camera's place looked at after every tick.
class WalkthroughCameraTest : public ::testing::Test {
protected:
  static constexpr double kTick = 1.0 / 60;

  void SetUp() override {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    static const bool registered = (RegisterModelFormats(), true);
    (void)registered;
  }

  // Makes the model into a walkthrough starting at start, loads it and turns the character to
  // face facing.
  void Load(const std::string& model, const StartPlace& start, const TAffineVector& facing) {
    WalkthroughOptions options;
    options.models = {model};
    options.start = start;
    const std::string folder = dir_.File("paseo" + std::to_string(++made_));
    MakeWalkthrough(folder, options);
    walk_ = std::make_unique<Walkthrough>(MakeWalkthroughModules(), [this] { return now_; });
    {
      test::ScopedWorkingDir here(folder);
      walk_->LoadDescription("paseo.scn");
    }
    ASSERT_TRUE(walk_->WalksOnTriangles());
    walk_->KeyState = [this](std::int32_t key) { return held_.count(key) != 0; };
    ASSERT_NE(walk_->SceneViewer1.Camera(), nullptr);
    Actor().SetDirection(facing);
    walk_->Cadencer1.Progress();
  }
  void Load(const test::LevelShape& shape, const StartPlace& start, const TAffineVector& facing) {
    const std::string folder = dir_.File("modelos");
    fs::create_directories(folder);
    Load(test::WriteShapeObj(folder, shape), start, facing);
  }

  // Holds the keys for that long, calling each after every tick.
  void Hold(std::initializer_list<std::int32_t> keys, double seconds, const std::function<void()>& each) {
    held_ = std::set<std::int32_t>(keys);
    for (int tick = 0; tick < static_cast<int>(std::lround(seconds / kTick)); ++tick) {
      now_ += kTick;
      walk_->Cadencer1.Progress();
      each();
    }
    held_.clear();
  }

  // A mouse drag of dy pixels (down the view when positive) in steps of step pixels, calling
  // each after every move (before any tick: the view is drawn right after it) and after a tick
  // following it.
  void Drag(int dy, int step, const std::function<void()>& each) {
    int y = 200;
    walk_->SceneViewer1MouseDown(mbLeft, ssLeft, 300, y);
    for (int moved = 0; moved < std::abs(dy); moved += step) {
      y += dy > 0 ? step : -step;
      walk_->SceneViewer1MouseMove(ssLeft, 300, y);
      each();
      now_ += kTick;
      walk_->Cadencer1.Progress();
      each();
    }
  }

  // The camera stays out of the character: a body 1.8 tall round its feet, 0.3 wide, and a
  // little more for the near plane.
  void ExpectOutOfTheBody() {
    const TAffineVector feet = Actor().WorldPosition(), camera = CameraAt();
    const float height = std::clamp(camera.y - feet.y, 0.0f, 1.8f);
    const float away = Length(camera - TAffineVector{feet.x, feet.y + height, feet.z});
    EXPECT_GT(away, 0.4f) << "camera " << Text(camera) << " in the character at " << Text(feet);
  }

  TBaseSceneObject& Actor() { return *walk_->Scene1.FindSceneObject("Actor"); }
  TCamera& Camera() { return *walk_->SceneViewer1.Camera(); }
  TAffineVector CameraAt() { return Camera().WorldPosition(); }
  TAffineVector TargetAt() { return Camera().TargetObject()->WorldPosition(); }

  // With PASEO_KEEP_VIEWS set, keeps the view there, to be looked at.
  void Keep(const std::string& name) {
    if (std::getenv("PASEO_KEEP_VIEWS") != nullptr) View(name);
  }

  RgbaImage View(const std::string& name, int width = 160, int height = 120) {
    RgbaImage image = RenderToImage(walk_->Scene1, Camera(), width, height, walk_->SceneViewer1.Buffer());
    // PASEO_KEEP_VIEWS=FOLDER keeps the views, to be looked at.
    if (const char* keep = std::getenv("PASEO_KEEP_VIEWS")) WritePng((fs::path(keep) / (name + ".png")).string(), image);
    return image;
  }

  test::TempDir dir_;
  std::unique_ptr<Walkthrough> walk_;
  std::set<std::int32_t> held_;
  double now_ = 0;
  int made_ = 0;
};

// The share of the view that its commonest colour (in steps of 32 per channel) fills.
float CommonestColourShare(const RgbaImage& view) {
  std::vector<std::size_t> shades(512, 0);
  for (std::size_t i = 0; i < view.pixels.size(); i += 4)
    ++shades[static_cast<std::size_t>((view.pixels[i] >> 5) * 64 + (view.pixels[i + 1] >> 5) * 8 + (view.pixels[i + 2] >> 5))];
  return static_cast<float>(*std::max_element(shades.begin(), shades.end())) / static_cast<float>(view.pixels.size() / 4);
}

// Backed into the end of a dead-end corridor (and turning round there), the character keeps
// the camera at a distance: it rises over it under the ceiling rather than pressing into its
// back, and is never in or against a wall.
TEST_F(WalkthroughCameraTest, ADeadEndBehindRaisesTheCameraOverTheCharacter) {
  const test::LevelShape corridor = test::DeadEndCorridor();
  const LevelSurfaces surfaces(corridor);
  Load(corridor, {0, -3, std::nullopt}, {0, 0, 1});
  float nearest = std::numeric_limits<float>::max();
  std::string where;
  const auto check = [&] {
    const TAffineVector camera = CameraAt(), target = TargetAt();
    const float distance = Length(camera - target);
    if (distance < nearest) {
      nearest = distance;
      where = "camera " + Text(camera) + ", target " + Text(target);
    }
    ExpectOutOfTheBody();
    const float clear = surfaces.Nearest(camera);
    EXPECT_GT(clear, 0.15f) << "camera " << Text(camera) << " against a wall";
    // Inside the corridor, it stays in it.
    if (camera.z > 0) {
      EXPECT_LT(std::fabs(camera.x), 0.6f) << "camera " << Text(camera) << " in a side wall";
      EXPECT_LT(camera.y, 2.6f) << "camera " << Text(camera) << " over the ceiling";
    }
    EXPECT_LT(camera.z, 8.0f) << "camera " << Text(camera) << " beyond the end wall";
  };
  Hold({VK_UP}, 6, check);  // in to the end wall
  EXPECT_GT(Actor().Position().z, 7.5f);
  Hold({VK_LEFT}, 180.0 / 70, check);  // turned round there
  Hold({VK_DOWN}, 2, check);           // and backed into it
  EXPECT_GT(Actor().Position().z, 7.5f);
  EXPECT_GT(nearest, 1.0f) << "nearest: " << where;
  // Backed against the end wall it is above the character, looking down on it.
  const TAffineVector camera = CameraAt(), target = TargetAt();
  EXPECT_GT(camera.y - target.y, 0.9f) << Text(camera);
  EXPECT_GT(Length(camera - target), 1.2f) << Text(camera);
  // The view shows the character from above in the corridor, not one colour (the back of its
  // shirt, a wall). Daylight lights the corridor's flat floor evenly, so the floor round the
  // character is most of the view in one colour; a wall or the shirt close up fills it all.
  const RgbaImage view = View("pasillo_fondo");
  EXPECT_LT(CommonestColourShare(view), 0.7f);
}

// Walked through a doorway, the camera left outside the wall comes in to the character's side
// within half a second of the character's middle passing the wall's face, though its line
// through the opening stays clear; it is never in or against a wall on the way.
TEST_F(WalkthroughCameraTest, ThroughADoorwayTheCameraComesIn) {
  struct Case {
    const char* name;
    std::function<std::string(const std::string& folder)> write;
    std::function<LevelSurfaces()> surfaces;
    StartPlace start;
    TAffineVector facing;
    float face;  // the door wall's face on the side walked into, across the way walked
    float top;   // the top of the wall and what it holds up: a camera above it sees over it
    double seconds;
  };
  const auto shape = [](test::LevelShape (*make)()) {
    return [make](const std::string& folder) { return test::WriteShapeObj(folder, make()); };
  };
  const auto shapeSurfaces = [](test::LevelShape (*make)()) { return [make] { return LevelSurfaces(make()); }; };
  const Case cases[] = {
      // In at the front door of a house on its site, and out again.
      {"front door in", shape(test::HouseOnSiteSlab), shapeSurfaces(test::HouseOnSiteSlab), {0, -7, std::nullopt}, {0, 0, 1}, -3.8f, 3.2f, 4},
      {"front door out", shape(test::HouseOnSiteSlab), shapeSurfaces(test::HouseOnSiteSlab), {0, -1.5f, std::nullopt}, {0, 0, -1}, -4.0f, 3.2f, 3},
      // From the large room into the small one, through the door in the wall between them.
      {"inner door", shape(test::HouseOnSiteSlab), shapeSurfaces(test::HouseOnSiteSlab), {-3, 1.45f, std::nullopt}, {1, 0, 0}, 1.1f, 3.2f, 3.5},
      // The two-storey house's door 0.9 wide between its west and east rooms.
      {"house door", [](const std::string& folder) { return test::WriteHouseGlb(folder); }, [] { return LevelSurfaces(test::MakeHouse()); },
       {2.5f, 3.45f, std::nullopt}, {1, 0, 0}, 5.1f, 6.0f, 2.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = dir_.File(std::string("modelo_") + std::to_string(made_));
    fs::create_directories(folder);
    Load(c.write(folder), c.start, c.facing);
    const LevelSurfaces surfaces = c.surfaces();
    // Along the way walked (x or z), with its sign.
    const float sign = c.facing.x + c.facing.z;
    const auto across = [&](const TAffineVector& p) { return sign * (c.facing.x != 0 ? p.x : p.z); };
    double inside = -1;  // how long the target has been past the face
    int late = 0;
    Hold({VK_UP}, c.seconds, [&] {
      const TAffineVector camera = CameraAt(), target = TargetAt();
      if (inside < 0 && across(target) > sign * c.face) inside = 0;
      if (inside >= 0) inside += kTick;
      for (const int at : {1, 15, 30, 60})
        if (inside >= 0 && std::lround(inside / kTick) == at) Keep(std::string("puerta_") + c.name + "_" + std::to_string(at));
      if (inside > 0.5 && across(camera) <= sign * c.face && camera.y < c.top && ++late <= 3)
        ADD_FAILURE() << "camera " << Text(camera) << " still beyond the wall " << inside << " s after the target " << Text(target) << " passed it";
      EXPECT_GT(surfaces.Nearest(camera), 0.15f) << "camera " << Text(camera) << " against a wall";
      EXPECT_GT(Length(camera - target), 1.0f) << "camera " << Text(camera) << " at the character's back";
      ExpectOutOfTheBody();
    });
    EXPECT_GT(inside, 1.0) << "the character did not walk through";
  }
}

// Orbited down as far as the mouse goes, on open ground and in a room, the camera stops at the
// floor: after every move (drawn before any tick) it is above the floor under it, and the orbit
// stops there rather than sinking the camera's rest into the ground. Orbited up again it comes
// up at once.
TEST_F(WalkthroughCameraTest, OrbitingDownStopsAtTheFloor) {
  struct Case {
    const char* name;
    test::LevelShape shape;
    StartPlace start;
    TAffineVector facing;
    float floor;
  };
  const Case cases[] = {{"open ground", test::ThickSlab(), {0, 0, std::nullopt}, {0, 0, 1}, 1.0f},
                        {"in a room", test::HouseOnSiteSlab(), {-2.5f, 0, std::nullopt}, {1, 0, 0}, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.shape, c.start, c.facing);
    const LevelSurfaces surfaces(c.shape);
    float lowest = std::numeric_limits<float>::max();
    // Up the view lowers the camera: 400 pixels, 400 degrees, more than the orbit has.
    Drag(-400, 8, [&] {
      const TAffineVector camera = CameraAt();
      lowest = std::min(lowest, camera.y);
      EXPECT_GT(camera.y, c.floor + 0.15f) << "camera " << Text(camera) << " below the floor";
      EXPECT_GT(surfaces.Nearest(camera), 0.15f) << "camera " << Text(camera) << " against a surface";
      ExpectOutOfTheBody();
    });
    EXPECT_LT(lowest, c.floor + 0.8f) << "the camera did not come down";
    // It looks up at the character from low; what is behind it is sky or walls, never black.
    const RgbaImage low = View(std::string("orbita_") + c.name);
    std::size_t dark = 0;
    for (std::size_t i = 0; i < low.pixels.size(); i += 4) dark += low.pixels[i] + low.pixels[i + 1] + low.pixels[i + 2] < 60;
    EXPECT_LT(dark, low.pixels.size() / 4 / 20) << "a twentieth or more of the view is black";
    // Dragged back the other way, the first pixels already raise it.
    const float before = CameraAt().y;
    Drag(16, 8, [] {});
    EXPECT_GT(CameraAt().y, before + 0.05f) << "the orbit sank the rest into the ground";
  }
}

}  // namespace
}  // namespace paseo

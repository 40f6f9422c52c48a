#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "formats/register_formats.h"
#include "platform/scene/camera.h"
#include "render/gl_renderer.h"
#include "render/golden.h"
#include "render/offscreen_context.h"
#include "render/scene_draw_list.h"
#include "room_building.h"
#include "support/loaded_walkthrough.h"

namespace paseo::test {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 320, kHeight = 180;

// A walkthrough to walk through: where its description is (made on the spot when it is a
// room building), and whether standing at its start the culling must leave something out.
struct Walk {
  const char* name;
  std::function<std::unique_ptr<bench::RoomBuilding>()> make;  // none: the bundled sample
  bool hidesAtTheStart;
};

void PrintTo(const Walk& walk, std::ostream* out) { *out << walk.name; }

// The poses of the walk: twice at the start (the first frame finds what is hidden, the second
// leaves it out), then ahead in half-metre steps for 14 metres (through the door in front of
// the start, the camera passing through the wall over it into the next room, where rooms
// behind that room's doors come into sight), then turning round on the spot in eighths.
struct Pose {
  TAffineVector position, direction;
};
std::vector<Pose> PosesFrom(const TAffineVector& start) {
  std::vector<Pose> poses{{start, {1, 0, 0}}, {start, {1, 0, 0}}};
  for (int step = 1; step <= 28; ++step) poses.push_back({start + TAffineVector{0.5f * static_cast<float>(step), 0, 0}, {1, 0, 0}});
  const TAffineVector end = poses.back().position;
  for (int eighth = 1; eighth <= 8; ++eighth) {
    const float angle = static_cast<float>(eighth) * 3.14159265f / 4;
    poses.push_back({end, {std::cos(angle), 0, std::sin(angle)}});
  }
  return poses;
}

class OcclusionWalkTest : public ::testing::TestWithParam<Walk> {
protected:
  static void SetUpTestSuite() { RegisterModelFormats(); }
};

// Every frame of the walk is drawn by a renderer that leaves out what is hidden and by one
// that draws everything, from the same draw list into the same context: the pictures must be
// the same, so a room that comes into sight (through a door, or as the camera passes a wall)
// shows in the very frame it does.
TEST_P(OcclusionWalkTest, EveryFrameIsTheFullDraw) {
  const Walk& walk = GetParam();
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  const std::unique_ptr<bench::RoomBuilding> building = walk.make ? walk.make() : nullptr;
  const fs::path description = building ? building->Description() : fs::path(PASEO_SAMPLES_DIR) / "paseo.scn";
  OffscreenContext context(kWidth, kHeight);
  GlRenderer culled, full;
  culled.SetOcclusionCulling(true);
  full.SetOcclusionCulling(false);
  LoadedWalkthrough walkthrough(description.parent_path().string(), description.filename().string());
  const auto* camera = dynamic_cast<const TCamera*>(walkthrough.Scene().FindSceneObject("CamActor"));
  ASSERT_NE(camera, nullptr);

  SceneDrawListBuilder builder;
  DrawList list;
  const std::vector<Pose> poses = PosesFrom(walkthrough.Actor().Position());
  int occluded = 0;
  for (std::size_t frame = 0; frame < poses.size(); ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    walkthrough.Actor().SetPosition(poses[frame].position);
    walkthrough.Actor().SetDirection(poses[frame].direction);
    builder.Build(walkthrough.Scene(), *camera, kWidth, kHeight, {}, list);
    context.BindFramebuffer();
    culled.Render(list, kWidth, kHeight);
    const RgbaImage culledPicture = context.ReadPixels();
    ASSERT_EQ(culled.LastFrameStats().glError, 0u);
    full.Render(list, kWidth, kHeight);
    ASSERT_EQ(full.LastFrameStats().glError, 0u);
    ASSERT_TRUE(SamePixels(culledPicture, context.ReadPixels()));
    if (frame == 1 && walk.hidesAtTheStart) {
      EXPECT_GT(culled.LastFrameStats().occludedBatches, 0);
    }
    occluded += culled.LastFrameStats().occludedBatches;
  }
  if (walk.hidesAtTheStart) {
    EXPECT_GT(occluded, 0);
  }
}

std::unique_ptr<bench::RoomBuilding> Building(bench::RoomMeshes meshes, bench::RoomView view) {
  return std::make_unique<bench::RoomBuilding>(meshes, view);
}

INSTANTIATE_TEST_SUITE_P(
    Walks, OcclusionWalkTest,
    ::testing::Values(
        // A level mesh per room: from the doorway, and from inside the room beyond it.
        Walk{"rooms_from_the_doorway", [] { return Building(bench::RoomMeshes::perRoom, bench::RoomView::doorway); }, true},
        Walk{"rooms_from_inside", [] { return Building(bench::RoomMeshes::perRoom, bench::RoomView::inside); }, true},
        // Ten rooms to a mesh object, the furniture drawn in clusters.
        Walk{"merged_rooms_from_the_doorway", [] { return Building(bench::RoomMeshes::merged, bench::RoomView::doorway); }, true},
        // The bundled sample, from its start east through the doorway and down the corridor.
        Walk{"sample", nullptr, false}),
    [](const ::testing::TestParamInfo<Walk>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace paseo::test

#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "golden.h"
#include "offscreen_harness.h"
#include "render/gl_renderer.h"
#include "test_shapes.h"

namespace paseo::test {
namespace {

TMatrix At(float x, float y, float z, float scale = 1) {
  return CreateScaleMatrix({scale, scale, scale}) * CreateTranslationMatrix({x, y, z});
}

struct Path {
  const char* name;
  BlendKind wall;                // the wall's blending: a blended wall writes no depth and hides nothing
  std::vector<float> ballX;      // where the ball stands behind the wall, frame by frame
  std::vector<int> occluded;     // batches the culling leaves out in each frame
  // The ball's item has a second batch of two triangles, a small flag to its right: too small
  // to be tested alone, it goes with the ball when both were hidden, in one box round both.
  bool flag = false;
};

void PrintTo(const Path& path, std::ostream* out) { *out << path.name; }

class OcclusionCullingTest : public ::testing::TestWithParam<Path> {};

// A wall facing the camera and a ball of many triangles behind it, the ball moving frame by
// frame: each frame is drawn by a renderer that culls what is hidden and by one that draws
// everything, into the same context, and the pictures must be the same. The ball is left out
// only once a frame has found it hidden, and drawn again in the very frame it comes out (or its
// flag does).
TEST_P(OcclusionCullingTest, DrawsWhatTheFullDrawDrawsAndLeavesOutWhatIsHidden) {
  const Path& path = GetParam();
  OffscreenContext& context = OffscreenHarness::Get().Context();
  GlRenderer& full = OffscreenHarness::Get().Renderer();
  GlRenderer culled;
  full.SetOcclusionCulling(false);
  culled.SetOcclusionCulling(true);

  const TestShape wall = MakeQuad();
  TestShape ball = MakeSphere(32, 16);
  const auto sphereIndices = static_cast<std::uint32_t>(ball.data.indices.size());
  if (path.flag) {
    const std::uint32_t first = ball.data.VertexCount();
    for (const TAffineVector& corner : {TAffineVector{1.75f, -0.25f, 0}, TAffineVector{2.25f, -0.25f, 0},
                                        TAffineVector{2.25f, 0.25f, 0}, TAffineVector{1.75f, 0.25f, 0}})
      AddShapeVertex(ball, corner, {0, 0, 1}, {0, 0});
    ball.data.indices.insert(ball.data.indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
  }
  DrawMaterial wallMaterial = Unlit({0.8f, 0.3f, 0.2f, 0.5f});
  wallMaterial.blend = path.wall;
  const DrawMaterial ballMaterial = Unlit({0.2f, 0.4f, 0.9f, 1});
  ASSERT_EQ(path.ballX.size(), path.occluded.size());
  for (std::size_t frame = 0; frame < path.ballX.size(); ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    DrawList list;
    SetCamera(list, {0, 0, 5}, {0, 0, 0});
    AddShape(list, wall, At(0, 0, 0, 2), wallMaterial);
    AddShape(list, ball, At(path.ballX[frame], 0, -3, 0.8f), ballMaterial);
    list.batches.back().indexCount = sphereIndices;
    list.batches.back().boundsMin = {-1, -1, -1};
    list.batches.back().boundsMax = {1, 1, 1};
    if (path.flag) {
      DrawBatch flag = list.batches.back();
      flag.firstIndex = sphereIndices;
      flag.indexCount = 6;
      flag.boundsMin = {1.75f, -0.25f, 0};
      flag.boundsMax = {2.25f, 0.25f, 0};
      list.batches.push_back(flag);
      list.items.back().batchCount = 2;
    }

    context.BindFramebuffer();
    culled.Render(list, 64, 64);
    const RgbaImage culledPicture = context.ReadPixels();
    EXPECT_EQ(culled.LastFrameStats().occludedBatches, path.occluded[frame]);
    EXPECT_EQ(culled.LastFrameStats().glError, 0u);
    full.Render(list, 64, 64);
    EXPECT_TRUE(SamePixels(culledPicture, context.ReadPixels()));
  }
  full.SetOcclusionCulling(true);
}

// Two balls of one geometry behind the wall, both found hidden; then the first comes out past
// the edge while the second stays behind. Their boxes are tested in the same frame under the
// same geometry: each needs an answer of its own, or the first takes the second's and is lost.
TEST(OcclusionCullingSharedGeometryTest, EachBoxOfOneGeometryGetsItsOwnAnswer) {
  OffscreenContext& context = OffscreenHarness::Get().Context();
  GlRenderer& full = OffscreenHarness::Get().Renderer();
  GlRenderer culled;
  full.SetOcclusionCulling(false);
  const TestShape wall = MakeQuad();
  const TestShape ball = MakeSphere(32, 16);
  const float firstX[] = {0.5f, 0.5f, 2.6f};
  for (std::size_t frame = 0; frame < std::size(firstX); ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    DrawList list;
    SetCamera(list, {0, 0, 5}, {0, 0, 0});
    AddShape(list, wall, At(0, 0, 0, 2), Unlit({0.8f, 0.3f, 0.2f, 1}));
    for (const float x : {firstX[frame], -0.5f}) {
      AddShape(list, ball, At(x, 0, -3, 0.8f), Unlit({0.2f, 0.4f, 0.9f, 1}));
      list.batches.back().boundsMin = {-1, -1, -1};
      list.batches.back().boundsMax = {1, 1, 1};
    }
    context.BindFramebuffer();
    culled.Render(list, 64, 64);
    const RgbaImage culledPicture = context.ReadPixels();
    EXPECT_EQ(culled.LastFrameStats().occludedBatches, frame == 0 ? 0 : (frame == 1 ? 2 : 1));
    full.Render(list, 64, 64);
    EXPECT_TRUE(SamePixels(culledPicture, context.ReadPixels()));
  }
  full.SetOcclusionCulling(true);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, OcclusionCullingTest,
    ::testing::Values(
        // Hidden, found hidden, left out; half out and then wholly out: drawn at once; behind
        // again: drawn until a frame finds it hidden.
        Path{"behind_out_and_back", BlendKind::Opaque, {0, 0, 0, 3, 4, 0, 0}, {0, 1, 1, 0, 0, 0, 1}},
        // Seen through a wall that writes no depth: never left out.
        Path{"behind_a_blended_wall", BlendKind::Transparency, {0, 0, 0, 3, 0}, {0, 0, 0, 0, 0}},
        // Coming out at the wall's very edge, a sliver of it showing.
        Path{"peeking_past_the_edge", BlendKind::Opaque, {0, 0, 2.6f, 2.6f, 0, 0}, {0, 1, 0, 0, 0, 1}},
        // Ball and flag hidden: both left out by one box. The flag peeks past the edge, the ball
        // still behind: both drawn at once; then the ball alone left out, by its own box, while
        // the flag was seen last; both behind again: left out together once found hidden.
        Path{"flag_peeking_past_the_edge", BlendKind::Opaque, {0, 0, 1.6f, 1.6f, 0, 0}, {0, 2, 0, 1, 1, 2}, true}),
    [](const ::testing::TestParamInfo<Path>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace paseo::test

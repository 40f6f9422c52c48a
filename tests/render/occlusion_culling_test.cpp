#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "offscreen_harness.h"
#include "render/gl_renderer.h"
#include "test_shapes.h"

namespace paseo::test {
namespace {

TMatrix At(float x, float y, float z, float scale = 1) {
  return CreateScaleMatrix({scale, scale, scale}) * CreateTranslationMatrix({x, y, z});
}

// Whether two pictures are the same pixel for pixel; the first difference otherwise.
::testing::AssertionResult SamePixels(const RgbaImage& a, const RgbaImage& b) {
  if (a.width != b.width || a.height != b.height) return ::testing::AssertionFailure() << "sizes differ";
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      for (int c = 0; c < 4; ++c)
        if (a.PixelAt(x, y)[c] != b.PixelAt(x, y)[c])
          return ::testing::AssertionFailure() << "pixel " << x << ", " << y << " channel " << c << ": "
                                               << int(a.PixelAt(x, y)[c]) << " culled, " << int(b.PixelAt(x, y)[c]) << " full";
  return ::testing::AssertionSuccess();
}

struct Path {
  const char* name;
  BlendKind wall;                // the wall's blending: a blended wall writes no depth and hides nothing
  std::vector<float> ballX;      // where the ball stands behind the wall, frame by frame
  std::vector<int> occluded;     // batches the culling leaves out in each frame
};

void PrintTo(const Path& path, std::ostream* out) { *out << path.name; }

class OcclusionCullingTest : public ::testing::TestWithParam<Path> {};

// A wall facing the camera and a ball of many triangles behind it, the ball moving frame by
// frame: each frame is drawn by a renderer that culls what is hidden and by one that draws
// everything, into the same context, and the pictures must be the same. The ball is left out
// only once a frame has found it hidden, and drawn again in the very frame it comes out.
TEST_P(OcclusionCullingTest, DrawsWhatTheFullDrawDrawsAndLeavesOutWhatIsHidden) {
  const Path& path = GetParam();
  OffscreenContext& context = OffscreenHarness::Get().Context();
  GlRenderer& full = OffscreenHarness::Get().Renderer();
  GlRenderer culled;
  full.SetOcclusionCulling(false);
  culled.SetOcclusionCulling(true);

  const TestShape wall = MakeQuad();
  const TestShape ball = MakeSphere(32, 16);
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
    list.batches.back().boundsMin = {-1, -1, -1};
    list.batches.back().boundsMax = {1, 1, 1};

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

INSTANTIATE_TEST_SUITE_P(
    Paths, OcclusionCullingTest,
    ::testing::Values(
        // Hidden, found hidden, left out; half out and then wholly out: drawn at once; behind
        // again: drawn until a frame finds it hidden.
        Path{"behind_out_and_back", BlendKind::Opaque, {0, 0, 0, 3, 4, 0, 0}, {0, 1, 1, 0, 0, 0, 1}},
        // Seen through a wall that writes no depth: never left out.
        Path{"behind_a_blended_wall", BlendKind::Transparency, {0, 0, 0, 3, 0}, {0, 0, 0, 0, 0}},
        // Coming out at the wall's very edge, a sliver of it showing.
        Path{"peeking_past_the_edge", BlendKind::Opaque, {0, 0, 2.6f, 2.6f, 0, 0}, {0, 1, 0, 0, 0, 1}}),
    [](const ::testing::TestParamInfo<Path>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace paseo::test

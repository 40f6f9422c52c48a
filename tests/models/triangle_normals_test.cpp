#include "models/triangle_normals.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "models/mesh_object.h"
#include "support/reference_normals.h"

namespace paseo {
namespace {

using test::ReferenceVertexNormals;
using test::SameBits;

// Random positions on a coarse grid (so that triangles are often degenerate or share points),
// some far apart, some tiny, and a few special values; indices with repeats inside triangles.
struct RandomModel {
  TIntegerList indices;
  std::vector<std::unique_ptr<TMeshObject>> frames;

  RandomModel(std::mt19937& random, int vertices, int indexCount, int frameCount, bool specials) {
    std::uniform_int_distribution<int> vertex(0, vertices - 1), grid(-4, 4), pick(0, 19);
    std::uniform_real_distribution<float> any(-100, 100);
    for (int i = 0; i < indexCount; ++i) indices.Add(pick(random) == 0 && i > 0 ? indices[i - 1] : vertex(random));
    const float odd[] = {0.0f, -0.0f, 1e-30f, 1e30f, std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min()};
    for (int f = 0; f < frameCount; ++f) {
      auto frame = std::make_unique<TMeshObject>();
      for (int v = 0; v < vertices; ++v) {
        const auto coordinate = [&]() -> float {
          const int kind = pick(random);
          if (specials && kind == 0) return odd[std::uniform_int_distribution<int>(0, 6)(random)];
          if (kind < 8) return 0.25f * static_cast<float>(grid(random));
          if (kind < 10) return any(random) * 1e-4f;
          return any(random);
        };
        frame->Positions.Add({coordinate(), coordinate(), coordinate()});
      }
      frames.push_back(std::move(frame));
    }
  }

  std::vector<TBaseMeshObject*> Objects() const {
    std::vector<TBaseMeshObject*> objects;
    for (const auto& frame : frames) objects.push_back(frame.get());
    return objects;
  }
};

// Any number of frames side by side (a whole register, several, a few left over, one alone)
// gives each frame the normals of the one-at-a-time rule, bit for bit; so does RebuildNormals.
TEST(TriangleNormalsTest, FramesSideBySideMatchTheOneAtATimeRuleBitForBit) {
  std::mt19937 random(31);
  for (const TMeshLayout layout : {mlTriangleList, mlTriangleStrip})
    for (const int frameCount : {1, 2, 7, 8, 9, 17, 24})
      for (const bool specials : {false, true}) {
        SCOPED_TRACE(testing::Message() << "layout " << int(layout) << ", " << frameCount << " frames, specials "
                                        << specials);
        const RandomModel model(random, 40, 121, frameCount, specials);
        const TTriangleTopology topology(model.indices, layout, 40);
        EXPECT_EQ(topology.TriangleCount(), layout == mlTriangleList ? 40u : 119u);
        RebuildNormalsTogether(topology, model.Objects());
        for (const auto& frame : model.frames) {
          const TAffineVectorList expected = ReferenceVertexNormals(frame->Positions, model.indices, layout);
          ASSERT_TRUE(SameBits(frame->VertexNormals, expected));
          frame->VertexNormals.Clear();
          frame->RebuildNormals(model.indices, layout);
          ASSERT_TRUE(SameBits(frame->VertexNormals, expected));
        }
      }
}

TEST(TriangleNormalsTest, TopologyChecksIndicesAndFramesTheirSize) {
  TIntegerList indices;
  for (const std::int32_t i : {0, 1, 2, 2, 1, 3}) indices.Add(i);
  EXPECT_THROW(TTriangleTopology(indices, mlTriangleList, 3), EAssertionFailed);
  EXPECT_THROW(TTriangleTopology(indices, mlFaceGroups, 4), EAssertionFailed);
  const TTriangleTopology topology(indices, mlTriangleList, 4);
  EXPECT_EQ(topology.TriangleCount(), 2u);

  TMeshObject fits, tooSmall;
  for (int i = 0; i < 4; ++i) fits.Positions.Add({float(i), float(i * i), 1});
  tooSmall.Positions.SetCount(3);
  tooSmall.VertexNormals.Add({1, 2, 3});
  TBaseMeshObject* objects[] = {&fits, &tooSmall};
  EXPECT_THROW(RebuildNormalsTogether(topology, objects), EAssertionFailed);
  // Refused before anything changed.
  EXPECT_EQ(fits.VertexNormals.Count(), 0);
  EXPECT_EQ(tooSmall.VertexNormals.Count(), 1);
}

}  // namespace
}  // namespace paseo

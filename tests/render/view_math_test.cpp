#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "render/view_math.h"

namespace paseo::test {
namespace {

// An eye at the origin looking down -z through a 90-degree frustum, near 1, far 10.
TMatrix Clip() { return FrustumMatrix(-1, 1, -1, 1, 1, 10); }

TEST(BoxOutsideViewTest, OnlyBoxesWhollyBeyondOnePlaneAreOut) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    TAffineVector min, max;
    bool out;
  };
  const Case cases[] = {
      {"in front", {-0.5f, -0.5f, -5}, {0.5f, 0.5f, -4}, false},
      {"behind the eye", {-1, -1, 1}, {1, 1, 3}, true},
      {"between eye and near plane", {-0.1f, -0.1f, -0.9f}, {0.1f, 0.1f, -0.5f}, true},
      {"straddling the near plane", {-0.1f, -0.1f, -2}, {0.1f, 0.1f, 2}, false},
      {"beyond the far plane", {-1, -1, -30}, {1, 1, -11}, true},
      {"left of the view", {-9, -1, -5}, {-6, 1, -4}, true},
      {"right of the view", {6, -1, -5}, {9, 1, -4}, true},
      {"above the view", {-1, 6, -5}, {1, 9, -4}, true},
      {"touching the left plane", {-9, -1, -5}, {-5, 1, -5}, false},
      {"wider than the view", {-100, -0.1f, -5}, {100, 0.1f, -4}, false},
      {"empty", {1, 1, 1}, {-1, -1, -1}, false},
      {"not a number", {nan, 0, 0}, {1, 1, 1}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(BoxOutsideView(c.min, c.max, TMatrix(), Clip()), c.out) << c.what;
}

// The box is carried by the whole matrix: a box moved out of view by its model matrix is out.
TEST(BoxOutsideViewTest, TheModelMatrixPlacesTheBox) {
  const TMatrix moved = CreateTranslationMatrix({0, 0, 20});
  EXPECT_FALSE(BoxOutsideView({-1, -1, -6}, {1, 1, -5}, TMatrix(), Clip()));
  EXPECT_TRUE(BoxOutsideView({-1, -1, -6}, {1, 1, -5}, moved, Clip()));
}

// A square of 1 a unit in front of the eye, its coordinates stored far from its mesh's origin
// (as surveyors' are) and its model matrix bringing them back: the test answers as it would in
// double precision, whatever the near plane, the distance and the direction.
TEST(BoxOutsideViewTest, BoxesFarFromTheOriginAnswerAsInDoublePrecision) {
  for (const float nearPlane : {0.001f, 0.01f, 0.1f}) {
    for (const double distance : {1e3 + 0.37, 1e5 + 0.37, 4e6 + 0.37}) {
      for (const TAffineVector& axis : {TAffineVector{1, 0, 0}, TAffineVector{0, 0, 1}, TAffineVector{0.6f, 0, 0.8f}}) {
        SCOPED_TRACE(testing::Message() << "near " << nearPlane << ", at " << distance << " along (" << axis.x << ", " << axis.z << ")");
        const TAffineVector stored = axis * static_cast<float>(distance);
        // The mesh moves its stored coordinates back to the eye, which looks down -z.
        const TMatrix model = CreateTranslationMatrix({-stored.x, -stored.y, -stored.z});
        const TMatrix projection = FrustumMatrix(-nearPlane, nearPlane, -nearPlane, nearPlane, nearPlane, 100);
        const TAffineVector min{stored.x - 0.5f, stored.y - 0.5f, stored.z - 1}, max{stored.x + 0.5f, stored.y + 0.5f, stored.z - 1};
        // In double, every corner is 1 ahead (within a float step of the stored place) and
        // within the frustum's sides: seen.
        EXPECT_FALSE(BoxOutsideView(min, max, model, projection));
        // Behind the eye it is out, at every distance too.
        EXPECT_TRUE(BoxOutsideView({min.x, min.y, stored.z + 1}, {max.x, max.y, stored.z + 2}, model, projection));
      }
    }
  }
}

}  // namespace
}  // namespace paseo::test

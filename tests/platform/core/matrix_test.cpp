/*
 * Pins down the matrix conventions: points are row vectors, so a product applies its left factor
 * first and the translation sits in row 3. Points, directions and a box pass through the built
 * matrices and are compared with results worked out by hand. The last matrix test separates
 * invertible matrices of extreme scale from singular ones, for which InvertMatrix returns the
 * identity.
 */
#include "platform/core/matrix.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include "support/vector_expect.h"

namespace paseo {
namespace {

using test::ExpectNear;

// A positive angle carries +z toward -x about y, and +y toward -z about x. For 0.3 the first
// result is about (-0.296, 0, 0.955), so a flipped sign shows up clearly.
TEST(Matrix, RotationSensesFollowTheRowVectorConvention) {
  const float a = 0.3f;
  ExpectNear(RotateAround({0, 0, 1}, {0, 1, 0}, a), {-std::sin(a), 0, std::cos(a)});
  ExpectNear(RotateAround({0, 1, 0}, {1, 0, 0}, a), {0, std::cos(a), -std::sin(a)});
  // About z, by the same right-hand rule as the other two axes.
  ExpectNear(RotateAround({1, 0, 0}, {0, 0, 1}, a), {std::cos(a), -std::sin(a), 0});
}

TEST(Matrix, TranslationStandsInTheFourthRowAndProductsApplyTheLeftFirst) {
  const TMatrix t = CreateTranslationMatrix({1, 2, 3});
  EXPECT_EQ(t[3][0], 1);
  EXPECT_EQ(t[3][2], 3);
  const TMatrix s = CreateScaleMatrix({2, 2, 2});
  // Translate then scale: (0,0,0) -> (1,2,3) -> (2,4,6); the other order gives (1,2,3).
  ExpectNear(TransformPoint({0, 0, 0}, t * s), {2, 4, 6});
  ExpectNear(TransformPoint({0, 0, 0}, s * t), {1, 2, 3});
  // A direction takes no part of the translation row, so it comes out unchanged.
  ExpectNear(TransformDirection({1, 0, 0}, t), {1, 0, 0});
}

TEST(Matrix, InverseUndoesAnAffineTransform) {
  const TMatrix m = CreateScaleMatrix({2, 3, 4}) * CreateRotationMatrix({1, 1, 0}, 0.7f) *
                    CreateTranslationMatrix({5, -6, 7});
  const TMatrix inv = InvertMatrix(m);
  ExpectNear(TransformPoint(TransformPoint({1, 2, 3}, m), inv), {1, 2, 3}, 1e-4f);
  const TMatrix id = m * inv;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(id[i][j], i == j ? 1.0f : 0.0f, 1e-5f);
  EXPECT_TRUE(IsSingular(CreateScaleMatrix({1, 0, 1})));
  EXPECT_EQ(InvertMatrix(CreateScaleMatrix({1, 0, 1})), IdentityMatrix());
}

TEST(Matrix, TransformBoxCoversAllEightCorners) {
  const TAABB box{{-1, -1, -1}, {1, 1, 1}};
  // After 45 degrees the corners reach d = sqrt(2) from the centre in both x and z. Turning only
  // min and max would leave x or z with no extent, since cos - sin is 0 there.
  const TAABB r = TransformBox(box, CreateRotationMatrix({0, 1, 0}, 3.14159265f / 4) * CreateTranslationMatrix({10, 0, 0}));
  const float d = std::sqrt(2.0f);
  ExpectNear(r.min, {10 - d, -1, -d});
  ExpectNear(r.max, {10 + d, 1, d});
}

TEST(Vectors, CrossProductIsRightHandedAndZeroNormalisesToZero) {
  EXPECT_EQ(Cross({1, 0, 0}, {0, 1, 0}), (TAffineVector{0, 0, 1}));
  EXPECT_EQ(Cross({0, 0, 1}, {0, 1, 0}), (TAffineVector{-1, 0, 0}));
  EXPECT_EQ(Normalized({0, 0, 0}), (TAffineVector{0, 0, 0}));
  ExpectNear(Normalized({3, 0, 4}), {0.6f, 0, 0.8f});
}

TEST(Matrix, SmallButInvertibleScalesInvertAndSingularOnesAnswerTheIdentity) {
  // An object of scale 0.001 under two frames of scale 0.01: the determinant is about 1e-21.
  const TMatrix frame = CreateScaleMatrix({0.01f, 0.01f, 0.01f}) * CreateRotationMatrix({0, 1, 0}, 0.4f) *
                        CreateTranslationMatrix({5, -2, 7});
  const TMatrix world = CreateScaleMatrix({0.001f, 0.001f, 0.001f}) * frame * frame;
  EXPECT_FALSE(IsSingular(world));
  const TAffineVector p{0.3f, -0.2f, 0.1f};
  // The inverse goes first: applying world first would shrink p to about 3e-8, which single
  // precision loses beside a translation of several units.
  const TAffineVector back = TransformPoint(TransformPoint(p, InvertMatrix(world)), world);
  for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(back[axis], p[axis], 1e-5f) << axis;
  // Large scales too, and one axis much smaller than the others.
  const TMatrix large = CreateScaleMatrix({1e4f, 1e4f, 1e4f}) * CreateTranslationMatrix({1e5f, 0, 0});
  EXPECT_FALSE(IsSingular(large));
  EXPECT_FALSE(IsSingular(CreateScaleMatrix({1, 1, 1e-6f})));

  const TMatrix flat = CreateScaleMatrix({2, 0, 3}) * CreateRotationMatrix({1, 1, 0}, 0.7f);
  TMatrix dependent = CreateRotationMatrix({0, 0, 1}, 0.3f);
  // No row is zero, but row 2 is a mix of rows 0 and 1, so the three lie in one plane.
  dependent.SetRow(2, dependent.Row(0) * 0.5f + dependent.Row(1) * 0.25f, 0);
  for (const TMatrix& m : {flat, dependent, CreateScaleMatrix({0, 0, 0})}) {
    EXPECT_TRUE(IsSingular(m));
    EXPECT_EQ(InvertMatrix(m), IdentityMatrix());
  }
}

}  // namespace
}  // namespace paseo

#pragma once

#include <gtest/gtest.h>

#include "platform/core/vector_types.h"

namespace paseo::test {

// Component-wise comparison of vectors computed in single precision.
inline void ExpectNear(const TAffineVector& actual, const TAffineVector& expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace paseo::test

#pragma once

#include "platform/core/matrix.h"
#include "platform/core/vector_types.h"

namespace paseo {

// View and projection matrices in the row-vector convention (p x M).

// World to eye: the eye at eye looking at target, up giving the vertical; the eye looks
// down its -z axis. A target at the eye or an up along the line of sight falls back to a
// usable frame instead of NaNs.
TMatrix LookAtMatrix(const TAffineVector& eye, const TAffineVector& target, const TAffineVector& up);

// Eye to clip for a perspective view: vertical field of view in degrees, width / height,
// near and far distances (both positive, far beyond near).
TMatrix PerspectiveMatrix(float fovYDegrees, float aspect, float nearDistance, float farDistance);

// Eye to clip for the perspective view through the near-plane rectangle left..right,
// bottom..top at distance nearDistance, as far as farDistance.
TMatrix FrustumMatrix(float left, float right, float bottom, float top, float nearDistance, float farDistance);

// Eye to clip for a parallel view of the box left..right, bottom..top, -near..-far.
TMatrix OrthographicMatrix(float left, float right, float bottom, float top, float nearDistance, float farDistance);

// Whether the box min..max, carried by localToEye (local to eye space, row vectors) and then
// projection, lies wholly outside one plane of the view volume, so that nothing of it can be
// drawn. Boxes that straddle a plane, and boxes whose corners are not numbers, count as seen.
bool BoxOutsideView(const TAffineVector& min, const TAffineVector& max, const TMatrix& localToEye, const TMatrix& projection);

}  // namespace paseo

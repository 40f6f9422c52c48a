/*
 * Computes vertex normals in one plain serial pass and compares two normal lists by their bit
 * patterns. Float addition depends on order, so the triangle order here is part of the result.
 */
#include "support/reference_normals.h"

#include <cmath>
#include <cstring>

namespace paseo::test {

namespace {

TAffineVector NormalizedOrKept(const TAffineVector& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // Dividing by a zero length would turn the normal of a degenerate face into NaN.
  if (length == 0.0f) return v;
  const float inverse = 1.0f / length;
  return {v.x * inverse, v.y * inverse, v.z * inverse};
}

}  // namespace

TAffineVectorList ReferenceVertexNormals(const TAffineVectorList& positions, const TIntegerList& indices,
                                         TMeshLayout layout) {
  TAffineVectorList normals;
  normals.SetCount(positions.Count());
  const int n = indices.Count();
  // Leftover list indices are dropped: 7 give 2 triangles, while a strip of 5 gives 3.
  const int triangles = n < 3 ? 0 : (layout == mlTriangleList ? n / 3 : n - 2);
  for (int t = 0; t < triangles; ++t) {
    int a, b, c;
    if (layout == mlTriangleList) {
      a = indices[3 * t];
      b = indices[3 * t + 1];
      c = indices[3 * t + 2];
    } else {
      a = indices[t];
      // Odd strip triangles swap their last two corners to keep the winding: t = 1 reads indices
      // 1, 3, 2.
      b = indices[t + 1 + t % 2];
      c = indices[t + 2 - t % 2];
    }
    const TAffineVector u = positions[b] - positions[a], v = positions[c] - positions[a];
    const TAffineVector face = NormalizedOrKept({u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x});
    normals[a] = normals[a] + face;
    normals[b] = normals[b] + face;
    normals[c] = normals[c] + face;
  }
  for (int i = 0; i < normals.Count(); ++i) normals[i] = NormalizedOrKept(normals[i]);
  return normals;
}

bool SameBits(const TAffineVectorList& a, const TAffineVectorList& b) {
  if (a.Count() != b.Count()) return false;
  for (int i = 0; i < a.Count(); ++i)
    for (int k = 0; k < 3; ++k) {
      const float x = a[i][k], y = b[i][k];
      // Comparing bytes tells 0.0 from -0.0, which == would not.
      if (std::isnan(x) ? !std::isnan(y) : std::memcmp(&x, &y, sizeof x) != 0) return false;
    }
  return true;
}

}  // namespace paseo::test

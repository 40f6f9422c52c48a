/*
 * Turns indexed primitives into a flat list of triangle corners, three per triangle. The public
 * functions reject short input and differ only in the index mapping they pass to Expand: an index
 * list lookup, or the item number itself. Expand takes the output size from CornerCount, so the
 * two must agree for each primitive.
 */
#include "models/triangle_corners.h"

namespace paseo {

namespace {

// Appends after what out already holds; indexOf maps a corner number in 0 .. n-1 to an item of
// source.
template <class IndexOf>
void Expand(const TAffineVectorList& source, TAffineVectorList& out, int n, TFaceGroupPrimitive primitive,
            IndexOf indexOf) {
  const int corners = CornerCount(primitive, n);
  const int first = out.Count();
  if (out.Capacity() < first + corners) out.SetCapacity(first + corners);
  // With no source items nothing can be looked up, yet out still grows by the full corner count to
  // stay parallel with its sibling lists.
  if (source.Empty()) {
    out.SetCount(first + corners);
    return;
  }
  switch (primitive) {
    case fgpTriangleList:
    case fgpTriangleListAlt:
      for (int i = 0; i < corners; ++i) out.Add(source[indexOf(i)]);
      break;
    case fgpTriangleStrip:
      for (int k = 0; k + 2 < n; ++k) {
        // Odd strip triangles swap their outer corners to keep the winding of the even ones: items
        // 0 to 3 give (0,1,2) and (3,2,1).
        if (k % 2 == 0) {
          out.Add(source[indexOf(k)]);
          out.Add(source[indexOf(k + 1)]);
          out.Add(source[indexOf(k + 2)]);
        } else {
          out.Add(source[indexOf(k + 2)]);
          out.Add(source[indexOf(k + 1)]);
          out.Add(source[indexOf(k)]);
        }
      }
      break;
    case fgpTriangleFan:
      for (int i = 2; i < n; ++i) {
        out.Add(source[indexOf(0)]);
        out.Add(source[indexOf(i - 1)]);
        out.Add(source[indexOf(i)]);
      }
      break;
    case fgpQuadList:
      // Each quad is split along its j to j+2 diagonal; one to three leftover indices are ignored.
      for (int j = 0; j + 3 < n; j += 4) {
        out.Add(source[indexOf(j)]);
        out.Add(source[indexOf(j + 1)]);
        out.Add(source[indexOf(j + 2)]);
        out.Add(source[indexOf(j)]);
        out.Add(source[indexOf(j + 2)]);
        out.Add(source[indexOf(j + 3)]);
      }
      break;
  }
}

}  // namespace

// Incomplete primitives are dropped: 7 indices make 6 corners as a list, 15 as a strip or fan and
// 6 as quads.
int CornerCount(TFaceGroupPrimitive primitive, int n) {
  switch (primitive) {
    case fgpTriangleList:
    case fgpTriangleListAlt:
      return (n / 3) * 3;
    case fgpTriangleStrip:
    case fgpTriangleFan:
      return n > 2 ? (n - 2) * 3 : 0;
    case fgpQuadList:
      return (n / 4) * 6;
  }
  PASEO_ASSERT(primitive < kFaceGroupPrimitiveCount);
  return 0;
}

void ExpandCorners(const TAffineVectorList& source, TAffineVectorList* out, const TIntegerList& indices,
                   TFaceGroupPrimitive primitive) {
  const int n = indices.Count();
  if (out == nullptr || n < 3) return;
  const std::int32_t* index = indices.Data();
  Expand(source, *out, n, primitive, [index](int i) { return index[i]; });
}

void ExpandCornerItems(const TAffineVectorList& source, TAffineVectorList* out, int n,
                       TFaceGroupPrimitive primitive) {
  if (out == nullptr || n < 3) return;
  PASEO_ASSERT(primitive != fgpQuadList);
  Expand(source, *out, n, primitive, [](int i) { return i; });
}

void AppendStripTriangles(const TAffineVectorList& source, TAffineVectorList& out) {
  const int n = source.Count();
  if (n < 3) return;
  Expand(source, out, n, fgpTriangleStrip, [](int i) { return i; });
}

}  // namespace paseo

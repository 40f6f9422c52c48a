#pragma once

#include "models/mesh_enums.h"
#include "platform/core/vector_lists.h"

namespace paseo {

// Triangle corners made of n indices drawn as the primitive; an assertion error for a value
// outside the enumeration.
int CornerCount(TFaceGroupPrimitive primitive, int n);

// Appends the corners source[indices[...]] to out in the primitive's corner order. Nothing when
// out is not given or there are fewer than three indices; zero items when source is empty, so
// that parallel out lists stay corner for corner. Indices are checked (assertion error).
void ExpandCorners(const TAffineVectorList& source, TAffineVectorList* out, const TIntegerList& indices,
                   TFaceGroupPrimitive primitive);

// The same over source items 0 .. n-1 taken directly, for per-corner lists; quads are not
// supported there (assertion error).
void ExpandCornerItems(const TAffineVectorList& source, TAffineVectorList* out, int n,
                       TFaceGroupPrimitive primitive);

// Appends the strip expansion of a whole list: for k = 0 .. n-3, (k, k+1, k+2) for even k and
// (k+2, k+1, k) for odd k.
void AppendStripTriangles(const TAffineVectorList& source, TAffineVectorList& out);

}  // namespace paseo

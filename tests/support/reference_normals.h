#pragma once

#include "models/mesh_enums.h"
#include "platform/core/vector_lists.h"

namespace paseo::test {

// The vertex normals that RebuildNormals gave when it took one object at a time, written
// plainly: each face normal (B - A) x (C - A) normalised (a zero vector kept), added to its
// corners in triangle order, then every sum normalised. Held against the normals of frames
// rebuilt side by side, bit for bit. Indices must be valid.
TAffineVectorList ReferenceVertexNormals(const TAffineVectorList& positions, const TIntegerList& indices,
                                         TMeshLayout layout);

// Whether two lists hold the same floats bit for bit, the signs of zeros included; a NaN
// matches any NaN (which operand's payload an operation passes on is the processor's and the
// compiler's choice).
bool SameBits(const TAffineVectorList& a, const TAffineVectorList& b);

}  // namespace paseo::test

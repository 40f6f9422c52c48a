#pragma once

#include "platform/core/matrix.h"
#include "platform/core/vector_types.h"

namespace paseo {

// Box vocabulary shared by every box test. Corner i takes the minimum (or -h) on an axis where
// its sign below is minus and the maximum (or +h) where it is plus:
//   corner: 0 1 2 3 4 5 6 7
//   x:      - + + - - + + -
//   y:      - - + + - - + +
//   z:      - - - - + + + +
inline constexpr int kBoxEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                         {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
inline constexpr int kBoxFaces[6][4] = {{1, 2, 6, 5}, {2, 3, 7, 6}, {0, 1, 2, 3},
                                        {0, 3, 7, 4}, {0, 1, 5, 4}, {5, 6, 7, 4}};

// Corner i of the box from min to max, in the order above.
TAffineVector BoxCorner(const TAffineVector& min, const TAffineVector& max, int i);

// Inclusive range test whichever way round the bounds are given.
inline bool WithinRange(float v, float a, float b) { return a < b ? (a <= v && v <= b) : (b <= v && v <= a); }

// TransformBox's result, float for float (NaN included), for a fraction of the products: the
// collision check carries every participant's box on every check.
TAABB CarryBox(const TAABB& box, const TMatrix& m);

// Whether the segment a-b crosses a face of the box from -h to +h (a segment wholly inside
// crosses nothing).
bool SegmentCrossesBox(const TAffineVector& a, const TAffineVector& b, const TAffineVector& h);

// Whether two boxes, each axis-aligned in its own frame, touch: a corner of either inside the
// other, or an edge of either through a face of the other. m12 carries frame 1 into frame 2,
// m21 the other way.
bool OrientedBoxesOverlap(const TAABB& box1, const TAABB& box2, const TMatrix& m12, const TMatrix& m21);

}  // namespace paseo

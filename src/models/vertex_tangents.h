#pragma once

#include <cstdint>
#include <span>

#include "platform/core/vector_types.h"

namespace paseo {

// Tangents for normal maps, one per vertex, worked out from the triangles' texture coordinates:
// each triangle's directions in which s and t grow (in the plane of its corners) are summed at
// its corners, then each vertex's s direction is made perpendicular to its normal and unit
// long, and w says on which side of cross(normal, tangent) t grows (1 or -1). A vertex no
// triangle with texture coordinates that span an area touches, or whose s direction lies along
// its normal, gets some direction across the normal, so that a normal map at least does no
// harm there. Triangles with a corner past the vertices are left out. Linear in the vertices
// and corners.
//
// positions, normals and texCoords (s, t) are one per vertex, as out is; corners three per
// triangle.
void BuildVertexTangents(std::span<const TAffineVector> positions, std::span<const TAffineVector> normals,
                         std::span<const TTexPoint> texCoords, std::span<const std::uint32_t> corners, std::span<TVector> out);

// A unit direction across the normal (any, for a normal of no length), with w = 1.
TVector SomeTangent(const TAffineVector& normal);

}  // namespace paseo

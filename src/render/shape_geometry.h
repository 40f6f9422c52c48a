#pragma once

#include <vector>

#include "render/draw_list.h"

namespace paseo {

class TCube;
class TPlane;
class TSphere;

// The triangles of a simple shape, with its own positions and normals, counter-clockwise seen
// from outside, texture points 0..1 across each face.
struct ShapeGeometry {
  std::vector<TAffineVector> positions;
  std::vector<TAffineVector> normals;
  GeometryData data;
};

// Appends a vertex that reads its own position and normal.
void AddShapeVertex(ShapeGeometry& g, const TAffineVector& p, const TAffineVector& n, TTexPoint t);

void BuildPlaneGeometry(const TPlane& plane, ShapeGeometry& out);
void BuildCubeGeometry(const TCube& cube, ShapeGeometry& out);
void BuildSphereGeometry(const TSphere& sphere, ShapeGeometry& out);

}  // namespace paseo

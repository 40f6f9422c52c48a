/*
 * Turns a plane, cube or sphere into indexed triangles centred on the origin. Each builder first
 * resets its output, so a geometry can be reused, then appends vertices through AddShapeVertex and
 * indices that count from the start of the vertex arrays. Planes and cubes are put together from
 * flat rectangles, the sphere from a grid of rings.
 */
#include "render/shape_geometry.h"

#include <cmath>

#include "platform/scene/shapes.h"

namespace paseo {

namespace {

// A rectangle centre + u * [-1, 1] + v * [-1, 1] facing along u x v.
void AddFace(ShapeGeometry& g, const TAffineVector& centre, const TAffineVector& u, const TAffineVector& v) {
  const TAffineVector n = Normalized(Cross(u, v));
  const auto first = static_cast<std::uint32_t>(g.positions.size());
  AddShapeVertex(g, centre - u - v, n, {0, 0});
  AddShapeVertex(g, centre + u - v, n, {1, 0});
  AddShapeVertex(g, centre + u + v, n, {1, 1});
  AddShapeVertex(g, centre - u + v, n, {0, 1});
  // Both triangles share the diagonal from the first corner to the third. A cube's second face
  // starts at vertex 4 and so adds 4, 5, 6 and 4, 6, 7.
  g.data.indices.insert(g.data.indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
}

}  // namespace

void AddShapeVertex(ShapeGeometry& g, const TAffineVector& p, const TAffineVector& n, TTexPoint t) {
  // Taken before the push, so it is the new vertex's own index; all five arrays must grow
  // together.
  const auto index = static_cast<std::uint32_t>(g.positions.size());
  g.positions.push_back(p);
  g.normals.push_back(n);
  g.data.positionSource.push_back(index);
  g.data.normalSource.push_back(index);
  g.data.texCoords.push_back(t);
}

void BuildPlaneGeometry(const TPlane& plane, ShapeGeometry& out) {
  out = ShapeGeometry{};
  const float w = plane.Width() * 0.5f, h = plane.Height() * 0.5f;
  AddFace(out, {0, 0, 0}, {w, 0, 0}, {0, h, 0});
}

void BuildCubeGeometry(const TCube& cube, ShapeGeometry& out) {
  out = ShapeGeometry{};
  const float x = cube.CubeWidth() * 0.5f, y = cube.CubeHeight() * 0.5f, z = cube.CubeDepth() * 0.5f;
  AddFace(out, {0, 0, z}, {x, 0, 0}, {0, y, 0});    // front, +z
  // The negated u turns u x v towards -z, which keeps both normal and winding facing outwards.
  AddFace(out, {0, 0, -z}, {-x, 0, 0}, {0, y, 0});  // back, -z
  AddFace(out, {x, 0, 0}, {0, 0, -z}, {0, y, 0});   // right, +x
  AddFace(out, {-x, 0, 0}, {0, 0, z}, {0, y, 0});   // left, -x
  AddFace(out, {0, y, 0}, {x, 0, 0}, {0, 0, -z});   // top, +y
  AddFace(out, {0, -y, 0}, {x, 0, 0}, {0, 0, z});   // bottom, -y
}

void BuildSphereGeometry(const TSphere& sphere, ShapeGeometry& out) {
  out = ShapeGeometry{};
  constexpr float pi = 3.14159265358979f;
  const int slices = sphere.Slices(), stacks = sphere.Stacks();
  const float r = sphere.Radius();
  for (int j = 0; j <= stacks; ++j) {
    const float phi = pi * static_cast<float>(j) / static_cast<float>(stacks);
    // Runs to slices inclusive: the last column repeats the first one's positions but has texture
    // coordinate 1 instead of 0, so the picture does not run backwards across the seam.
    for (int i = 0; i <= slices; ++i) {
      const float theta = 2 * pi * static_cast<float>(i) / static_cast<float>(slices);
      const TAffineVector n{std::sin(phi) * std::sin(theta), std::cos(phi), std::sin(phi) * std::cos(theta)};
      AddShapeVertex(out, n * r, n,
                {static_cast<float>(i) / static_cast<float>(slices), 1 - static_cast<float>(j) / static_cast<float>(stacks)});
    }
  }
  const auto row = static_cast<std::uint32_t>(slices + 1);
  for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(stacks); ++j)
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(slices); ++i) {
      // a and d lie on the upper ring, b and c below them. With 4 slices a row has 5 vertices, so
      // j = 1, i = 2 gives 7, 12, 13 and 7, 13, 8. At the top pole a and d coincide, leaving the
      // second triangle without area.
      const std::uint32_t a = j * row + i, b = a + row, c = b + 1, d = a + 1;
      out.data.indices.insert(out.data.indices.end(), {a, b, c, a, c, d});
    }
}

}  // namespace paseo

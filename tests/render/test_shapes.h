#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "render/draw_list.h"
#include "render/image.h"
#include "render/shape_geometry.h"

namespace paseo::test {

// Geometry made in code for draw-list tests: its own position and normal lists, with every
// vertex reading its own position and normal.
struct TestShape : ShapeGeometry {
  // Unique among all shapes, as the renderer's caches expect of a key and revision.
  std::uint64_t revision = NewRevision();

  static std::uint64_t NewRevision();

  GeometryRef Ref(bool dynamic = false) const;
};

// A square from (-1, -1, 0) to (1, 1, 0) facing +z, texture points 0..1 across it.
TestShape MakeQuad();
// A grid of quads on the x-z plane from (-half, 0, -half) to (half, 0, half) facing +y, with
// texture points repeating once per cell.
TestShape MakeFloor(float half, int cells);
// A unit sphere with outward normals.
TestShape MakeSphere(int slices, int stacks);

// Appends an item drawing the whole shape with one material.
void AddShape(DrawList& list, const TestShape& shape, const TMatrix& model, const DrawMaterial& material,
              bool dynamic = false);

// A picture in memory for textures: each pixel's RGBA from a function of (x, y).
struct TestPicture {
  std::uint64_t revision = TestShape::NewRevision();
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> rgba;
  DrawTexture Texture(TextureEnv mode) const;
};
TestPicture MakeChecker(std::int32_t size, std::int32_t cell, const std::uint8_t (&a)[4], const std::uint8_t (&b)[4]);
// Alpha rising from 0 at the left edge to 255 at the right; colour constant.
TestPicture MakeAlphaRamp(std::int32_t size, const std::uint8_t (&rgb)[3]);

// A camera at eye looking at target with a 60 degree vertical field of view.
void SetCamera(DrawList& list, const TAffineVector& eye, const TAffineVector& target, float aspect = 1.0f);

DrawMaterial Unlit(const TVector& colour);
// Lit by that colour on both sides, its ambient colour the same.
DrawMaterial LitMaterial(const TVector& colour);

// A parallel light travelling along direction (normalised here), white of that strength: the
// sun of a daylight view.
void AddSun(DrawList& list, const TAffineVector& direction, float strength);

// Where a point of the world shows in a size x size picture of the list's view, and the colour
// of that pixel.
std::array<int, 2> PixelOfPoint(const DrawList& list, const TAffineVector& world, int size);
std::array<int, 3> ColourAtPoint(const RgbaImage& image, const DrawList& list, const TAffineVector& world, int size);

}  // namespace paseo::test

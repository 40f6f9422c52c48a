#include "test_shapes.h"

#include <cmath>

#include "render/view_math.h"

namespace paseo::test {


// One counter serves shapes and pictures alike; the first number given is 1. A number is taken at
// construction and nothing here renews it when the contents are edited.
std::uint64_t TestShape::NewRevision() {
  static std::uint64_t last = 0;
  return ++last;
}

GeometryRef TestShape::Ref(bool dynamic) const {
  GeometryRef ref;
  ref.key = this;
  ref.revision = revision;
  ref.data = &data;
  ref.dynamic = dynamic;
  ref.positions = positions.data();
  ref.positionCount = static_cast<std::int32_t>(positions.size());
  ref.normals = normals.data();
  ref.normalCount = static_cast<std::int32_t>(normals.size());
  return ref;
}

TestShape MakeQuad() {
  TestShape s;
  AddShapeVertex(s, {-1, -1, 0}, {0, 0, 1}, {0, 0});
  AddShapeVertex(s, {1, -1, 0}, {0, 0, 1}, {1, 0});
  AddShapeVertex(s, {1, 1, 0}, {0, 0, 1}, {1, 1});
  AddShapeVertex(s, {-1, 1, 0}, {0, 0, 1}, {0, 1});
  // Two triangles share the diagonal from corner 0 to corner 2, both counter-clockwise seen from
  // +z.
  s.data.indices = {0, 1, 2, 0, 2, 3};
  return s;
}

// Makes (cells + 1) squared vertices, starting at z = half and working towards -half. With half 2
// and cells 4 the step is 1 and there are 25. cells must be at least 1, as the step is divided by
// it.
TestShape MakeFloor(float half, int cells) {
  TestShape s;
  const float step = 2 * half / static_cast<float>(cells);
  for (int j = 0; j <= cells; ++j)
    for (int i = 0; i <= cells; ++i)
      AddShapeVertex(s, {-half + step * static_cast<float>(i), 0, half - step * static_cast<float>(j)}, {0, 1, 0},
                {static_cast<float>(i), static_cast<float>(j)});
  const auto row = static_cast<std::uint32_t>(cells + 1);
  for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(cells); ++j)
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(cells); ++i) {
      // The corners go counter-clockwise seen from above. With 2 cells a row has 3 vertices, so
      // the cell at i = 0, j = 1 uses 3, 4, 7 and 6.
      const std::uint32_t a = j * row + i, b = a + 1, c = a + row + 1, d = a + row;
      s.data.indices.insert(s.data.indices.end(), {a, b, c, a, c, d});
    }
  return s;
}

TestShape MakeSphere(int slices, int stacks) {
  TestShape s;
  constexpr float pi = 3.14159265358979f;
  // Rings run from the top pole to the bottom one. Each ring repeats its first position at the
  // end, so that the texture can reach 1 at the seam instead of running back to 0.
  for (int j = 0; j <= stacks; ++j) {
    const float phi = pi * static_cast<float>(j) / static_cast<float>(stacks);
    for (int i = 0; i <= slices; ++i) {
      const float theta = 2 * pi * static_cast<float>(i) / static_cast<float>(slices);
      const TAffineVector p{std::sin(phi) * std::sin(theta), std::cos(phi), std::sin(phi) * std::cos(theta)};
      // On a unit sphere about the origin the position is also the outward normal.
      AddShapeVertex(s, p, p, {static_cast<float>(i) / static_cast<float>(slices), 1 - static_cast<float>(j) / static_cast<float>(stacks)});
    }
  }
  const auto row = static_cast<std::uint32_t>(slices + 1);
  for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(stacks); ++j)
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(slices); ++i) {
      // Counter-clockwise seen from outside. At the top pole a and d coincide, so the second
      // triangle there has no area.
      const std::uint32_t a = j * row + i, b = a + row, c = b + 1, d = a + 1;
      s.data.indices.insert(s.data.indices.end(), {a, b, c, a, c, d});
    }
  return s;
}

void AddShape(DrawList& list, const TestShape& shape, const TMatrix& model, const DrawMaterial& material, bool dynamic) {
  DrawItem item;
  item.model = model;
  item.geometry = shape.Ref(dynamic);
  // The list sizes are read before anything is appended, so they are the indices the new batch and
  // material will get. In a list filled only by this function, the third shape gets batch 2 and
  // material 2.
  item.firstBatch = static_cast<std::uint32_t>(list.batches.size());
  item.batchCount = 1;
  DrawBatch batch;
  batch.indexCount = static_cast<std::uint32_t>(shape.data.indices.size());
  batch.material = static_cast<std::uint32_t>(list.materials.size());
  list.materials.push_back(material);
  list.batches.push_back(batch);
  list.items.push_back(item);
}

DrawTexture TestPicture::Texture(TextureEnv mode) const {
  DrawTexture t;
  t.key = this;
  t.revision = revision;
  t.width = width;
  t.height = height;
  t.rgba = rgba.data();
  t.mode = mode;
  // Without smoothing, a drawn pixel shows one texel's exact colour rather than a blend.
  t.minFilter = MinFilterKind::Nearest;
  t.magLinear = false;
  return t;
}

TestPicture MakeChecker(std::int32_t size, std::int32_t cell, const std::uint8_t (&a)[4], const std::uint8_t (&b)[4]) {
  TestPicture p;
  p.width = p.height = size;
  for (std::int32_t y = 0; y < size; ++y)
    for (std::int32_t x = 0; x < size; ++x) {
      // With cells of 2 pixels, (3, 1) lies in cell (1, 0), an odd sum, and gets b; (2, 2) lies in
      // cell (1, 1) and gets a.
      const auto& c = ((x / cell + y / cell) % 2 == 0) ? a : b;
      for (int k = 0; k < 4; ++k) p.rgba.push_back(c[k]);
    }
  return p;
}

TestPicture MakeAlphaRamp(std::int32_t size, const std::uint8_t (&rgb)[3]) {
  TestPicture p;
  p.width = p.height = size;
  for (std::int32_t y = 0; y < size; ++y)
    for (std::int32_t x = 0; x < size; ++x) {
      for (int k = 0; k < 3; ++k) p.rgba.push_back(rgb[k]);
      // Dividing by size - 1 makes the last column exactly 255, so size must be at least 2. A size
      // of 5 gives 0, 63, 127, 191, 255.
      p.rgba.push_back(static_cast<std::uint8_t>(x * 255 / (size - 1)));
    }
  return p;
}

void SetCamera(DrawList& list, const TAffineVector& eye, const TAffineVector& target, float aspect) {
  list.view.view = LookAtMatrix(eye, target, {0, 1, 0});
  // Only what lies between 0.1 and 100 units ahead of the eye is drawn.
  list.view.projection = PerspectiveMatrix(60, aspect, 0.1f, 100);
}

// Both faces get the colour, so it shows the same from either side.
DrawMaterial Unlit(const TVector& colour) {
  DrawMaterial m;
  m.lighting = false;
  m.front.diffuse = colour;
  m.back.diffuse = colour;
  return m;
}

DrawMaterial LitMaterial(const TVector& colour) {
  DrawMaterial m;
  m.front.diffuse = m.back.diffuse = colour;
  m.front.ambient = m.back.ambient = colour;
  return m;
}

void AddSun(DrawList& list, const TAffineVector& direction, float strength) {
  DrawLight sun;
  sun.kind = LightKind::Parallel;
  sun.direction = Normalized(direction);
  sun.diffuse = {strength, strength, strength, 1};
  list.lights.push_back(sun);
}

std::array<int, 2> PixelOfPoint(const DrawList& list, const TAffineVector& world, int size) {
  const TAffineVector eye = TransformPoint(world, list.view.view);
  const TVector clip = TransformVector({eye.x, eye.y, eye.z, 1}, list.view.projection);
  return {static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(size)),
          static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * static_cast<float>(size))};
}

std::array<int, 3> ColourAtPoint(const RgbaImage& image, const DrawList& list, const TAffineVector& world, int size) {
  const auto [x, y] = PixelOfPoint(list, world, size);
  const std::uint8_t* p = image.PixelAt(x, y);
  return {p[0], p[1], p[2]};
}

}  // namespace paseo::test

/*
 * Builds glTF model descriptions for the tests: a square, a triangle and a scene that joins both
 * through materials and a parent and child node.
 */
#include "gltf_fixtures.h"

#include "platform/materials/picture.h"
#include "support/picture_files.h"

namespace paseo::test {

GltfOutPrimitive UpSquare(float y, int material) {
  GltfOutPrimitive p;
  p.positions = {0, y, 0, 0, y, 1, 1, y, 1, 1, y, 0};
  p.normals = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0};
  p.texCoords = {0, 0, 0, 1, 1, 1, 1, 0};
  // Both triangles run counterclockwise seen from above, in agreement with the upward normals.
  p.indices = {0, 1, 2, 0, 2, 3};
  p.material = material;
  return p;
}

GltfOutPrimitive Triangle(bool withNormals, int material) {
  GltfOutPrimitive p;
  // There are no indices, so the points form the triangle in the order given.
  p.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  if (withNormals) p.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  p.material = material;
  return p;
}

GltfOutModel SmallScene() {
  GltfOutModel model;
  model.meshes = {{"Suelo", {UpSquare(0, 0)}}, {"Tri", {Triangle(true, 1)}}};
  TPicture picture(2, 2);
  for (std::uint8_t& byte : picture.Pixels()) byte = 200;
  GltfOutMaterial floor{"Floor", {0.5f, 0.5f, 0.5f, 1}, PngFile(picture), "", "", false, false};
  GltfOutMaterial red{"Red", {1, 0, 0, 1}, "", "", "", true, false};
  model.materials = {floor, red};
  // Root lists node 1 as its child, so the child's origin lands at (10, 0, 0) + (0, 1, 0) = (10,
  // 1, 0).
  GltfOutNode root{"Root", 0, {1}, std::array<float, 3>{10, 0, 0}, {}, {}, {}};
  // A quarter turn about y (x to -z) and twice the size.
  GltfOutNode child{"Child", 1, {}, std::array<float, 3>{0, 1, 0}, std::array<float, 3>{2, 2, 2},
                    std::array<float, 4>{0, 0.70710678f, 0, 0.70710678f}, {}};
  model.nodes = {root, child};
  return model;
}

}  // namespace paseo::test

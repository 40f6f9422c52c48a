#pragma once

#include <string>

#include "writers/gltf_writer.h"

namespace paseo::test {

// A unit square in the x-z plane at height y, facing up (+y), as one indexed primitive with
// normals and texture coordinates.
GltfOutPrimitive UpSquare(float y = 0, int material = -1);

// One triangle, corners (0,0,0), (1,0,0), (0,1,0), facing +z; no normals unless asked.
GltfOutPrimitive Triangle(bool withNormals, int material = -1);

// A small model of two meshes and a node tree (parent translated, child rotated and scaled),
// two materials, one with an embedded picture: what the seeds and several tests start from.
GltfOutModel SmallScene();

}  // namespace paseo::test

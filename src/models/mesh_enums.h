#pragma once

#include <cstdint>

namespace paseo {

// How a mesh object's triangles are formed.
enum TMeshLayout : std::uint8_t { mlTriangleList, mlTriangleStrip, mlFaceGroups };

// The primitive a face group's corners describe.
enum TFaceGroupPrimitive : std::uint8_t {
  fgpTriangleList,
  fgpTriangleStrip,
  fgpTriangleListAlt,  // behaves exactly as fgpTriangleList
  fgpTriangleFan,
  fgpQuadList,
};

constexpr int kMeshLayoutCount = 3;
constexpr int kFaceGroupPrimitiveCount = 5;

// The enumeration names ("mlFaceGroups"); "?" for a value outside the enumeration.
const char* MeshLayoutName(TMeshLayout layout);
const char* FaceGroupPrimitiveName(TFaceGroupPrimitive primitive);

}  // namespace paseo

/*
 * Holds the dimensions of the plane, cube and sphere, their bounds and their scene file fields.
 * Setters store the value and call StructureChanged(), while the property methods first let
 * TSceneObject handle the shared part and then add the shape's own fields. Signs of dimensions are
 * kept as given and dropped only when bounds are computed.
 */
#include "platform/scene/shapes.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/scene_properties.h"

namespace paseo {

void TPlane::SetWidth(float width) {
  width_ = width;
  StructureChanged();
}

void TPlane::SetHeight(float height) {
  height_ = height;
  StructureChanged();
}

// Negative sizes still give positive extents: width -4 and height 2 yield (2, 1, 0, 0).
TVector TPlane::UnscaledHalfExtents() const { return {0.5f * std::fabs(width_), 0.5f * std::fabs(height_), 0, 0}; }

void TPlane::WriteProperties(TPropertyWriter& writer) const {
  TSceneObject::WriteProperties(writer);
  writer.WriteFloat("width", width_);
  writer.WriteFloat("height", height_);
}

void TPlane::ReadProperties(TPropertyReader& reader) {
  TSceneObject::ReadProperties(reader);
  reader.ReadFloat("width", width_);
  reader.ReadFloat("height", height_);
}

void TCube::SetCubeWidth(float width) {
  width_ = width;
  StructureChanged();
}

void TCube::SetCubeHeight(float height) {
  height_ = height;
  StructureChanged();
}

void TCube::SetCubeDepth(float depth) {
  depth_ = depth;
  StructureChanged();
}

// Sizes 2, -3 and 4 yield (1, 1.5, 2, 0).
TVector TCube::UnscaledHalfExtents() const {
  return {0.5f * std::fabs(width_), 0.5f * std::fabs(height_), 0.5f * std::fabs(depth_), 0};
}

void TCube::WriteProperties(TPropertyWriter& writer) const {
  TSceneObject::WriteProperties(writer);
  writer.WriteFloat("cubeWidth", width_);
  writer.WriteFloat("cubeHeight", height_);
  writer.WriteFloat("cubeDepth", depth_);
}

void TCube::ReadProperties(TPropertyReader& reader) {
  TSceneObject::ReadProperties(reader);
  reader.ReadFloat("cubeWidth", width_);
  reader.ReadFloat("cubeHeight", height_);
  reader.ReadFloat("cubeDepth", depth_);
}

void TSphere::SetRadius(float radius) {
  radius_ = radius;
  StructureChanged();
}

// Out-of-range counts are corrected silently: 1 becomes 3 and 1000 becomes 256.
void TSphere::SetSlices(std::int32_t slices) {
  slices_ = std::clamp(slices, kMinSlices, kMaxDivisions);
  StructureChanged();
}

// The lower limit differs from that of the slices: 1 becomes 2.
void TSphere::SetStacks(std::int32_t stacks) {
  stacks_ = std::clamp(stacks, kMinStacks, kMaxDivisions);
  StructureChanged();
}

TVector TSphere::UnscaledHalfExtents() const {
  const float r = std::fabs(radius_);
  return {r, r, r, 0};
}

void TSphere::WriteProperties(TPropertyWriter& writer) const {
  TSceneObject::WriteProperties(writer);
  writer.WriteFloat("radius", radius_);
  writer.WriteInteger("slices", slices_);
  writer.WriteInteger("stacks", stacks_);
}

// Reads into the fields directly, past the clamping setters, so that a bad count in a file is
// reported instead of altered: 300 slices fail here, while SetSlices(300) stores 256. The range is
// tested only when ReadInteger says it read a value.
void TSphere::ReadProperties(TPropertyReader& reader) {
  TSceneObject::ReadProperties(reader);
  reader.ReadFloat("radius", radius_);
  if (reader.ReadInteger("slices", slices_) && (slices_ < kMinSlices || slices_ > kMaxDivisions))
    reader.Fail("slices", "must lie between " + std::to_string(kMinSlices) + " and " + std::to_string(kMaxDivisions));
  if (reader.ReadInteger("stacks", stacks_) && (stacks_ < kMinStacks || stacks_ > kMaxDivisions))
    reader.Fail("stacks", "must lie between " + std::to_string(kMinStacks) + " and " + std::to_string(kMaxDivisions));
}

}  // namespace paseo

#pragma once

#include <cstdint>

#include "platform/scene/scene_object.h"

namespace paseo {

// A flat rectangle in the object's x-y plane, centred on its origin, facing +z.
class TPlane : public TSceneObject {
  PASEO_SCENE_OBJECT_CLASS(TPlane)

public:
  float Width() const { return width_; }
  void SetWidth(float width);
  float Height() const { return height_; }
  void SetHeight(float height);

  // Half the absolute width and height; no depth.
  TVector UnscaledHalfExtents() const override;

  void WriteProperties(TPropertyWriter& writer) const override;
  void ReadProperties(TPropertyReader& reader) override;

private:
  float width_ = 1;
  float height_ = 1;
};

// A box centred on the object's origin.
class TCube : public TSceneObject {
  PASEO_SCENE_OBJECT_CLASS(TCube)

public:
  float CubeWidth() const { return width_; }
  void SetCubeWidth(float width);
  float CubeHeight() const { return height_; }
  void SetCubeHeight(float height);
  float CubeDepth() const { return depth_; }
  void SetCubeDepth(float depth);

  // Half the absolute width (x), height (y) and depth (z).
  TVector UnscaledHalfExtents() const override;

  void WriteProperties(TPropertyWriter& writer) const override;
  void ReadProperties(TPropertyReader& reader) override;

private:
  float width_ = 1;
  float height_ = 1;
  float depth_ = 1;
};

// A sphere around the object's origin, drawn with Slices segments around its axis and
// Stacks from pole to pole.
class TSphere : public TSceneObject {
  PASEO_SCENE_OBJECT_CLASS(TSphere)

public:
  static constexpr std::int32_t kMinSlices = 3, kMinStacks = 2, kMaxDivisions = 256;

  float Radius() const { return radius_; }
  void SetRadius(float radius);
  std::int32_t Slices() const { return slices_; }
  // Clamped to kMinSlices .. kMaxDivisions.
  void SetSlices(std::int32_t slices);
  std::int32_t Stacks() const { return stacks_; }
  // Clamped to kMinStacks .. kMaxDivisions.
  void SetStacks(std::int32_t stacks);

  // The absolute radius on every axis.
  TVector UnscaledHalfExtents() const override;

  void WriteProperties(TPropertyWriter& writer) const override;
  void ReadProperties(TPropertyReader& reader) override;

private:
  float radius_ = 0.5f;
  std::int32_t slices_ = 16;
  std::int32_t stacks_ = 16;
};

}  // namespace paseo

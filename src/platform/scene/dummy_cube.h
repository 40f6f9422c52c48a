#pragma once

#include "platform/scene/base_scene_object.h"

namespace paseo {

// An invisible grouping node with a nominal cube size (what its extents report).
class TDummyCube : public TBaseSceneObject {
  PASEO_SCENE_OBJECT_CLASS(TDummyCube)

public:
  float CubeSize() const { return cube_size_; }
  void SetCubeSize(float size);
  // Whether the renderer draws the cube's edges; a dummy cube is otherwise only a frame.
  bool VisibleAtRunTime() const { return visible_at_run_time_; }
  void SetVisibleAtRunTime(bool visible);

  // Half the absolute cube size on every axis.
  TVector UnscaledHalfExtents() const override;

  void WriteProperties(TPropertyWriter& writer) const override;
  void ReadProperties(TPropertyReader& reader) override;

private:
  float cube_size_ = 1;
  bool visible_at_run_time_ = false;
};

}  // namespace paseo

/*
 * Stores a cube size and a visibility flag, reports the size as half extents, and saves and loads
 * both.
 */
#include "platform/scene/dummy_cube.h"

#include <cmath>

#include "platform/scene/scene_properties.h"

namespace paseo {

void TDummyCube::SetCubeSize(float size) {
  cube_size_ = size;
  // The size feeds UnscaledHalfExtents, so this goes further than the plain NotifyChange used for
  // visibility.
  StructureChanged();
}

void TDummyCube::SetVisibleAtRunTime(bool visible) {
  visible_at_run_time_ = visible;
  NotifyChange();
}

TVector TDummyCube::UnscaledHalfExtents() const {
  // A negative size is kept as given and loses its sign only here: -4 gives 2 on each axis.
  const float h = 0.5f * std::fabs(cube_size_);
  return {h, h, h, 0};
}

void TDummyCube::WriteProperties(TPropertyWriter& writer) const {
  TBaseSceneObject::WriteProperties(writer);
  writer.WriteFloat("cubeSize", cube_size_);
  writer.WriteBoolean("visibleAtRunTime", visible_at_run_time_);
}

void TDummyCube::ReadProperties(TPropertyReader& reader) {
  TBaseSceneObject::ReadProperties(reader);
  reader.ReadFloat("cubeSize", cube_size_);
  reader.ReadBoolean("visibleAtRunTime", visible_at_run_time_);
}

}  // namespace paseo

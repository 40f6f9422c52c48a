#pragma once

#include "platform/core/class_registry.h"
#include "platform/scene/base_scene_object.h"

namespace paseo {

// Scene object classes by name, for scene files. The platform's own classes are entered when
// the registry is first used; other modules enter theirs at start-up.
TClassRegistry<TBaseSceneObject>& SceneObjectClasses();

template <class T>
void RegisterSceneObjectClass() {
  SceneObjectClasses().Register<T>(T::StaticClassName());
}

}  // namespace paseo

/*
 * Keeps the table through which the scene reader turns a class name into a new object.
 */
#include "platform/scene/scene_object_classes.h"

#include "platform/scene/camera.h"
#include "platform/scene/dummy_cube.h"
#include "platform/scene/light_source.h"
#include "platform/scene/shapes.h"

namespace paseo {

namespace {

TClassRegistry<TBaseSceneObject> PlatformClasses() {
  TClassRegistry<TBaseSceneObject> registry;
  registry.Register<TDummyCube>(TDummyCube::StaticClassName());
  registry.Register<TCamera>(TCamera::StaticClassName());
  registry.Register<TLightSource>(TLightSource::StaticClassName());
  registry.Register<TPlane>(TPlane::StaticClassName());
  registry.Register<TCube>(TCube::StaticClassName());
  registry.Register<TSphere>(TSphere::StaticClassName());
  return registry;
}

}  // namespace

// A function-local static is built on the first call, so modules registering during static
// initialisation find it ready whatever their order. The reference is mutable so that they can add
// to it.
TClassRegistry<TBaseSceneObject>& SceneObjectClasses() {
  static TClassRegistry<TBaseSceneObject> registry = PlatformClasses();
  return registry;
}

}  // namespace paseo

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "collision/collision_manager.h"
#include "collision/collision_startup.h"
#include "models/models_startup.h"
#include "platform/scene/component_resolver.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_properties.h"

// Reads arbitrary text as a scene file whose objects carry collision behaviours linked to a
// manager of the window, runs a collision check over whatever was read (every bounding mode,
// freeforms included), then writes the scene, reads it again and expects the same text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = [] {
    paseo::RegisterModelsModule();
    paseo::RegisterCollisionModule();
    return true;
  }();
  (void)registered;
  paseo::TCollisionManager manager("CollisionManager1");
  long events = 0;
  manager.OnCollision = [&](paseo::TCollisionManager&, paseo::TBaseSceneObject&, paseo::TBaseSceneObject&) {
    ++events;
  };
  paseo::TComponentResolver components;
  components.Register("CollisionManager1", &manager);
  paseo::TScene scene;
  scene.SetComponentResolver(&components);
  try {
    scene.LoadSceneText(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json");
  } catch (const paseo::ESceneFileError&) {
    return 0;
  } catch (const paseo::EAssertionFailed& e) {
    // The one assertion a file can reach by design: a collision record of another version.
    if (std::string_view(e.what()).find("(TBCollision), field \"version\": unsupported version") ==
        std::string_view::npos)
      throw;
    return 0;
  }
  manager.CheckAllCollisions();
  const std::string text = scene.SaveSceneText();
  paseo::TScene again;
  again.SetComponentResolver(&components);
  again.LoadSceneText(text, "again.json");
  if (again.SaveSceneText() != text) __builtin_trap();
  scene.SetComponentResolver(nullptr);
  again.SetComponentResolver(nullptr);
  return 0;
}

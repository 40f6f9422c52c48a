#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "archive/material_library_file.h"
#include "collision/collision_behaviour.h"
#include "collision/collision_manager.h"
#include "models/base_mesh.h"
#include "platform/core/ini_file.h"
#include "platform/materials/material_library.h"
#include "platform/scene/component_resolver.h"
#include "platform/scene/navigator.h"
#include "platform/scene/scene.h"
#include "support/temp_dir.h"

// Header-only, so that only the programs that walk a walkthrough link the collision engine.
namespace paseo::test {

// A walkthrough loaded as the viewer loads it (the library, the scene, every level mesh with
// its box in group 1, the character with its sphere in group 0), with the collision check and
// the navigator the per-frame handler uses.
class LoadedWalkthrough {
public:
  // folder/description; the working directory stays in folder while the walkthrough lives,
  // as the open dialog leaves it.
  LoadedWalkthrough(const std::string& folder, const std::string& description) : here_(folder) {
    components_.Register<TMaterialLibrary>("MaterialLibrary1", &library_);
    components_.Register<TCollisionManager>("CollisionManager1", &manager_);
    scene_.SetComponentResolver(&components_);
    manager_.OnCollision = [this](TCollisionManager&, TBaseSceneObject& a, TBaseSceneObject& b) {
      hits_.insert(a.Name() == "col_personaje" ? b.Name() : a.Name());
    };
    const TIniFile ini(description);
    LoadLibraryFile(library_, ini.ReadString("General", "Materials", ""));
    scene_.LoadSceneFile(ini.ReadString("General", "File", ""));
    meshCount_ = ini.ReadInteger("General", "Number_of_Mallas", 0);
    for (std::int32_t i = 0; i < meshCount_; ++i) {
      const std::string section = "Malla" + std::to_string(i);
      const std::string name = ini.ReadString(section, "Name", "");
      auto* mesh = dynamic_cast<TFreeForm*>(scene_.FindSceneObject(name));
      if (mesh == nullptr) throw Exception("no freeform " + name);
      mesh->LoadModelFile(ini.ReadString(section, "File", ""));
      AttachCollision(*mesh, manager_, cbmCube, 1);
    }
    auto* character = dynamic_cast<TBaseMesh*>(scene_.FindSceneObject("personaje"));
    if (character == nullptr || scene_.FindSceneObject("col_personaje") == nullptr) throw Exception("no character");
    character->LoadModelFile(ini.ReadString("General", "Actor_File", ""));
    AttachCollision(*scene_.FindSceneObject("col_personaje"), manager_, cbmSphere, 0);
    actor_ = scene_.FindSceneObject("Actor");
    if (actor_ == nullptr) throw Exception("no Actor");
    navigator_.SetMovingObject(actor_);
    navigator_.SetVirtualUp({0, 1, 0, 0});
    navigator_.SetUseVirtualUp(true);
  }
  ~LoadedWalkthrough() { scene_.SetComponentResolver(nullptr); }
  LoadedWalkthrough(const LoadedWalkthrough&) = delete;
  LoadedWalkthrough& operator=(const LoadedWalkthrough&) = delete;

  TScene& Scene() { return scene_; }
  TMaterialLibrary& Library() { return library_; }
  TBaseSceneObject& Actor() { return *actor_; }
  TNavigator& Navigator() { return navigator_; }
  std::int32_t MeshCount() const { return meshCount_; }

  // What the character's sphere touches with its feet at that place.
  std::set<std::string> TouchedAt(const TAffineVector& place) {
    actor_->SetPosition(place);
    return Check();
  }

  std::set<std::string> Check() {
    hits_.clear();
    manager_.CheckAllCollisions();
    return hits_;
  }

  // Walks ahead at 2 units a second, 60 ticks a second, as the per-frame handler steps, for
  // at most that many seconds or until a step is taken back; answers what stopped it.
  std::set<std::string> WalkUntilStopped(double seconds) {
    const float step = static_cast<float>(2 * (1.0 / 60));
    for (int tick = 0; tick < static_cast<int>(60 * seconds); ++tick) {
      navigator_.Advance(step);
      const std::set<std::string> hits = Check();
      if (!hits.empty()) {
        navigator_.Advance(-step);
        return hits;
      }
    }
    return {};
  }

private:
  ScopedWorkingDir here_;
  TMaterialLibrary library_;
  TCollisionManager manager_{"CollisionManager1"};
  TComponentResolver components_;
  TScene scene_;
  TNavigator navigator_;
  TBaseSceneObject* actor_ = nullptr;
  std::int32_t meshCount_ = 0;
  std::set<std::string> hits_;
};

}  // namespace paseo::test

#include "app/walkthrough_modules.h"

#include "collision/collision_behaviour.h"
#include "collision/collision_manager.h"
#include "models/base_mesh.h"
#include "platform/scene/component_resolver.h"

namespace paseo {

namespace {

// The program's modules: the window's collision manager "CollisionManager1" and its collision
// behaviours. No object is an actor until the actor class is part of the build, so a
// walkthrough with a character stops at the character with its message.
class ProgramModules final : public WalkthroughModules {
public:
  ProgramModules() : manager_("CollisionManager1") {}

  void RegisterComponents(TComponentResolver& components) override {
    components.Register<TCollisionManager>(manager_.Name(), &manager_);
  }
  void UnregisterComponents(TComponentResolver& components) override { components.Unregister(manager_.Name()); }

  void SetOnCollision(CollisionHandler handler) override {
    if (!handler) {
      manager_.OnCollision = nullptr;
      return;
    }
    manager_.OnCollision = [handler = std::move(handler)](TCollisionManager&, TBaseSceneObject& object1,
                                                           TBaseSceneObject& object2) { handler(object1, object2); };
  }

  void AttachCollision(TBaseSceneObject& object, CollisionShape shape, std::int32_t group) override {
    auto behaviour = std::make_unique<TBCollision>();
    behaviour->SetBoundingMode(shape == CollisionShape::sphere ? cbmSphere : cbmCube);
    behaviour->SetGroupIndex(group);
    behaviour->SetManager(&manager_);
    object.Behaviours().Add(std::move(behaviour));
  }

  void BuildTriangleOctree(TFreeForm& freeform, std::int32_t depth) override { freeform.BuildTriangleOctree(depth); }
  void CheckAllCollisions() override { manager_.CheckAllCollisions(); }

  TBaseMesh* AsActor(TBaseSceneObject*) const override { return nullptr; }
  void LoadAnimationsFile(TBaseMesh&, const std::string&) override {}
  void SetAnimationModeLoop(TBaseMesh&) override {}
  void SetFrameInterpolationLinear(TBaseMesh&) override {}
  void PlayAnimation(TBaseMesh&, const std::string&, bool) override {}
  std::string CurrentAnimationName(const TBaseMesh&) const override { return {}; }
  std::int32_t CurrentFrame(const TBaseMesh&) const override { return 0; }

private:
  TCollisionManager manager_;
};

}  // namespace

std::unique_ptr<WalkthroughModules> MakeWalkthroughModules() { return std::make_unique<ProgramModules>(); }

}  // namespace paseo

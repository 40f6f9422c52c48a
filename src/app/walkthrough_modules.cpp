#include "app/walkthrough_modules.h"

#include "collision/collision_behaviour.h"
#include "collision/collision_manager.h"
#include "models/actor.h"
#include "models/base_mesh.h"
#include "platform/scene/component_resolver.h"

namespace paseo {

namespace {

// The program's modules: the window's collision manager "CollisionManager1", its collision
// behaviours, and the actor class.
class ProgramModules final : public WalkthroughModules {
public:
  ProgramModules() : manager_("CollisionManager1") {}

  void RegisterComponents(TComponentResolver& components) override {
    components.Register<TCollisionManager>(manager_.Name(), &manager_);
  }
  void UnregisterComponents(TComponentResolver& components) override { components.Unregister(manager_.Name()); }

  // An empty handler also clears the manager's callback, because calling an empty std::function
  // throws. Otherwise the manager gets a small lambda that looks up handler_ at each call, so this
  // object must stay at its address.
  void SetOnCollision(CollisionHandler handler) override {
    handler_ = std::move(handler);
    if (!handler_) {
      manager_.OnCollision = nullptr;
      return;
    }
    // Captures only this: the manager copies its handler for each pass, and a copy this small
    // allocates nothing.
    manager_.OnCollision = [this](TCollisionManager&, TBaseSceneObject& object1, TBaseSceneObject& object2) {
      handler_(object1, object2);
    };
  }

  void AttachCollision(TBaseSceneObject& object, CollisionShape shape, std::int32_t group) override {
    // The namespace is spelled out because this method hides the free function of the same name. A
    // shape other than sphere becomes a cube.
    paseo::AttachCollision(object, manager_, shape == CollisionShape::sphere ? cbmSphere : cbmCube, group);
  }

  void BuildTriangleOctree(TFreeForm& freeform, std::int32_t depth) override { freeform.RequestTriangleOctree(depth); }
  void CheckAllCollisions() override { manager_.CheckAllCollisions(); }
  const TCollisionManager* CollisionManager() const override { return &manager_; }

  TBaseMesh* AsActor(TBaseSceneObject* object) const override { return dynamic_cast<TActor*>(object); }
  void LoadAnimationsFile(TBaseMesh& actor, const std::string& fileName) override {
    Actor(actor).Animations().LoadAnimationsFile(fileName);
  }
  void SetAnimationModeLoop(TBaseMesh& actor) override { Actor(actor).SetAnimationMode(aamLoop); }
  void SetFrameInterpolationLinear(TBaseMesh& actor) override { Actor(actor).SetFrameInterpolation(afpLinear); }
  void PlayAnimation(TBaseMesh& actor, const std::string& name, bool smooth) override {
    Actor(actor).PlayAnimation(name, smooth);
  }
  std::string CurrentAnimationName(const TBaseMesh& actor) const override {
    return Actor(actor).CurrentAnimationName();
  }
  std::int32_t CurrentFrame(const TBaseMesh& actor) const override { return Actor(actor).CurrentFrame(); }

private:
  // Only what AsActor answered comes back here.
  static TActor& Actor(TBaseMesh& mesh) { return static_cast<TActor&>(mesh); }
  static const TActor& Actor(const TBaseMesh& mesh) { return static_cast<const TActor&>(mesh); }

  // Held by value: the resolver and CollisionManager are given its address, so those pointers are
  // good only while this object lives.
  TCollisionManager manager_;
  CollisionHandler handler_;
};

}  // namespace

std::unique_ptr<WalkthroughModules> MakeWalkthroughModules() { return std::make_unique<ProgramModules>(); }

}  // namespace paseo

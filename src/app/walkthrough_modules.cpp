#include "app/walkthrough_modules.h"

#include "models/base_mesh.h"

namespace paseo {

namespace {

// Until the actor and collision modules are part of the build: no object is an actor and
// nothing collides, so walkthroughs without a character load and walk as they will with them.
class StandInModules final : public WalkthroughModules {
public:
  void RegisterComponents(TComponentResolver&) override {}
  void UnregisterComponents(TComponentResolver&) override {}
  void SetOnCollision(CollisionHandler handler) override { on_collision_ = std::move(handler); }
  void AttachCollision(TBaseSceneObject&, CollisionShape, std::int32_t) override {}
  void BuildTriangleOctree(TFreeForm&, std::int32_t) override {}
  void CheckAllCollisions() override {}
  TBaseMesh* AsActor(TBaseSceneObject*) const override { return nullptr; }
  void LoadAnimationsFile(TBaseMesh&, const std::string&) override {}
  void SetAnimationModeLoop(TBaseMesh&) override {}
  void SetFrameInterpolationLinear(TBaseMesh&) override {}
  void PlayAnimation(TBaseMesh&, const std::string&, bool) override {}
  std::string CurrentAnimationName(const TBaseMesh&) const override { return {}; }
  std::int32_t CurrentFrame(const TBaseMesh&) const override { return 0; }

private:
  CollisionHandler on_collision_;
};

}  // namespace

std::unique_ptr<WalkthroughModules> MakeWalkthroughModules() { return std::make_unique<StandInModules>(); }

}  // namespace paseo

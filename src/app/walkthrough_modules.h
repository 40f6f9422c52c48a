#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace paseo {

class TBaseMesh;
class TBaseSceneObject;
class TCollisionManager;
class TComponentResolver;
class TFreeForm;

// The collision shapes the walkthrough gives its objects.
enum class CollisionShape : std::uint8_t { box, sphere };

// The collision engine (the window's CollisionManager1) and the character's actor, as the
// loading sequence and the per-frame handler call them. Keeping them behind this one seam lets
// the window's rules be tested with a scripted collision and actor.
class WalkthroughModules {
public:
  using CollisionHandler = std::function<void(TBaseSceneObject& object1, TBaseSceneObject& object2)>;

  virtual ~WalkthroughModules() = default;

  // The collision manager is a window component that scene files name ("CollisionManager1").
  virtual void RegisterComponents(TComponentResolver& components) = 0;
  virtual void UnregisterComponents(TComponentResolver& components) = 0;
  // The manager's OnCollision.
  virtual void SetOnCollision(CollisionHandler handler) = 0;
  // A new collision behaviour with no owning list: bounding mode, group and manager set in
  // this order, then added last to the object's behaviours.
  virtual void AttachCollision(TBaseSceneObject& object, CollisionShape shape, std::int32_t group) = 0;
  // The level mesh's triangle octree of that depth, for the overlap tests of faces; the
  // program's modules have it built when a test first needs it.
  virtual void BuildTriangleOctree(TFreeForm& freeform, std::int32_t depth) = 0;
  // One collision pass; OnCollision runs for every overlapping pair before it returns.
  virtual void CheckAllCollisions() = 0;
  // The manager whose volumes the view can draw; none for modules without one.
  virtual const TCollisionManager* CollisionManager() const { return nullptr; }

  // The object as an animated mesh (an actor), or none when it is none or of another kind.
  virtual TBaseMesh* AsActor(TBaseSceneObject* object) const = 0;
  virtual void LoadAnimationsFile(TBaseMesh& actor, const std::string& fileName) = 0;
  // AnimationMode := aamLoop.
  virtual void SetAnimationModeLoop(TBaseMesh& actor) = 0;
  // FrameInterpolation := afpLinear.
  virtual void SetFrameInterpolationLinear(TBaseMesh& actor) = 0;
  virtual void PlayAnimation(TBaseMesh& actor, const std::string& name, bool smooth) = 0;
  virtual std::string CurrentAnimationName(const TBaseMesh& actor) const = 0;
  virtual std::int32_t CurrentFrame(const TBaseMesh& actor) const = 0;
};

// The modules the program runs with.
std::unique_ptr<WalkthroughModules> MakeWalkthroughModules();

}  // namespace paseo

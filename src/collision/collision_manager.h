#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "collision/collision_behaviour.h"

namespace paseo {

class TBaseSceneObject;
class TCollisionManager;

// Called once per overlapping pair and check; object1's world box starts lower along z.
using TObjectCollisionEvent =
    std::function<void(TCollisionManager& sender, TBaseSceneObject& object1, TBaseSceneObject& object2)>;

// One participating behaviour during a check, with its owner's world box.
struct TCollisionNode {
  TBCollision* Behaviour = nullptr;
  TBaseSceneObject* Object = nullptr;
  TCollisionBoundingMode Mode = cbmPoint;
  std::int32_t Group = 0;
  float WorldBox[6] = {};  // minimum x, y, z, then maximum x, y, z
  // After sorting: the index of the next node in another group, so that a sweep from a node
  // of group g > 0 passes over a run of g's own nodes (which it never meets) at once.
  std::uint32_t NextInOtherGroup = 0;
};

// Finds every overlapping pair of the behaviours linked to it, on demand, and reports each
// through OnCollision. It keeps nothing between checks but the capacity of its working lists
// and, with each behaviour, the world box it found there while its object stays unchanged.
// A live manager stands in a process-wide registry, so that scene files find it by name.
class TCollisionManager {
public:
  explicit TCollisionManager(std::string name = {});
  // Leaves every behaviour without a manager, then leaves the registry.
  ~TCollisionManager();
  TCollisionManager(const TCollisionManager&) = delete;
  TCollisionManager& operator=(const TCollisionManager&) = delete;

  // The component name scene files use ("CollisionManager1").
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // Ignored for none or a behaviour already listed; otherwise appends it and sets its manager.
  void AttachBehaviour(TBCollision* behaviour);
  // Ignored for none; otherwise clears its manager and removes it from the list.
  void DetachBehaviour(TBCollision* behaviour);
  void DetachAllBehaviours();
  int ClientCount() const { return static_cast<int>(clients_.size()); }
  // An index outside 0 .. ClientCount() - 1 raises EAssertionFailed.
  TBCollision& Clients(int index) const;

  // One collision pass: nothing without an OnCollision handler; otherwise the behaviours of
  // non-negative groups that belong to an object whose box has depth along z, sorted by the
  // minimum z of their world boxes, swept along z, filtered by groups and x/y box overlap and
  // decided by the exact test of their two bounding modes. An error of the handler or a test
  // ends the check and propagates. A handler may destroy the manager: the check then ends.
  void CheckAllCollisions();

  // Whether a check reuses the world box an object had at the previous check when nothing it
  // depends on has changed since (on by default; the answers are the same either way). Off,
  // every box is worked out afresh, as a reference to hold the reuse to.
  bool ReuseWorldBoxes() const { return reuse_world_boxes_; }
  void SetReuseWorldBoxes(bool reuse) { reuse_world_boxes_ = reuse; }

  TObjectCollisionEvent OnCollision;

private:
  // A check under way: its node list, and whether a handler destroyed the manager meanwhile
  // (the check then ends at once, touching nothing of the manager).
  struct RunningCheck {
    std::vector<TCollisionNode>* nodes;
    bool managerDestroyed = false;
  };
  void BuildNodes(std::vector<TCollisionNode>& nodes);
  void SortNodes(std::vector<TCollisionNode>& nodes);
  void Sweep(RunningCheck& check);

  std::string name_;
  std::vector<TBCollision*> clients_;
  bool reuse_world_boxes_ = true;
  // The working list keeps its capacity between checks, so a check allocates nothing once the
  // scene has settled; a check started from inside a handler uses a list of its own.
  std::vector<TCollisionNode> nodes_;
  std::vector<TCollisionNode> sort_buffer_;
  struct SortEntry {
    std::uint32_t key;
    std::uint32_t index;
  };
  std::vector<SortEntry> sort_keys_, sort_keys_spare_;
  std::vector<RunningCheck*> running_;  // the checks under way, innermost last
};

// The first live manager whose name is exactly name; none otherwise.
TCollisionManager* FindManagerByName(std::string_view name);

}  // namespace paseo

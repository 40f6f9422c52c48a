#include "collision/collision_manager.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "geometry/box_tests.h"
#include "collision/overlap_tests.h"
#include "platform/core/exceptions.h"
#include "platform/scene/base_scene_object.h"

namespace paseo {

namespace {

std::vector<TCollisionManager*>& ManagerRegistry() {
  static std::vector<TCollisionManager*> managers;
  return managers;
}

// The sort key of a node: its minimum z as an unsigned integer whose order is the float order
// (negative numbers turned round, positive ones lifted above them). NaN never gets here.
std::uint32_t SortKey(float z) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(z);
  return (bits & 0x80000000u) != 0 ? ~bits : (bits | 0x80000000u);
}

// The newest change stamp of the objects an object's world box depends on: the object and its
// parents (its world matrix, its extents) and everything below it (its local box takes in its
// children's). Stamps come from one process-wide counter and every setter, geometry change and
// change of parent or children moves one, so an unchanged newest stamp means an unchanged box.
std::uint64_t NewestBelow(const TBaseSceneObject& object) {
  std::uint64_t newest = object.ChangeRevision();
  for (int i = 0; i < object.Count(); ++i) newest = std::max(newest, NewestBelow(object.Children(i)));
  return newest;
}

std::uint64_t NewestChange(const TBaseSceneObject& object) {
  std::uint64_t newest = NewestBelow(object);
  for (const TBaseSceneObject* o = object.Parent(); o != nullptr; o = o->Parent())
    newest = std::max(newest, o->ChangeRevision());
  return newest;
}

}  // namespace

TCollisionManager::TCollisionManager(std::string name) : name_(std::move(name)) {
  ManagerRegistry().push_back(this);
}

TCollisionManager::~TCollisionManager() {
  // A handler destroying the manager in a check: every check under way must stop reading it.
  for (RunningCheck* check : running_) check->managerDestroyed = true;
  DetachAllBehaviours();
  std::erase(ManagerRegistry(), this);
}

TCollisionManager* FindManagerByName(std::string_view name) {
  for (TCollisionManager* manager : ManagerRegistry())
    if (manager->Name() == name) return manager;
  return nullptr;
}

void TCollisionManager::AttachBehaviour(TBCollision* behaviour) {
  // Listed here exactly when its manager is this one (the invariant), so no search is needed.
  if (behaviour == nullptr || behaviour->manager_ == this) return;
  // A behaviour stands in one manager's list at most: left in its old manager's list, it
  // would be checked there and, once destroyed, leave a dangling entry behind.
  if (behaviour->manager_ != nullptr) behaviour->manager_->DetachBehaviour(behaviour);
  clients_.push_back(behaviour);
  behaviour->manager_ = this;
}

void TCollisionManager::DetachBehaviour(TBCollision* behaviour) {
  if (behaviour == nullptr) return;
  if (behaviour->manager_ == this) behaviour->manager_ = nullptr;
  std::erase(clients_, behaviour);
  // A handler may destroy objects in the middle of a check: their nodes drop out of it.
  for (RunningCheck* check : running_)
    for (TCollisionNode& node : *check->nodes)
      if (node.Behaviour == behaviour) node.Behaviour = nullptr;
}

void TCollisionManager::DetachAllBehaviours() {
  for (TBCollision* behaviour : clients_)
    if (behaviour->manager_ == this) behaviour->manager_ = nullptr;
  clients_.clear();
  for (RunningCheck* check : running_)
    for (TCollisionNode& node : *check->nodes) node.Behaviour = nullptr;
}

TBCollision& TCollisionManager::Clients(int index) const {
  PASEO_ASSERT(index >= 0 && index < ClientCount());
  return *clients_[static_cast<std::size_t>(index)];
}

void TCollisionManager::CheckAllCollisions() {
  // 1. Nobody listens: nothing to compute.
  if (!OnCollision) return;
  // A check started by a handler of this one must not reuse the list being swept.
  std::vector<TCollisionNode> nested;
  std::vector<TCollisionNode>& nodes = running_.empty() ? nodes_ : nested;
  RunningCheck check{&nodes};
  running_.push_back(&check);
  try {
    // 2-3. The participating behaviours with their world boxes; fewer than two: done.
    BuildNodes(nodes);
    if (nodes.size() >= 2) {
      // 4-5. Sort along z and sweep.
      SortNodes(nodes);
      Sweep(check);
    }
  } catch (...) {
    if (check.managerDestroyed) throw;  // the lists went with the manager
    running_.pop_back();
    nodes.clear();
    throw;
  }
  if (check.managerDestroyed) return;
  running_.pop_back();
  // 6. Release the nodes; the list keeps its capacity for the next check.
  nodes.clear();
}

void TCollisionManager::BuildNodes(std::vector<TCollisionNode>& nodes) {
  nodes.clear();
  // Between two ticks a frame is drawn, which leaves little of a thousand behaviours and objects
  // in the caches: each is asked for ahead of its turn, the behaviour first (its owner is read
  // from it), so that the waits overlap instead of following one another.
  constexpr std::size_t kBehaviourAhead = 16, kObjectAhead = 8;
  const std::size_t count = clients_.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kBehaviourAhead < count) {
      const char* ahead = reinterpret_cast<const char*>(clients_[i + kBehaviourAhead]);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + 64);
    }
    if (i + kObjectAhead < count)
      if (const TBaseSceneObject* owner = clients_[i + kObjectAhead]->OwnerBaseSceneObject()) owner->PrefetchChangeStamps();
    TBCollision* behaviour = clients_[i];
    if (behaviour->GroupIndex() < 0) continue;
    // A behaviour that belongs to no object has nothing to test (the walkthrough never leaves
    // one so; a program that builds behaviours by hand may, between creating and adding one).
    TBaseSceneObject* object = behaviour->OwnerBaseSceneObject();
    if (object == nullptr) continue;
    // The world box of the last check while nothing it depends on has changed since.
    TBCollision::WorldBoxMemo& memo = behaviour->world_box_memo_;
    const std::uint64_t stamp = NewestChange(*object);
    if (memo.object != object || memo.stamp != stamp || !reuse_world_boxes_) {
      const TAABB local = object->LocalBox();
      memo.object = object;
      memo.stamp = stamp;
      // A box without depth along z takes no part (written so that NaN takes none either).
      memo.hasDepth = local.min.z < local.max.z;
      if (memo.hasDepth) memo.box = CarryBox(local, object->WorldMatrix());
    }
    if (!memo.hasDepth) continue;
    const TAABB& world = memo.box;
    TCollisionNode node;
    node.Behaviour = behaviour;
    node.Object = object;
    node.Mode = behaviour->BoundingMode();
    node.Group = behaviour->GroupIndex();
    node.WorldBox[0] = world.min.x;
    node.WorldBox[1] = world.min.y;
    node.WorldBox[2] = world.min.z;
    node.WorldBox[3] = world.max.x;
    node.WorldBox[4] = world.max.y;
    node.WorldBox[5] = world.max.z;
    // A box with a NaN (a broken matrix) overlaps nothing, and its minimum z has no place in
    // the order the sweep relies on.
    bool finite = true;
    for (const float v : node.WorldBox) finite = finite && !std::isnan(v);
    if (finite) nodes.push_back(node);
  }
}

// Ascending by minimum z, equal ones in registration order. A radix sort of (key, index) pairs,
// one byte of the z key per pass, skipping the passes where every key has the same byte, then
// one gather of the nodes: linear in the node count, where the sweep must not cost more than
// the boxes it looks at.
void TCollisionManager::SortNodes(std::vector<TCollisionNode>& nodes) {
  const std::size_t n = nodes.size();
  if (n < 32) {
    for (std::size_t i = 1; i < n; ++i) {
      const TCollisionNode node = nodes[i];
      std::size_t j = i;
      for (; j > 0 && nodes[j - 1].WorldBox[2] > node.WorldBox[2]; --j) nodes[j] = nodes[j - 1];
      nodes[j] = node;
    }
    return;
  }
  sort_keys_.resize(n);
  sort_keys_spare_.resize(n);
  for (std::size_t i = 0; i < n; ++i) sort_keys_[i] = {SortKey(nodes[i].WorldBox[2]), static_cast<std::uint32_t>(i)};
  for (int shift = 0; shift < 32; shift += 8) {
    std::size_t counts[257] = {};
    for (const SortEntry& e : sort_keys_) ++counts[((e.key >> shift) & 0xFFu) + 1];
    bool oneBucket = false;
    for (std::size_t b = 1; b <= 256; ++b)
      if (counts[b] == n) oneBucket = true;
    if (oneBucket) continue;
    for (std::size_t b = 1; b <= 256; ++b) counts[b] += counts[b - 1];
    for (const SortEntry& e : sort_keys_) sort_keys_spare_[counts[(e.key >> shift) & 0xFFu]++] = e;
    sort_keys_.swap(sort_keys_spare_);
  }
  sort_buffer_.resize(n);
  for (std::size_t i = 0; i < n; ++i) sort_buffer_[i] = nodes[sort_keys_[i].index];
  nodes.swap(sort_buffer_);
}

void TCollisionManager::Sweep(RunningCheck& check) {
  std::vector<TCollisionNode>& nodes = *check.nodes;
  const std::size_t n = nodes.size();
  // Runs of one group, from the back: a level is mostly its own group's pieces, and a piece's
  // scan along z would otherwise step through every other piece within its depth.
  nodes[n - 1].NextInOtherGroup = static_cast<std::uint32_t>(n);
  for (std::size_t j = n - 1; j-- > 0;)
    nodes[j].NextInOtherGroup = nodes[j + 1].Group == nodes[j].Group ? nodes[j + 1].NextInOtherGroup
                                                                    : static_cast<std::uint32_t>(j + 1);
  // A copy, so that a handler that assigns a new one does not replace the one being called.
  const TObjectCollisionEvent onCollision = OnCollision;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    for (std::size_t j = i + 1; j < n;) {
      const TCollisionNode& a = nodes[i];
      const TCollisionNode& b = nodes[j];
      if (a.Behaviour == nullptr) break;  // detached by a handler during this check
      // No later node starts before this one ends along z.
      if (b.WorldBox[2] > a.WorldBox[5]) break;
      // A positive group never meets itself (nor any of the run of its own that starts here:
      // the stop rule above holds for the run's first node that follows as for the run's own);
      // group 0 meets everything.
      if (a.Group != 0 && a.Group == b.Group) {
        j = b.NextInOtherGroup;
        continue;
      }
      ++j;
      if (b.Behaviour == nullptr) continue;
      // x and y overlap, bounds included (z is assured by the order and the stop above).
      if (!(b.WorldBox[0] <= a.WorldBox[3] && b.WorldBox[1] <= a.WorldBox[4] && b.WorldBox[3] >= a.WorldBox[0] &&
            b.WorldBox[4] >= a.WorldBox[1]))
        continue;
      if (OverlapTest(a.Mode, b.Mode)(*a.Object, *b.Object)) {
        onCollision(*this, *a.Object, *b.Object);
        if (check.managerDestroyed) return;  // nodes and all went with the manager
      }
    }
  }
}

}  // namespace paseo

/*
 * Links a scene object's collision behaviour to a manager and carries that link through copying,
 * saving and loading. Changes made here go through SetManager, which leaves the writing of
 * manager_ to the manager's attach and detach calls, so that field and client list change
 * together. Loading takes two steps: ReadFromFiler drops the old link and keeps a name, then
 * Loaded turns that name into a manager.
 */
#include "collision/collision_behaviour.h"

#include "collision/collision_manager.h"
#include "platform/scene/base_scene_object.h"
#include "platform/scene/component_resolver.h"
#include "platform/scene/scene_properties.h"

namespace paseo {

// Detaching also blanks this behaviour's nodes in checks under way, so a handler may destroy it
// mid-sweep.
TBCollision::~TBCollision() { SetManager(nullptr); }

void TBCollision::SetManager(TCollisionManager* manager) {
  // Cleared before the equality test, so that setting nullptr on a behaviour without a manager
  // still forgets the name kept for saving.
  unresolved_manager_name_.clear();
  if (manager == manager_) return;
  if (manager_ != nullptr) manager_->DetachBehaviour(this);
  if (manager != nullptr) manager->AttachBehaviour(this);
}

void TBCollision::SetBoundingMode(TCollisionBoundingMode mode) {
  // The enumeration's base type is unsigned, so the upper bound alone covers the range.
  PASEO_ASSERT(static_cast<int>(mode) < kCollisionBoundingModeCount);
  bounding_mode_ = mode;
}

void TBCollision::CopyFrom(const TBehaviour& source) {
  if (const auto* other = dynamic_cast<const TBCollision*>(&source)) {
    SetManager(other->manager_);
    bounding_mode_ = other->bounding_mode_;
  }
  TBehaviour::CopyFrom(source);
}

void TBCollision::WriteToFiler(TPropertyWriter& writer) const {
  writer.WriteInteger("version", 1);
  writer.WriteString("manager", manager_ != nullptr ? std::string_view(manager_->Name())
                                                    : std::string_view(unresolved_manager_name_));
  writer.WriteInteger("boundingMode", bounding_mode_);
  writer.WriteInteger("groupIndex", group_index_);
}

void TBCollision::ReadFromFiler(TPropertyReader& reader) {
  const std::int32_t version = reader.RequireInteger("version");
  if (version != 0 && version != 1)
    throw EAssertionFailed("Assertion failure: " + reader.Place() + ", field \"version\": unsupported version " +
                           std::to_string(version));
  pending_manager_name_ = reader.RequireString("manager");
  // Only the five modes exist; any other value would index past the table of tests, so it is
  // refused here rather than cut to its low byte.
  const std::int32_t mode = reader.RequireInteger("boundingMode");
  if (mode < 0 || mode >= kCollisionBoundingModeCount)
    reader.Fail("boundingMode", "out of range (0 to 4): " + std::to_string(mode));
  bounding_mode_ = static_cast<TCollisionBoundingMode>(mode);
  SetManager(nullptr);
  group_index_ = version == 1 ? reader.RequireInteger("groupIndex") : 0;
}

void TBCollision::Loaded(const TComponentResolver& components) {
  TBehaviour::Loaded(components);
  // Empty when the record named no manager or none was read; a link set directly then stays.
  if (pending_manager_name_.empty()) return;
  TCollisionManager* manager = components.Find<TCollisionManager>(pending_manager_name_);
  if (manager == nullptr) manager = FindManagerByName(pending_manager_name_);
  if (manager != nullptr)
    SetManager(manager);
  else
    unresolved_manager_name_ = pending_manager_name_;
  pending_manager_name_.clear();
}

TBCollision& AttachCollision(TBaseSceneObject& object, TCollisionManager& manager, TCollisionBoundingMode mode,
                             std::int32_t group) {
  auto behaviour = std::make_unique<TBCollision>();
  behaviour->SetBoundingMode(mode);
  behaviour->SetGroupIndex(group);
  behaviour->SetManager(&manager);
  // Taken before the move empties the pointer; the heap object itself stays where it is.
  TBCollision& attached = *behaviour;
  object.Behaviours().Add(std::move(behaviour));
  return attached;
}

}  // namespace paseo

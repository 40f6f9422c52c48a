/*
 * Supplies empty default hooks for behaviours and the owning list that runs them. The list keeps a
 * count of members that progress, raised on adding and lowered on every removal, so that a list
 * with none returns from its step at once. That count stays right only while each behaviour's
 * HasProgress answer stays the same.
 */
#include "platform/scene/behaviour.h"

#include "platform/core/exceptions.h"
#include "platform/scene/base_scene_object.h"

namespace paseo {

void TBehaviour::CopyFrom(const TBehaviour&) {}

void TBehaviour::WriteToFiler(TPropertyWriter&) const {}

void TBehaviour::ReadFromFiler(TPropertyReader&) {}

void TBehaviour::Loaded(const TComponentResolver&) {}

void TBehaviour::DoProgress(const TProgressTimes&) {}

TBehaviours::~TBehaviours() { Clear(); }

TBehaviour& TBehaviours::Items(int index) const {
  PASEO_ASSERT(index >= 0 && index < Count());
  return *items_[static_cast<std::size_t>(index)];
}

// A behaviour that already has an owner is refused; Extract clears the owner, so an extracted one
// can be added again.
TBehaviour& TBehaviours::Add(std::unique_ptr<TBehaviour> behaviour) {
  PASEO_ASSERT(behaviour != nullptr && behaviour->owner_ == nullptr);
  behaviour->owner_ = &owner_;
  if (behaviour->HasProgress()) ++progressing_;
  items_.push_back(std::move(behaviour));
  return *items_.back();
}

int TBehaviours::IndexOf(const TBehaviour& behaviour) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == &behaviour) return static_cast<int>(i);
  return -1;
}

std::unique_ptr<TBehaviour> TBehaviours::Extract(const TBehaviour& behaviour) {
  const int index = IndexOf(behaviour);
  if (index < 0) return nullptr;
  std::unique_ptr<TBehaviour> taken = std::move(items_[static_cast<std::size_t>(index)]);
  items_.erase(items_.begin() + index);
  if (taken->HasProgress()) --progressing_;
  taken->owner_ = nullptr;
  return taken;
}

void TBehaviours::Delete(int index) {
  PASEO_ASSERT(index >= 0 && index < Count());
  std::unique_ptr<TBehaviour> taken = std::move(items_[static_cast<std::size_t>(index)]);
  items_.erase(items_.begin() + index);
  if (taken->HasProgress()) --progressing_;
  // The owner pointer is left set, unlike in Extract, so the destructor can still reach the scene
  // object.
  taken.reset();
}

void TBehaviours::Clear() {
  while (!items_.empty()) {
    // Out of the list before it dies: its destructor may still look at its owner.
    std::unique_ptr<TBehaviour> last = std::move(items_.back());
    items_.pop_back();
    if (last->HasProgress()) --progressing_;
    last.reset();
  }
}

void TBehaviours::DoProgress(const TProgressTimes& times) {
  if (progressing_ == 0) return;
  // Count() is read again at each step, so a behaviour added during the walk runs in the same
  // step.
  for (int i = 0; i < Count(); ++i) {
    TBehaviour& behaviour = *items_[static_cast<std::size_t>(i)];
    if (behaviour.HasProgress()) behaviour.DoProgress(times);
  }
}

// The registry is built on first use, so modules can register during static initialisation in
// whatever order they start.
TClassRegistry<TBehaviour>& BehaviourClasses() {
  static TClassRegistry<TBehaviour> registry;
  return registry;
}

}  // namespace paseo

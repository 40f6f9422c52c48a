/*
 * Implements a tree whose nodes own their children and reach upwards through a plain parent
 * pointer, with only the top node knowing the scene. Adding or extracting a child moves a
 * process-wide tree count and then the edited parent's stamps, while a frame edit moves just the
 * node's change stamp; both then tell the scene if the walk upwards finds one. Matrices and boxes
 * are not cached: world matrices are rebuilt by recursion up the parents, boxes by recursion down
 * the children.
 */
#include "platform/scene/base_scene_object.h"

#include <atomic>
#include <cmath>

#include "platform/core/ascii.h"
#include "platform/core/exceptions.h"
#include "platform/materials/revision.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_load_context.h"
#include "platform/scene/scene_properties.h"

namespace paseo {

namespace {

// Zero, infinite and NaN lengths all take the fallback, since a comparison with NaN is false. This
// keeps a division by zero out of the matrices.
TAffineVector AxisOr(const TAffineVector& v, const TAffineVector& fallback) {
  const float len = Length(v);
  return (len > 1e-12f && std::isfinite(len)) ? v * (1.0f / len) : fallback;
}

}  // namespace

namespace {

// Separate from the NextRevision stamps. Relaxed order keeps the count itself exact but orders no
// other memory between threads.
std::atomic<std::uint64_t> tree_revision{0};

void TreeChanged() { tree_revision.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

std::uint64_t TBaseSceneObject::TreeRevision() { return tree_revision.load(std::memory_order_relaxed); }

void TBaseSceneObject::SetName(std::string name) {
  name_ = std::move(name);
  TreeChanged();
}

TBaseSceneObject::TBaseSceneObject() : life_(std::make_shared<TBaseSceneObject*>(this)) {}

TBaseSceneObject::TBaseSceneObject(TScene& scene) : TBaseSceneObject() { scene_ = &scene; }

// The life token is emptied first, so references already answer none while the behaviours and
// children are being destroyed, and DeleteChildren knows to skip its notification.
TBaseSceneObject::~TBaseSceneObject() {
  *life_ = nullptr;
  behaviours_.Clear();
  DeleteChildren();
}

std::unique_ptr<TBaseSceneObject> TBaseSceneObject::CreateInstance() const {
  return std::make_unique<TBaseSceneObject>();
}

// Null for a tree that is not attached to a scene, because the topmost node then has no scene_.
TScene* TBaseSceneObject::Scene() const {
  const TBaseSceneObject* o = this;
  while (o->parent_ != nullptr) o = o->parent_;
  return o->scene_;
}

TBaseSceneObject& TBaseSceneObject::Children(int index) const {
  PASEO_ASSERT(index >= 0 && index < Count());
  return *children_[static_cast<std::size_t>(index)];
}

int TBaseSceneObject::IndexOfChild(const TBaseSceneObject& child) const {
  // From the back: a child appears once, and taking children from the end (as a scene load
  // does) then costs nothing per child.
  for (std::size_t i = children_.size(); i-- > 0;)
    if (children_[i].get() == &child) return static_cast<int>(i);
  return -1;
}

void TBaseSceneObject::Adopt(TBaseSceneObject& child) {
  child.parent_ = this;
  TreeChanged();
  StructureChanged();
}

TBaseSceneObject& TBaseSceneObject::AddChild(std::unique_ptr<TBaseSceneObject> child) {
  return InsertChild(Count(), std::move(child));
}

// The child must have no parent yet, so one that sits elsewhere has to be extracted first. An
// index equal to Count() appends.
TBaseSceneObject& TBaseSceneObject::InsertChild(int index, std::unique_ptr<TBaseSceneObject> child) {
  PASEO_ASSERT(child != nullptr && !child->IsSceneRoot() && child->parent_ == nullptr);
  PASEO_ASSERT(index >= 0 && index <= Count());
  TBaseSceneObject& added = *child;
  children_.insert(children_.begin() + index, std::move(child));
  Adopt(added);
  return added;
}

std::unique_ptr<TBaseSceneObject> TBaseSceneObject::ExtractChild(const TBaseSceneObject& child) {
  const int index = IndexOfChild(child);
  if (index < 0) return nullptr;
  std::unique_ptr<TBaseSceneObject> taken = std::move(children_[static_cast<std::size_t>(index)]);
  children_.erase(children_.begin() + index);
  taken->parent_ = nullptr;
  TreeChanged();
  StructureChanged();
  return taken;
}

void TBaseSceneObject::DeleteChildren() {
  if (children_.empty()) return;
  // Before and after: a lookup made while a child is being destroyed must not be kept.
  TreeChanged();
  while (!children_.empty()) {
    // Out of the list before it dies, so that nothing it triggers meets it half destroyed.
    std::unique_ptr<TBaseSceneObject> last = std::move(children_.back());
    children_.pop_back();
    last.reset();
  }
  TreeChanged();
  // An empty token means the destructor is the caller, and a dying object sends no change notice.
  if (*life_ != nullptr) StructureChanged();
}

bool TBaseSceneObject::IsInSubtreeOf(const TBaseSceneObject& other) const {
  for (const TBaseSceneObject* o = this; o != nullptr; o = o->parent_)
    if (o == &other) return true;
  return false;
}

// A deeper match beats a direct one: with children Box and Group, where Group holds another Box, a
// search for "box" returns the one inside Group. The node the search starts from is not tested
// itself.
TBaseSceneObject* TBaseSceneObject::FindChild(std::string_view name, bool ownChildrenOnly) const {
  TBaseSceneObject* direct = nullptr;
  for (const auto& child : children_)
    if (SameText(child->name_, name)) {
      direct = child.get();
      break;
    }
  if (!ownChildrenOnly)
    for (const auto& child : children_)
      if (TBaseSceneObject* deep = child->FindChild(name, false)) return deep;
  return direct;
}

void TBaseSceneObject::SetPosition(const TAffineVector& position) {
  position_ = position;
  NotifyChange();
}

void TBaseSceneObject::SetDirection(const TAffineVector& direction) {
  direction_ = direction;
  NotifyChange();
}

void TBaseSceneObject::SetUp(const TAffineVector& up) {
  up_ = up;
  NotifyChange();
}

void TBaseSceneObject::SetScale(const TAffineVector& scale) {
  scale_ = scale;
  NotifyChange();
}

// Unlike the frame setters, this drops an unchanged value, so repeating it moves no stamp and does
// not reach the scene.
void TBaseSceneObject::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  NotifyChange();
}

// With the default up (0,1,0) and direction (0,0,1), left is (1,0,0) and the axes form the
// identity. With direction (0,1,0) the first two cross products vanish, and the third gives left
// (1,0,0) and up (0,0,-1).
TMatrix TBaseSceneObject::LocalMatrix() const {
  const TAffineVector dir = AxisOr(direction_, {0, 0, 1});
  // An up along the direction leaves the roll open; any perpendicular axis will do.
  TAffineVector left = Cross(up_, dir);
  if (Length(left) <= 1e-6f) left = Cross({0, 1, 0}, dir);
  if (Length(left) <= 1e-6f) left = Cross({0, 0, -1}, dir);
  left = AxisOr(left, {1, 0, 0});
  // Both inputs are unit length and perpendicular, so this up needs no normalising.
  const TAffineVector up = Cross(dir, left);
  TMatrix m;
  m.SetRow(0, left * scale_.x, 0);
  m.SetRow(1, up * scale_.y, 0);
  m.SetRow(2, dir * scale_.z, 0);
  m.SetRow(3, position_, 1);
  return m;
}

TMatrix TBaseSceneObject::WorldMatrix() const {
  if (IsSceneRoot()) return IdentityMatrix();
  // Local x the parent's world matrix, in that order: float products are not associative, so
  // multiplying the local matrices from the object upwards would round differently.
  if (parent_ == nullptr || parent_->IsSceneRoot()) return LocalMatrix();
  return LocalMatrix() * parent_->WorldMatrix();
}

TMatrix TBaseSceneObject::InverseWorldMatrix() const { return InvertMatrix(WorldMatrix()); }

TAffineVector TBaseSceneObject::WorldPosition() const { return WorldMatrix().Row(3); }

// Under a parent at (10,0,0) with scale 2 and default axes, the world point (14,0,0) is stored as
// (2,0,0).
void TBaseSceneObject::SetWorldPosition(const TAffineVector& point) {
  if (parent_ == nullptr || parent_->IsSceneRoot())
    SetPosition(point);
  else
    SetPosition(TransformPoint(point, parent_->InverseWorldMatrix()));
}

TVector TBaseSceneObject::UnscaledHalfExtents() const { return {0.5f, 0.5f, 0.5f, 0}; }

TVector TBaseSceneObject::HalfExtents() const {
  const TVector u = UnscaledHalfExtents();
  return {u.x * scale_.x, u.y * scale_.y, u.z * scale_.z, 0};
}

// Covers the object's own extents without its children; the default half sizes at scale 1 give
// about 0.866.
float TBaseSceneObject::BoundingRadius() const { return Length(HalfExtents().Affine()); }

// The object's own scale is left out because LocalMatrix or WorldMatrix applies it when the box is
// carried outwards; including it here would scale twice. A default child at (3,0,0) with scale 2
// spans 2 to 4 in x, so a default parent's box runs from -0.5 to 4. Hidden children count too.
TAABB TBaseSceneObject::LocalBox() const {
  const TVector u = UnscaledHalfExtents();
  const TAffineVector h{std::fabs(u.x), std::fabs(u.y), std::fabs(u.z)};
  TAABB box{-h, h};
  for (const auto& child : children_) {
    const TAABB c = TransformBox(child->LocalBox(), child->LocalMatrix());
    box.min = MinVector(box.min, c.min);
    box.max = MaxVector(box.max, c.max);
  }
  return box;
}

TAABB TBaseSceneObject::WorldBox() const { return TransformBox(LocalBox(), WorldMatrix()); }

void TBaseSceneObject::DoProgress(const TProgressTimes& times) {
  // The count is checked at every step: a handler may remove objects while the walk goes on.
  constexpr int kAhead = 4;  // children asked for ahead of their turn (PrefetchForProgress)
  // With 10 children, step 9 prefetches child 5. If a handler then leaves only 3 children, steps 8
  // to 3 do nothing and the walk resumes at 2.
  for (int i = Count() - 1; i >= 0; --i) {
    if (i >= kAhead && i - kAhead < Count()) children_[static_cast<std::size_t>(i - kAhead)]->PrefetchForProgress();
    if (i < Count()) children_[static_cast<std::size_t>(i)]->DoProgress(times);
  }
  behaviours_.DoProgress(times);
  if (OnProgress) OnProgress(*this, times.deltaTime, times.newTime);
}

// Stamps this object alone, although its descendants' world matrices move with it, so whoever
// keeps a world matrix must also watch the parents' stamps.
void TBaseSceneObject::NotifyChange() {
  change_revision_ = NextRevision();
  if (TScene* scene = Scene()) scene->NotifyChange();
}

void TBaseSceneObject::TouchChangeRevision() { change_revision_ = NextRevision(); }

// NotifyChange draws a second stamp, so the change stamp ends up newer: from a counter at 40,
// structure gets 41 and change 42.
void TBaseSceneObject::StructureChanged() {
  structure_revision_ = NextRevision();
  NotifyChange();
}

void TBaseSceneObject::WriteProperties(TPropertyWriter& writer) const {
  writer.WriteString("name", name_);
  writer.WriteVector("position", position_);
  writer.WriteVector("direction", direction_);
  writer.WriteVector("up", up_);
  writer.WriteVector("scale", scale_);
  writer.WriteBoolean("visible", visible_);
}

// Fields are written directly, without the setters, so no stamp or tree count moves here; adding
// the object to a parent afterwards moves the tree count and the parent's stamps. The zero checks
// apply to file data only, as SetDirection and SetUp accept a zero vector and LocalMatrix falls
// back.
void TBaseSceneObject::ReadProperties(TPropertyReader& reader) {
  reader.ReadString("name", name_);
  reader.ReadVector("position", position_);
  if (reader.ReadVector("direction", direction_) && Length(direction_) == 0.0f)
    reader.Fail("direction", "a direction must not be zero");
  if (reader.ReadVector("up", up_) && Length(up_) == 0.0f) reader.Fail("up", "an up vector must not be zero");
  reader.ReadVector("scale", scale_);
  reader.ReadBoolean("visible", visible_);
}

void TBaseSceneObject::ResolveReferences(TSceneLoadContext&) {}

}  // namespace paseo

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/matrix.h"
#include "platform/core/vector_types.h"
#include "platform/scene/behaviour.h"

namespace paseo {

class TScene;
class TSceneLoadContext;

// Declares the class name and the virtual constructor of a scene object class.
#define PASEO_SCENE_OBJECT_CLASS(Name)                                                 \
public:                                                                                \
  static constexpr const char* StaticClassName() { return #Name; }                     \
  const char* ClassName() const override { return #Name; }                             \
  std::unique_ptr<::paseo::TBaseSceneObject> CreateInstance() const override {          \
    return std::make_unique<Name>();                                                   \
  }

using TProgressEvent = std::function<void(TBaseSceneObject& sender, double deltaTime, double newTime)>;

// A node of the scene tree: a name, a place in the tree, a frame (position, direction, up and
// scale, all in the parent's frame), behaviours and progress. Children and behaviours belong
// to the object and die with it.
//
// Matrices use row vectors (p x M): the local matrix has the scaled left, up and direction
// axes in its first three rows and the position in the fourth; A x B applies A first.
class TBaseSceneObject {
public:
  TBaseSceneObject();
  virtual ~TBaseSceneObject();
  TBaseSceneObject(const TBaseSceneObject&) = delete;
  TBaseSceneObject& operator=(const TBaseSceneObject&) = delete;

  static constexpr const char* StaticClassName() { return "TBaseSceneObject"; }
  virtual const char* ClassName() const { return StaticClassName(); }
  // A fresh object of the same class.
  virtual std::unique_ptr<TBaseSceneObject> CreateInstance() const;

  const std::string& Name() const { return name_; }
  void SetName(std::string name);
  // Moves whenever any object, in any tree, gains or loses a child or is renamed: a lookup by
  // name stays right while it stands still.
  static std::uint64_t TreeRevision();

  // Tree. The scene's object root has no parent and is never found by name.
  TBaseSceneObject* Parent() const { return parent_; }
  TScene* Scene() const;
  bool IsSceneRoot() const { return scene_ != nullptr; }
  int Count() const { return static_cast<int>(children_.size()); }
  // An index outside 0 .. Count() - 1 raises EAssertionFailed.
  TBaseSceneObject& Children(int index) const;
  int IndexOfChild(const TBaseSceneObject& child) const;
  // The object now belongs to this one, last among its children.
  TBaseSceneObject& AddChild(std::unique_ptr<TBaseSceneObject> child);
  template <class T>
  T& AddNewChild() {
    return static_cast<T&>(AddChild(std::make_unique<T>()));
  }
  TBaseSceneObject& InsertChild(int index, std::unique_ptr<TBaseSceneObject> child);
  // Hands a child back without destroying it; none when it is not a child of this object.
  std::unique_ptr<TBaseSceneObject> ExtractChild(const TBaseSceneObject& child);
  // Destroys every child, from the last to the first.
  void DeleteChildren();
  // Whether this object is other or lies below it.
  bool IsInSubtreeOf(const TBaseSceneObject& other) const;

  // The search of the scene tree by name, ASCII letter case ignored. For every node the first
  // direct child of that name is noted, then each child's subtree is searched in order; the
  // first subtree that answers wins, and only when none does is the noted child the answer.
  // With ownChildrenOnly only the direct children are looked at.
  TBaseSceneObject* FindChild(std::string_view name, bool ownChildrenOnly = false) const;

  // Frame, in the parent's frame of reference. Direction and up are stored as given; the
  // local matrix uses them normalised and made perpendicular, the direction kept.
  const TAffineVector& Position() const { return position_; }
  void SetPosition(const TAffineVector& position);
  const TAffineVector& Direction() const { return direction_; }
  void SetDirection(const TAffineVector& direction);
  const TAffineVector& Up() const { return up_; }
  void SetUp(const TAffineVector& up);
  const TAffineVector& Scale() const { return scale_; }
  void SetScale(const TAffineVector& scale);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);

  TMatrix LocalMatrix() const;
  // The local matrix followed by the parent's world matrix; the scene root contributes nothing.
  TMatrix WorldMatrix() const;
  TMatrix InverseWorldMatrix() const;
  TAffineVector WorldPosition() const;
  // Stores the world point, carried into the parent's frame, as the position.
  void SetWorldPosition(const TAffineVector& point);

  // Extents: (x, y, z, 0) half sizes in the object's own frame before its scale.
  virtual TVector UnscaledHalfExtents() const;
  // UnscaledHalfExtents times the object's own Scale (not its parents').
  TVector HalfExtents() const;
  float BoundingRadius() const;
  // The unscaled extents box, widened by every child's LocalBox carried by its local matrix.
  TAABB LocalBox() const;
  // LocalBox carried into the world by the world matrix.
  TAABB WorldBox() const;

  TBehaviours& Behaviours() { return behaviours_; }
  const TBehaviours& Behaviours() const { return behaviours_; }

  // One progress step: the children from the last to the first, the behaviours, then
  // OnProgress. Classes that animate extend it and call this first.
  virtual void DoProgress(const TProgressTimes& times);
  TProgressEvent OnProgress;

  // Change notification: the frame or a setting changed (NotifyChange), or the geometry the
  // renderer builds from the object changed (StructureChanged). Both move the object's
  // revision and tell the scene, which may hold its notifications during a load.
  void NotifyChange();
  void StructureChanged();
  // Moves the change stamp without telling the scene: for what drawing itself changes (an
  // actor's drawn frame), which must not ask for another frame.
  void TouchChangeRevision();
  std::uint64_t ChangeRevision() const { return change_revision_; }
  // Asks the processor for what a change check reads (the parent, the stamps, the children)
  // ahead of reading it: a check over a thousand objects after a frame has pushed them out of
  // the caches would otherwise wait for each in turn.
  void PrefetchChangeStamps() const {
    __builtin_prefetch(&parent_);
    __builtin_prefetch(&structure_revision_);
  }
  // The same for what the scene's progress reads of an object: its class, its children, its
  // behaviours.
  void PrefetchForProgress() const {
    __builtin_prefetch(this);
    __builtin_prefetch(&children_);
    __builtin_prefetch(&behaviours_);
  }
  std::uint64_t StructureRevision() const { return structure_revision_; }

  // Scene file properties. A class writes and reads its own fields after calling its base
  // class; the scene file reader handles class, children and behaviours.
  virtual void WriteProperties(TPropertyWriter& writer) const;
  virtual void ReadProperties(TPropertyReader& reader);
  // Runs once the whole tree of a scene file has been read, before it enters the scene: a
  // class resolves here the names it read (objects of the new tree, window components).
  virtual void ResolveReferences(TSceneLoadContext& context);

  // A token that lives as long as the object; TSceneObjectRef watches it.
  const std::shared_ptr<TBaseSceneObject*>& LifeToken() const { return life_; }

protected:
  // The scene root, owned by its scene.
  explicit TBaseSceneObject(TScene& scene);

private:
  void Adopt(TBaseSceneObject& child);

  // What a change check reads of every object each tick comes first, side by side: the parent,
  // the change stamps and the children (see PrefetchChangeStamps).
  TBaseSceneObject* parent_ = nullptr;
  std::uint64_t change_revision_ = 0;
  std::vector<std::unique_ptr<TBaseSceneObject>> children_;
  std::uint64_t structure_revision_ = 0;
  std::string name_;
  TScene* scene_ = nullptr;  // set on the root only
  TAffineVector position_{0, 0, 0};
  TAffineVector direction_{0, 0, 1};
  TAffineVector up_{0, 1, 0};
  TAffineVector scale_{1, 1, 1};
  bool visible_ = true;
  TBehaviours behaviours_{*this};
  std::shared_ptr<TBaseSceneObject*> life_;
};

// A reference to a scene object that does not own it and turns to none when the object is
// destroyed (a camera's target, the navigator's moving object).
template <class T = TBaseSceneObject>
class TSceneObjectRef {
public:
  TSceneObjectRef() = default;
  TSceneObjectRef(T* object) {  // NOLINT(google-explicit-constructor)
    if (object != nullptr) life_ = object->LifeToken();
  }

  T* Get() const { return (life_ && *life_) ? static_cast<T*>(*life_) : nullptr; }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  void Reset() { life_.reset(); }

private:
  std::shared_ptr<TBaseSceneObject*> life_;
};

}  // namespace paseo

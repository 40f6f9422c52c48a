#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/class_registry.h"

namespace paseo {

class TBaseSceneObject;
class TBehaviours;
class TComponentResolver;
class TPropertyReader;
class TPropertyWriter;

// The time of one progress step, in seconds.
struct TProgressTimes {
  double deltaTime = 0;
  double newTime = 0;
};

// Declares the class name of a behaviour class, as scene files write it.
#define PASEO_BEHAVIOUR_CLASS(Name)                            \
public:                                                        \
  static constexpr const char* StaticClassName() { return #Name; } \
  const char* ClassName() const override { return #Name; }

// Something a scene object carries in its Behaviours list: it progresses with the object and
// is saved and loaded with it. A behaviour created on its own belongs to no object until it
// is added to one. Destroying a behaviour runs its destructor first, so that a class that
// registered itself somewhere (a collision manager) can leave there before it is gone.
class TBehaviour {
public:
  TBehaviour() = default;
  virtual ~TBehaviour() = default;
  TBehaviour(const TBehaviour&) = delete;
  TBehaviour& operator=(const TBehaviour&) = delete;

  virtual const char* ClassName() const = 0;
  // What a user interface shows for the class.
  virtual std::string FriendlyName() const { return ClassName(); }
  virtual std::string FriendlyDescription() const { return {}; }

  // The scene object whose Behaviours hold this one; none before it is added.
  TBaseSceneObject* OwnerBaseSceneObject() const { return owner_; }

  // Copies what the class defines as its settings from another behaviour.
  virtual void CopyFrom(const TBehaviour& source);

  // The save hook writes the behaviour's record (its version first), the load hook reads it;
  // the after-load hook runs once the whole scene has been read and may look the names it
  // read up among the window's components.
  virtual void WriteToFiler(TPropertyWriter& writer) const;
  virtual void ReadFromFiler(TPropertyReader& reader);
  virtual void Loaded(const TComponentResolver& components);

  virtual void DoProgress(const TProgressTimes& times);
  // Whether DoProgress does anything. The list skips the progress of behaviours that answer
  // false (a level of a thousand pieces would otherwise call a thousand empty steps a tick); a
  // class that overrides DoProgress keeps the default. The answer must not change.
  virtual bool HasProgress() const { return true; }

private:
  friend class TBehaviours;
  TBaseSceneObject* owner_ = nullptr;
};

// The behaviours of one scene object, in order; owns them.
class TBehaviours {
public:
  explicit TBehaviours(TBaseSceneObject& owner) : owner_(owner) {}
  ~TBehaviours();
  TBehaviours(const TBehaviours&) = delete;
  TBehaviours& operator=(const TBehaviours&) = delete;

  TBaseSceneObject& Owner() const { return owner_; }
  int Count() const { return static_cast<int>(items_.size()); }
  // An index outside 0 .. Count() - 1 raises EAssertionFailed.
  TBehaviour& Items(int index) const;
  TBehaviour& operator[](int index) const { return Items(index); }

  // The behaviour now belongs to the owner object, last in the list.
  TBehaviour& Add(std::unique_ptr<TBehaviour> behaviour);
  template <class T>
  T& AddNew() {
    return static_cast<T&>(Add(std::make_unique<T>()));
  }
  // Hands a behaviour back without destroying it; none when it is not in this list.
  std::unique_ptr<TBehaviour> Extract(const TBehaviour& behaviour);
  void Delete(int index);
  // Destroys every behaviour, from the last to the first.
  void Clear();
  int IndexOf(const TBehaviour& behaviour) const;

  // The first behaviour of that class (or of a class derived from it); none otherwise.
  template <class T>
  T* GetByClass() const {
    for (const auto& b : items_)
      if (auto* t = dynamic_cast<T*>(b.get())) return t;
    return nullptr;
  }

  void DoProgress(const TProgressTimes& times);

private:
  TBaseSceneObject& owner_;
  std::vector<std::unique_ptr<TBehaviour>> items_;
  int progressing_ = 0;  // how many of items_ have progress
};

// Behaviour classes by name, for scene files. A module enters its classes at start-up.
TClassRegistry<TBehaviour>& BehaviourClasses();

template <class T>
void RegisterBehaviourClass() {
  BehaviourClasses().Register<T>(T::StaticClassName());
}

}  // namespace paseo

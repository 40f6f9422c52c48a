#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <string_view>

#include "platform/scene/base_scene_object.h"

namespace paseo {

class TComponentResolver;

// The scene graph: an object root that owns every object, the search by name, progress of
// the whole tree and the scene file.
class TScene {
public:
  TScene();
  ~TScene();
  TScene(const TScene&) = delete;
  TScene& operator=(const TScene&) = delete;

  // The object root. It has no name, is never found by name and adds nothing to its
  // children's world matrices.
  TBaseSceneObject& Objects() { return *root_; }
  const TBaseSceneObject& Objects() const { return *root_; }

  // FindChild on the object root: the object of that name anywhere in the tree, or none.
  TBaseSceneObject* FindSceneObject(std::string_view name) const;

  // Lets every object progress by the elapsed time (seconds).
  void Progress(double deltaTime, double newTime);

  // Replaces every object by those of a scene file (docs/scene-file.md). The new tree is
  // built and resolved completely, and its behaviours' after-load hooks have run, before the
  // old objects are destroyed; a file that fails to load leaves the scene as it was. A missing
  // file raises "File not found: \"name\""; a file that cannot be read, ESceneFileError.
  void LoadSceneFile(const std::string& fileName);
  // The same for text in memory; sourceName is what messages call the file.
  void LoadSceneText(std::string_view text, const std::string& sourceName);
  void SaveSceneFile(const std::string& fileName) const;
  std::string SaveSceneText() const;

  // The window's components, for the names a scene file uses; none by default. The resolver
  // must outlive the scene or be unset first.
  void SetComponentResolver(const TComponentResolver* resolver) { components_ = resolver; }
  const TComponentResolver* ComponentResolver() const { return components_; }

  // Change notification. While an update is held (nested holds count), changes are gathered
  // and OnChange fires once when the last hold ends.
  void BeginUpdate() { ++update_count_; }
  void EndUpdate();
  bool IsUpdating() const { return update_count_ > 0; }
  void NotifyChange();
  std::uint64_t ChangeCount() const { return change_count_; }
  std::function<void()> OnChange;

private:
  std::unique_ptr<TBaseSceneObject> root_;
  const TComponentResolver* components_ = nullptr;
  int update_count_ = 0;
  bool change_pending_ = false;
  std::uint64_t change_count_ = 0;
  // The names of the tree in the order the search meets them, for a scene looked up many times
  // while no tree changes (a level of thousands of pieces is looked up three times a piece as it
  // loads). The first lookup after a change searches; the second builds the index.
  struct NameIndex {
    std::uint64_t treeRevision = 0;
    int lookups = 0;
    bool built = false;
    std::unordered_map<std::string, TBaseSceneObject*> objects;  // names in lower case
  };
  mutable NameIndex names_;
};

// Holds a scene's change notifications for a scope (none when there is no scene). When the
// scope ends by an error, that error is the one that propagates: an OnChange failure at the
// release is then dropped.
class TSceneUpdateHold {
public:
  explicit TSceneUpdateHold(TScene* scene) : scene_(scene), errors_(std::uncaught_exceptions()) {
    if (scene_ != nullptr) scene_->BeginUpdate();
  }
  ~TSceneUpdateHold() noexcept(false) {
    if (scene_ == nullptr) return;
    if (std::uncaught_exceptions() == errors_) {
      scene_->EndUpdate();
      return;
    }
    try {
      scene_->EndUpdate();
    } catch (...) {
    }
  }
  TSceneUpdateHold(const TSceneUpdateHold&) = delete;
  TSceneUpdateHold& operator=(const TSceneUpdateHold&) = delete;

private:
  TScene* scene_;
  int errors_;
};

}  // namespace paseo

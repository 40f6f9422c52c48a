#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace paseo {

class TBaseSceneObject;
class TComponentResolver;

// What an object may look up while a scene file's tree is resolved: the objects of the new
// tree (by the scene's search) and the window's components.
class TSceneLoadContext {
public:
  TSceneLoadContext(const TBaseSceneObject& newRoot, const TComponentResolver* components)
      : root_(newRoot), components_(components) {}

  TBaseSceneObject* FindSceneObject(std::string_view name) const;
  // None when no resolver is registered with the scene (a tool reading a file on its own);
  // component names then stay unresolved.
  const TComponentResolver* Components() const { return components_; }

  // Where messages say the problem lies; the reader sets it for every object it resolves.
  const std::string& Place() const {
    if (make_place_) {
      place_ = make_place_();
      make_place_ = nullptr;
    }
    return place_;
  }
  void SetPlace(std::string place) {
    place_ = std::move(place);
    make_place_ = nullptr;
  }
  // The place formed only if a message asks for it.
  void SetPlaceLazily(std::function<std::string()> place) { make_place_ = std::move(place); }
  [[noreturn]] void Fail(const char* field, const std::string& problem) const;

private:
  const TBaseSceneObject& root_;
  const TComponentResolver* components_;
  mutable std::string place_;
  mutable std::function<std::string()> make_place_;
};

}  // namespace paseo

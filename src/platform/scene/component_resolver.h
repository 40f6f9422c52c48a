#pragma once

#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

namespace paseo {

// Finds the window's components (MaterialLibrary1, CollisionManager1) by name for a scene
// file that refers to them. The window registers its components; a scene file names them.
// Names compare exactly, letter case counting. The resolver does not own the components;
// whoever registers one removes it before destroying it.
class TComponentResolver {
public:
  template <class T>
  void Register(std::string name, T* component) {
    Unregister(name);
    entries_.push_back({std::move(name), std::type_index(typeid(T)), component});
  }

  void Unregister(std::string_view name) {
    std::erase_if(entries_, [&](const Entry& e) { return e.name == name; });
  }

  // The component of that name when it is a T; none otherwise.
  template <class T>
  T* Find(std::string_view name) const {
    for (const auto& e : entries_)
      if (e.name == name && e.type == std::type_index(typeid(T))) return static_cast<T*>(e.component);
    return nullptr;
  }

  // Whether any component, of any class, has that name.
  bool Knows(std::string_view name) const {
    for (const auto& e : entries_)
      if (e.name == name) return true;
    return false;
  }

private:
  struct Entry {
    std::string name;
    std::type_index type;
    void* component;
  };
  std::vector<Entry> entries_;
};

}  // namespace paseo

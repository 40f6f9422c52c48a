#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/ascii.h"
#include "platform/core/exceptions.h"

namespace paseo {

// Classes by name, for readers that recreate objects from a stored class name (archives,
// scene files). Names compare without regard to ASCII letter case; registering a name again
// replaces the earlier entry.
template <class Base>
class TClassRegistry {
public:
  using Factory = std::function<std::unique_ptr<Base>()>;

  void Register(std::string name, Factory factory) {
    for (auto& entry : entries_)
      if (SameText(entry.first, name)) {
        entry.second = std::move(factory);
        return;
      }
    entries_.emplace_back(std::move(name), std::move(factory));
  }

  template <class T>
  void Register(std::string name) {
    Register(std::move(name), [] { return std::unique_ptr<Base>(std::make_unique<T>()); });
  }

  const Factory* Find(std::string_view name) const {
    for (const auto& entry : entries_)
      if (SameText(entry.first, name)) return &entry.second;
    return nullptr;
  }

  // Raises EClassNotFound "Class <name> not found" for a name nobody registered.
  std::unique_ptr<Base> Create(std::string_view name) const {
    const Factory* factory = Find(name);
    if (factory == nullptr) throw EClassNotFound("Class " + std::string(name) + " not found");
    return (*factory)();
  }

private:
  std::vector<std::pair<std::string, Factory>> entries_;
};

}  // namespace paseo

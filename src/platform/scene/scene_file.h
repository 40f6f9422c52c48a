#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/scene/base_scene_object.h"

namespace paseo {

class TComponentResolver;

// Format name and version that a scene file states at its top (docs/scene-file.md).
inline constexpr const char* kSceneFileFormat = "paseo-scene";
inline constexpr int kSceneFileVersion = 1;
// Deepest nesting of objects a scene file may hold.
inline constexpr int kMaxSceneTreeDepth = 100;

// Reads the objects of a scene file's text below a new holder object (not a scene root),
// resolves the names they use (objects of the new tree; window components through the
// resolver, when there is one), then runs every behaviour's after-load hook. Any failure
// raises ESceneFileError (or the error a hook raises) and leaves nothing behind.
std::unique_ptr<TBaseSceneObject> ReadSceneTree(std::string_view text, const std::string& sourceName,
                                                const TComponentResolver* components);

// The scene file text of the children of root.
std::string WriteSceneTree(const TBaseSceneObject& root);

// The object's path of names from the top of its tree ("Level/Actor/personaje"); an object
// without a name stands as "#" and its 1-based place among its siblings.
std::string ObjectPath(const TBaseSceneObject& object);

}  // namespace paseo

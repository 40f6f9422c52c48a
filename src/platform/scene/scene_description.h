#pragma once

#include <string>
#include <vector>

#include "platform/scene/base_scene_object.h"

namespace paseo {

// One object of a scene tree as a tool shows it.
struct TSceneTreeEntry {
  int depth = 0;  // 0 for the objects right below the root
  std::string className;
  std::string name;
  TAffineVector position;
  std::vector<std::string> behaviours;  // class names, in order
};

// The objects below root, each before its children.
std::vector<TSceneTreeEntry> DescribeSceneTree(const TBaseSceneObject& root);

// The same as plain text, one object per line indented by two blanks per level:
//   TDummyCube "Actor" at (0, 0, 0)
//     TActor "personaje" at (0, 1, 0) with TBCollision
std::string FormatSceneTree(const TBaseSceneObject& root);

}  // namespace paseo

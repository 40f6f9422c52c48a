/*
 * Flattens a scene tree into a list of entries with depths, and prints that list as indented text,
 * one line per object. FormatSceneTree works only from the list, so both forms show the same
 * objects in the same order.
 */
#include "platform/scene/scene_description.h"

#include <cstdio>

namespace paseo {

namespace {

void Describe(const TBaseSceneObject& object, int depth, std::vector<TSceneTreeEntry>& out) {
  for (int i = 0; i < object.Count(); ++i) {
    const TBaseSceneObject& child = object.Children(i);
    TSceneTreeEntry entry{depth, child.ClassName(), child.Name(), child.Position(), {}};
    for (int b = 0; b < child.Behaviours().Count(); ++b) entry.behaviours.emplace_back(child.Behaviours()[b].ClassName());
    // Added before the recursion, so a parent precedes its whole subtree and depth alone is enough
    // to recover the nesting.
    out.push_back(std::move(entry));
    Describe(child, depth + 1, out);
  }
}

std::string Number(float f) {
  char text[32];
  // %g keeps six significant digits and drops trailing zeros: 2.50 prints as 2.5, 1234567 as
  // 1.23457e+06.
  std::snprintf(text, sizeof text, "%g", static_cast<double>(f));
  return text;
}

}  // namespace

std::vector<TSceneTreeEntry> DescribeSceneTree(const TBaseSceneObject& root) {
  std::vector<TSceneTreeEntry> entries;
  // The root itself is not listed; its children have depth 0.
  Describe(root, 0, entries);
  return entries;
}

std::string FormatSceneTree(const TBaseSceneObject& root) {
  std::string text;
  for (const TSceneTreeEntry& e : DescribeSceneTree(root)) {
    text += std::string(static_cast<std::size_t>(e.depth) * 2, ' ') + e.className + " \"" + e.name + "\" at (" +
            Number(e.position.x) + ", " + Number(e.position.y) + ", " + Number(e.position.z) + ")";
    for (std::size_t b = 0; b < e.behaviours.size(); ++b) text += (b == 0 ? " with " : ", ") + e.behaviours[b];
    text += "\n";
  }
  return text;
}

}  // namespace paseo

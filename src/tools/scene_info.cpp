#include <string>

#include "platform/core/code_page.h"
#include "platform/scene/scene.h"
#include "tools/info_kinds.h"

namespace paseo {

namespace {

// The scene file reader limits nesting to 100 levels, so this recursion is bounded.
nlohmann::ordered_json ObjectJson(const TBaseSceneObject& object) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["class"] = object.ClassName();
  out["name"] = Cp1252ToUtf8(object.Name());
  out["position"] = JsonVector(object.Position());
  nlohmann::ordered_json behaviours = nlohmann::ordered_json::array();
  for (int i = 0; i < object.Behaviours().Count(); ++i) behaviours.push_back(object.Behaviours()[i].ClassName());
  out["behaviours"] = std::move(behaviours);
  nlohmann::ordered_json children = nlohmann::ordered_json::array();
  for (int i = 0; i < object.Count(); ++i) children.push_back(ObjectJson(object.Children(i)));
  out["children"] = std::move(children);
  return out;
}

}  // namespace

nlohmann::ordered_json SceneObjectsJson(const TBaseSceneObject& root) {
  nlohmann::ordered_json objects = nlohmann::ordered_json::array();
  for (int i = 0; i < root.Count(); ++i) objects.push_back(ObjectJson(root.Children(i)));
  return objects;
}

bool ClaimsScene(const std::string& fileName, const TInfoOptions&) { return HasExtension(fileName, "json"); }

// Read without the window's components: their names stay unresolved, which is all a
// description needs.
void DescribeScene(const std::string& fileName, const TInfoOptions&, nlohmann::ordered_json& out) {
  TScene scene;
  scene.LoadSceneFile(fileName);
  out["objects"] = SceneObjectsJson(scene.Objects());
}

}  // namespace paseo

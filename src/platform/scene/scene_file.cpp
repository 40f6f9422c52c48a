/*
 * Turns scene file text into a tree of objects and back. Reading runs in passes: the text is
 * parsed and its header checked, TTreeReader builds the tree below a holder, ResolveTree links the
 * names, and RunAfterLoadHooks calls the behaviours. The passes must keep this order, because a
 * name may refer to an object further down the file and a hook may use what was resolved. Writing
 * is one recursive walk that yields JSON in the layout the reader expects. Each step knows the
 * place it works at, so an error can name the object by its path.
 */
#include "platform/scene/scene_file.h"

#include <algorithm>
#include <functional>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/component_resolver.h"
#include "platform/scene/scene_load_context.h"
#include "platform/scene/scene_object_classes.h"
#include "platform/scene/scene_properties.h"

namespace paseo {

namespace {

// Far more than any scene needs, and bounded so that no step recurses without end.
constexpr int kMaxJsonDepth = 2 * kMaxSceneTreeDepth + 16;

std::string FilePlace(const std::string& sourceName) { return "Scene file \"" + sourceName + "\""; }

// Shared by the reader and ObjectPath, so that messages of both passes name an object alike. An
// unnamed object at index 1 becomes "#2".
std::string Label(const std::string& name, std::size_t index) {
  if (!name.empty()) return name;
  std::string label(1, '#');
  label.append(std::to_string(index + 1));
  return label;
}

// Reads the object tree. The path of names of the object being read is kept once, as one label
// per level, extended and shortened as the reader descends; the text of a place is formed only
// when a message needs it, so that wide and deep files read in time and memory linear in
// their size.
class TTreeReader {
public:
  TTreeReader(const std::string& sourceName) : file_(FilePlace(sourceName)) {}

  // Recurses through ReadObject for the children. The depth starts at 1, since ReadObject uses
  // depth - 1 as an index into labels_. A child is attached once it has been read in full, so an
  // exception on the way destroys the unfinished part through its unique_ptr.
  void ReadObjects(const nlohmann::json& list, TBaseSceneObject& parent, int depth) {
    for (std::size_t i = 0; i < list.size(); ++i) parent.AddChild(ReadObject(list[i], i, depth));
  }

private:
  std::string PlaceAt(std::size_t levels) const {
    std::string path;
    for (std::size_t k = 0; k < levels; ++k) {
      if (k > 0) path += '/';
      path += labels_[k];
    }
    return file_ + ": object \"" + path + "\"";
  }

  std::unique_ptr<TBaseSceneObject> ReadObject(const nlohmann::json& j, std::size_t index, int depth) {
    // The name is looked up before any check, so that even the first errors can point at the
    // object. A missing name or one that is not a string leaves the label to the index.
    std::string name;
    if (j.is_object()) {
      const auto it = j.find("name");
      if (it != j.end() && it->is_string()) name = it->get<std::string>();
    }
    const auto level = static_cast<std::size_t>(depth);
    labels_.resize(level);
    labels_[level - 1] = Label(name, index);
    // Captures the level, not the text. This works because descendants write only to deeper slots
    // of labels_, so the first `level` labels remain this object's path while it is being read.
    const auto place = [this, level] { return PlaceAt(level); };
    if (!j.is_object()) throw ESceneFileError(place() + ": expected an object");
    // Checked before the children are read, which bounds the recursion: depth 100 is accepted, 101
    // is refused.
    if (depth > kMaxSceneTreeDepth)
      throw ESceneFileError(place() + ": objects nested deeper than " + std::to_string(kMaxSceneTreeDepth) +
                            " levels");
    TPropertyReader reader(j, std::function<std::string()>(place));
    const std::string className = reader.RequireString("class");
    const auto* factory = SceneObjectClasses().Find(className);
    if (factory == nullptr) reader.Fail("class", "unknown class \"" + className + "\"");
    std::unique_ptr<TBaseSceneObject> object = (*factory)();
    object->ReadProperties(reader);
    if (const nlohmann::json* behaviours = reader.ReadArray("behaviours"))
      for (std::size_t i = 0; i < behaviours->size(); ++i) object->Behaviours().Add(ReadBehaviour((*behaviours)[i], level, i));
    if (const nlohmann::json* children = reader.ReadArray("children")) ReadObjects(*children, *object, depth + 1);
    labels_.resize(level);  // the children's labels are gone; ours is still the last
    // Has to follow every read above, including those of the behaviours and children, because a
    // field not asked for by now counts as unread.
    reader.CheckAllFieldsRead();
    return object;
  }

  // Reads the record with two readers over the same JSON. The first finds the class and creates
  // the behaviour; the second adds the class name to its place, so that errors in the behaviour's
  // own fields read like: object "Level/Actor", behaviour 1 (TBCollision).
  std::unique_ptr<TBehaviour> ReadBehaviour(const nlohmann::json& j, std::size_t level, std::size_t index) {
    const auto place = [this, level, index] { return PlaceAt(level) + ", behaviour " + std::to_string(index + 1); };
    if (!j.is_object()) throw ESceneFileError(place() + ": expected an object");
    TPropertyReader reader(j, std::function<std::string()>(place));
    const std::string className = reader.RequireString("class");
    const auto* factory = BehaviourClasses().Find(className);
    if (factory == nullptr) reader.Fail("class", "unknown behaviour class \"" + className + "\"");
    std::unique_ptr<TBehaviour> behaviour = (*factory)();
    const std::string behaviourClass = behaviour->ClassName();
    TPropertyReader record(j, std::function<std::string()>([place, behaviourClass] {
                             return place() + " (" + behaviourClass + ")";
                           }));
    // The class was read through the other reader, so this one has to be told, or its final check
    // would report the field.
    record.MarkRead("class");
    behaviour->ReadFromFiler(record);
    record.CheckAllFieldsRead();
    return behaviour;
  }

  std::string file_;
  std::vector<std::string> labels_;  // labels_[k]: the label of the object being read at depth k + 1
};

// Visits parents before children and leaves out the object passed in, which at the top is the
// holder. The lambda keeps references to file and child, so both must live as long as the context
// may ask for a place.
void ResolveTree(TBaseSceneObject& object, TSceneLoadContext& context, const std::string& file) {
  for (int i = 0; i < object.Count(); ++i) {
    TBaseSceneObject& child = object.Children(i);
    context.SetPlaceLazily([&file, &child] { return file + ": object \"" + ObjectPath(child) + "\""; });
    child.ResolveReferences(context);
    ResolveTree(child, context, file);
  }
}

// A pass of its own, so that the first hook already finds the whole tree resolved. An object's
// behaviours run in list order, before those of its children.
void RunAfterLoadHooks(TBaseSceneObject& object, const TComponentResolver& components) {
  for (int i = 0; i < object.Count(); ++i) {
    TBaseSceneObject& child = object.Children(i);
    for (int b = 0; b < child.Behaviours().Count(); ++b) child.Behaviours()[b].Loaded(components);
    RunAfterLoadHooks(child, components);
  }
}

// Keys keep their insertion order: class, properties, behaviours, children. Empty lists are left
// out, which the reader takes as none.
nlohmann::ordered_json ObjectJson(const TBaseSceneObject& object) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["class"] = object.ClassName();
  TPropertyWriter writer(j);
  object.WriteProperties(writer);
  if (object.Behaviours().Count() > 0) {
    // The reference holds only until another key is added to j, because ordered_json keeps its
    // members in a vector that may move.
    auto& list = j["behaviours"] = nlohmann::ordered_json::array();
    for (int i = 0; i < object.Behaviours().Count(); ++i) {
      const TBehaviour& behaviour = object.Behaviours()[i];
      nlohmann::ordered_json record = nlohmann::ordered_json::object();
      record["class"] = behaviour.ClassName();
      TPropertyWriter recordWriter(record);
      behaviour.WriteToFiler(recordWriter);
      list.push_back(std::move(record));
    }
  }
  if (object.Count() > 0) {
    auto& list = j["children"] = nlohmann::ordered_json::array();
    for (int i = 0; i < object.Count(); ++i) list.push_back(ObjectJson(object.Children(i)));
  }
  return j;
}

}  // namespace

TBaseSceneObject* TSceneLoadContext::FindSceneObject(std::string_view name) const { return root_.FindChild(name); }

void TSceneLoadContext::Fail(const char* field, const std::string& problem) const {
  throw ESceneFileError(Place() + ", field \"" + field + "\": " + problem);
}

std::unique_ptr<TBaseSceneObject> ReadSceneTree(std::string_view text, const std::string& sourceName,
                                                const TComponentResolver* components) {
  const std::string file = FilePlace(sourceName);
  // Every object level costs two JSON levels, the list and the object, so 100 levels need 200; the
  // limit is 216.
  const nlohmann::json document = ParseJsonDocument(text, file, kMaxJsonDepth);
  if (!document.is_object()) throw ESceneFileError(file + ": expected a JSON object at the top");
  TPropertyReader top(document, file);
  if (top.RequireString("format") != kSceneFileFormat)
    top.Fail("format", std::string("expected \"") + kSceneFileFormat + "\"");
  const std::int32_t version = top.RequireInteger("version");
  if (version != kSceneFileVersion) top.Fail("version", "unsupported version " + std::to_string(version));
  auto holder = std::make_unique<TBaseSceneObject>();
  const nlohmann::json* objects = top.ReadArray("objects");
  if (objects == nullptr) top.Fail("objects", "missing field");
  TTreeReader(sourceName).ReadObjects(*objects, *holder, 1);
  top.CheckAllFieldsRead();

  TSceneLoadContext context(*holder, components);
  ResolveTree(*holder, context, file);
  // Hooks take a reference, so a default-constructed resolver stands in when the caller has none.
  // The context above keeps the null pointer instead, which tells objects to leave component names
  // unresolved.
  const TComponentResolver none;
  RunAfterLoadHooks(*holder, components != nullptr ? *components : none);
  return holder;
}

std::string WriteSceneTree(const TBaseSceneObject& root) {
  nlohmann::ordered_json document = nlohmann::ordered_json::object();
  document["format"] = kSceneFileFormat;
  document["version"] = kSceneFileVersion;
  auto& objects = document["objects"] = nlohmann::ordered_json::array();
  for (int i = 0; i < root.Count(); ++i) objects.push_back(ObjectJson(root.Children(i)));
  // Indents by two blanks and keeps non-ASCII characters as they are. Invalid UTF-8 in a name is
  // replaced by U+FFFD, where the default handler would throw and lose the whole save.
  return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

// Climbs to the top and puts each label in front: "#2", then "Actor/#2", then "Level/Actor/#2".
// The top object has no parent and adds no label, so its own path is empty.
std::string ObjectPath(const TBaseSceneObject& object) {
  std::string path;
  for (const TBaseSceneObject* o = &object; o->Parent() != nullptr; o = o->Parent()) {
    const std::string label = Label(o->Name(), static_cast<std::size_t>(o->Parent()->IndexOfChild(*o)));
    path = path.empty() ? label : label + "/" + path;
  }
  return path;
}

}  // namespace paseo

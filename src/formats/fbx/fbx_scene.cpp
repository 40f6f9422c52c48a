#include "formats/fbx/fbx_scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

namespace paseo {

FbxMatrix FbxIdentity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

FbxMatrix FbxMultiply(const FbxMatrix& a, const FbxMatrix& b) {
  FbxMatrix r{};
  for (std::size_t row = 0; row < 4; ++row)
    for (std::size_t c = 0; c < 4; ++c) {
      double sum = 0;
      for (std::size_t k = 0; k < 4; ++k) sum += a[row * 4 + k] * b[k * 4 + c];
      r[row * 4 + c] = sum;
    }
  return r;
}

namespace {

FbxMatrix Translation(FbxVector3 v) { return {1, 0, 0, v.x, 0, 1, 0, v.y, 0, 0, 1, v.z, 0, 0, 0, 1}; }
FbxMatrix Scaling(FbxVector3 v) { return {v.x, 0, 0, 0, 0, v.y, 0, 0, 0, 0, v.z, 0, 0, 0, 0, 1}; }
FbxVector3 Negated(FbxVector3 v) { return {-v.x, -v.y, -v.z}; }

FbxMatrix AxisRotation(int axis, double degrees) {
  const double radians = degrees * (std::numbers::pi / 180);
  const double c = std::cos(radians), s = std::sin(radians);
  switch (axis) {
    case 0: return {1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1};
    case 1: return {c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1};
    default: return {c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  }
}

// A rotation's inverse is its transpose.
FbxMatrix Transposed(const FbxMatrix& m) {
  FbxMatrix t{};
  for (std::size_t r = 0; r < 4; ++r)
    for (std::size_t c = 0; c < 4; ++c) t[c * 4 + r] = m[r * 4 + c];
  return t;
}

// Where a Properties70 "P" keeps its first value, and a Properties60 "Property".
std::uint32_t FirstValue(const FbxDocument& doc, int node) { return doc.nodes[static_cast<std::size_t>(node)].name == "P" ? 4 : 3; }

// An object's name without its class: binary files write "Name\0\1Class", text files
// "Class::Name".
std::string_view BareName(std::string_view full) {
  if (const std::size_t at = full.find(std::string_view("\0\1", 2)); at != std::string_view::npos) return full.substr(0, at);
  if (const std::size_t at = full.find("::"); at != std::string_view::npos) return full.substr(at + 2);
  return full;
}

bool IsNumber(const FbxProperty& p) { return p.type == 'L' || p.type == 'I' || p.type == 'N'; }

class SceneBuilder {
public:
  explicit SceneBuilder(const FbxDocument& doc) : doc_(doc) {}

  FbxScene Build() {
    ReadTemplates();
    ReadObjects();
    ReadConnections();
    ReadSystem();
    PlaceModels();
    return std::move(scene_);
  }

private:
  void Warn(const std::string& what) {
    const std::string message = doc_.fileName + ": " + what;
    if (std::find(scene_.warnings.begin(), scene_.warnings.end(), message) == scene_.warnings.end()) scene_.warnings.push_back(message);
  }

  void ReadTemplates() {
    const int definitions = doc_.Child(0, "Definitions");
    if (definitions < 0) return;
    for (int t = doc_.nodes[static_cast<std::size_t>(definitions)].firstChild; t >= 0; t = doc_.nodes[static_cast<std::size_t>(t)].nextSibling) {
      if (doc_.nodes[static_cast<std::size_t>(t)].name != "ObjectType") continue;
      const FbxProperty* kind = doc_.Property(t, 0);
      const int tmpl = doc_.Child(t, "PropertyTemplate");
      if (kind == nullptr || !doc_.IsText(*kind) || tmpl < 0) continue;
      int block = doc_.Child(tmpl, "Properties70");
      if (block < 0) block = doc_.Child(tmpl, "Properties60");
      if (block >= 0) templates_.try_emplace(doc_.Text(*kind), block);
    }
  }

  void ReadObjects() {
    const int objects = doc_.Child(0, "Objects");
    if (objects < 0) doc_.Fail("the file has no Objects");
    for (int n = doc_.nodes[static_cast<std::size_t>(objects)].firstChild; n >= 0; n = doc_.nodes[static_cast<std::size_t>(n)].nextSibling) {
      const FbxProperty* first = doc_.Property(n, 0);
      if (first == nullptr) continue;
      FbxObject object;
      object.node = n;
      object.kind = doc_.nodes[static_cast<std::size_t>(n)].name;
      const int index = static_cast<int>(scene_.objects.size());
      if (IsNumber(*first)) {
        // Version 7: id, "name", "subclass".
        const FbxProperty* name = doc_.Property(n, 1);
        const FbxProperty* subclass = doc_.Property(n, 2);
        if (name != nullptr && doc_.IsText(*name)) object.name = BareName(doc_.Text(*name));
        if (subclass != nullptr && doc_.IsText(*subclass)) object.subclass = doc_.Text(*subclass);
        if (!by_id_.try_emplace(doc_.Integer(*first), index).second) Warn("two objects share the id " + std::to_string(doc_.Integer(*first)) + "; the second is passed over");
      } else if (doc_.IsText(*first)) {
        // Version 6: "Class::name", "subclass".
        const FbxProperty* subclass = doc_.Property(n, 1);
        object.name = BareName(doc_.Text(*first));
        if (subclass != nullptr && doc_.IsText(*subclass)) object.subclass = doc_.Text(*subclass);
        by_name_.try_emplace(doc_.Text(*first), index);
      } else {
        continue;
      }
      scene_.objects.push_back(object);
      const auto found = templates_.find(object.kind);
      scene_.templates.push_back(found != templates_.end() ? found->second : -1);
      if (object.kind == "Model") {
        model_of_.resize(scene_.objects.size(), -1);
        model_of_[static_cast<std::size_t>(index)] = static_cast<int>(scene_.models.size());
        FbxModel model;
        model.object = index;
        model.parent = -2;  // not connected yet
        // Version 6 keeps a model's mesh inside the model.
        if (doc_.Child(n, "Vertices") >= 0) model.geometry = index;
        if (object.subclass == "Camera") Warn("cameras are not used");
        if (object.subclass == "Light") Warn("lights are not used");
        scene_.models.push_back(std::move(model));
      } else if (object.kind.starts_with("Animation")) {
        Warn("animation is not played");
      } else if (object.kind == "Deformer" && (object.subclass == "Skin" || object.subclass == "Cluster")) {
        Warn("skins are not applied: meshes are shown as they were bound");
      } else if (object.kind == "Deformer" && object.subclass == "BlendShape") {
        Warn("blend shapes are not applied");
      }
    }
    model_of_.resize(scene_.objects.size(), -1);
    scene_.textureOf.assign(scene_.objects.size(), -1);
    scene_.videoOf.assign(scene_.objects.size(), -1);
    const int takes = doc_.Child(0, "Takes");
    if (takes >= 0 && doc_.Child(takes, "Take") >= 0) Warn("animation is not played");
  }

  // The object a connection names; -1 for the scene's root, -2 for one the file does not have.
  int Find(const FbxProperty& p) const {
    if (IsNumber(p)) {
      const std::int64_t id = doc_.Integer(p);
      if (id == 0) return -1;
      const auto found = by_id_.find(id);
      return found != by_id_.end() ? found->second : -2;
    }
    if (!doc_.IsText(p)) return -2;
    const std::string_view name = doc_.Text(p);
    if (name == "Model::Scene" || name == std::string_view("Scene\0\1Model", 12)) return -1;
    const auto found = by_name_.find(name);
    return found != by_name_.end() ? found->second : -2;
  }

  void ReadConnections() {
    const int connections = doc_.Child(0, "Connections");
    if (connections < 0) return;
    for (int c = doc_.nodes[static_cast<std::size_t>(connections)].firstChild; c >= 0; c = doc_.nodes[static_cast<std::size_t>(c)].nextSibling) {
      const std::string_view kind = doc_.nodes[static_cast<std::size_t>(c)].name;
      if (kind != "C" && kind != "Connect") continue;
      const FbxProperty* type = doc_.Property(c, 0);
      const FbxProperty* from = doc_.Property(c, 1);
      const FbxProperty* to = doc_.Property(c, 2);
      if (type == nullptr || from == nullptr || to == nullptr || !doc_.IsText(*type)) continue;
      const int child = Find(*from);
      const int parent = Find(*to);
      if (child < 0 || parent == -2) continue;
      std::string_view property;
      if (const FbxProperty* p = doc_.Property(c, 3); p != nullptr && doc_.IsText(*p)) property = doc_.Text(*p);
      Connect(child, parent, doc_.Text(*type) == "OP" ? property : std::string_view());
    }
  }

  void Connect(int child, int parent, std::string_view property) {
    const FbxObject& c = scene_.objects[static_cast<std::size_t>(child)];
    const FbxObject* p = parent >= 0 ? &scene_.objects[static_cast<std::size_t>(parent)] : nullptr;
    const int parentModel = parent >= 0 ? model_of_[static_cast<std::size_t>(parent)] : -1;
    if (c.kind == "Model") {
      FbxModel& model = scene_.models[static_cast<std::size_t>(model_of_[static_cast<std::size_t>(child)])];
      // A model has one parent; further ones are passed over.
      if (model.parent != -2 || (p != nullptr && parentModel < 0)) return;
      model.parent = parentModel;
      return;
    }
    if (p == nullptr) return;
    if (c.kind == "Geometry" && parentModel >= 0) {
      FbxModel& model = scene_.models[static_cast<std::size_t>(parentModel)];
      if (model.geometry < 0) model.geometry = child;
    } else if (c.kind == "Material" && parentModel >= 0) {
      scene_.models[static_cast<std::size_t>(parentModel)].materials.push_back(child);
    } else if (c.kind == "Texture") {
      if (p->kind == "Material" && (property.empty() || property == "DiffuseColor" || property == "Diffuse")) {
        int& texture = scene_.textureOf[static_cast<std::size_t>(parent)];
        if (texture < 0) texture = child;
      } else if (parentModel >= 0) {
        scene_.models[static_cast<std::size_t>(parentModel)].textures.push_back(child);
      }
    } else if (c.kind == "Video" && p->kind == "Texture") {
      int& video = scene_.videoOf[static_cast<std::size_t>(parent)];
      if (video < 0) video = child;
    } else if (c.kind == "NodeAttribute" && parentModel >= 0) {
      if (c.subclass == "Camera") Warn("cameras are not used");
      if (c.subclass == "Light") Warn("lights are not used");
    }
  }

  void ReadSystem() {
    int settings = doc_.Child(0, "GlobalSettings");
    if (settings < 0) {
      const int objects = doc_.Child(0, "Objects");
      settings = doc_.Child(objects, "GlobalSettings");
    }
    int block = settings >= 0 ? doc_.Child(settings, "Properties70") : -1;
    if (settings >= 0 && block < 0) block = doc_.Child(settings, "Properties60");
    const FbxProperties properties(doc_, block, -1);
    // Without settings the format's own defaults hold: y up, centimetres.
    const auto axis = [&](const char* name, int fallback) {
      const double value = properties.Number(name, fallback);
      return value >= 0 && value <= 2 && value == std::trunc(value) ? static_cast<int>(value) : -1;
    };
    const auto sign = [&](const char* name) { return properties.Number(name, 1) < 0 ? -1.0 : 1.0; };
    int up = axis("UpAxis", 1), front = axis("FrontAxis", 2), coord = axis("CoordAxis", 0);
    if (up < 0 || front < 0 || coord < 0 || up == front || up == coord || front == coord) {
      Warn("its axes (UpAxis, FrontAxis, CoordAxis) are not three different axes; y up is taken");
      up = 1, front = 2, coord = 0;
    }
    FbxMatrix& m = scene_.system.axes;
    m = FbxMatrix{};
    m[15] = 1;
    m[0 * 4 + static_cast<std::size_t>(coord)] = sign("CoordAxisSign");
    m[1 * 4 + static_cast<std::size_t>(up)] = sign("UpAxisSign");
    m[2 * 4 + static_cast<std::size_t>(front)] = sign("FrontAxisSign");
    const double unit = properties.Number("UnitScaleFactor", 1);
    if (!(unit > 0) || !std::isfinite(unit) || unit > 1e9) {
      Warn("its UnitScaleFactor is not a length; centimetres are taken");
      scene_.system.metres = 0.01;
    } else {
      scene_.system.metres = unit / 100;
    }
  }

  void PlaceModels() {
    std::vector<FbxModel>& models = scene_.models;
    // Cycles first: each model's chain of parents must reach the root. state: 0 not seen,
    // 1 on the chain being followed, 2 known to reach the root (or to be unconnected).
    std::vector<std::uint8_t> state(models.size(), 0);
    std::vector<int> chain;
    for (std::size_t m = 0; m < models.size(); ++m) {
      chain.clear();
      int at = static_cast<int>(m);
      while (at >= 0 && state[static_cast<std::size_t>(at)] == 0) {
        state[static_cast<std::size_t>(at)] = 1;
        chain.push_back(at);
        at = models[static_cast<std::size_t>(at)].parent;
      }
      if (at >= 0 && state[static_cast<std::size_t>(at)] == 1)
        doc_.Fail("model \"" + std::string(scene_.objects[static_cast<std::size_t>(models[static_cast<std::size_t>(at)].object)].name) +
                  "\" is its own ancestor (the connections make a cycle)");
      for (const int c : chain) state[static_cast<std::size_t>(c)] = 2;
    }
    for (std::size_t m = 0; m < models.size(); ++m) {
      FbxModel& model = models[m];
      const FbxProperties properties = scene_.PropertiesOf(doc_, model.object);
      model.local = FbxLocalTransform(properties);
      model.geometric = FbxGeometricTransform(properties);
      if (model.parent >= 0)
        models[static_cast<std::size_t>(model.parent)].children.push_back(static_cast<int>(m));
      else if (model.parent == -1)
        scene_.roots.push_back(static_cast<int>(m));
    }
    // Depth first from the roots; models never connected are not part of the scene.
    std::vector<std::pair<int, FbxMatrix>> pending;
    for (auto it = scene_.roots.rbegin(); it != scene_.roots.rend(); ++it) pending.emplace_back(*it, FbxIdentity());
    while (!pending.empty()) {
      const auto [m, parentWorld] = pending.back();
      pending.pop_back();
      FbxModel& model = models[static_cast<std::size_t>(m)];
      model.world = FbxMultiply(parentWorld, model.local);
      for (auto it = model.children.rbegin(); it != model.children.rend(); ++it) pending.emplace_back(*it, model.world);
    }
  }

  const FbxDocument& doc_;
  FbxScene scene_;
  std::unordered_map<std::string_view, int> templates_;
  std::unordered_map<std::int64_t, int> by_id_;
  std::unordered_map<std::string_view, int> by_name_;
  std::vector<int> model_of_;  // per object: its model's index; -1 for other objects
};

}  // namespace

bool FbxProperties::FindIn(int block, std::string_view name, int& node, std::uint32_t& first) const {
  if (block < 0) return false;
  for (int p = doc_.nodes[static_cast<std::size_t>(block)].firstChild; p >= 0; p = doc_.nodes[static_cast<std::size_t>(p)].nextSibling) {
    const FbxProperty* key = doc_.Property(p, 0);
    if (key == nullptr || !doc_.IsText(*key) || doc_.Text(*key) != name) continue;
    node = p;
    first = FirstValue(doc_, p);
    return true;
  }
  return false;
}

bool FbxProperties::Find(std::string_view name, int& node, std::uint32_t& first) const {
  return FindIn(own_, name, node, first) || FindIn(defaults_, name, node, first);
}

bool FbxProperties::Has(std::string_view name) const {
  int node;
  std::uint32_t first;
  return Find(name, node, first);
}

bool FbxProperties::HasOwn(std::string_view name) const {
  int node;
  std::uint32_t first;
  return FindIn(own_, name, node, first);
}

double FbxProperties::Number(std::string_view name, double fallback) const {
  int node;
  std::uint32_t first;
  if (!Find(name, node, first)) return fallback;
  const FbxProperty* value = doc_.Property(node, first);
  if (value == nullptr || doc_.IsText(*value)) return fallback;
  return doc_.Number(*value);
}

FbxVector3 FbxProperties::Vector(std::string_view name, FbxVector3 fallback) const {
  int node;
  std::uint32_t first;
  if (!Find(name, node, first)) return fallback;
  const FbxProperty* x = doc_.Property(node, first);
  const FbxProperty* y = doc_.Property(node, first + 1);
  const FbxProperty* z = doc_.Property(node, first + 2);
  if (x == nullptr || y == nullptr || z == nullptr) return fallback;
  return {doc_.Number(*x), doc_.Number(*y), doc_.Number(*z)};
}

std::string_view FbxProperties::Text(std::string_view name) const {
  int node;
  std::uint32_t first;
  if (!Find(name, node, first)) return {};
  const FbxProperty* value = doc_.Property(node, first);
  return value != nullptr && doc_.IsText(*value) ? doc_.Text(*value) : std::string_view();
}

FbxProperties FbxScene::PropertiesOf(const FbxDocument& doc, int object) const {
  const int node = objects[static_cast<std::size_t>(object)].node;
  int own = doc.Child(node, "Properties70");
  if (own < 0) own = doc.Child(node, "Properties60");
  return FbxProperties(doc, own, templates[static_cast<std::size_t>(object)]);
}

FbxMatrix FbxRotation(FbxVector3 d, int order) {
  const FbxMatrix x = AxisRotation(0, d.x), y = AxisRotation(1, d.y), z = AxisRotation(2, d.z);
  // The first axis named acts first, so it stands rightmost.
  switch (order) {
    case 1: return FbxMultiply(y, FbxMultiply(z, x));
    case 2: return FbxMultiply(x, FbxMultiply(z, y));
    case 3: return FbxMultiply(z, FbxMultiply(x, y));
    case 4: return FbxMultiply(y, FbxMultiply(x, z));
    case 5: return FbxMultiply(x, FbxMultiply(y, z));
    default: return FbxMultiply(z, FbxMultiply(y, x));
  }
}

FbxMatrix FbxLocalTransform(const FbxProperties& p) {
  const FbxVector3 zero{0, 0, 0}, one{1, 1, 1};
  const FbxVector3 rotationPivot = p.Vector("RotationPivot", zero);
  const FbxVector3 scalingPivot = p.Vector("ScalingPivot", zero);
  const double order = p.Number("RotationOrder", 0);
  const FbxMatrix parts[] = {
      Translation(p.Vector("Lcl Translation", zero)),
      Translation(p.Vector("RotationOffset", zero)),
      Translation(rotationPivot),
      FbxRotation(p.Vector("PreRotation", zero), 0),
      FbxRotation(p.Vector("Lcl Rotation", zero), order >= 0 && order <= 5 ? static_cast<int>(order) : 0),
      Transposed(FbxRotation(p.Vector("PostRotation", zero), 0)),
      Translation(Negated(rotationPivot)),
      Translation(p.Vector("ScalingOffset", zero)),
      Translation(scalingPivot),
      Scaling(p.Vector("Lcl Scaling", one)),
      Translation(Negated(scalingPivot)),
  };
  FbxMatrix m = FbxIdentity();
  for (const FbxMatrix& part : parts) m = FbxMultiply(m, part);
  return m;
}

FbxMatrix FbxGeometricTransform(const FbxProperties& p) {
  const FbxVector3 zero{0, 0, 0}, one{1, 1, 1};
  return FbxMultiply(Translation(p.Vector("GeometricTranslation", zero)),
                     FbxMultiply(FbxRotation(p.Vector("GeometricRotation", zero), 0), Scaling(p.Vector("GeometricScaling", one))));
}

FbxScene BuildFbxScene(const FbxDocument& doc) { return SceneBuilder(doc).Build(); }

}  // namespace paseo

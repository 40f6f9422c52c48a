#include "formats/collada/vector_file_collada.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <unordered_map>
#include <unordered_set>

#include "formats/collada/collada_effects.h"
#include "formats/collada/collada_geometry.h"
#include "geometry/column_matrix.h"
#include "models/base_mesh.h"
#include "models/mesh_object.h"
#include "models/model_formats.h"
#include "platform/core/code_page.h"
#include "platform/core/file_open.h"
#include "platform/core/parallel_for.h"
#include "platform/core/stream_bytes.h"
#include "platform/materials/material_library.h"

namespace paseo {

namespace {

using collada::Attribute;
using collada::Child;
using collada::NameOf;
using collada::TextOf;

// A file's vertices and corners, instances included, may not exceed this many, nor this
// multiple of its bytes plus a floor: a small file can otherwise instance one large geometry
// thousands of times and exhaust the memory.
constexpr std::uint64_t kMaxOutputItems = std::uint64_t{1} << 26;
constexpr std::uint64_t kItemsPerInputByte = 8;
constexpr std::uint64_t kItemsFloor = std::uint64_t{1} << 22;
// Nodes visited, instances included, per element of the file (plus a floor): instance_node
// chains can otherwise ask for 2^n visits of empty nodes from n elements.
constexpr std::uint64_t kVisitsPerElement = 16;
// Controllers that lead to controllers (a morph of a skin) are followed this far.
constexpr int kMaxControllerChain = 8;
// Instances (mesh objects) a scene may show.
constexpr std::size_t kMaxInstances = std::size_t{1} << 20;
// Files past either of these are read on several threads; smaller ones would wait longer for
// the threads to start than for their geometries.
constexpr std::size_t kElementsForThreads = 4096;
constexpr std::size_t kBytesForThreads = std::size_t{1} << 20;

using Matrix = ColumnMatrix;

constexpr Matrix kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A matrix from rows of three (the linear part) and a translation.
Matrix FromRows(const double rows[3][3], double tx = 0, double ty = 0, double tz = 0) {
  Matrix m = kIdentity;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[static_cast<std::size_t>(c * 4 + r)] = rows[r][c];
  m[12] = tx, m[13] = ty, m[14] = tz;
  return m;
}

// Turning about a unit-length axis by an angle in degrees (Rodrigues' formula).
Matrix Rotation(double x, double y, double z, double degrees) {
  const double length = std::sqrt(x * x + y * y + z * z);
  if (!(length > 0) || !std::isfinite(length)) return kIdentity;
  x /= length, y /= length, z /= length;
  const double a = degrees * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a), t = 1 - c;
  const double rows[3][3] = {{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
                             {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
                             {t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
  return FromRows(rows);
}

// What lookat means: the node stands at eye, its -z towards interest and its y as near up as
// that allows (the camera convention).
Matrix LookAt(const float* v) {
  const double ex = v[0], ey = v[1], ez = v[2];
  double zx = ex - v[3], zy = ey - v[4], zz = ez - v[5];
  const double zl = std::sqrt(zx * zx + zy * zy + zz * zz);
  if (!(zl > 0)) {
    Matrix at = kIdentity;
    at[12] = ex, at[13] = ey, at[14] = ez;
    return at;
  }
  zx /= zl, zy /= zl, zz /= zl;
  // x = up x z
  double xx = v[7] * zz - v[8] * zy, xy = v[8] * zx - v[6] * zz, xz = v[6] * zy - v[7] * zx;
  const double xl = std::sqrt(xx * xx + xy * xy + xz * xz);
  if (!(xl > 0)) {
    // Up along the view: any side will do, made from an axis that is not along the view.
    xx = std::fabs(zx) < 0.9 ? 1 : 0, xy = std::fabs(zx) < 0.9 ? 0 : 1, xz = 0;
    const double tx = xy * zz - xz * zy, ty = xz * zx - xx * zz, tz = xx * zy - xy * zx;
    const double tl = std::sqrt(tx * tx + ty * ty + tz * tz);
    xx = tx / tl, xy = ty / tl, xz = tz / tl;
  } else {
    xx /= xl, xy /= xl, xz /= xl;
  }
  const double yx = zy * xz - zz * xy, yy = zz * xx - zx * xz, yz = zx * xy - zy * xx;
  const double rows[3][3] = {{xx, yx, zx}, {xy, yy, zy}, {xz, yz, zz}};
  return FromRows(rows, ex, ey, ez);
}

TAffineVector Normalised(double x, double y, double z) {
  const double length = std::sqrt(x * x + y * y + z * z);
  if (!(length > 0) || !std::isfinite(length)) return {0, 0, 0};
  return {static_cast<float>(x / length), static_cast<float>(y / length), static_cast<float>(z / length)};
}

// One load: the scene's nodes walked with their world transforms, each geometry read once per
// set of texture coordinates its instances ask for, each material made once.
class Loader {
public:
  Loader(TCOLLADAVectorFile& reader, const collada::Document& doc, std::uint64_t inputBytes)
      : reader_(reader), owner_(reader.Owner()), doc_(doc), file_(reader.SourceName()),
        item_budget_(std::min(kMaxOutputItems, inputBytes * kItemsPerInputByte + kItemsFloor)),
        visit_budget_(doc.ElementCount() * kVisitsPerElement + 4096), warn_([this](const std::string& m) { Warn(m); }) {
    const std::size_t slash = file_.find_last_of("/\\");
    folder_ = slash == std::string::npos ? std::string() : file_.substr(0, slash + 1);
  }

  void Run() {
    const Matrix root = AssetTransform();
    pugi::xml_node scene = doc_.ByUrl(Attribute(Child(Child(doc_.Root(), "scene"), "instance_visual_scene"), "url"));
    if (!scene || NameOf(scene) != "visual_scene") scene = Child(Child(doc_.Root(), "library_visual_scenes"), "visual_scene");
    if (!scene) {
      Warn(file_ + ": the file has no visual scene; nothing is shown");
      return;
    }
    for (pugi::xml_node node = scene.first_child(); node; node = node.next_sibling())
      if (node.type() == pugi::node_element && NameOf(node) == "node") Node(node, root, 1);
    Build();
  }

private:
  // The root's unit and up axis as one transform that makes the scene metres, y up.
  Matrix AssetTransform() {
    const pugi::xml_node asset = Child(doc_.Root(), "asset");
    double metres = 1;
    if (const pugi::xml_node unit = Child(asset, "unit")) {
      float meter = 1;
      const std::string_view text = Attribute(unit, "meter");
      if (!text.empty() && (!collada::ReadFixedFloats(text, &meter, 1) || !(meter > 0)))
        doc_.Fail("its unit (meter=" + collada::Quoted(text, 32) + ") is not a positive number");
      metres = meter;
    }
    const std::string_view up = TextOf(Child(asset, "up_axis"));
    Matrix turn = kIdentity;
    if (up == "Z_UP") {
      // (x, y, z) to (x, z, -y): a rotation, nothing mirrored.
      const double rows[3][3] = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
      turn = FromRows(rows);
    } else if (up == "X_UP") {
      // (x, y, z) to (-y, x, z).
      const double rows[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
      turn = FromRows(rows);
    } else if (!up.empty() && up != "Y_UP") {
      Warn(file_ + ": up axis " + collada::Quoted(up, 32) + " is none of X_UP, Y_UP, Z_UP; y is taken as up");
    }
    Matrix scale = kIdentity;
    scale[0] = scale[5] = scale[10] = metres;
    return Multiply(turn, scale);
  }

  // A node's own transform: its transform elements multiplied in the order written.
  Matrix LocalTransform(pugi::xml_node node) {
    Matrix local = kIdentity;
    for (pugi::xml_node part = node.first_child(); part; part = part.next_sibling()) {
      if (part.type() != pugi::node_element) continue;
      const std::string_view kind = NameOf(part);
      float v[16];
      Matrix m;
      const auto read = [&](int count) {
        if (!collada::ReadFixedFloats(TextOf(part), v, count))
          doc_.Fail("node " + collada::Quoted(Attribute(node, "id"), 64) + ": <" + std::string(kind) + "> does not hold " +
                    std::to_string(count) + " numbers");
      };
      if (kind == "matrix") {
        read(16);
        // Written row by row.
        for (int r = 0; r < 4; ++r)
          for (int c = 0; c < 4; ++c) m[static_cast<std::size_t>(c * 4 + r)] = v[r * 4 + c];
      } else if (kind == "translate") {
        read(3);
        m = kIdentity;
        m[12] = v[0], m[13] = v[1], m[14] = v[2];
      } else if (kind == "rotate") {
        read(4);
        m = Rotation(v[0], v[1], v[2], v[3]);
      } else if (kind == "scale") {
        read(3);
        m = kIdentity;
        m[0] = v[0], m[5] = v[1], m[10] = v[2];
      } else if (kind == "lookat") {
        read(9);
        m = LookAt(v);
      } else if (kind == "skew") {
        Warn(file_ + ": <skew> transforms are not applied");
        continue;
      } else {
        continue;
      }
      local = Multiply(local, m);
    }
    return local;
  }

  void Node(pugi::xml_node node, const Matrix& parent, int depth) {
    if (depth > collada::kMaxDepth) doc_.Fail("nodes nest more than " + std::to_string(collada::kMaxDepth) + " deep");
    if (++visits_ > visit_budget_) doc_.Fail("the scene instances its nodes more often than the file can hold");
    const void* self = node.internal_object();
    if (std::find(path_.begin(), path_.end(), self) != path_.end())
      doc_.Fail("node " + collada::Quoted(Attribute(node, "id"), 64) + " is instanced inside itself");
    path_.push_back(self);
    const Matrix world = Multiply(parent, LocalTransform(node));
    for (pugi::xml_node part = node.first_child(); part; part = part.next_sibling()) {
      if (part.type() != pugi::node_element) continue;
      const std::string_view kind = NameOf(part);
      if (kind == "node") {
        Node(part, world, depth + 1);
      } else if (kind == "instance_node") {
        const pugi::xml_node target = doc_.ByUrl(Attribute(part, "url"));
        if (!target || NameOf(target) != "node") {
          Warn(file_ + ": instance_node " + collada::Quoted(Attribute(part, "url"), 64) + " names no node of the file");
          continue;
        }
        Node(target, world, depth + 1);
      } else if (kind == "instance_geometry") {
        const pugi::xml_node geometry = doc_.ByUrl(Attribute(part, "url"));
        if (!geometry || NameOf(geometry) != "geometry") {
          Warn(file_ + ": instance_geometry " + collada::Quoted(Attribute(part, "url"), 64) + " names no geometry of the file");
          continue;
        }
        Instance(geometry, Child(part, "bind_material"), world, node);
      } else if (kind == "instance_controller") {
        const pugi::xml_node geometry = ControlledGeometry(Attribute(part, "url"));
        if (!geometry) {
          Warn(file_ + ": instance_controller " + collada::Quoted(Attribute(part, "url"), 64) + " leads to no geometry of the file");
          continue;
        }
        Instance(geometry, Child(part, "bind_material"), world, node);
      }
    }
    path_.pop_back();
  }

  // The geometry a controller deforms: a skin's source or a morph's base, through controllers of
  // controllers. It is shown undeformed where the instance's node places it (the skin's joints
  // and bind shape are not applied), as other viewers show a skinned model without its
  // animation.
  pugi::xml_node ControlledGeometry(std::string_view url) {
    for (int step = 0; step < kMaxControllerChain; ++step) {
      const pugi::xml_node element = doc_.ByUrl(url);
      if (!element) return {};
      if (NameOf(element) == "geometry") return element;
      if (NameOf(element) != "controller") return {};
      if (const pugi::xml_node skin = Child(element, "skin"))
        url = Attribute(skin, "source");
      else if (const pugi::xml_node morph = Child(element, "morph"))
        url = Attribute(morph, "source");
      else
        return {};
    }
    return {};
  }

  // What an instance binds: material symbols to <material> elements, and texture coordinate
  // names to sets.
  struct Binding {
    std::vector<std::pair<std::string, pugi::xml_node>> materials;
    std::vector<std::pair<std::string, int>> sets;  // (symbol + '\n' + semantic, input set)
  };

  Binding BindingOf(pugi::xml_node bindMaterial) {
    Binding binding;
    for (pugi::xml_node instance = Child(Child(bindMaterial, "technique_common"), "instance_material"); instance;
         instance = instance.next_sibling()) {
      if (instance.type() != pugi::node_element || NameOf(instance) != "instance_material") continue;
      const std::string symbol(Attribute(instance, "symbol"));
      const pugi::xml_node material = doc_.ByUrl(Attribute(instance, "target"));
      if (material && NameOf(material) == "material") binding.materials.emplace_back(symbol, material);
      for (pugi::xml_node input = instance.first_child(); input; input = input.next_sibling()) {
        if (input.type() != pugi::node_element || NameOf(input) != "bind_vertex_input") continue;
        std::int64_t set = 0;
        if (!collada::ReadCount(input, "input_set", set)) continue;
        binding.sets.emplace_back(symbol + '\n' + std::string(Attribute(input, "semantic")), static_cast<int>(std::min<std::int64_t>(set, 1 << 20)));
      }
    }
    return binding;
  }

  // The material of a symbol: the one the instance binds, else a material whose id the symbol
  // is (some exporters write no binding).
  pugi::xml_node MaterialOf(const Binding& binding, std::string_view symbol) const {
    for (const auto& [bound, material] : binding.materials)
      if (bound == symbol) return material;
    const pugi::xml_node material = doc_.ById(symbol);
    return material && NameOf(material) == "material" ? material : pugi::xml_node();
  }

  const collada::Look& LookOf(pugi::xml_node material) {
    const auto found = looks_.find(material.internal_object());
    if (found != looks_.end()) return found->second;
    return looks_.emplace(material.internal_object(), collada::ReadLook(doc_, material, warn_)).first->second;
  }

  // An instance to show once the geometries are read: where, with which materials.
  struct Planned {
    std::size_t job;  // the geometry's reading
    pugi::xml_node geometry;
    pugi::xml_node bindMaterial;
    pugi::xml_node node;  // the node that names the mesh object
    Matrix world;
  };
  // A geometry read once for the texture coordinate sets its instances' materials ask for.
  struct Job {
    pugi::xml_node geometry;
    std::vector<std::pair<std::string, int>> sets;  // per bound symbol: the set its texture reads
    collada::Geometry result;
    std::vector<std::string> warnings;
  };

  void Instance(pugi::xml_node geometryElement, pugi::xml_node bindMaterial, const Matrix& m, pugi::xml_node node) {
    // Each instance is a mesh object: past this many the scene is no walkthrough's (and its
    // plan would fill the memory before the geometries' sizes are known).
    if (planned_.size() >= kMaxInstances) doc_.Fail("the scene shows more than " + std::to_string(kMaxInstances) + " instances");
    const Binding binding = BindingOf(bindMaterial);
    // The set each bound symbol's texture reads (decided here, where the materials' looks are
    // read; the geometries are read on other threads).
    std::vector<std::pair<std::string, int>> sets;
    for (const auto& [symbol, material] : binding.materials) {
      const std::string& texcoord = LookOf(material).texcoord;
      for (const auto& [name, set] : binding.sets)
        if (name == symbol + '\n' + texcoord) sets.emplace_back(symbol, set);
    }
    std::string key = std::to_string(reinterpret_cast<std::uintptr_t>(geometryElement.internal_object()));
    for (const auto& [symbol, set] : sets) key.append(1, ' ').append(symbol).append(1, '=').append(std::to_string(set));
    auto found = job_of_.find(key);
    if (found == job_of_.end()) {
      found = job_of_.emplace(key, jobs_.size()).first;
      jobs_.push_back({geometryElement, std::move(sets), {}, {}});
    }
    planned_.push_back({found->second, geometryElement, bindMaterial, node, m});
  }

  // Reads every geometry the scene shows, side by side when the file is large, then makes the
  // mesh objects in the scene's order and fills them side by side.
  void Build() {
    const unsigned threads = doc_.ElementCount() > kElementsForThreads || doc_.Bytes() > kBytesForThreads ? ReaderThreads() : 1;
    ParallelFor(jobs_.size(), threads, [&](std::size_t j) {
      Job& job = jobs_[j];
      const collada::TexCoordSetOf setOf = [&job](std::string_view symbol) {
        for (const auto& [bound, set] : job.sets)
          if (bound == symbol) return set;
        return -1;
      };
      job.result = collada::ReadGeometry(doc_, job.geometry, setOf, [&job](const std::string& m) { job.warnings.push_back(m); });
    });
    for (const Job& job : jobs_)
      for (const std::string& warning : job.warnings) Warn(warning);

    struct Fill {
      TMeshObject* object;
      const Planned* instance;
    };
    // Everything is checked before the first mesh object is made: a refused file leaves none.
    for (const Planned& instance : planned_) {
      const collada::Geometry& geometry = jobs_[instance.job].result;
      const std::uint64_t items = geometry.positions.size() + geometry.CornerCount();
      if (items > item_budget_) doc_.Fail("the scene shows more vertices than the file can hold");
      item_budget_ -= items;
    }
    std::vector<Fill> fills;
    for (const Planned& instance : planned_) {
      const collada::Geometry& geometry = jobs_[instance.job].result;
      if (geometry.CornerCount() == 0) continue;
      TMeshObject& mo = TMeshObject::CreateAttached(owner_.MeshObjects);
      std::string name(Attribute(instance.node, "name"));
      if (name.empty()) name = Attribute(instance.node, "id");
      if (name.empty()) name = Attribute(instance.geometry, "name");
      if (name.empty()) name = Attribute(instance.geometry, "id");
      mo.MeshName = Utf8ToCp1252(name);
      mo.Layout = mlFaceGroups;
      const Binding binding = BindingOf(instance.bindMaterial);
      for (const collada::Geometry::Group& source : geometry.groups) {
        if (source.corners.empty()) continue;
        auto& group = TFGVertexIndexList::CreateAttached(mo.FaceGroupList);
        group.MaterialKey = MaterialKey(MaterialOf(binding, source.symbol));
      }
      fills.push_back({&mo, &instance});
    }
    ParallelFor(fills.size(), threads,
                [&](std::size_t f) { FillMeshObject(*fills[f].object, jobs_[fills[f].instance->job].result, fills[f].instance->world); });
  }

  // A mesh object's vertices and corners: the geometry's, placed by the instance's transform.
  void FillMeshObject(TMeshObject& mo, const collada::Geometry& geometry, const Matrix& m) const {
    // Normals turn by the cofactors of the linear part (the inverse transpose times the
    // determinant); a mirroring transform also turns the corners round so that faces keep
    // facing out.
    const double a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], k = m[10];
    const double cof[9] = {e * k - f * h, -(d * k - f * g), d * h - e * g,  -(b * k - c * h), a * k - c * g,
                           -(a * h - b * g), b * f - c * e,  -(a * f - c * d), a * e - b * d};
    const double det = a * cof[0] + b * cof[1] + c * cof[2];
    const double sign = (det < 0 ? -1 : 1) * (reader_.NormalsOrientation() == mnoInvert ? -1 : 1);
    const int count = static_cast<int>(geometry.positions.size());
    mo.Positions.SetCount(count);
    mo.VertexNormals.SetCount(count);
    TAffineVector* positions = mo.Positions.Data();
    TAffineVector* normals = mo.VertexNormals.Data();
    for (int v = 0; v < count; ++v) {
      const TAffineVector& p = geometry.positions[static_cast<std::size_t>(v)];
      const double x = p.x, y = p.y, z = p.z;
      positions[v] = {static_cast<float>(m[0] * x + m[4] * y + m[8] * z + m[12]), static_cast<float>(m[1] * x + m[5] * y + m[9] * z + m[13]),
                      static_cast<float>(m[2] * x + m[6] * y + m[10] * z + m[14])};
      const TAffineVector& n = geometry.normals[static_cast<std::size_t>(v)];
      normals[v] = Normalised(sign * (cof[0] * n.x + cof[1] * n.y + cof[2] * n.z), sign * (cof[3] * n.x + cof[4] * n.y + cof[5] * n.z),
                              sign * (cof[6] * n.x + cof[7] * n.y + cof[8] * n.z));
    }
    if (!geometry.texCoords.empty()) {
      mo.TexturePoints.SetCount(count);
      TAffineVector* tex = mo.TexturePoints.Data();
      for (int v = 0; v < count; ++v) tex[v] = {geometry.texCoords[static_cast<std::size_t>(v)].s, geometry.texCoords[static_cast<std::size_t>(v)].t, 0};
    }
    int made = 0;
    for (const collada::Geometry::Group& source : geometry.groups) {
      if (source.corners.empty()) continue;
      auto& group = static_cast<TFGVertexIndexList&>(*mo.FaceGroupList.ItemAt(made++));
      group.PositionIndices.SetCount(static_cast<int>(source.corners.size()));
      std::int32_t* out = group.PositionIndices.Data();
      std::copy(source.corners.begin(), source.corners.end(), out);
      if (det < 0)
        for (std::size_t i = 0; i + 2 < source.corners.size(); i += 3) std::swap(out[i + 1], out[i + 2]);
    }
  }

  // The library material of a <material>, made on first use; "" for none (the default look).
  std::string MaterialKey(pugi::xml_node material) {
    TMaterialLibrary* library = owner_.MaterialLibrary();
    if (!material || library == nullptr) return std::string();
    const auto found = material_keys_.find(material.internal_object());
    if (found != material_keys_.end()) return found->second;
    std::string name(Attribute(material, "name"));
    if (name.empty()) name = Attribute(material, "id");
    name = Utf8ToCp1252(name);
    // Two materials of one name keep their own looks: the later one gets a number.
    if (taken_names_.contains(name)) {
      const std::string base = name;
      for (int k = 2; taken_names_.contains(name); ++k) name = std::string(base).append(1, '_').append(std::to_string(k));
    }
    taken_names_.insert(name);
    material_keys_.emplace(material.internal_object(), name);
    if (library->MaterialByName(name) != nullptr) return name;

    const collada::Look& look = LookOf(material);
    TLibMaterial& made = library->Materials().Add();
    made.SetName(name);
    TMaterial& surface = made.Material();
    TFaceProperties& front = surface.FrontProperties();
    front.SetDiffuse({look.diffuse.x, look.diffuse.y, look.diffuse.z, look.opacity});
    front.SetAmbient({look.ambient.x, look.ambient.y, look.ambient.z, 1});
    front.SetSpecular({look.specular.x, look.specular.y, look.specular.z, 1});
    front.SetEmission({look.emission.x, look.emission.y, look.emission.z, 1});
    // COLLADA's exponent is the renderer's shininess, within its range.
    front.SetShininess(static_cast<std::int32_t>(std::lround(std::clamp(look.shininess, 0.0f, static_cast<float>(kMaxShininess)))));
    surface.BackProperties().Assign(front);
    if (look.opacity < 1) surface.SetBlendingMode(bmTransparency);
    if (look.unlit) surface.SetMaterialOptions({moNoLighting});
    if (!look.image.empty()) LoadPicture(surface, look.image);
    return name;
  }

  void LoadPicture(TMaterial& surface, const std::string& uri) {
    const std::string path = folder_ + collada::PictureNameBeside(uri);
    if (failed_pictures_.contains(path)) return;
    TTexture& texture = surface.Texture();
    try {
      texture.Image().LoadFromFile(path);
    } catch (const ETexture& error) {
      // The material keeps its colours; whether that is worth more than a warning is the
      // caller's to judge.
      failed_pictures_.insert(path);
      Warn(error.what(), pkPictureNotLoaded, error.File());
      return;
    }
    texture.SetDisabled(false);
    texture.SetTextureMode(tmModulate);
  }

  void Warn(const std::string& message, TProblemKind kind = pkOther, const std::string& file = {}) {
    // One warning of a kind per file.
    if (!warned_.insert(message).second) return;
    owner_.AddLoadWarning(message, kind, file);
  }

  TCOLLADAVectorFile& reader_;
  TBaseMesh& owner_;
  const collada::Document& doc_;
  const std::string& file_;
  std::string folder_;
  std::uint64_t item_budget_;
  std::uint64_t visit_budget_;
  std::uint64_t visits_ = 0;
  collada::WarnFunction warn_;
  std::vector<const void*> path_;
  std::vector<Job> jobs_;
  std::unordered_map<std::string, std::size_t> job_of_;
  std::vector<Planned> planned_;
  std::unordered_map<const void*, collada::Look> looks_;
  std::unordered_map<const void*, std::string> material_keys_;
  std::unordered_set<std::string> taken_names_;
  std::unordered_set<std::string> failed_pictures_;
  std::unordered_set<std::string> warned_;
};

}  // namespace

void TCOLLADAVectorFile::ReadModelStream(TStream& stream) {
  if (stream.Size() - stream.Position() > static_cast<std::int64_t>(collada::kMaxFileBytes))
    throw ECOLLADAError(SourceName() + ": the file is too large");
  const TStreamBytes bytes(stream, collada::kMaxFileBytes, true);
  const collada::Document doc(bytes.MutableData(), bytes.View().size(), SourceName());
  Loader(*this, doc, bytes.View().size()).Run();
}

void RegisterCOLLADAModule() { RegisterModelFormat("dae", "COLLADA files", TCOLLADAVectorFile::Class()); }

}  // namespace paseo

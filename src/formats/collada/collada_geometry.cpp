#include "formats/collada/collada_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <span>
#include <unordered_map>

#include "geometry/polygon_triangulation.h"

namespace paseo::collada {

namespace {

// Inputs may sit this many places apart in a primitive's index tuples; exporters use a handful.
constexpr std::int64_t kMaxOffset = 4096;
// A position's chain of vertices (one per normal and texture coordinate it is seen with) is
// searched this far; past it a corner gets a vertex of its own, so that a hostile file of one
// position and a million normals costs no more than a million vertices.
constexpr int kMaxChain = 64;

// A <source>'s floats as its accessor reads them: items of stride floats from offset, each
// component at its slot in the item (-1: the accessor names fewer components; read as 0).
struct Source {
  std::vector<float> values;
  std::int64_t count = 0;
  std::int64_t stride = 1;
  std::int64_t offset = 0;
  int slots[3] = {-1, -1, -1};

  float At(std::int64_t item, int component) const {
    const int slot = slots[component];
    return slot < 0 ? 0.0f : values[static_cast<std::size_t>(offset + item * stride + slot)];
  }
};

// Where a primitive's corners find one kind of data: the source and the place in each tuple.
struct Feed {
  const Source* source = nullptr;
  std::int64_t offset = 0;
};

class GeometryReader {
public:
  GeometryReader(const Document& doc, pugi::xml_node geometry, const TexCoordSetOf& setOf, const WarnFunction& warn)
      : doc_(doc), geometry_(geometry), set_of_(setOf), warn_(warn) {
    label_ = "geometry \"" + std::string(Attribute(geometry, "id").substr(0, 64)) + "\"";
  }

  Geometry Read() {
    const pugi::xml_node mesh = Child(geometry_, "mesh");
    if (!mesh) {
      // convex_mesh, spline, brep: no triangles to draw.
      warn_(doc_.FileName() + ": " + label_ + " is no mesh (convex meshes, splines and B-reps are not drawn)");
      return std::move(out_);
    }
    for (pugi::xml_node primitive = mesh.first_child(); primitive; primitive = primitive.next_sibling()) {
      if (primitive.type() != pugi::node_element) continue;
      const std::string_view kind = NameOf(primitive);
      if (kind == "source" || kind == "vertices" || kind == "extra") continue;
      if (kind == "lines" || kind == "linestrips") {
        warn_(doc_.FileName() + ": lines are not drawn; they were passed over");
        continue;
      }
      if (kind != "triangles" && kind != "polylist" && kind != "polygons" && kind != "trifans" && kind != "tristrips") {
        warn_(doc_.FileName() + ": <" + std::string(kind) + "> of " + label_ + " is not drawn");
        continue;
      }
      Primitive(primitive, kind);
    }
    if (!has_normals_ || !unset_.empty()) BuildNormals();
    return std::move(out_);
  }

private:
  [[noreturn]] void Fail(const std::string& what) const { doc_.Fail(label_ + ": " + what); }

  const Source& SourceOf(std::string_view url, std::string_view semantic) {
    const pugi::xml_node element = doc_.ByUrl(url);
    if (!element || NameOf(element) != "source")
      Fail("input " + std::string(semantic) + " names \"" + std::string(url.substr(0, 64)) + "\", which is no source in the file");
    const auto cached = sources_.find(element.internal_object());
    if (cached != sources_.end()) return *cached->second;
    auto source = std::make_unique<Source>();
    const pugi::xml_node array = Child(element, "float_array");
    if (!array) Fail("source \"" + std::string(Attribute(element, "id")) + "\" has no float_array");
    std::int64_t expected = 0;
    ReadCount(array, "count", expected);
    ReadFloats(doc_, array, source->values, expected);
    const pugi::xml_node accessor = Child(Child(element, "technique_common"), "accessor");
    std::int64_t params = 0;
    if (accessor) {
      if (!ReadCount(accessor, "count", source->count)) Fail("an accessor has no count");
      if (!Attribute(accessor, "stride").empty() && !ReadCount(accessor, "stride", source->stride)) Fail("an accessor's stride is no count");
      if (!Attribute(accessor, "offset").empty() && !ReadCount(accessor, "offset", source->offset)) Fail("an accessor's offset is no count");
      if (source->stride < 1) Fail("an accessor's stride is 0");
      // Named parameters are read, in order; a parameter without a name holds a place that is
      // not read.
      int named = 0;
      for (pugi::xml_node param = accessor.first_child(); param; param = param.next_sibling()) {
        if (param.type() != pugi::node_element || NameOf(param) != "param") continue;
        if (!Attribute(param, "name").empty() && named < 3) source->slots[named++] = static_cast<int>(std::min<std::int64_t>(params, 1 << 20));
        ++params;
      }
    } else {
      source->count = static_cast<std::int64_t>(source->values.size());
    }
    if (params == 0)
      for (int c = 0; c < 3; ++c) source->slots[c] = c < source->stride ? c : -1;
    for (const int slot : source->slots)
      if (slot >= source->stride) Fail("an accessor reads past its stride");
    // The last item's last component must be inside the array.
    if (source->count > 0) {
      const int last = *std::max_element(std::begin(source->slots), std::end(source->slots));
      const std::int64_t end = source->offset + (source->count - 1) * source->stride + std::max(last, 0);
      if (end >= static_cast<std::int64_t>(source->values.size()))
        Fail("source \"" + std::string(Attribute(element, "id")) + "\" reads " + std::to_string(source->count) + " items past its " +
             std::to_string(source->values.size()) + " numbers");
    }
    const Source& kept = *source;
    sources_.emplace(element.internal_object(), std::move(source));
    return kept;
  }

  std::int64_t OffsetOf(pugi::xml_node input) const {
    std::int64_t offset = 0;
    if (!Attribute(input, "offset").empty() && (!ReadCount(input, "offset", offset) || offset > kMaxOffset))
      Fail("an input's offset is no count up to " + std::to_string(kMaxOffset));
    return offset;
  }

  void Primitive(pugi::xml_node primitive, std::string_view kind) {
    const std::string symbol(Attribute(primitive, "material"));
    const int wantedSet = set_of_ ? set_of_(symbol) : -1;
    Feed position, normal, tex;
    std::int64_t texSet = -1;
    std::int64_t tuple = 1;
    bool texAtVertex = false;
    for (pugi::xml_node input = primitive.first_child(); input; input = input.next_sibling()) {
      if (input.type() != pugi::node_element || NameOf(input) != "input") continue;
      const std::string_view semantic = Attribute(input, "semantic");
      const std::int64_t offset = OffsetOf(input);
      tuple = std::max(tuple, offset + 1);
      if (semantic == "VERTEX") {
        const pugi::xml_node vertices = doc_.ByUrl(Attribute(input, "source"));
        if (!vertices || NameOf(vertices) != "vertices") Fail("input VERTEX names no <vertices> of the file");
        for (pugi::xml_node shared = vertices.first_child(); shared; shared = shared.next_sibling()) {
          if (shared.type() != pugi::node_element || NameOf(shared) != "input") continue;
          const std::string_view what = Attribute(shared, "semantic");
          if (what == "POSITION") position = {&SourceOf(Attribute(shared, "source"), what), offset};
          if (what == "NORMAL" && normal.source == nullptr) normal = {&SourceOf(Attribute(shared, "source"), what), offset};
          if (what == "TEXCOORD" && tex.source == nullptr) {
            tex = {&SourceOf(Attribute(shared, "source"), what), offset};
            texAtVertex = true;
          }
        }
      } else if (semantic == "NORMAL") {
        normal = {&SourceOf(Attribute(input, "source"), semantic), offset};
      } else if (semantic == "TEXCOORD") {
        std::int64_t set = 0;
        if (!Attribute(input, "set").empty() && !ReadCount(input, "set", set)) Fail("an input's set is no count");
        // The set the material asks for; else the lowest one. The primitive's own coordinates
        // come before those of its vertices.
        bool take = tex.source == nullptr || texAtVertex;
        if (!take && texSet != wantedSet) take = set == wantedSet || set < texSet;
        if (take) {
          tex = {&SourceOf(Attribute(input, "source"), semantic), offset};
          texSet = set;
          texAtVertex = false;
        }
      }
    }
    if (position.source == nullptr) Fail("a <" + std::string(kind) + "> has no positions (VERTEX input with POSITION)");
    // The first primitive decides whether the geometry has normals and texture coordinates. A
    // later one without normals gets built ones where the others keep theirs; one without
    // coordinates gets zeros; coordinates of a later one where the first has none are not used.
    if (!first_primitive_done_) {
      has_normals_ = normal.source != nullptr;
      has_tex_ = tex.source != nullptr;
      first_primitive_done_ = true;
    }
    if (!has_normals_) normal.source = nullptr;
    if (!has_tex_) tex.source = nullptr;
    if (position.source != slot_source_) {
      // Another primitive reading other positions: the chains start again (vertices stay).
      slots_.assign(static_cast<std::size_t>(position.source->count), -1);
      slot_source_ = position.source;
      // Most geometries have about one vertex per position.
      const std::size_t expected = out_.positions.size() + static_cast<std::size_t>(position.source->count);
      out_.positions.reserve(expected);
      chain_.reserve(expected);
      if (has_normals_) out_.normals.reserve(expected);
      if (has_tex_) out_.texCoords.reserve(expected);
    }

    current_ = &GroupOf(symbol);
    feeds_ = {position, normal, tex};
    tuple_ = tuple;

    if (kind == "triangles") {
      const pugi::xml_node p = Child(primitive, "p");
      if (!p) return;
      // Read a few thousand triangles at a time: a list of millions need not be held whole.
      std::int64_t count = 0;
      ReadCount(primitive, "count", count);
      current_->corners.reserve(current_->corners.size() + static_cast<std::size_t>(std::min<std::int64_t>(count, 1 << 20)) * 3);
      IndexReader reader(doc_, p);
      const std::size_t piece = 3 * 4096 * static_cast<std::size_t>(tuple);
      std::size_t total = 0;
      while (true) {
        indices_.clear();
        const std::size_t read = reader.Read(indices_, piece);
        total += read;
        const std::size_t corners = read / static_cast<std::size_t>(tuple);
        for (std::size_t k = 0; k < corners; ++k) current_->corners.push_back(VertexOf(k));
        if (read < piece) break;
      }
      if (total % static_cast<std::size_t>(tuple) != 0) Fail("a <triangles>' <p> does not hold whole corners");
      if (total / static_cast<std::size_t>(tuple) % 3 != 0) Fail("a <triangles>' <p> does not hold whole triangles");
      return;
    }
    if (kind == "polylist") {
      const pugi::xml_node p = Child(primitive, "p");
      if (!p) return;
      ReadIndices(doc_, p, indices_);
      if (indices_.size() % static_cast<std::size_t>(tuple) != 0) Fail("a <" + std::string(kind) + ">'s <p> does not hold whole corners");
      const std::size_t corners = indices_.size() / static_cast<std::size_t>(tuple);
      const pugi::xml_node vcount = Child(primitive, "vcount");
      if (!vcount) Fail("a <polylist> has no <vcount>");
      std::vector<std::int32_t> sizes;
      ReadIndices(doc_, vcount, sizes);
      std::size_t at = 0;
      for (const std::int32_t n : sizes) {
        if (static_cast<std::size_t>(n) > corners - at) Fail("a <polylist>'s <vcount> counts more corners than its <p> holds");
        Polygon(at, static_cast<std::size_t>(n));
        at += static_cast<std::size_t>(n);
      }
      if (at != corners) Fail("a <polylist>'s <p> holds more corners than its <vcount> counts");
      return;
    }
    for (pugi::xml_node p = primitive.first_child(); p; p = p.next_sibling()) {
      if (p.type() != pugi::node_element) continue;
      pugi::xml_node list = p;
      if (NameOf(p) == "ph") {
        // A polygon with holes: its outline is drawn; the holes would need the outline cut.
        warn_(doc_.FileName() + ": holes of polygons are not cut out");
        list = Child(p, "p");
      } else if (NameOf(p) != "p") {
        continue;
      }
      if (!list) continue;
      ReadIndices(doc_, list, indices_);
      if (indices_.size() % static_cast<std::size_t>(tuple) != 0) Fail("a <" + std::string(kind) + ">'s <p> does not hold whole corners");
      const std::size_t corners = indices_.size() / static_cast<std::size_t>(tuple);
      if (kind == "polygons") {
        Polygon(0, corners);
      } else if (kind == "trifans") {
        for (std::size_t k = 1; k + 1 < corners; ++k) Triangle(VertexOf(0), VertexOf(k), VertexOf(k + 1));
      } else {
        // A strip's odd triangles are turned round to keep the winding.
        for (std::size_t k = 0; k + 2 < corners; ++k) {
          if (k % 2 == 0)
            Triangle(VertexOf(k), VertexOf(k + 1), VertexOf(k + 2));
          else
            Triangle(VertexOf(k + 1), VertexOf(k), VertexOf(k + 2));
        }
      }
    }
  }

  Geometry::Group& GroupOf(const std::string& symbol) {
    for (Geometry::Group& group : out_.groups)
      if (group.symbol == symbol) return group;
    out_.groups.push_back({symbol, {}});
    return out_.groups.back();
  }

  void Triangle(std::int32_t a, std::int32_t b, std::int32_t c) {
    current_->corners.push_back(a);
    current_->corners.push_back(b);
    current_->corners.push_back(c);
  }

  // The corners [first, first + n) of indices_ as a polygon: split into triangles by ear
  // clipping in its plane. Fewer than three corners draw nothing.
  void Polygon(std::size_t first, std::size_t n) {
    if (n < 3) return;
    if (n == 3) {
      Triangle(VertexOf(first), VertexOf(first + 1), VertexOf(first + 2));
      return;
    }
    polygon_vertices_.clear();
    polygon_points_.clear();
    for (std::size_t k = 0; k < n; ++k) {
      polygon_vertices_.push_back(VertexOf(first + k));
      polygon_points_.push_back(out_.positions[static_cast<std::size_t>(polygon_vertices_.back())]);
    }
    polygon_triangles_.clear();
    TriangulatePolygon(polygon_points_, polygon_triangles_, scratch_);
    for (const std::int32_t k : polygon_triangles_) current_->corners.push_back(polygon_vertices_[static_cast<std::size_t>(k)]);
  }

  std::int32_t IndexAt(std::size_t corner, const Feed& feed, const char* what) const {
    const std::int32_t i = indices_[corner * static_cast<std::size_t>(tuple_) + static_cast<std::size_t>(feed.offset)];
    if (i >= feed.source->count)
      Fail(std::string("a corner's ") + what + " index " + std::to_string(i) + " is past the " + std::to_string(feed.source->count) +
           " of its source");
    return i;
  }

  // The output vertex of a corner of indices_: the one made before for the same position,
  // normal and texture coordinate, or a new one.
  std::int32_t VertexOf(std::size_t corner) {
    const auto& [position, normal, tex] = feeds_;
    const std::int32_t p = IndexAt(corner, position, "position");
    const std::int32_t n = normal.source != nullptr ? IndexAt(corner, normal, "normal") : -1;
    const std::int32_t t = tex.source != nullptr ? IndexAt(corner, tex, "texture coordinate") : -1;
    std::int32_t& first = slots_[static_cast<std::size_t>(p)];
    int steps = 0;
    for (std::int32_t v = first; v >= 0 && steps < kMaxChain; v = chain_[static_cast<std::size_t>(v)].next, ++steps) {
      const Link& link = chain_[static_cast<std::size_t>(v)];
      if (link.normal == n && link.tex == t) return v;
    }
    if (out_.positions.size() >= 0x7FFFFFFFu) Fail("the geometry has too many vertices");
    const auto v = static_cast<std::int32_t>(out_.positions.size());
    chain_.push_back({first, n, t});
    first = v;
    const Source& ps = *position.source;
    out_.positions.push_back({ps.At(p, 0), ps.At(p, 1), ps.At(p, 2)});
    if (n >= 0) {
      const Source& ns = *normal.source;
      out_.normals.push_back({ns.At(n, 0), ns.At(n, 1), ns.At(n, 2)});
    } else if (has_normals_) {
      out_.normals.push_back({0, 0, 0});
      if (unset_.empty()) unset_.assign(out_.positions.size() - 1, 0);
    }
    if (has_normals_ && !unset_.empty()) unset_.push_back(n < 0);
    if (has_tex_) {
      if (t >= 0)
        out_.texCoords.push_back({tex.source->At(t, 0), tex.source->At(t, 1)});
      else
        out_.texCoords.push_back({0, 0});
    }
    return v;
  }

  // Smooth normals: each vertex the sum of the area-weighted normals of its triangles, for the
  // vertices the file gave none. Vertices at one place but with other texture coordinates are smoothed
  // together, so that a seam of the picture shows no edge.
  void BuildNormals() {
    std::vector<TAffineVector> sums(out_.positions.size(), TAffineVector{0, 0, 0});
    for (const Geometry::Group& group : out_.groups)
      for (std::size_t i = 0; i + 2 < group.corners.size(); i += 3) {
        const auto a = static_cast<std::size_t>(group.corners[i]), b = static_cast<std::size_t>(group.corners[i + 1]),
                   c = static_cast<std::size_t>(group.corners[i + 2]);
        const TAffineVector n = Cross(out_.positions[b] - out_.positions[a], out_.positions[c] - out_.positions[a]);
        sums[a] = sums[a] + n;
        sums[b] = sums[b] + n;
        sums[c] = sums[c] + n;
      }
    // Vertices of one position share their sum.
    for (std::size_t s = 0; s < slots_.size(); ++s) {
      const std::int32_t head = slots_[s];
      if (head < 0 || chain_[static_cast<std::size_t>(head)].next < 0) continue;
      TAffineVector total{0, 0, 0};
      for (std::int32_t v = head; v >= 0; v = chain_[static_cast<std::size_t>(v)].next) total = total + sums[static_cast<std::size_t>(v)];
      for (std::int32_t v = head; v >= 0; v = chain_[static_cast<std::size_t>(v)].next) sums[static_cast<std::size_t>(v)] = total;
    }
    out_.normals.resize(out_.positions.size());
    for (std::size_t v = 0; v < sums.size(); ++v) {
      if (has_normals_ && !unset_[v]) continue;
      const float length = Length(sums[v]);
      out_.normals[v] = length > 0 && std::isfinite(length) ? sums[v] * (1 / length) : TAffineVector{0, 0, 0};
    }
  }

  struct Link {
    std::int32_t next;
    std::int32_t normal, tex;
  };

  const Document& doc_;
  pugi::xml_node geometry_;
  const TexCoordSetOf& set_of_;
  const WarnFunction& warn_;
  std::string label_;
  Geometry out_;
  std::unordered_map<const void*, std::unique_ptr<Source>> sources_;

  bool first_primitive_done_ = false;
  bool has_normals_ = false;
  std::vector<std::uint8_t> unset_;  // with normals: per vertex, whether the file gave it none
  bool has_tex_ = false;
  std::vector<std::int32_t> slots_;  // per position of the slot source: its latest vertex
  const Source* slot_source_ = nullptr;
  std::vector<Link> chain_;           // per output vertex

  Geometry::Group* current_ = nullptr;
  std::array<Feed, 3> feeds_;
  std::int64_t tuple_ = 1;
  std::vector<std::int32_t> indices_;
  std::vector<std::int32_t> polygon_vertices_;
  std::vector<TAffineVector> polygon_points_;
  std::vector<std::int32_t> polygon_triangles_;
  PolygonScratch scratch_;
};

}  // namespace

Geometry ReadGeometry(const Document& doc, pugi::xml_node geometry, const TexCoordSetOf& setOf, const WarnFunction& warn) {
  return GeometryReader(doc, geometry, setOf, warn).Read();
}

}  // namespace paseo::collada

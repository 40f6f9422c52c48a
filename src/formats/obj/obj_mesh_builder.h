#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "geometry/polygon_triangulation.h"
#include "formats/obj/obj_corners.h"
#include "platform/core/vector_types.h"

namespace paseo {
class TMeshObject;
class TMeshObjectList;
}

namespace paseo::obj {

// A list that grows by whole blocks and never moves what it holds. A file's vertices arrive
// one by one in unknown number; a vector would copy them at every doubling and touch twice the
// memory, and fresh memory is what a large load pays most for.
template <class T>
class BlockList {
public:
  // 4,096 items a block: small models waste little, and blocks this size come from the
  // allocator's heap, where freed memory is used again, rather than fresh pages.
  static constexpr int kShift = 12;
  static constexpr std::size_t kMask = (std::size_t{1} << kShift) - 1;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void push_back(const T& item) {
    if ((size_ & kMask) == 0 && (size_ >> kShift) == blocks_.size())
      blocks_.push_back(std::make_unique_for_overwrite<T[]>(kMask + 1));
    blocks_[size_ >> kShift][size_ & kMask] = item;
    ++size_;
  }
  // Whether the items [first, last) lie in one block, one after another.
  bool contiguous(std::size_t first, std::size_t last) const { return (first >> kShift) == ((last - 1) >> kShift); }
  // Appends count items (up to a block's worth), copied at once when the block at hand has
  // room for them.
  void append(const T* items, std::size_t count) {
    if ((size_ & kMask) != 0 && (size_ & kMask) + count <= kMask + 1) {
      std::copy(items, items + count, &blocks_[size_ >> kShift][size_ & kMask]);
      size_ += count;
      return;
    }
    for (std::size_t k = 0; k < count; ++k) push_back(items[k]);
  }
  // Empties the list but keeps its blocks for what follows.
  void clear() { size_ = 0; }
  // Appends every item of other.
  void append(const BlockList& other) {
    for (std::size_t b = 0; b * (kMask + 1) < other.size_; ++b)
      append(other.blocks_[b].get(), std::min(kMask + 1, other.size_ - b * (kMask + 1)));
  }
  T& operator[](std::size_t i) { return blocks_[i >> kShift][i & kMask]; }
  const T& operator[](std::size_t i) const { return blocks_[i >> kShift][i & kMask]; }

private:
  std::vector<std::unique_ptr<T[]>> blocks_;
  std::size_t size_ = 0;
};

// The vertex data of a whole file, in the order the file lists it.
struct FileVertices {
  BlockList<TAffineVector> positions;
  BlockList<TAffineVector> normals;
  BlockList<TTexPoint> texCoords;
};

// The most vertices or triangle corners one mesh object may collect: mesh lists count in 32
// bits, and a file that gets near this is not a model anyone can draw.
inline constexpr std::size_t kMaxObjectItems = std::size_t{1} << 30;

// Collects the faces of one mesh object at a time and turns them into a TMeshObject: one
// vertex per distinct (position, texture coordinate, normal) used by the object, one face
// group per material, normals built where the faces give none.
class MeshBuilder {
public:
  explicit MeshBuilder(const FileVertices& vertices) : file_(vertices) {}

  // The face group (by material name) that the following faces join.
  void UseMaterial(std::string_view key);
  // Whether a face of that many corners still fits the object.
  bool Fits(std::size_t corners) const {
    return corners <= kMaxObjectItems - vertices_.size() && 3 * corners <= kMaxObjectItems - corner_count_;
  }
  // Adds a face of three or more corners. smoothing is the face's smoothing group (0: flat);
  // it matters only for corners without a normal.
  TriangulationResult AddFace(std::span<const Corner> corners, std::uint32_t smoothing);
  bool Empty() const { return corner_count_ == 0; }

  // Appends a mesh object named name to the list with what was collected (nothing when no
  // face was), then starts a new object. Built normals point the other way with invert.
  void Finish(TMeshObjectList& list, const std::string& name, bool invert);
  // The same mesh object not yet in any list (null when no face was collected), for a reading
  // that lists its objects only once the whole file has been read.
  std::unique_ptr<TMeshObject> Build(const std::string& name, bool invert);

private:
  // An output vertex and its place in the chain of vertices sharing its position.
  struct Vertex {
    std::int32_t v, vt, vn;
    std::int32_t next;        // next vertex of the object with the same position, or -1
    std::uint32_t smoothing;  // for built normals only
    std::int32_t shared;      // built normals: the vertex whose sum this one's normal is
  };
  // Per file position: the first vertex of the current object using it, valid when stamp is
  // the current object's.
  struct PositionSlot {
    std::uint32_t stamp = 0;
    std::int32_t first = -1;
  };
  struct Group {
    std::string key;
    std::vector<std::int32_t> corners;
  };

  std::int32_t VertexFor(const Corner& corner, std::uint32_t smoothing);
  void AddFaceNormal(std::span<const Corner> corners);
  void BuildNormals(TAffineVector* normals, bool invert);
  void Reset();

  const FileVertices& file_;
  std::vector<Vertex> vertices_;
  BlockList<PositionSlot> slots_;
  std::uint32_t stamp_ = 1;
  bool has_tex_ = false;
  std::size_t corner_count_ = 0;

  // Groups are kept from object to object (only their contents are cleared) to reuse memory.
  std::vector<Group> groups_;
  std::size_t group_count_ = 0;
  std::unordered_map<std::string, std::int32_t> group_of_;
  std::string key_;
  std::int32_t current_ = -1;  // the group of key_ in this object, -1 until its first face

  // The working lists of one face, kept from face to face; a face of more corners than this
  // gives them back, so that one huge face does not hold its scratch while the mesh is built.
  static constexpr std::size_t kKeptScratchCorners = 1 << 16;
  void ReleaseFaceScratch();
  std::vector<std::int32_t> face_vertices_;
  std::vector<TAffineVector> face_points_;
  // Built normals: per vertex, the sum of the area-weighted normals of the faces it shares.
  std::vector<TAffineVector> sums_;
  PolygonScratch scratch_;
};

}  // namespace paseo::obj

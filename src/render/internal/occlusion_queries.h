#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/core/matrix.h"
#include "platform/core/vector_types.h"

namespace paseo::render_internal {

// Occlusion culling with the GL's occlusion queries, in two passes a frame:
//
// 1. Batches that were seen the last time they were drawn (and every batch not known yet) are
//    drawn first, nearest first, each inside its query; its answer is read the next frame,
//    when it is long done, so reading it never waits.
// 2. Batches that were hidden last frame have their boxes tested against the depth the first
//    pass left, all queries issued before any is read (one wait a frame, only when there is
//    such a batch); those that show are drawn, the rest are not.
//
// Why queries and not a depth pyramid on the CPU, or rooms and doors: the test is the
// rasteriser's own, against the real depth of the frame, so it holds for any model (nothing
// has to be marked as an occluder or a room), and it is conservative by construction: the
// first pass's depth is never nearer than the finished frame's, and a batch's box, grown a
// little and drawn with both faces, covers every pixel the batch covers at a depth no
// farther. A batch that comes into sight is therefore drawn in the very frame it does, and the
// picture is the one the full draw makes (up to the order of coplanar ties). Measured on
// llvmpipe: a box costs about a small batch, so a batch of fewer triangles than
// kMinOccludedTriangles is never tested alone. An item (a mesh object) whose batches in view
// hold that many together, and were all hidden last time, is tested by one box round them all
// (a room behind a wall: its walls and floor go with its furniture); the renderer then draws
// each of them inside its own query, so that the next frame knows which still show.
inline constexpr std::uint32_t kMinOccludedTriangles = 256;

class OcclusionQueries {
public:
  // Which batch of which geometry: stable across frames while the geometry is.
  struct Key {
    const void* geometry;
    std::uint32_t firstIndex;
    std::uint32_t indexCount;
    friend bool operator==(const Key&, const Key&) = default;
  };

  OcclusionQueries() = default;
  ~OcclusionQueries();
  OcclusionQueries(const OcclusionQueries&) = delete;
  OcclusionQueries& operator=(const OcclusionQueries&) = delete;

  // Whether the batch showed the last time it was drawn or tested. A batch not known yet, or
  // whose answer has not come, counts as seen.
  bool SeenLastTime(const Key& key, std::uint64_t frame);

  // Wraps a draw in the batch's query (SeenLastTime first).
  void BeginDraw(const Key& key);
  void EndDraw();

  // Tests the box min..max of each key, carried to clip space by its matrix (local to clip, row
  // vectors), against the bound depth buffer, and answers for each whether any of it shows.
  // Boxes reaching the near plane, empty ones and ones whose corners are not numbers show.
  // Leaves the GL's program, vertex array, depth function, colour and depth masks, face
  // culling (the front face counter-clockwise) and polygon mode changed. Raises nothing; when the box program cannot be built
  // every box shows.
  struct Box {
    Key key;
    TMatrix localToClip;
    TAffineVector min, max;
  };
  void TestBoxes(const std::vector<Box>& boxes, std::vector<char>& shows);

  // Queries of batches not drawn or tested for this many frames are released.
  void Evict(std::uint64_t frame, std::uint32_t retainFrames);

private:
  struct Entry {
    GLuint query = 0;
    bool pending = false;  // a query was issued and its answer not yet read
    bool seen = true;
    std::uint64_t lastFrame = 0;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const;
  };

  Entry& At(const Key& key);
  bool BuildBoxProgram();

  std::unordered_map<Key, Entry, KeyHash> entries_;
  Entry* drawing_ = nullptr;
  GLuint program_ = 0, vao_ = 0, vertices_ = 0, indices_ = 0;
  GLint uLocalToClip_ = -1, uMin_ = -1, uMax_ = -1;
  bool programFailed_ = false;
  std::vector<GLuint> boxQueries_;  // the box tests' own, one for each box of a call
  std::vector<char> issued_;        // by box: whether it was tested
};

}  // namespace paseo::render_internal

#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/streams.h"
#include "platform/core/vector_types.h"

namespace paseo {

// The 68-byte header of a Quake II model file, as stored.
struct TMD2Header {
  std::int32_t Ident = 0;
  std::int32_t Version = 0;
  std::int32_t SkinWidth = 0;
  std::int32_t SkinHeight = 0;
  std::int32_t FrameSize = 0;
  std::int32_t NumSkins = 0;
  std::int32_t NumVertices = 0;
  std::int32_t NumTexCoords = 0;
  std::int32_t NumTriangles = 0;
  std::int32_t NumGLCommands = 0;
  std::int32_t NumFrames = 0;
  std::int32_t OffsetSkins = 0;
  std::int32_t OffsetTexCoords = 0;
  std::int32_t OffsetTriangles = 0;
  std::int32_t OffsetFrames = 0;
  std::int32_t OffsetGLCommands = 0;
  std::int32_t OffsetEnd = 0;
};

inline constexpr int kMD2HeaderSize = 68;
inline constexpr int kMD2MaxSkins = 32;
inline constexpr int kMD2MaxTexCoords = 2048;
inline constexpr int kMD2FrameHeadSize = 40;
inline constexpr int kMD2MaxFrameSize = 8320;  // the frame head and 2070 packed vertices
inline constexpr int kMD2SkinNameSize = 64;
// Three corners of every triangle must be countable in the mesh's 32-bit lists.
inline constexpr std::int32_t kMD2MaxTriangles = 0x7FFFFFFF / 3;
// Normals cost frames x triangles. A file may ask for at most this many triangle normals per
// byte of its blocks (the real models seen ask for under 0.5), so reading stays linear in the
// file's size.
inline constexpr std::int64_t kMD2NormalWorkPerByte = 8;
inline constexpr int kMD2FrameNameSize = 16;

// A triangle with its texture coordinates divided by the skin size. Corner k is the file's
// corner 2 - k, so the winding is the reverse of the file's.
struct TTexturedTriangle {
  std::array<std::int32_t, 3> CornerIndices{};
  std::array<TTexPoint, 3> CornerCoords{};
};

// An animation found in the frame names: its name and the first frame that bears it.
struct TMD2AnimationName {
  std::string Name;
  std::int32_t FirstFrame = 0;
};

// The animation name of a frame name: without its last two characters when the second to last
// is a digit ("pain101" gives "pain1"), otherwise without its last one ("jump" gives "jum"). A
// name of one character or none gives the empty name.
std::string DeriveAnimationName(std::string_view frameName);

// Reads one Quake II model file into plain arrays: the triangles, every frame's decoded
// positions and the animation names. The blocks are read in the order the format's tools
// write them, right behind the header; the offsets are not used.
class TFileMD2 {
public:
  // Reads from the stream's position. A damaged file, or one beyond the reader's limits, is an
  // EReadError "Not a valid MD2 file: ..." raised before any of its data is used (the object is
  // then empty); errors of the stream itself pass unchanged.
  void ParseStream(TStream& stream);
  void ReleaseData();

  const TMD2Header& Header() const { return header_; }
  std::int32_t FrameCount() const { return frame_count_; }
  std::int32_t VertexCount() const { return vertex_count_; }
  std::int32_t TriangleCount() const { return triangle_count_; }
  const std::vector<TTexturedTriangle>& Triangles() const { return triangles_; }
  // The decoded positions of one frame, VertexCount of them (all frames decoded on the first
  // call and kept).
  std::span<const TAffineVector> FrameVertices(int frame) const;
  // Decodes one frame's positions into out (VertexCount of them) from the file's bytes, which
  // the object keeps: a reader that keeps the positions elsewhere decodes each frame straight
  // into its place, without a second copy of every frame.
  void DecodeFrame(int frame, TAffineVector* out) const;
  // The frame names as stored, trimmed.
  const std::vector<std::string>& FrameNames() const { return frame_names_; }
  // In order of first appearance; letter case does not start a new animation.
  const std::vector<TMD2AnimationName>& AnimationNames() const { return animation_names_; }

private:
  TMD2Header header_;
  std::int32_t frame_count_ = 0;
  std::int32_t vertex_count_ = 0;
  std::int32_t triangle_count_ = 0;
  std::vector<TTexturedTriangle> triangles_;
  std::unique_ptr<std::uint8_t[]> read_;  // the blocks behind the header, as read
  const std::uint8_t* frames_ = nullptr;
  mutable std::vector<TAffineVector> frame_vertices_;  // frame by frame, once FrameVertices is asked
  std::vector<std::string> frame_names_;
  std::vector<TMD2AnimationName> animation_names_;
};

}  // namespace paseo

#include "formats/md2/file_md2.h"

#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>

#include "platform/core/byte_reader.h"
#include "platform/core/exceptions.h"

namespace paseo {

namespace {

[[noreturn]] void Reject(const std::string& why) { throw EReadError("Not a valid MD2 file: " + why); }

// Reads until count bytes have come or the stream has none left; answers how many came.
std::size_t ReadFully(TStream& stream, void* buffer, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const std::size_t got = stream.Read(out + done, count - done);
    if (got == 0) break;  // the end of the stream
    done += got;
  }
  return done;
}

float F32At(const std::uint8_t* p) {
  const std::uint32_t bits = ByteReader::Decode32(p);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

std::int16_t I16At(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | (p[1] << 8)); }

// Byte sizes of the blocks behind the header, from counts already checked to be in range.
struct BlockSizes {
  std::uint64_t skins, texCoords, triangles, frames;
  std::uint64_t Total() const { return skins + texCoords + triangles + frames; }
};

BlockSizes SizesOf(const TMD2Header& h) {
  return {static_cast<std::uint64_t>(h.NumSkins) * kMD2SkinNameSize, static_cast<std::uint64_t>(h.NumTexCoords) * 4,
          static_cast<std::uint64_t>(h.NumTriangles) * 12,
          static_cast<std::uint64_t>(h.NumFrames) * static_cast<std::uint64_t>(h.FrameSize)};
}

// Every rule a header must meet before anything behind it is read, one line each.
void CheckHeader(const TMD2Header& h, std::int64_t remaining) {
  const auto n = [](std::int64_t v) { return std::to_string(v); };
  if (h.NumSkins < 0) Reject("a negative number of skins (" + n(h.NumSkins) + ")");
  if (h.NumSkins > kMD2MaxSkins) Reject(n(h.NumSkins) + " skins, at most 32 are allowed");
  if (h.NumVertices < 0) Reject("a negative number of vertices (" + n(h.NumVertices) + ")");
  if (h.NumTexCoords < 0) Reject("a negative number of texture coordinates (" + n(h.NumTexCoords) + ")");
  if (h.NumTexCoords > kMD2MaxTexCoords)
    Reject(n(h.NumTexCoords) + " texture coordinates, at most 2048 are allowed");
  if (h.NumTriangles < 0) Reject("a negative number of triangles (" + n(h.NumTriangles) + ")");
  if (h.NumFrames < 0) Reject("a negative number of frames (" + n(h.NumFrames) + ")");
  if (h.FrameSize > kMD2MaxFrameSize) Reject("frames of " + n(h.FrameSize) + " bytes, at most 8320 are allowed");
  if (h.FrameSize < kMD2FrameHeadSize + 4 * std::int64_t{h.NumVertices})
    Reject("frames of " + n(h.FrameSize) + " bytes cannot hold " + n(h.NumVertices) + " vertices");
  if (h.NumTriangles > kMD2MaxTriangles)
    Reject(n(h.NumTriangles) + " triangles, at most " + n(kMD2MaxTriangles) + " are allowed");
  const std::uint64_t needed = SizesOf(h).Total();
  if (remaining < 0 || needed > static_cast<std::uint64_t>(remaining))
    Reject("the file ends before its blocks are complete (" + n(static_cast<std::int64_t>(needed)) +
           " bytes needed behind the header, " + n(remaining) + " there)");
  // Normals are rebuilt from every triangle in every frame: that work must stay in proportion
  // to the file's size, or a few megabytes could ask for billions of triangle normals.
  const std::uint64_t work = static_cast<std::uint64_t>(h.NumFrames) * static_cast<std::uint64_t>(h.NumTriangles);
  if (work > kMD2NormalWorkPerByte * needed)
    Reject(n(h.NumFrames) + " frames of " + n(h.NumTriangles) + " triangles ask for more than " +
           n(kMD2NormalWorkPerByte) + " triangle normals per byte of the file's " +
           n(static_cast<std::int64_t>(needed)) + " bytes of blocks");
}

TMD2Header DecodeHeader(const std::uint8_t* bytes) {
  ByteReader r(bytes, kMD2HeaderSize);
  TMD2Header h;
  for (std::int32_t* field : {&h.Ident, &h.Version, &h.SkinWidth, &h.SkinHeight, &h.FrameSize, &h.NumSkins,
                              &h.NumVertices, &h.NumTexCoords, &h.NumTriangles, &h.NumGLCommands, &h.NumFrames,
                              &h.OffsetSkins, &h.OffsetTexCoords, &h.OffsetTriangles, &h.OffsetFrames,
                              &h.OffsetGLCommands, &h.OffsetEnd})
    *field = r.I32();
  return h;
}

// Leading and trailing bytes of value 32 or less go.
std::string_view TrimFrameName(std::string_view name) {
  while (!name.empty() && static_cast<unsigned char>(name.front()) <= ' ') name.remove_prefix(1);
  while (!name.empty() && static_cast<unsigned char>(name.back()) <= ' ') name.remove_suffix(1);
  return name;
}

// The key under which animation names that differ only in ASCII letter case meet.
std::string FoldedName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

}  // namespace

std::string DeriveAnimationName(std::string_view frameName) {
  // An empty name (all blanks, or none stored) gives the empty animation name: frames without
  // names then form one animation together instead of failing the load.
  if (frameName.empty()) return {};
  const std::size_t length = frameName.size();
  const char check = frameName[length >= 2 ? length - 2 : 0];
  const std::size_t cut = (check >= '0' && check <= '9') ? 2 : 1;
  return std::string(frameName.substr(0, length > cut ? length - cut : 0));
}

void TFileMD2::ReleaseData() {
  header_ = {};
  frame_count_ = vertex_count_ = triangle_count_ = 0;
  triangles_ = {};
  read_.reset();
  frames_ = nullptr;
  frame_vertices_ = {};
  frame_names_ = {};
  animation_names_ = {};
}

std::span<const TAffineVector> TFileMD2::FrameVertices(int frame) const {
  PASEO_ASSERT(frame >= 0 && frame < frame_count_);
  const auto count = static_cast<std::size_t>(vertex_count_);
  if (frame_vertices_.empty() && count > 0) {
    frame_vertices_.resize(static_cast<std::size_t>(frame_count_) * count);
    for (int f = 0; f < frame_count_; ++f) DecodeFrame(f, frame_vertices_.data() + static_cast<std::size_t>(f) * count);
  }
  return {frame_vertices_.data() + static_cast<std::size_t>(frame) * count, count};
}

void TFileMD2::DecodeFrame(int frame, TAffineVector* out) const {
  PASEO_ASSERT(frame >= 0 && frame < frame_count_);
  const std::uint8_t* at = frames_ + static_cast<std::size_t>(frame) * static_cast<std::size_t>(header_.FrameSize);
  const TAffineVector scale{F32At(at), F32At(at + 4), F32At(at + 8)};
  const TAffineVector translate{F32At(at + 12), F32At(at + 16), F32At(at + 20)};
  const std::uint8_t* packed = at + kMD2FrameHeadSize;
  for (std::int32_t v = 0; v < vertex_count_; ++v, packed += 4)
    out[v] = {static_cast<float>(packed[0]) * scale.x + translate.x, static_cast<float>(packed[1]) * scale.y + translate.y,
              static_cast<float>(packed[2]) * scale.z + translate.z};
}

void TFileMD2::ParseStream(TStream& stream) {
  ReleaseData();

  // Parse: the header, then every block behind it in one read.
  std::uint8_t head[kMD2HeaderSize];
  if (ReadFully(stream, head, sizeof head) < sizeof head) Reject("the file ends inside its header");
  const TMD2Header h = DecodeHeader(head);

  // Validate: the header's counts and sizes, then every index of the triangles.
  CheckHeader(h, stream.Remaining());
  const BlockSizes sizes = SizesOf(h);
  const auto bodySize = static_cast<std::size_t>(sizes.Total());
  // Kept for the frames, which are decoded where the caller wants them (DecodeFrame). Read rather
  // than mapped: mapping and unmapping costs more than the copy when models load one after another.
  read_ = std::make_unique_for_overwrite<std::uint8_t[]>(bodySize);  // filled by the read
  if (ReadFully(stream, read_.get(), bodySize) < bodySize) Reject("the file ends before its blocks are complete");
  const std::uint8_t* body = read_.get();
  const std::uint8_t* texCoords = body + sizes.skins;  // the skins are never used
  const std::uint8_t* triangles = texCoords + sizes.texCoords;
  const std::uint8_t* frames = triangles + sizes.triangles;
  for (std::int32_t i = 0; i < h.NumTriangles; ++i) {
    const std::uint8_t* t = triangles + 12 * static_cast<std::size_t>(i);
    for (int c = 0; c < 3; ++c) {
      const std::int16_t vertex = I16At(t + 2 * c);
      const std::int16_t texCoord = I16At(t + 6 + 2 * c);
      if (vertex < 0 || vertex >= h.NumVertices)
        Reject("triangle " + std::to_string(i) + " uses vertex " + std::to_string(vertex) + " of " +
               std::to_string(h.NumVertices));
      if (texCoord < 0 || texCoord >= h.NumTexCoords)
        Reject("triangle " + std::to_string(i) + " uses texture coordinate " + std::to_string(texCoord) + " of " +
               std::to_string(h.NumTexCoords));
    }
  }

  // Convert: triangles with their corners reversed, then frame by frame.
  header_ = h;
  frame_count_ = h.NumFrames;
  vertex_count_ = h.NumVertices;
  triangle_count_ = h.NumTriangles;
  const double width = h.SkinWidth, height = h.SkinHeight;  // zero gives infinities, not errors
  triangles_.resize(static_cast<std::size_t>(h.NumTriangles));
  for (std::int32_t i = 0; i < h.NumTriangles; ++i) {
    const std::uint8_t* t = triangles + 12 * static_cast<std::size_t>(i);
    TTexturedTriangle& out = triangles_[static_cast<std::size_t>(i)];
    for (int k = 0; k < 3; ++k) {
      const int c = 2 - k;
      out.CornerIndices[static_cast<std::size_t>(k)] = I16At(t + 2 * c);
      const std::uint8_t* st = texCoords + 4 * static_cast<std::size_t>(I16At(t + 6 + 2 * c));
      out.CornerCoords[static_cast<std::size_t>(k)] = {static_cast<float>(I16At(st) / width),
                                                       static_cast<float>(I16At(st + 2) / height)};
    }
  }

  frames_ = frames;
  frame_names_.reserve(static_cast<std::size_t>(h.NumFrames));
  // Names seen so far by their folded form, so that each frame's lookup costs the same however
  // many animations came before.
  std::unordered_map<std::string, std::size_t> seen;
  for (std::int32_t f = 0; f < h.NumFrames; ++f) {
    const std::uint8_t* frame = frames + static_cast<std::size_t>(f) * static_cast<std::size_t>(h.FrameSize);
    const char* rawName = reinterpret_cast<const char*>(frame + 24);
    const std::string_view name =
        TrimFrameName(std::string_view(rawName, strnlen(rawName, kMD2FrameNameSize)));
    frame_names_.emplace_back(name);
    std::string animation = DeriveAnimationName(name);
    if (seen.try_emplace(FoldedName(animation), animation_names_.size()).second)
      animation_names_.push_back({std::move(animation), f});

  }
}

}  // namespace paseo

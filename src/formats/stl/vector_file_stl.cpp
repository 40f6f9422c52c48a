#include "formats/stl/vector_file_stl.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "formats/stl/stl_mesh.h"
#include "models/base_mesh.h"
#include "models/mesh_object.h"
#include "models/model_formats.h"
#include "platform/core/byte_reader.h"
#include "platform/core/parallel_for.h"
#include "platform/core/stream_bytes.h"

namespace paseo {

namespace {

constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 32;
constexpr std::size_t kHeaderBytes = 84;
constexpr std::size_t kFacetBytes = 50;
// A facet's corners are copied straight into points of three floats.
static_assert(sizeof(TAffineVector) == 12);
// Corners of one solid: mesh lists count in 32 bits.
constexpr std::size_t kMaxCorners = std::size_t{1} << 30;

struct Solid {
  std::string name;
  std::vector<TAffineVector> corners;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

bool StartsWithSolid(std::string_view bytes) {
  std::size_t k = 0;
  while (k < bytes.size() && IsBlank(bytes[k])) ++k;
  return bytes.substr(k, 5) == "solid" && (k + 5 == bytes.size() || IsBlank(bytes[k + 5]));
}

void ReadBinary(std::string_view bytes, const std::string& file, Solid& solid) {
  if (bytes.size() < kHeaderBytes) throw ESTLError(file + ": too short for an STL file (" + std::to_string(bytes.size()) + " bytes)");
  const std::uint32_t count = ByteReader::Decode32(reinterpret_cast<const std::uint8_t*>(bytes.data() + 80));
  if (count > (bytes.size() - kHeaderBytes) / kFacetBytes)
    throw ESTLError(file + ": a binary STL file of " + std::to_string(count) + " facets takes " +
                    std::to_string(kHeaderBytes + std::uint64_t{count} * kFacetBytes) + " bytes; the file has " + std::to_string(bytes.size()));
  if (std::size_t{count} * 3 > kMaxCorners) throw ESTLError(file + ": too many facets");
  solid.corners.resize(std::size_t{count} * 3);
  // The count was checked against the bytes: each facet's corners are there. Copied side by
  // side for large files (fresh memory is faulted in by each thread).
  const unsigned threads = count >= (1u << 16) ? ReaderThreads() : 1;
  const std::size_t chunks = threads > 1 ? 8 * std::size_t{threads} : 1;
  ParallelFor(chunks, threads, [&](std::size_t c) {
    for (std::size_t f = c * count / chunks; f < (c + 1) * count / chunks; ++f) {
      const char* facet = bytes.data() + kHeaderBytes + f * kFacetBytes;
      TAffineVector* out = solid.corners.data() + 3 * f;
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, facet + 12, 36);
      } else {
        ByteReader reader(facet + 12, 36);
        for (int k = 0; k < 3; ++k) out[k] = reader.Point();
      }
    }
  });
}

// ASCII: solid NAME, then facets (facet normal x y z / outer loop / vertex x y z three times or
// more / endloop / endfacet), then endsolid; again for each solid.
class AsciiReader {
public:
  AsciiReader(std::string_view text, const std::string& file) : p_(text.data()), end_(text.data() + text.size()), file_(file) {}

  std::vector<Solid> Read() {
    std::vector<Solid> solids;
    while (true) {
      const std::string_view word = Word();
      if (word.empty()) break;
      if (word != "solid") Fail(Quoted(word) + " where a solid should start");
      Solid& solid = solids.emplace_back();
      solid.name = RestOfLine();
      while (true) {
        const std::string_view next = Word();
        if (next == "endsolid") {
          RestOfLine();
          break;
        }
        if (next.empty()) break;  // many files end without endsolid
        if (next != "facet") Fail(Quoted(next) + " where a facet should start");
        Facet(solid);
      }
    }
    return solids;
  }

private:
  [[noreturn]] void Fail(const std::string& what) const { throw ESTLError(file_ + ":" + std::to_string(line_) + ": " + what); }
  static std::string Quoted(std::string_view word) { return std::string(1, '"').append(word.substr(0, 32)).append(1, '"'); }

  std::string_view Word() {
    while (p_ != end_ && IsBlank(*p_)) line_ += *p_++ == '\n';
    const char* start = p_;
    while (p_ != end_ && !IsBlank(*p_)) ++p_;
    return {start, static_cast<std::size_t>(p_ - start)};
  }

  std::string RestOfLine() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\t')) ++p_;
    const char* start = p_;
    while (p_ != end_ && *p_ != '\n' && *p_ != '\r') ++p_;
    std::string rest(start, static_cast<std::size_t>(p_ - start));
    while (!rest.empty() && IsBlank(rest.back())) rest.pop_back();
    return rest;
  }

  void Expect(std::string_view wanted) {
    const std::string_view word = Word();
    if (word != wanted) Fail(Quoted(wanted) + " expected, " + Quoted(word) + " found");
  }

  float Number() {
    const std::string_view word = Word();
    const char* start = word.data();
    const char* stop = start + word.size();
    if (start != stop && *start == '+') ++start;
    float value = 0;
    const auto [next, error] = std::from_chars(start, stop, value);
    if (word.empty() || error != std::errc{} || next != stop || !std::isfinite(value)) Fail(Quoted(word) + " is not a number");
    return value;
  }

  void Facet(Solid& solid) {
    Expect("normal");
    for (int k = 0; k < 3; ++k) Number();
    Expect("outer");
    Expect("loop");
    polygon_.clear();
    while (true) {
      const std::string_view word = Word();
      if (word == "endloop") break;
      if (word != "vertex") Fail("\"vertex\" or \"endloop\" expected, " + Quoted(word) + " found");
      TAffineVector v;
      v.x = Number();
      v.y = Number();
      v.z = Number();
      polygon_.push_back(v);
    }
    Expect("endfacet");
    // A facet of more than three corners (some exporters write quads) as a fan: STL's facets
    // are planar and convex by the format's rules.
    if (solid.corners.size() + 3 * polygon_.size() > kMaxCorners) Fail("the solid has too many facets");
    for (std::size_t k = 1; k + 1 < polygon_.size(); ++k) solid.corners.insert(solid.corners.end(), {polygon_[0], polygon_[k], polygon_[k + 1]});
  }

  const char* p_;
  const char* end_;
  const std::string& file_;
  std::int64_t line_ = 1;
  std::vector<TAffineVector> polygon_;
};

}  // namespace

bool IsBinarySTL(std::string_view bytes) {
  if (bytes.size() < kHeaderBytes) return false;
  const std::uint32_t count = ByteReader::Decode32(reinterpret_cast<const std::uint8_t*>(bytes.data() + 80));
  return bytes.size() - kHeaderBytes == std::uint64_t{count} * kFacetBytes;
}

void TSTLVectorFile::ReadModelStream(TStream& stream) {
  if (stream.Size() - stream.Position() > static_cast<std::int64_t>(kMaxFileBytes)) throw ESTLError(SourceName() + ": the file is too large");
  const TStreamBytes bytes(stream, kMaxFileBytes);
  const std::string_view all = bytes.View();
  std::vector<Solid> solids;
  // The size decides first: binary headers often start with "solid" too.
  if (IsBinarySTL(all) || !StartsWithSolid(all)) {
    solids.emplace_back();
    ReadBinary(all, SourceName(), solids.back());
  } else {
    solids = AsciiReader(all, SourceName()).Read();
  }
  const std::string stem = std::filesystem::path(SourceName()).stem().string();
  const bool invert = NormalsOrientation() == mnoInvert;
  for (const Solid& solid : solids) {
    const stl::IndexedMesh mesh = stl::BuildIndexedMesh(solid.corners);
    if (mesh.triangles.empty()) continue;
    TMeshObject& mo = TMeshObject::CreateAttached(Owner().MeshObjects);
    mo.MeshName = solid.name.empty() ? stem : solid.name;
    mo.Layout = mlFaceGroups;
    const int count = static_cast<int>(mesh.positions.size());
    mo.Positions.SetCount(count);
    mo.VertexNormals.SetCount(count);
    auto& group = TFGVertexIndexList::CreateAttached(mo.FaceGroupList);
    group.PositionIndices.SetCount(static_cast<int>(mesh.triangles.size()));
    TAffineVector* positions = mo.Positions.Data();
    TAffineVector* normals = mo.VertexNormals.Data();
    std::int32_t* corners = group.PositionIndices.Data();
    const float sign = invert ? -1.0f : 1.0f;
    const unsigned threads = mesh.triangles.size() >= (std::size_t{1} << 16) ? ReaderThreads() : 1;
    const std::size_t chunks = threads > 1 ? 8 * std::size_t{threads} : 1;
    ParallelFor(chunks, threads, [&](std::size_t c) {
      for (std::size_t v = c * mesh.positions.size() / chunks; v < (c + 1) * mesh.positions.size() / chunks; ++v) {
        positions[v] = mesh.positions[v];
        normals[v] = mesh.normals[v] * sign;
      }
      const std::size_t from = c * mesh.triangles.size() / chunks, to = (c + 1) * mesh.triangles.size() / chunks;
      std::copy(mesh.triangles.begin() + static_cast<std::ptrdiff_t>(from), mesh.triangles.begin() + static_cast<std::ptrdiff_t>(to), corners + from);
    });
  }
}

void RegisterSTLModule() { RegisterModelFormat("stl", "STL files", TSTLVectorFile::Class()); }

}  // namespace paseo

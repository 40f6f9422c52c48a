#include "formats/ply/vector_file_ply.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "geometry/polygon_triangulation.h"
#include "models/base_mesh.h"
#include "models/mesh_object.h"
#include "models/model_formats.h"
#include "platform/core/byte_reader.h"
#include "platform/core/stream_bytes.h"

namespace paseo {

namespace {

using ply::PlyElement;
using ply::PlyFormat;
using ply::PlyProperty;
using ply::PlyType;

// The largest file read; a PLY model past it is no walkthrough's.
constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 32;
// Corners of all faces together: mesh lists count in 32 bits.
constexpr std::size_t kMaxCorners = std::size_t{1} << 30;
// A corner that names a vertex no file can have (negative, or past 32 bits).
constexpr std::uint32_t kNoVertex = 0xFFFFFFFFu;

std::uint32_t CornerIndex(std::int64_t i) { return i >= 0 && i < kNoVertex ? static_cast<std::uint32_t>(i) : kNoVertex; }

// The vertex properties drawn, each the first of its names that the element has.
enum Attribute : int { aX, aY, aZ, aNX, aNY, aNZ, aRed, aGreen, aBlue, aAlpha, aS, aT, kAttributes };
constexpr const char* kAttributeNames[kAttributes][4] = {
    {"x"}, {"y"}, {"z"}, {"nx"}, {"ny"}, {"nz"},
    {"red", "diffuse_red", "r"}, {"green", "diffuse_green", "g"}, {"blue", "diffuse_blue", "b"}, {"alpha", "diffuse_alpha", "a"},
    {"s", "u", "texture_u", "texture_s"}, {"t", "v", "texture_v", "texture_t"}};

// What a colour of an integer type means at full strength.
float FullScale(PlyType type) {
  switch (type) {
    case ply::ptInt8: return 127.0f;
    case ply::ptUInt8: return 255.0f;
    case ply::ptInt16: return 32767.0f;
    case ply::ptUInt16: return 65535.0f;
    case ply::ptInt32: return 2147483647.0f;
    case ply::ptUInt32: return 4294967295.0f;
    default: return 1.0f;
  }
}

template <class T>
T Load(const std::uint8_t* p, bool big) {
  T value;
  if constexpr (sizeof(T) == 1) {
    std::memcpy(&value, p, 1);
  } else {
    std::uint8_t b[sizeof(T)];
    std::memcpy(b, p, sizeof(T));
    if (big) std::reverse(b, b + sizeof(T));
    std::memcpy(&value, b, sizeof(T));
  }
  return value;
}

// A binary value of a type at p; the caller made sure its bytes are there.
double Decode(const std::uint8_t* p, PlyType type, bool big) {
  switch (type) {
    case ply::ptInt8: return Load<std::int8_t>(p, big);
    case ply::ptUInt8: return Load<std::uint8_t>(p, big);
    case ply::ptInt16: return Load<std::int16_t>(p, big);
    case ply::ptUInt16: return Load<std::uint16_t>(p, big);
    case ply::ptInt32: return Load<std::int32_t>(p, big);
    case ply::ptUInt32: return Load<std::uint32_t>(p, big);
    case ply::ptFloat32: return Load<float>(p, big);
    case ply::ptFloat64: return Load<double>(p, big);
    default: return 0;
  }
}

// Where the values of the file's body come from: binary bytes of a byte order, through the
// shared bounded reader, or ASCII words. Every read checks what remains.
class Body {
public:
  Body(std::string_view bytes, PlyFormat format, const std::string& file)
      : p_(bytes.data()), end_(bytes.data() + bytes.size()), reader_(bytes.data(), bytes.size()), ascii_(format == ply::pfAscii),
        file_(file) {
    big_ = format == ply::pfBinaryBigEndian;
    reader_.SetBigEndian(big_);
  }

  bool Ascii() const { return ascii_; }
  bool Big() const { return !ascii_ && big_; }
  std::size_t Remaining() const { return ascii_ ? static_cast<std::size_t>(end_ - p_) : reader_.Remaining(); }
  // Binary: the bytes from the position on, and a move past bytes the caller checked are there.
  const std::uint8_t* Here() const { return reader_.Here(); }
  void Skip(std::size_t bytes) { reader_.Skip(bytes); }
  // Binary: count items of itemSize bytes remain.
  bool Fits(std::uint64_t count, std::size_t itemSize) const {
    return count <= static_cast<std::uint64_t>(INT64_MAX) && reader_.Fits(static_cast<std::int64_t>(count), itemSize);
  }

  [[noreturn]] void Fail(const std::string& what) const { throw EPLYError(file_ + ": " + what); }

  double Value(PlyType type, const char* element) {
    if (ascii_) return Word(element);
    if (!reader_.Fits(1, static_cast<std::size_t>(ply::SizeOf(type)))) Fail("the file ends inside element " + std::string(element));
    switch (type) {
      case ply::ptInt8: return reader_.I8();
      case ply::ptUInt8: return reader_.U8();
      case ply::ptInt16: return reader_.I16();
      case ply::ptUInt16: return reader_.U16();
      case ply::ptInt32: return reader_.I32();
      case ply::ptUInt32: return reader_.U32();
      case ply::ptFloat32: return reader_.F32();
      case ply::ptFloat64: return reader_.F64();
      default: return 0;
    }
  }

  // ASCII: an item is a line. Whatever is left of the line is read past; a list the line ends
  // before is empty (some exporters leave it out).
  void NextLine() {
    while (p_ != end_ && *p_ != '\n') ++p_;
    if (p_ != end_) ++p_;
  }
  bool LineEnded() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r')) ++p_;
    return p_ == end_ || *p_ == '\n';
  }

  // A list's count: a whole number no larger than what the rest of the file can hold.
  std::uint32_t Count(PlyType countType, PlyType itemType, const char* element) {
    if (ascii_ && LineEnded()) return 0;
    const double value = Value(countType, element);
    if (!(value >= 0) || value != std::floor(value)) Fail("a list of element " + std::string(element) + " has no count");
    const std::size_t least = ascii_ ? 2 : static_cast<std::size_t>(ply::SizeOf(itemType));
    if (value > static_cast<double>(Remaining() / least + 1)) Fail("a list of element " + std::string(element) + " counts more values than the file holds");
    return static_cast<std::uint32_t>(value);
  }

private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

  double Word(const char* element) {
    while (p_ != end_ && IsBlank(*p_)) ++p_;
    if (p_ == end_) Fail("the file ends inside element " + std::string(element));
    const char* start = p_;
    if (*start == '+' && start + 1 != end_) ++start;
    double value = 0;
    const auto [next, error] = std::from_chars(start, end_, value);
    if (error != std::errc{} || next == start || (next != end_ && !IsBlank(*next)) || !std::isfinite(value)) {
      const char* stop = p_;
      while (stop != end_ && stop - p_ < 32 && !IsBlank(*stop)) ++stop;
      Fail("element " + std::string(element) + " holds \"" + std::string(p_, static_cast<std::size_t>(stop - p_)) + "\", which is not a number");
    }
    p_ = next;
    return value;
  }

  const char* p_;  // ASCII
  const char* end_;
  ByteReader reader_;  // binary
  bool ascii_;
  bool big_ = false;
  const std::string& file_;
};

// The file's vertices and faces as read (parse), before any is checked or built.
struct Contents {
  std::int64_t vertexCount = 0;
  bool has[kAttributes] = {};
  PlyType colourType = ply::ptFloat32;
  std::vector<float> values[kAttributes];  // per attribute that the element has, one per vertex
  std::vector<std::uint32_t> triangles;    // three corners each, as the file gives them (kNoVertex: none there can be)
  std::vector<std::int64_t> polygons;      // larger faces: a corner count, then the corners
  std::int64_t points = 0;                 // faces of fewer than three corners
};

class Reader {
public:
  Reader(const ply::PlyHeader& header, std::string_view body, const std::string& file)
      : header_(header), body_(body, header.format, file) {}

  Contents Read() {
    for (const PlyElement& element : header_.elements) {
      // What the element's items take at the least must fit in what remains, before anything
      // is sized by its count.
      // (ASCII: a line of a value and a blank each, the last line end perhaps missing.)
      const bool fits = body_.Ascii() ? static_cast<std::uint64_t>(element.count) <=
                                            (body_.Remaining() + 1) / std::max<std::size_t>(2 * element.properties.size(), 1)
                                      : body_.Fits(static_cast<std::uint64_t>(element.count), static_cast<std::size_t>(element.LeastSize()));
      if (!fits)
        body_.Fail("element " + element.name + " counts " + std::to_string(element.count) + " items, more than the file holds");
      if (element.name == "vertex" && !vertices_read_)
        Vertices(element);
      else if (element.name == "face" && !faces_read_)
        Faces(element);
      else
        Pass(element);
    }
    return std::move(out_);
  }

private:
  void Vertices(const PlyElement& element) {
    vertices_read_ = true;
    out_.vertexCount = element.count;
    int slot[kAttributes];
    std::fill(std::begin(slot), std::end(slot), -1);
    for (int a = 0; a < kAttributes; ++a)
      for (const char* name : kAttributeNames[a]) {
        if (name == nullptr || slot[a] >= 0) continue;
        for (std::size_t p = 0; p < element.properties.size(); ++p)
          if (!element.properties[p].IsList() && element.properties[p].name == name) {
            slot[a] = static_cast<int>(p);
            break;
          }
      }
    if (slot[aX] < 0 || slot[aY] < 0 || slot[aZ] < 0) body_.Fail("element vertex has no x, y and z");
    // Normals and texture coordinates count whole; a colour needs red, green and blue.
    if (slot[aNX] < 0 || slot[aNY] < 0 || slot[aNZ] < 0) slot[aNX] = slot[aNY] = slot[aNZ] = -1;
    if (slot[aS] < 0) slot[aT] = -1;
    if (slot[aRed] < 0 || slot[aGreen] < 0 || slot[aBlue] < 0) slot[aRed] = slot[aGreen] = slot[aBlue] = slot[aAlpha] = -1;
    if (slot[aRed] >= 0) out_.colourType = element.properties[static_cast<std::size_t>(slot[aRed])].type;
    const auto count = static_cast<std::size_t>(element.count);
    // The attribute each property feeds, or -1.
    std::vector<int> feeds(element.properties.size(), -1);
    for (int a = 0; a < kAttributes; ++a)
      if (slot[a] >= 0) {
        out_.has[a] = true;
        out_.values[a].resize(count);
        feeds[static_cast<std::size_t>(slot[a])] = a;
      }
    const int fixed = element.FixedSize();
    if (!body_.Ascii() && fixed > 0) {
      // Records of one size (the count was checked against the bytes): each drawn value read
      // at its place.
      int offsets[kAttributes] = {};
      PlyType types[kAttributes] = {};
      int at = 0;
      for (std::size_t p = 0; p < element.properties.size(); ++p) {
        if (feeds[p] >= 0) offsets[feeds[p]] = at, types[feeds[p]] = element.properties[p].type;
        at += ply::SizeOf(element.properties[p].type);
      }
      const std::uint8_t* record = body_.Here();
      const bool big = body_.Big();
      for (int a = 0; a < kAttributes; ++a) {
        if (!out_.has[a]) continue;
        float* out = out_.values[a].data();
        const std::uint8_t* p = record + offsets[a];
        if (types[a] == ply::ptFloat32 && !big) {
          for (std::size_t v = 0; v < count; ++v, p += fixed) std::memcpy(&out[v], p, 4);
        } else {
          for (std::size_t v = 0; v < count; ++v, p += fixed) out[v] = static_cast<float>(Decode(p, types[a], big));
        }
      }
      body_.Skip(count * static_cast<std::size_t>(fixed));
      return;
    }
    for (std::size_t v = 0; v < count; ++v) {
      for (std::size_t p = 0; p < element.properties.size(); ++p) {
        const PlyProperty& property = element.properties[p];
        if (property.IsList()) {
          SkipList(property, "vertex");
          continue;
        }
        const double value = body_.Value(property.type, "vertex");
        if (feeds[p] >= 0) out_.values[feeds[p]][v] = static_cast<float>(value);
      }
      if (body_.Ascii()) body_.NextLine();
    }
  }

  void Faces(const PlyElement& element) {
    faces_read_ = true;
    std::size_t indices = element.properties.size();
    for (std::size_t p = 0; p < element.properties.size() && indices == element.properties.size(); ++p)
      if (element.properties[p].IsList() && (element.properties[p].name == "vertex_indices" || element.properties[p].name == "vertex_index"))
        indices = p;
    if (indices == element.properties.size()) {
      Pass(element);
      return;
    }
    const PlyProperty& list = element.properties[indices];
    const bool big = body_.Big();
    // The common binary face, a byte count and 32-bit indices and nothing else, read directly.
    const bool plain = !body_.Ascii() && element.properties.size() == 1 && ply::SizeOf(list.countType) == 1 &&
                       (list.type == ply::ptInt32 || list.type == ply::ptUInt32);
    out_.triangles.reserve(static_cast<std::size_t>(element.count) * 3);
    for (std::int64_t f = 0; f < element.count; ++f) {
      if (plain) {
        if (!body_.Fits(1, 1)) body_.Fail("the file ends inside element face");
        const std::uint8_t n = *body_.Here();
        if (!body_.Fits(1 + std::uint64_t{4} * n, 1)) body_.Fail("the file ends inside element face");
        const std::uint8_t* p = body_.Here() + 1;
        if (n == 3) {
          for (int k = 0; k < 3; ++k)
            out_.triangles.push_back(list.type == ply::ptInt32 ? CornerIndex(Load<std::int32_t>(p + 4 * k, big)) : Load<std::uint32_t>(p + 4 * k, big));
        } else {
          Face(n, [&](std::uint32_t k) -> std::int64_t {
            return list.type == ply::ptInt32 ? Load<std::int32_t>(p + 4 * k, big) : Load<std::uint32_t>(p + 4 * k, big);
          });
        }
        body_.Skip(1 + std::size_t{4} * n);
        continue;
      }
      for (std::size_t p = 0; p < element.properties.size(); ++p) {
        const PlyProperty& property = element.properties[p];
        if (p != indices) {
          if (property.IsList())
            SkipList(property, "face");
          else
            body_.Value(property.type, "face");
          continue;
        }
        const std::uint32_t n = body_.Count(property.countType, property.type, "face");
        corners_.clear();
        for (std::uint32_t k = 0; k < n; ++k) {
          const double value = body_.Value(property.type, "face");
          if (value != std::floor(value)) body_.Fail("a face's corner is no index");
          corners_.push_back(static_cast<std::int64_t>(std::clamp(value, -1.0, 4294967296.0)));
        }
        Face(n, [&](std::uint32_t k) { return corners_[k]; });
      }
      if (body_.Ascii()) body_.NextLine();
    }
  }

  template <class CornerAt>
  void Face(std::uint32_t n, const CornerAt& at) {
    if (n < 3) {
      ++out_.points;
      return;
    }
    if (out_.triangles.size() + out_.polygons.size() + n > kMaxCorners) body_.Fail("the faces have more corners than a mesh can hold");
    if (n == 3) {
      for (std::uint32_t k = 0; k < 3; ++k) out_.triangles.push_back(CornerIndex(at(k)));
      return;
    }
    out_.polygons.push_back(n);
    for (std::uint32_t k = 0; k < n; ++k) out_.polygons.push_back(at(k));
  }

  void SkipList(const PlyProperty& property, const char* element) {
    const std::uint32_t n = body_.Count(property.countType, property.type, element);
    if (!body_.Ascii()) {
      if (!body_.Fits(n, static_cast<std::size_t>(ply::SizeOf(property.type)))) body_.Fail("the file ends inside element " + std::string(element));
      body_.Skip(std::size_t{n} * static_cast<std::size_t>(ply::SizeOf(property.type)));
      return;
    }
    for (std::uint32_t k = 0; k < n; ++k) body_.Value(property.type, element);
  }

  // An element nothing is drawn from, read past.
  void Pass(const PlyElement& element) {
    const int fixed = element.FixedSize();
    if (!body_.Ascii() && fixed > 0) {
      body_.Skip(static_cast<std::size_t>(element.count) * static_cast<std::size_t>(fixed));
      return;
    }
    for (std::int64_t i = 0; i < element.count; ++i) {
      for (const PlyProperty& property : element.properties) {
        if (property.IsList())
          SkipList(property, element.name.c_str());
        else
          body_.Value(property.type, element.name.c_str());
      }
      if (body_.Ascii()) body_.NextLine();
    }
  }

  const ply::PlyHeader& header_;
  Body body_;
  Contents out_;
  bool vertices_read_ = false;
  bool faces_read_ = false;
  std::vector<std::int64_t> corners_;
};

}  // namespace

void TPLYVectorFile::ReadModelStream(TStream& stream) {
  if (stream.Size() - stream.Position() > static_cast<std::int64_t>(kMaxFileBytes)) throw EPLYError(SourceName() + ": the file is too large");
  const TStreamBytes bytes(stream, kMaxFileBytes);
  const std::string_view all = bytes.View();

  // Parse.
  const ply::PlyHeader header = ply::ReadPlyHeader(all, SourceName());
  Contents file = Reader(header, all.substr(header.dataStart), SourceName()).Read();

  // Validate: every corner names a vertex.
  const std::int64_t vertices = file.vertexCount;
  const std::size_t total = file.triangles.size();
  const auto inside = [vertices](std::int64_t i) { return i >= 0 && i < vertices; };
  bool bad = !std::all_of(file.triangles.begin(), file.triangles.end(), [vertices](std::uint32_t i) { return i < static_cast<std::uint64_t>(vertices); });
  for (std::size_t at = 0; at < file.polygons.size() && !bad; at += static_cast<std::size_t>(file.polygons[at]) + 1)
    bad = !std::all_of(file.polygons.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                       file.polygons.begin() + static_cast<std::ptrdiff_t>(at + 1 + static_cast<std::size_t>(file.polygons[at])), inside);
  if (bad) throw EPLYError(SourceName() + ": a face names a vertex the file does not have");
  if (file.points > 0 || (file.triangles.empty() && file.polygons.empty() && vertices > 0))
    Owner().AddLoadWarning(SourceName() + ": points and lines are not drawn; they were passed over");
  if (file.triangles.empty() && file.polygons.empty()) return;

  // Convert. (On one thread: copying into fresh memory from several faults its pages in slower
  // than one thread does.)
  TMeshObject& mo = TMeshObject::CreateAttached(Owner().MeshObjects);
  mo.MeshName = std::filesystem::path(SourceName()).stem().string();
  mo.Layout = mlFaceGroups;
  const auto count = static_cast<std::size_t>(vertices);
  const bool invert = NormalsOrientation() == mnoInvert;
  const auto& values = file.values;
  mo.Positions.SetCount(static_cast<int>(count));
  TAffineVector* positions = mo.Positions.Data();
  for (std::size_t v = 0; v < count; ++v) positions[v] = {values[aX][v], values[aY][v], values[aZ][v]};
  if (file.has[aS]) {
    mo.TexturePoints.SetCount(static_cast<int>(count));
    TAffineVector* tex = mo.TexturePoints.Data();
    for (std::size_t v = 0; v < count; ++v) tex[v] = {values[aS][v], file.has[aT] ? values[aT][v] : 0, 0};
  }
  if (file.has[aRed]) {
    const float scale = 1 / FullScale(file.colourType);
    mo.VertexColors.SetCount(static_cast<int>(count));
    TVector* colours = mo.VertexColors.Data();
    for (std::size_t v = 0; v < count; ++v)
      colours[v] = {std::clamp(values[aRed][v] * scale, 0.0f, 1.0f), std::clamp(values[aGreen][v] * scale, 0.0f, 1.0f),
                    std::clamp(values[aBlue][v] * scale, 0.0f, 1.0f), file.has[aAlpha] ? std::clamp(values[aAlpha][v] * scale, 0.0f, 1.0f) : 1.0f};
  }
  if (file.has[aNX]) {
    mo.VertexNormals.SetCount(static_cast<int>(count));
    TAffineVector* normals = mo.VertexNormals.Data();
    const float sign = invert ? -1.0f : 1.0f;
    for (std::size_t v = 0; v < count; ++v) normals[v] = {sign * values[aNX][v], sign * values[aNY][v], sign * values[aNZ][v]};
  }
  auto& group = TFGVertexIndexList::CreateAttached(mo.FaceGroupList);
  group.PositionIndices.SetCount(static_cast<int>(total));
  std::copy(file.triangles.begin(), file.triangles.end(), group.PositionIndices.Data());
  std::vector<std::int32_t> triangles;
  std::vector<TAffineVector> points;
  PolygonScratch scratch;
  for (std::size_t at = 0; at < file.polygons.size();) {
    const auto n = static_cast<std::size_t>(file.polygons[at]);
    const std::int64_t* corners = file.polygons.data() + at + 1;
    points.clear();
    for (std::size_t k = 0; k < n; ++k) points.push_back(positions[corners[k]]);
    triangles.clear();
    TriangulatePolygon(points, triangles, scratch);
    for (const std::int32_t k : triangles) group.PositionIndices.Add(static_cast<std::int32_t>(corners[k]));
    at += n + 1;
  }
  if (!file.has[aNX]) {
    mo.RebuildNormals(group.PositionIndices, mlTriangleList);
    if (invert)
      for (TAffineVector& n : mo.VertexNormals) n = n * -1.0f;
  }
}

void RegisterPLYModule() { RegisterModelFormat("ply", "PLY files", TPLYVectorFile::Class()); }

}  // namespace paseo

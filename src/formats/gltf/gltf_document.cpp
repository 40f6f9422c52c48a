#include "formats/gltf/gltf_document.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include <meshoptimizer.h>

#include "formats/gltf/gltf_json.h"
#include "platform/core/file_open.h"
#include "platform/core/json_properties.h"
#include "platform/materials/picture.h"

namespace paseo {

namespace {

// Deeper JSON than any glTF file needs is refused before parsing: the parser and the document's
// tree both recurse.
constexpr int kMaxJsonDepth = 256;
// A meshopt stream expands at most about 64 times (two header bits per 16 bytes); the bound
// keeps a small file from asking for gigabytes.
constexpr std::uint64_t kMeshoptMaxRatio = 128;
// The largest decoded size of one meshopt view, 2 GiB, tested before its memory is allocated. The
// ratio bound alone would let a 100 MB stream claim 12.8 GB.
constexpr std::uint64_t kMaxViewBytes = std::uint64_t{1} << 31;

// Extensions this reader understands; a file that requires any other is refused.
const char* const kSupportedExtensions[] = {"KHR_mesh_quantization", "EXT_meshopt_compression", "KHR_draco_mesh_compression",
                                            "KHR_texture_transform", "KHR_materials_unlit"};

class Reader {
public:
  Reader(GltfDocument& doc) : doc_(doc) {}

  // Puts the model's file name in front of the message, so callers pass only the place and the
  // problem. Being noreturn, it lets the code after a failed check rely on the condition tested.
  [[noreturn]] void Fail(const std::string& what) const { throw EGLTFError(doc_.fileName + ": " + what); }
  // Keeps bytes in the document and answers a view of them.
  std::string_view Own(std::string bytes) {
    // The string is held by pointer because views of it are handed out: when owned grows or the
    // document is moved, the pointers move but the characters stay where they are. A short string
    // stored directly in the vector would move with its characters and leave the views dangling.
    doc_.owned.push_back(std::make_unique<std::string>(std::move(bytes)));
    return *doc_.owned.back();
  }

  // Field helpers: a missing field gives the fallback, one of the wrong type an error naming
  // where it is.
  const GltfJson* Field(const GltfJson& object, const char* key) const {
    return object.Find(key);
  }
  std::uint64_t Unsigned(const GltfJson& object, const char* key, const std::string& where, std::uint64_t fallback,
                         std::uint64_t limit = std::numeric_limits<std::uint32_t>::max()) const {
    const GltfJson* value = Field(object, key);
    if (value == nullptr) return fallback;
    if (!value->IsUnsigned() && !(value->IsFloat() && value->Number() >= 0 &&
                                          value->Number() == std::floor(value->Number())))
      Fail(where + ": \"" + key + "\" must be a whole number of at least 0");
    const double asDouble = value->Number();
    if (asDouble > static_cast<double>(limit)) Fail(where + ": \"" + key + "\" is too large");
    return value->IsUnsigned() ? value->Unsigned() : static_cast<std::uint64_t>(asDouble);
  }
  std::int32_t Index(const GltfJson& object, const char* key, const std::string& where, std::size_t count) const {
    const GltfJson* value = Field(object, key);
    if (value == nullptr) return -1;
    const std::uint64_t index = Unsigned(object, key, where, 0);
    if (index >= count) Fail(where + ": \"" + key + "\" " + std::to_string(index) + " names nothing");
    return static_cast<std::int32_t>(index);
  }
  float Number(const GltfJson& object, const char* key, const std::string& where, float fallback) const {
    const GltfJson* value = Field(object, key);
    if (value == nullptr) return fallback;
    if (!value->IsNumber()) Fail(where + ": \"" + key + "\" must be a number");
    const double v = value->Number();
    if (!std::isfinite(v)) Fail(where + ": \"" + key + "\" must be finite");
    return static_cast<float>(v);
  }
  template <std::size_t N, class T>
  void Numbers(const GltfJson& object, const char* key, const std::string& where, T (&out)[N]) const {
    const GltfJson* value = Field(object, key);
    if (value == nullptr) return;
    if (!value->IsArray() || value->Size() != N) Fail(where + ": \"" + key + "\" must hold " + std::to_string(N) + " numbers");
    for (std::size_t i = 0; i < N; ++i) {
      if (!(*value)[i].IsNumber()) Fail(where + ": \"" + key + "\" must hold numbers");
      const double v = (*value)[i].Number();
      if (!std::isfinite(v)) Fail(where + ": \"" + key + "\" must hold finite numbers");
      out[i] = static_cast<T>(v);
    }
  }
  std::string Text(const GltfJson& object, const char* key, const std::string& where) const {
    const GltfJson* value = Field(object, key);
    if (value == nullptr) return std::string();
    if (!value->IsString()) Fail(where + ": \"" + key + "\" must be a string");
    return std::string(value->Text());
  }
  bool Flag(const GltfJson& object, const char* key, const std::string& where, bool fallback) const {
    const GltfJson* value = Field(object, key);
    if (value == nullptr) return fallback;
    if (!value->IsBoolean()) Fail(where + ": \"" + key + "\" must be true or false");
    return value->Boolean();
  }
  // The array under key (none: empty), each item an object.
  const GltfJson& Objects(const GltfJson& object, const char* key) const {
    static const GltfJson empty{};  // no items
    const GltfJson* value = Field(object, key);
    if (value == nullptr) return empty;
    if (!value->IsArray()) Fail(std::string("\"") + key + "\" must be an array");
    for (std::size_t i = 0; i < value->Size(); ++i)
      if (!(*value)[i].IsObject()) Fail(std::string(key) + " " + std::to_string(i) + " must be an object");
    return *value;
  }
  const GltfJson* Extension(const GltfJson& object, const char* name) const {
    const GltfJson* extensions = Field(object, "extensions");
    if (extensions == nullptr || !extensions->IsObject()) return nullptr;
    const GltfJson* found = Field(*extensions, name);
    return found != nullptr && found->IsObject() ? found : nullptr;
  }

  void Read(const GltfJson& root, std::string_view glbChunk, bool hasGlbChunk);

private:
  void CheckAsset(const GltfJson& root);
  void ReadBuffers(const GltfJson& root, std::string_view glbChunk, bool hasGlbChunk);
  void ReadBufferViews(const GltfJson& root);
  void ReadAccessors(const GltfJson& root);
  void ReadImages(const GltfJson& root);
  void ReadMaterials(const GltfJson& root);
  void ReadMeshes(const GltfJson& root);
  void ReadNodes(const GltfJson& root);
  void ReadScene(const GltfJson& root);
  GltfTextureRef TextureRef(const GltfJson& info, const std::string& where, const std::vector<std::int32_t>& textureImages) const;
  GltfTextureRef MapRef(const GltfJson& material, const char* field, const std::string& where,
                        const std::vector<std::int32_t>& textureImages, const char* factor, float& value);
  std::string ExternalFile(const std::string& uri, std::uint64_t wanted, const std::string& where) const;
  // The byte range [offset, offset + length) of a view, checked against it.
  void CheckRange(std::uint64_t offset, std::uint64_t length, std::uint64_t within, const std::string& where) const {
    if (!InRange(offset, length, within)) Fail(where + " reaches past the end of its data");
  }
  static bool InRange(std::uint64_t offset, std::uint64_t length, std::uint64_t within) { return offset <= within && length <= within - offset; }
  // The accessor a primitive names for an attribute, when its bytes can be read; a damaged one
  // fails the file when the model needs it (positions, indices), and is left out with a
  // warning otherwise.
  std::int32_t Usable(std::int32_t accessor, const char* attribute, bool needed, const std::string& where) {
    if (accessor < 0) return accessor;
    const std::string& damage = doc_.accessors[static_cast<std::size_t>(accessor)].damage;
    if (damage.empty()) return accessor;
    if (needed) Fail(damage);
    doc_.warnings.push_back(doc_.fileName + ": " + where + ": its " + attribute + " is left out (" + damage + ")");
    return -1;
  }

  GltfDocument& doc_;
  std::uint64_t decoded_ = 0;  // bytes decoded from meshopt-compressed views so far
};

// Sets place to "<kind> <index>" (after prefix, when given), keeping its memory: the reader
// names every item it reads, and a name made afresh for each cost an allocation apiece.
void NameItem(std::string& place, const char* kind, std::size_t index, const std::string* prefix = nullptr) {
  if (prefix != nullptr) place.assign(*prefix).append(" ");
  else place.clear();
  char digits[24];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), index).ptr;
  place.append(kind).append(" ").append(digits, end);
}

// The first URI component when it names a scheme ("data", "http"), else empty.
std::string UriScheme(std::string_view uri) {
  // Walks up to the first colon. "data:image/png" gives "data"; "textures/wood.png" stops at the
  // slash and gives an empty result, as does a name without a colon. Letter case is kept, so
  // callers comparing with "data" match lower case only.
  for (std::size_t i = 0; i < uri.size(); ++i) {
    const char c = uri[i];
    if (c == ':') return i > 1 ? std::string(uri.substr(0, i)) : std::string();  // "C:" is a drive
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::string();
  }
  return std::string();
}

// Replaces %XX by the byte it names: "%20" gives 2 * 16 + 0 = 32, a space. A percent sign without
// two hex digits after it is kept as written, so "100%" comes back unchanged.
std::string PercentDecoded(std::string_view uri) {
  std::string out;
  out.reserve(uri.size());
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] == '%' && i + 2 < uri.size() && hex(uri[i + 1]) >= 0 && hex(uri[i + 2]) >= 0) {
      out += static_cast<char>(hex(uri[i + 1]) * 16 + hex(uri[i + 2]));
      i += 2;
    } else {
      out += uri[i];
    }
  }
  return out;
}

// The bytes of a data URI ("data:<type>;base64,<data>"); false when it is not one in base64.
bool DataUriBytes(std::string_view uri, std::string& out) {
  // The first comma separates the header from the data. The header must end in ";base64", seven
  // characters, whatever media type stands before it. The "data" scheme is not tested here;
  // callers have looked at it already.
  const std::size_t comma = uri.find(',');
  if (comma == std::string_view::npos) return false;
  const std::string_view head = uri.substr(0, comma);
  if (head.size() < 7 || head.substr(head.size() - 7) != ";base64") return false;
  return DecodeBase64(uri.substr(comma + 1), out);
}

// Copies the four bytes instead of reading through a cast pointer, since the position in the file
// need not be aligned for a 32-bit read.
std::uint32_t LittleEndian32(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;  // the project builds for little-endian machines only
}

// glTF's column-major TRS composition: T * R * S.
std::array<double, 16> NodeMatrix(const double t[3], const double q[4], const double s[3]) {
  // The quaternion comes in glTF's order x, y, z, w and is used as given, without being
  // normalized. A quarter turn about z has z = w = 0.7071, so r[0] = 1 - 2 * 0.5 = 0 and r[1] = 2
  // * 0.5 = 1: the x axis lands on y. In the result each rotation column is multiplied by its own
  // scale factor, and the translation fills elements 12 to 14.
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  const double r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),
                       2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
                       2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y)};
  // r holds the rotation's columns one after another (column-major 3x3).
  return {r[0] * s[0], r[1] * s[0], r[2] * s[0], 0, r[3] * s[1], r[4] * s[1], r[5] * s[1], 0,
          r[6] * s[2], r[7] * s[2], r[8] * s[2], 0, t[0],        t[1],        t[2],        1};
}

void Reader::Read(const GltfJson& root, std::string_view glbChunk, bool hasGlbChunk) {
  if (!root.IsObject()) Fail("the JSON is not an object");
  CheckAsset(root);
  ReadBuffers(root, glbChunk, hasGlbChunk);
  ReadBufferViews(root);
  ReadAccessors(root);
  ReadImages(root);
  ReadMaterials(root);
  ReadMeshes(root);
  ReadNodes(root);
  ReadScene(root);
}

void Reader::CheckAsset(const GltfJson& root) {
  const GltfJson* asset = Field(root, "asset");
  // glTF 1.0 files have no "asset.version" of 2 and a different layout (objects by name).
  std::string version = asset != nullptr && asset->IsObject() ? Text(*asset, "version", "asset") : std::string();
  if (version.empty() || version[0] == '0' || version[0] == '1')
    Fail("this is a glTF 1.0 file (version " + (version.empty() ? std::string("unknown") : version) +
         "); only glTF 2.0 files can be read");
  if (version[0] != '2') Fail("glTF version " + version + " cannot be read; only glTF 2.0 files can be read");
  if (const GltfJson* required = Field(root, "extensionsRequired")) {
    if (!required->IsArray()) Fail("\"extensionsRequired\" must be an array");
    for (const GltfJson& name : *required) {
      if (!name.IsString()) Fail("\"extensionsRequired\" must hold names");
      const std::string extension(name.Text());
      if (std::none_of(std::begin(kSupportedExtensions), std::end(kSupportedExtensions),
                       [&](const char* known) { return extension == known; }))
        Fail("the file requires the extension " + extension + ", which Paseo cannot read");
    }
  }
}

// Loads the first wanted bytes of a file named relative to the model's folder. The file may be
// longer than that, and the rest is not read; a shorter one is an error.
std::string Reader::ExternalFile(const std::string& uri, std::uint64_t wanted, const std::string& where) const {
  const std::string scheme = UriScheme(uri);
  if (!scheme.empty()) Fail(where + ": \"" + uri.substr(0, 64) + "\" is not a file beside the model (" + scheme + " addresses are not read)");
  const std::filesystem::path path = std::filesystem::path(doc_.fileName).parent_path() / PercentDecoded(uri);
  const std::optional<std::string> resolved = ResolveFileName(path.string());
  // With an error_code the filesystem calls report trouble through it instead of throwing their
  // own exception, so failures still come out as EGLTFError with the model's name.
  std::error_code error;
  if (!resolved || !std::filesystem::is_regular_file(*resolved, error)) Fail(where + ": file \"" + path.string() + "\" not found");
  const std::uint64_t size = std::filesystem::file_size(*resolved, error);
  if (error || size > kMaxGltfFileBytes) Fail(where + ": file \"" + path.string() + "\" cannot be read");
  // Together with the test above this bounds wanted by the file's real size and by
  // kMaxGltfFileBytes. It has to come before the string below is allocated, because wanted is a
  // number taken straight from the JSON.
  if (size < wanted) Fail(where + ": file \"" + path.string() + "\" is shorter than the " + std::to_string(wanted) + " bytes it should hold");
  std::unique_ptr<TFileStream> stream = OpenFileForReading(*resolved);
  std::string bytes(static_cast<std::size_t>(wanted), '\0');
  if (stream->Read(bytes.data(), bytes.size()) != bytes.size()) Fail(where + ": file \"" + path.string() + "\" cannot be read");
  return bytes;
}

void Reader::ReadBuffers(const GltfJson& root, std::string_view glbChunk, bool hasGlbChunk) {
  const GltfJson& buffers = Objects(root, "buffers");
  doc_.buffers.reserve(buffers.Size());
  std::string where;
  for (std::size_t i = 0; i < buffers.Size(); ++i) {
    NameItem(where, "buffer", i);
    const GltfJson& b = buffers[i];
    const std::uint64_t length = Unsigned(b, "byteLength", where, 0, std::numeric_limits<std::uint64_t>::max());
    if (Field(b, "byteLength") == nullptr) Fail(where + ": \"byteLength\" is missing");
    const std::string uri = Text(b, "uri", where);
    if (uri.empty()) {
      if (i == 0 && hasGlbChunk) {
        if (length > glbChunk.size()) Fail(where + ": the binary chunk holds " + std::to_string(glbChunk.size()) + " bytes, not " + std::to_string(length));
        doc_.buffers.emplace_back(glbChunk.substr(0, static_cast<std::size_t>(length)));
      } else if (const GltfJson* meshopt = Extension(b, "EXT_meshopt_compression"); meshopt != nullptr && Flag(*meshopt, "fallback", where, false)) {
        // A fallback buffer holds no data: every view of it is decoded from another buffer.
        doc_.buffers.emplace_back();
      } else {
        Fail(where + " has no data (no \"uri\")");
      }
    } else if (UriScheme(uri) == "data") {
      std::string bytes;
      if (!DataUriBytes(uri, bytes)) Fail(where + ": the data URI is not valid base64");
      if (bytes.size() < length) Fail(where + ": the data URI holds fewer than " + std::to_string(length) + " bytes");
      bytes.resize(static_cast<std::size_t>(length));
      doc_.buffers.push_back(Own(std::move(bytes)));
    } else {
      doc_.buffers.push_back(Own(ExternalFile(uri, length, where)));
    }
    doc_.inputBytes += doc_.buffers.back().size();
  }
}

void Reader::ReadBufferViews(const GltfJson& root) {
  const GltfJson& views = Objects(root, "bufferViews");
  doc_.bufferViews.reserve(views.Size());
  const std::size_t fileBuffers = doc_.buffers.size();
  std::string where;
  for (std::size_t i = 0; i < views.Size(); ++i) {
    NameItem(where, "bufferView", i);
    const GltfJson& v = views[i];
    GltfBufferView view;
    const std::int32_t buffer = Index(v, "buffer", where, fileBuffers);
    if (buffer < 0) Fail(where + ": \"buffer\" is missing");
    view.buffer = static_cast<std::uint32_t>(buffer);
    view.byteOffset = Unsigned(v, "byteOffset", where, 0, std::numeric_limits<std::uint64_t>::max());
    view.byteLength = Unsigned(v, "byteLength", where, 0, std::numeric_limits<std::uint64_t>::max());
    view.byteStride = static_cast<std::uint32_t>(Unsigned(v, "byteStride", where, 0, 252));
    if (Field(v, "byteStride") != nullptr && view.byteStride < 4) Fail(where + ": \"byteStride\" must be 4 to 252");
    if (const GltfJson* meshopt = Extension(v, "EXT_meshopt_compression")) {
      // The view's bytes are decoded from a compressed range of another buffer.
      const std::int32_t source = Index(*meshopt, "buffer", where, fileBuffers);
      if (source < 0) Fail(where + ": EXT_meshopt_compression names no buffer");
      const std::uint64_t offset = Unsigned(*meshopt, "byteOffset", where, 0, std::numeric_limits<std::uint64_t>::max());
      const std::uint64_t length = Unsigned(*meshopt, "byteLength", where, 0, std::numeric_limits<std::uint64_t>::max());
      const std::uint64_t stride = Unsigned(*meshopt, "byteStride", where, 0, 256);
      const std::uint64_t count = Unsigned(*meshopt, "count", where, 0);
      const std::string mode = Text(*meshopt, "mode", where);
      const std::string filter = Text(*meshopt, "filter", where);
      const std::string_view compressedBuffer = doc_.buffers[static_cast<std::size_t>(source)];
      CheckRange(offset, length, compressedBuffer.size(), where + "'s compressed data");
      const std::uint64_t size = count * stride;  // both below 2^32: no overflow
      if (stride == 0 || size > kMaxViewBytes || size > length * kMeshoptMaxRatio + 65536)
        Fail(where + ": EXT_meshopt_compression claims " + std::to_string(count) + " items of " + std::to_string(stride) + " bytes");
      // All views together, too: several views may decode the same compressed range, each
      // within the bound, and ask for gigabytes between them.
      const std::uint64_t read = doc_.inputBytes - decoded_;
      if (decoded_ + size > read * kMeshoptMaxRatio + 65536)
        Fail(where + ": the views compressed with EXT_meshopt_compression decode to more than " + std::to_string(kMeshoptMaxRatio) +
             " times the file's bytes");
      decoded_ += size;
      std::string decoded(static_cast<std::size_t>(size), '\0');
      const auto* data = reinterpret_cast<const unsigned char*>(compressedBuffer.data() + offset);
      int status = -1;
      if (mode == "ATTRIBUTES") {
        if (stride % 4 != 0) Fail(where + ": EXT_meshopt_compression attributes need a stride that is a multiple of 4");
        status = meshopt_decodeVertexBuffer(decoded.data(), count, stride, data, length);
      } else if (mode == "TRIANGLES" || mode == "INDICES") {
        if (stride != 2 && stride != 4) Fail(where + ": EXT_meshopt_compression indices must be 2 or 4 bytes");
        if (mode == "TRIANGLES" && count % 3 != 0) Fail(where + ": EXT_meshopt_compression triangles must come in threes");
        status = mode == "TRIANGLES" ? meshopt_decodeIndexBuffer(decoded.data(), count, stride, data, length)
                                     : meshopt_decodeIndexSequence(decoded.data(), count, stride, data, length);
      } else {
        Fail(where + ": EXT_meshopt_compression mode \"" + mode + "\" is unknown");
      }
      if (status != 0) Fail(where + ": the EXT_meshopt_compression data is damaged");
      if (filter == "OCTAHEDRAL") {
        if (stride != 4 && stride != 8) Fail(where + ": the octahedral filter needs 4 or 8 bytes an item");
        meshopt_decodeFilterOct(decoded.data(), count, stride);
      } else if (filter == "QUATERNION") {
        if (stride != 8) Fail(where + ": the quaternion filter needs 8 bytes an item");
        meshopt_decodeFilterQuat(decoded.data(), count, stride);
      } else if (filter == "EXPONENTIAL") {
        if (stride % 4 != 0) Fail(where + ": the exponential filter needs a multiple of 4 bytes an item");
        meshopt_decodeFilterExp(decoded.data(), count, stride);
      } else if (!filter.empty() && filter != "NONE") {
        Fail(where + ": EXT_meshopt_compression filter \"" + filter + "\" is unknown");
      }
      doc_.inputBytes += decoded.size();
      doc_.buffers.push_back(Own(std::move(decoded)));
      view.buffer = static_cast<std::uint32_t>(doc_.buffers.size() - 1);
      view.byteOffset = 0;
      view.byteLength = size;
      if (view.byteStride == 0 && mode == "ATTRIBUTES") view.byteStride = static_cast<std::uint32_t>(stride);
    } else if (!InRange(view.byteOffset, view.byteLength, doc_.buffers[view.buffer].size())) {
      view.damage = where + " reaches past the end of its data";
    }
    doc_.bufferViews.push_back(view);
  }
}

void Reader::ReadAccessors(const GltfJson& root) {
  const GltfJson& accessors = Objects(root, "accessors");
  doc_.accessors.reserve(accessors.Size());
  std::string where;
  for (std::size_t i = 0; i < accessors.Size(); ++i) {
    NameItem(where, "accessor", i);
    const GltfJson& a = accessors[i];
    GltfAccessor accessor;
    accessor.bufferView = Index(a, "bufferView", where, doc_.bufferViews.size());
    accessor.byteOffset = Unsigned(a, "byteOffset", where, 0, std::numeric_limits<std::uint64_t>::max());
    accessor.componentType = static_cast<std::uint32_t>(Unsigned(a, "componentType", where, 0));
    const std::uint32_t componentSize = GltfComponentSize(accessor.componentType);
    if (componentSize == 0) Fail(where + ": \"componentType\" " + std::to_string(accessor.componentType) + " is not a component type");
    accessor.normalized = Flag(a, "normalized", where, false);
    if (Field(a, "count") == nullptr) Fail(where + ": \"count\" is missing");
    accessor.count = static_cast<std::uint32_t>(Unsigned(a, "count", where, 0));
    const std::string type = Text(a, "type", where);
    static const std::pair<const char*, std::uint32_t> kTypes[] = {{"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3}, {"VEC4", 4},
                                                                   {"MAT2", 4},   {"MAT3", 9}, {"MAT4", 16}};
    accessor.components = 0;
    for (const auto& [name, n] : kTypes)
      if (type == name) accessor.components = n;
    if (accessor.components == 0) Fail(where + ": \"type\" \"" + type + "\" is not an accessor type");
    const std::uint64_t element = std::uint64_t{componentSize} * accessor.components;
    if (accessor.bufferView >= 0) {
      const GltfBufferView& view = doc_.bufferViews[static_cast<std::size_t>(accessor.bufferView)];
      const std::uint64_t stride = view.byteStride != 0 ? view.byteStride : element;
      accessor.damage = view.damage;
      if (accessor.count > 0 && accessor.damage.empty()) {
        // The last element ends at offset + stride * (count - 1) + element; each term is below
        // 2^40, so the sum cannot overflow.
        if (accessor.byteOffset > view.byteLength) {
          accessor.damage = where + " starts past the end of its bufferView";
        } else if (accessor.byteOffset + stride * (accessor.count - 1) + element > view.byteLength) {
          accessor.damage = where + " reaches past the end of its bufferView";
        }
      }
      if (accessor.byteOffset % componentSize != 0 || stride % componentSize != 0) Fail(where + " is not aligned to its component size");
    } else if (accessor.count > (std::uint64_t{1} << 24) && std::uint64_t{accessor.count} > doc_.inputBytes) {
      // Zeros need no data; a count far beyond what the file holds is refused.
      Fail(where + ": " + std::to_string(accessor.count) + " items without data");
    }
    if (const GltfJson* sparse = Field(a, "sparse")) {
      if (!sparse->IsObject()) Fail(where + ": \"sparse\" must be an object");
      accessor.hasSparse = true;
      GltfSparse& s = accessor.sparse;
      s.count = static_cast<std::uint32_t>(Unsigned(*sparse, "count", where + " sparse", 0));
      if (s.count == 0 || s.count > accessor.count) Fail(where + ": the sparse count must be 1 to the accessor's count");
      const GltfJson* indices = Field(*sparse, "indices");
      const GltfJson* values = Field(*sparse, "values");
      if (indices == nullptr || values == nullptr || !indices->IsObject() || !values->IsObject())
        Fail(where + ": sparse \"indices\" and \"values\" are needed");
      const std::int32_t iv = Index(*indices, "bufferView", where + " sparse indices", doc_.bufferViews.size());
      const std::int32_t vv = Index(*values, "bufferView", where + " sparse values", doc_.bufferViews.size());
      if (iv < 0 || vv < 0) Fail(where + ": sparse \"indices\" and \"values\" need a bufferView");
      s.indicesView = static_cast<std::uint32_t>(iv);
      s.valuesView = static_cast<std::uint32_t>(vv);
      s.indicesOffset = Unsigned(*indices, "byteOffset", where + " sparse indices", 0, std::numeric_limits<std::uint64_t>::max());
      s.valuesOffset = Unsigned(*values, "byteOffset", where + " sparse values", 0, std::numeric_limits<std::uint64_t>::max());
      s.indicesComponent = static_cast<std::uint32_t>(Unsigned(*indices, "componentType", where + " sparse indices", 0));
      if (s.indicesComponent != gcUnsignedByte && s.indicesComponent != gcUnsignedShort && s.indicesComponent != gcUnsignedInt)
        Fail(where + ": sparse indices must be unsigned integers");
      const std::uint64_t indexBytes = std::uint64_t{s.count} * GltfComponentSize(s.indicesComponent);
      for (const std::uint32_t used : {s.indicesView, s.valuesView})
        if (accessor.damage.empty()) accessor.damage = doc_.bufferViews[used].damage;
      if (accessor.damage.empty() && !InRange(s.indicesOffset, indexBytes, doc_.bufferViews[s.indicesView].byteLength))
        accessor.damage = where + "'s sparse indices reach past the end of their data";
      if (accessor.damage.empty() && !InRange(s.valuesOffset, std::uint64_t{s.count} * element, doc_.bufferViews[s.valuesView].byteLength))
        accessor.damage = where + "'s sparse values reach past the end of their data";
    }
    doc_.accessors.push_back(accessor);
  }
}

void Reader::ReadImages(const GltfJson& root) {
  const GltfJson& images = Objects(root, "images");
  doc_.images.reserve(images.Size());
  std::string where;
  for (std::size_t i = 0; i < images.Size(); ++i) {
    NameItem(where, "image", i);
    GltfImage image;
    image.name = Text(images[i], "name", where);
    image.bufferView = Index(images[i], "bufferView", where, doc_.bufferViews.size());
    if (image.bufferView >= 0 && !doc_.bufferViews[static_cast<std::size_t>(image.bufferView)].damage.empty())
      Fail(doc_.bufferViews[static_cast<std::size_t>(image.bufferView)].damage);
    const std::string uri = Text(images[i], "uri", where);
    image.uri = UriScheme(uri) == "data" ? uri : PercentDecoded(uri);
    doc_.images.push_back(std::move(image));
  }
}

GltfTextureRef Reader::TextureRef(const GltfJson& info, const std::string& where, const std::vector<std::int32_t>& textureImages) const {
  GltfTextureRef ref;
  if (!info.IsObject()) Fail(where + " must be an object");
  const std::int32_t texture = Index(info, "index", where, textureImages.size());
  if (texture < 0) Fail(where + ": \"index\" is missing");
  ref.image = textureImages[static_cast<std::size_t>(texture)];
  ref.texCoord = static_cast<std::uint32_t>(Unsigned(info, "texCoord", where, 0));
  if (const GltfJson* transform = Extension(info, "KHR_texture_transform")) {
    ref.hasTransform = true;
    Numbers(*transform, "offset", where, ref.offset);
    ref.rotation = Number(*transform, "rotation", where, 0);
    Numbers(*transform, "scale", where, ref.scale);
    ref.texCoord = static_cast<std::uint32_t>(Unsigned(*transform, "texCoord", where, ref.texCoord));
  }
  return ref;
}

// A map of a material, with the factor its texture info carries (normalTexture's scale,
// occlusionTexture's strength): a reference that breaks the rules costs the map, with a
// warning, and never the model, since the surface still shows without it.
GltfTextureRef Reader::MapRef(const GltfJson& material, const char* field, const std::string& where,
                              const std::vector<std::int32_t>& textureImages, const char* factor, float& value) {
  const GltfJson* info = Field(material, field);
  if (info == nullptr) return {};
  const std::string at = where + " " + field;
  try {
    GltfTextureRef ref = TextureRef(*info, at, textureImages);
    if (factor != nullptr) value = Number(*info, factor, at, value);
    return ref;
  } catch (const EGLTFError& error) {
    doc_.warnings.push_back(std::string(error.what()) + "; the map is left out");
    return {};
  }
}

void Reader::ReadMaterials(const GltfJson& root) {
  // A texture is a picture (and a sampler, which the renderer's own settings replace).
  std::vector<std::int32_t> textureImages;
  const GltfJson& textures = Objects(root, "textures");
  for (std::size_t i = 0; i < textures.Size(); ++i)
    textureImages.push_back(Index(textures[i], "source", "texture " + std::to_string(i), doc_.images.size()));
  const GltfJson& materials = Objects(root, "materials");
  doc_.materials.reserve(materials.Size());
  std::string where;
  for (std::size_t i = 0; i < materials.Size(); ++i) {
    NameItem(where, "material", i);
    const GltfJson& m = materials[i];
    GltfMaterial material;
    material.name = Text(m, "name", where);
    if (const GltfJson* pbr = Field(m, "pbrMetallicRoughness")) {
      if (!pbr->IsObject()) Fail(where + ": \"pbrMetallicRoughness\" must be an object");
      float colour[4] = {1, 1, 1, 1};
      Numbers(*pbr, "baseColorFactor", where, colour);
      std::copy(std::begin(colour), std::end(colour), material.baseColor.begin());
      if (const GltfJson* info = Field(*pbr, "baseColorTexture")) material.baseColorTexture = TextureRef(*info, where + " baseColorTexture", textureImages);
      material.metallic = Number(*pbr, "metallicFactor", where, 1);
      material.roughness = Number(*pbr, "roughnessFactor", where, 1);
      float none = 0;
      material.metallicRoughnessTexture = MapRef(*pbr, "metallicRoughnessTexture", where, textureImages, nullptr, none);
    }
    material.normalTexture = MapRef(m, "normalTexture", where, textureImages, "scale", material.normalScale);
    material.occlusionTexture = MapRef(m, "occlusionTexture", where, textureImages, "strength", material.occlusionStrength);
    float none = 0;
    material.emissiveTexture = MapRef(m, "emissiveTexture", where, textureImages, nullptr, none);
    float emissive[3] = {0, 0, 0};
    Numbers(m, "emissiveFactor", where, emissive);
    std::copy(std::begin(emissive), std::end(emissive), material.emissive.begin());
    const std::string alpha = Text(m, "alphaMode", where);
    material.alphaMode = alpha == "BLEND" ? gamBlend : alpha == "MASK" ? gamMask : gamOpaque;
    material.alphaCutoff = Number(m, "alphaCutoff", where, 0.5f);
    material.doubleSided = Flag(m, "doubleSided", where, false);
    material.unlit = Extension(m, "KHR_materials_unlit") != nullptr;
    doc_.materials.push_back(std::move(material));
  }
}

void Reader::ReadMeshes(const GltfJson& root) {
  const GltfJson& meshes = Objects(root, "meshes");
  doc_.meshes.reserve(meshes.Size());
  const std::size_t accessors = doc_.accessors.size();
  std::string where;
  for (std::size_t i = 0; i < meshes.Size(); ++i) {
    NameItem(where, "mesh", i);
    GltfMesh mesh;
    mesh.name = Text(meshes[i], "name", where);
    const GltfJson& primitives = Objects(meshes[i], "primitives");
    mesh.primitives.reserve(primitives.Size());
    std::string at;
    for (std::size_t k = 0; k < primitives.Size(); ++k) {
      NameItem(at, "primitive", k, &where);
      const GltfJson& p = primitives[k];
      GltfPrimitive primitive;
      primitive.mode = static_cast<std::uint32_t>(Unsigned(p, "mode", at, gmTriangles));
      if (primitive.mode > gmTriangleFan) Fail(at + ": \"mode\" " + std::to_string(primitive.mode) + " is not a primitive mode");
      primitive.indices = Index(p, "indices", at, accessors);
      primitive.material = Index(p, "material", at, doc_.materials.size());
      const GltfJson* attributes = Field(p, "attributes");
      if (attributes == nullptr || !attributes->IsObject()) Fail(at + ": \"attributes\" is missing");
      primitive.position = Index(*attributes, "POSITION", at, accessors);
      primitive.normal = Index(*attributes, "NORMAL", at, accessors);
      primitive.tangent = Index(*attributes, "TANGENT", at, accessors);
      primitive.texCoord[0] = Index(*attributes, "TEXCOORD_0", at, accessors);
      primitive.texCoord[1] = Index(*attributes, "TEXCOORD_1", at, accessors);
      if (const GltfJson* draco = Extension(p, "KHR_draco_mesh_compression")) {
        primitive.hasDraco = true;
        const std::int32_t view = Index(*draco, "bufferView", at + " draco", doc_.bufferViews.size());
        if (view < 0) Fail(at + ": KHR_draco_mesh_compression names no bufferView");
        if (!doc_.bufferViews[static_cast<std::size_t>(view)].damage.empty()) Fail(doc_.bufferViews[static_cast<std::size_t>(view)].damage);
        primitive.draco.bufferView = static_cast<std::uint32_t>(view);
        const GltfJson* ids = Field(*draco, "attributes");
        if (ids == nullptr || !ids->IsObject()) Fail(at + ": KHR_draco_mesh_compression has no \"attributes\"");
        const auto id = [&](const char* name) {
          return Field(*ids, name) == nullptr ? -1 : static_cast<std::int32_t>(Unsigned(*ids, name, at + " draco", 0, 1u << 20));
        };
        primitive.draco.position = id("POSITION");
        primitive.draco.normal = id("NORMAL");
        primitive.draco.texCoord[0] = id("TEXCOORD_0");
        primitive.draco.texCoord[1] = id("TEXCOORD_1");
      }
      if (primitive.mode >= gmTriangles) {
        // The types the conversion reads: positions as VEC3, normals VEC3, coordinates VEC2,
        // indices scalar unsigned.
        const auto check = [&](std::int32_t index, std::uint32_t components, const char* what) {
          if (index < 0) return;
          const GltfAccessor& a = doc_.accessors[static_cast<std::size_t>(index)];
          if (a.components != components || a.componentType == gcUnsignedInt) Fail(at + ": the " + std::string(what) + " accessor has the wrong type");
        };
        if (primitive.position < 0) Fail(at + ": POSITION is missing");
        primitive.position = Usable(primitive.position, "POSITION", true, at);
        primitive.indices = Usable(primitive.indices, "indices", true, at);
        primitive.normal = Usable(primitive.normal, "NORMAL", false, at);
        for (int set = 0; set < 2; ++set) primitive.texCoord[set] = Usable(primitive.texCoord[set], set == 0 ? "TEXCOORD_0" : "TEXCOORD_1", false, at);
        check(primitive.position, 3, "POSITION");
        check(primitive.normal, 3, "NORMAL");
        check(primitive.texCoord[0], 2, "TEXCOORD_0");
        check(primitive.texCoord[1], 2, "TEXCOORD_1");
        primitive.tangent = Usable(primitive.tangent, "TANGENT", false, at);
        if (primitive.tangent >= 0) {
          const GltfAccessor& a = doc_.accessors[static_cast<std::size_t>(primitive.tangent)];
          if (a.components != 4 || (a.componentType != gcFloat && !a.normalized)) {
            doc_.warnings.push_back(doc_.fileName + ": " + at + ": its TANGENT is left out (not four floats or normalised integers)");
            primitive.tangent = -1;
          }
        }
        if (primitive.indices >= 0) {
          const GltfAccessor& a = doc_.accessors[static_cast<std::size_t>(primitive.indices)];
          if (a.components != 1 || (a.componentType != gcUnsignedByte && a.componentType != gcUnsignedShort && a.componentType != gcUnsignedInt))
            Fail(at + ": the indices accessor must hold unsigned scalars");
        }
      }
      mesh.primitives.push_back(primitive);
    }
    doc_.meshes.push_back(std::move(mesh));
  }
}

void Reader::ReadNodes(const GltfJson& root) {
  const GltfJson& nodes = Objects(root, "nodes");
  doc_.nodes.reserve(nodes.Size());
  std::string where;
  for (std::size_t i = 0; i < nodes.Size(); ++i) {
    NameItem(where, "node", i);
    const GltfJson& n = nodes[i];
    GltfNode node;
    node.name = Text(n, "name", where);
    node.mesh = Index(n, "mesh", where, doc_.meshes.size());
    if (const GltfJson* children = Field(n, "children")) {
      if (!children->IsArray()) Fail(where + ": \"children\" must be an array");
      for (const GltfJson& child : *children) {
        if (!child.IsUnsigned() || child.Unsigned() >= nodes.Size()) Fail(where + ": a child names no node");
        node.children.push_back(static_cast<std::uint32_t>(child.Unsigned()));
      }
    }
    if (Field(n, "matrix") != nullptr) {
      double m[16];
      Numbers(n, "matrix", where, m);
      std::copy(std::begin(m), std::end(m), node.matrix.begin());
    } else {
      double t[3] = {0, 0, 0}, r[4] = {0, 0, 0, 1}, s[3] = {1, 1, 1};
      Numbers(n, "translation", where, t);
      Numbers(n, "rotation", where, r);
      Numbers(n, "scale", where, s);
      node.matrix = NodeMatrix(t, r, s);
    }
    doc_.nodes.push_back(std::move(node));
  }
  // The nodes must form trees: a node with two parents would be drawn twice (and a chain of
  // them exponentially often), a node that is its own ancestor without end.
  std::vector<std::int32_t> parent(doc_.nodes.size(), -1);
  for (std::size_t i = 0; i < doc_.nodes.size(); ++i)
    for (const std::uint32_t child : doc_.nodes[i].children) {
      if (parent[child] >= 0 || child == i) Fail("node " + std::to_string(child) + " has more than one parent or is its own parent");
      parent[child] = static_cast<std::int32_t>(i);
    }
  // With one parent each, a cycle is a chain of parents that comes back to a node of the
  // same walk up; every node is walked over once.
  std::vector<std::uint8_t> state(doc_.nodes.size(), 0);  // 0 unseen, 1 on this walk, 2 done
  std::vector<std::size_t> walk;
  for (std::size_t i = 0; i < doc_.nodes.size(); ++i) {
    walk.clear();
    for (std::size_t at = i; state[at] != 2;) {
      if (state[at] == 1) Fail("node " + std::to_string(at) + " is its own ancestor");
      state[at] = 1;
      walk.push_back(at);
      if (parent[at] < 0) break;
      at = static_cast<std::size_t>(parent[at]);
    }
    for (const std::size_t w : walk) state[w] = 2;
  }
}

void Reader::ReadScene(const GltfJson& root) {
  const GltfJson& scenes = Objects(root, "scenes");
  const std::int32_t chosen = Index(root, "scene", "the document", scenes.Size());
  if (scenes.Size() == 0) {
    // No scene: show every node that is no other node's child.
    std::vector<std::uint8_t> isChild(doc_.nodes.size(), 0);
    for (const GltfNode& node : doc_.nodes)
      for (const std::uint32_t child : node.children) isChild[child] = 1;
    for (std::size_t i = 0; i < doc_.nodes.size(); ++i)
      if (!isChild[i]) doc_.rootNodes.push_back(static_cast<std::uint32_t>(i));
    return;
  }
  const GltfJson& scene = scenes[static_cast<std::size_t>(chosen < 0 ? 0 : chosen)];
  std::vector<std::uint8_t> isChild(doc_.nodes.size(), 0), listed(doc_.nodes.size(), 0);
  for (const GltfNode& node : doc_.nodes)
    for (const std::uint32_t child : node.children) isChild[child] = 1;
  if (const GltfJson* nodes = Field(scene, "nodes")) {
    if (!nodes->IsArray()) Fail("scene: \"nodes\" must be an array");
    for (const GltfJson& n : *nodes) {
      if (!n.IsUnsigned() || n.Unsigned() >= doc_.nodes.size()) Fail("scene: a node names nothing");
      const auto index = static_cast<std::uint32_t>(n.Unsigned());
      if (isChild[index] || listed[index]) Fail("scene: node " + std::to_string(index) + " is listed twice or is another node's child");
      listed[index] = 1;
      doc_.rootNodes.push_back(index);
    }
  }
}

}  // namespace

// Gives the bytes of one component, or 0 for a code that is none of glTF's; ReadAccessors uses the
// 0 to reject such codes.
std::uint32_t GltfComponentSize(std::uint32_t componentType) {
  switch (componentType) {
    case gcByte:
    case gcUnsignedByte: return 1;
    case gcShort:
    case gcUnsignedShort: return 2;
    case gcUnsignedInt:
    case gcFloat: return 4;
    default: return 0;
  }
}

// Takes the usual and the URL alphabet, with or without the closing "=" signs; another character,
// a space or line break included, gives false. After a false answer out may hold the bytes decoded
// up to that point.
bool DecodeBase64(std::string_view text, std::string& out) {
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  out.clear();
  out.reserve(text.size() / 4 * 3 + 3);
  std::uint32_t bits = 0;
  int held = 0;
  for (const char c : text) {
    int value;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    else if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    else if (c >= '0' && c <= '9') value = c - '0' + 52;
    else if (c == '+' || c == '-') value = 62;
    else if (c == '/' || c == '_') value = 63;
    else return false;
    // Each character adds 6 bits at the low end, and a byte is taken from the top as soon as 8 are
    // held. "TWFu" has the values 19, 22, 5 and 46: after W 12 bits are held and one byte leaves
    // 4, after F 10 leave 2, after u 8 leave 0, giving "Man". Older bits are pushed out at the top
    // of the word, which does no harm, as at most 13 bits are in use.
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    held += 6;
    if (held >= 8) {
      held -= 8;
      out += static_cast<char>((bits >> held) & 0xFF);
    }
  }
  return held < 6;  // a lone sixth of a byte is no base64
}

namespace {

// Whether the file's name ends in .glb, letter case ignored.
bool NamesABinaryFile(const std::string& fileName) {
  if (fileName.size() < 4) return false;
  std::string tail = fileName.substr(fileName.size() - 4);
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == ".glb";
}

// Whether the text starts, after blanks, as a JSON object does.
bool LooksLikeJson(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && text[first] == '{';
}

}  // namespace

GltfDocument ReadGltfDocument(std::string_view bytes, const std::string& fileName) {
  GltfDocument doc;
  doc.fileName = fileName;
  doc.inputBytes = bytes.size();
  Reader reader(doc);
  std::string_view jsonText = bytes, binChunk;
  bool hasBin = false;
  if (bytes.size() >= 4 && bytes.substr(0, 4) == "glTF") {
    // Binary glTF: a 12-byte header, then chunks of (length, type, data).
    if (bytes.size() < 12) reader.Fail("the binary glTF header is cut short");
    const std::uint32_t version = LittleEndian32(bytes.data() + 4);
    if (version == 1) reader.Fail("this is a glTF 1.0 file (binary version 1); only glTF 2.0 files can be read");
    if (version != 2) reader.Fail("binary glTF version " + std::to_string(version) + " cannot be read");
    const std::uint32_t length = LittleEndian32(bytes.data() + 8);
    if (length > bytes.size() || length < 12) reader.Fail("the binary glTF header gives a length of " + std::to_string(length) + " bytes, the file has " + std::to_string(bytes.size()));
    const std::string_view body = bytes.substr(12, length - 12);
    std::size_t at = 0;
    bool hasJson = false;
    // Each chunk moves at on by at least its 8 header bytes, so the walk ends.
    while (body.size() - at >= 8) {
      const std::uint32_t chunkLength = LittleEndian32(body.data() + at);
      const std::uint32_t chunkType = LittleEndian32(body.data() + at + 4);
      if (chunkLength > body.size() - at - 8) reader.Fail("a chunk of the binary glTF reaches past the end of the file");
      const std::string_view data = body.substr(at + 8, chunkLength);
      if (!hasJson) {
        if (chunkType != 0x4E4F534Au) reader.Fail("the first chunk of the binary glTF is not its JSON");
        jsonText = data;
        hasJson = true;
      } else if (chunkType == 0x004E4942u && !hasBin) {
        binChunk = data;
        hasBin = true;
      }
      at += 8 + chunkLength;
    }
    if (!hasJson) reader.Fail("the binary glTF has no JSON chunk");
  } else if (jsonText.size() >= 3 && jsonText.substr(0, 3) == "\xEF\xBB\xBF") {
    jsonText.remove_prefix(3);
  } else if (NamesABinaryFile(fileName) && !LooksLikeJson(jsonText)) {
    // A .glb that is neither a binary glTF nor JSON (a misnamed .gltf still reads): saying
    // "malformed JSON" of random bytes would send a person looking in the wrong place.
    reader.Fail("this is not a binary glTF file: it does not begin with \"glTF\"");
  }
  GltfJsonDocument json;
  try {
    ParseGltfJson(jsonText, "the JSON", kMaxJsonDepth, json);
  } catch (const EJsonError& e) {
    reader.Fail(e.what());
  }
  reader.Read(json.Root(), binChunk, hasBin);
  return doc;
}

std::string GltfImageBytes(const GltfDocument& doc, const GltfImage& image) {
  const auto fail = [&](const std::string& what, TProblemKind kind = pkOther, const std::string& file = {}) -> std::string {
    throw EGLTFError(doc.fileName + ": picture " + (image.name.empty() ? std::string() : "\"" + image.name + "\" ") + what, kind, file);
  };
  if (image.bufferView >= 0) {
    const GltfBufferView& view = doc.bufferViews[static_cast<std::size_t>(image.bufferView)];
    return std::string(doc.buffers[view.buffer].substr(static_cast<std::size_t>(view.byteOffset), static_cast<std::size_t>(view.byteLength)));
  }
  if (image.uri.empty()) return fail("has neither data nor a file");
  if (UriScheme(image.uri) == "data") {
    std::string bytes;
    if (!DataUriBytes(image.uri, bytes)) return fail("has a data URI that is not valid base64");
    return bytes;
  }
  if (!UriScheme(image.uri).empty()) return fail("\"" + image.uri.substr(0, 64) + "\" is not a file beside the model");
  const std::filesystem::path path = std::filesystem::path(doc.fileName).parent_path() / image.uri;
  const std::optional<std::string> resolved = ResolveFileName(path.string());
  std::error_code error;
  if (!resolved || !std::filesystem::is_regular_file(*resolved, error)) return fail("file \"" + path.string() + "\" not found", pkFileNotFound, path.string());
  const std::uint64_t size = std::filesystem::file_size(*resolved, error);
  if (error || size > static_cast<std::uint64_t>(kMaxPictureFileBytes)) return fail("file \"" + path.string() + "\" cannot be read", pkDamaged, path.string());
  return ReadWholeFile(*resolved);
}

}  // namespace paseo

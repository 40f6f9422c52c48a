#include "formats/gltf/gltf_primitives.h"

#include <algorithm>
#include <cstring>

namespace paseo {

namespace {

[[noreturn]] void Fail(const GltfDocument& doc, const std::string& what) { throw EGLTFError(doc.fileName + ": " + what); }

// Copies instead of casting the pointer, since a value in the file's bytes may sit at an address
// not aligned for T. The bytes are taken in the host's order, which suits glTF's little-endian
// data on a little-endian host.
template <class T>
T Load(const char* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// One component as a float: normalised integers by the format's rules (signed values clamped
// at -1), others as their value.
float ComponentValue(const char* p, std::uint32_t type, bool normalized) {
  switch (type) {
    case gcFloat: return Load<float>(p);
    case gcByte: {
      const auto v = static_cast<float>(Load<std::int8_t>(p));
      // The signed range has one more negative value than positive: -128 / 127 is about -1.008,
      // which the clamp brings back to -1, the same result as -127.
      return normalized ? std::max(v / 127.0f, -1.0f) : v;
    }
    case gcUnsignedByte: {
      const auto v = static_cast<float>(Load<std::uint8_t>(p));
      return normalized ? v / 255.0f : v;
    }
    case gcShort: {
      const auto v = static_cast<float>(Load<std::int16_t>(p));
      return normalized ? std::max(v / 32767.0f, -1.0f) : v;
    }
    case gcUnsignedShort: {
      const auto v = static_cast<float>(Load<std::uint16_t>(p));
      return normalized ? v / 65535.0f : v;
    }
    default: {
      // A float holds whole numbers exactly only up to 16777216, so larger 32-bit values are
      // rounded here.
      const auto v = static_cast<float>(Load<std::uint32_t>(p));
      return normalized ? v / 4294967295.0f : v;
    }
  }
}

std::uint32_t IndexValue(const char* p, std::uint32_t type) {
  switch (type) {
    case gcUnsignedByte: return Load<std::uint8_t>(p);
    case gcUnsignedShort: return Load<std::uint16_t>(p);
    default: return Load<std::uint32_t>(p);
  }
}

const char* ViewData(const GltfDocument& doc, std::uint32_t view) {
  const GltfBufferView& v = doc.bufferViews[view];
  return doc.buffers[v.buffer].data() + v.byteOffset;
}

// Calls replace(item, bytes) for every item a sparse accessor replaces, bytes pointing at the
// item's new value; an item past the accessor's is the file's error.
template <class F>
void ForEachSparseItem(const GltfDocument& doc, std::uint32_t accessorIndex, F&& replace) {
  const GltfAccessor& a = doc.accessors[accessorIndex];
  if (!a.hasSparse) return;
  const GltfSparse& s = a.sparse;
  const char* indices = ViewData(doc, s.indicesView) + s.indicesOffset;
  const char* values = ViewData(doc, s.valuesView) + s.valuesOffset;
  const std::size_t indexSize = GltfComponentSize(s.indicesComponent);
  // Replacement values are read tightly packed, whatever stride their view names: a VEC3 of floats
  // advances 12 bytes per item.
  const std::size_t valueSize = std::size_t{GltfComponentSize(a.componentType)} * a.components;
  for (std::uint32_t k = 0; k < s.count; ++k) {
    const std::uint32_t at = IndexValue(indices + k * indexSize, s.indicesComponent);
    // The replaced positions are themselves file data, so each is tested before replace writes
    // through it. With 10 items, 9 is the last accepted.
    if (at >= a.count) Fail(doc, "accessor " + std::to_string(accessorIndex) + ": a sparse index lies past its items");
    replace(at, values + k * valueSize);
  }
}

void ReadIndices(const GltfDocument& doc, std::uint32_t accessorIndex, std::vector<std::uint32_t>& out) {
  const GltfAccessor& a = doc.accessors[accessorIndex];
  out.resize(a.count);
  // An empty accessor reads nothing (and an empty list has no storage to copy into).
  if (a.bufferView >= 0 && a.count > 0) {
    const GltfBufferView& view = doc.bufferViews[static_cast<std::size_t>(a.bufferView)];
    const std::uint32_t size = GltfComponentSize(a.componentType);
    // A stride of 0 means packed, so the step becomes the size of one index.
    const std::size_t stride = view.byteStride != 0 ? view.byteStride : size;
    const char* p = ViewData(doc, static_cast<std::uint32_t>(a.bufferView)) + a.byteOffset;
    // One block copy works only when the file's layout equals the vector's: 32-bit indices with no
    // gaps. Narrower or spaced indices are widened one at a time.
    if (a.componentType == gcUnsignedInt && stride == 4) {
      std::memcpy(out.data(), p, out.size() * 4);
    } else {
      for (std::size_t i = 0; i < out.size(); ++i) out[i] = IndexValue(p + i * stride, a.componentType);
    }
  } else {
    std::fill(out.begin(), out.end(), 0u);
  }
  // Runs after the base values are in place, otherwise they would overwrite the replacements.
  ForEachSparseItem(doc, accessorIndex, [&](std::uint32_t at, const char* value) { out[at] = IndexValue(value, a.componentType); });
}

// Appends the triangles of a strip or fan of vertex numbers, dropping those that repeat a
// corner: strips use them to join pieces, and they cover nothing.
void AddTriangle(std::vector<std::uint32_t>& out, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  if (a == b || b == c || a == c) return;
  out.push_back(a);
  out.push_back(b);
  out.push_back(c);
}

}  // namespace

// Produces count * components floats, with the items back to back whatever their spacing in the
// file. Integer components are converted one by one, and normalised when the accessor says so.
void ReadAccessorFloats(const GltfDocument& doc, std::uint32_t accessorIndex, std::vector<float>& out) {
  const GltfAccessor& a = doc.accessors[accessorIndex];
  const std::size_t n = a.components;
  out.resize(std::size_t{a.count} * n);
  if (a.bufferView >= 0 && a.count > 0) {
    const GltfBufferView& view = doc.bufferViews[static_cast<std::size_t>(a.bufferView)];
    const std::uint32_t size = GltfComponentSize(a.componentType);
    const std::size_t element = size * n;
    // The stride counts from item start to item start. For a VEC3 of shorts an element is 6 bytes;
    // with a stride of 8, component 1 of item 2 lies at 2 * 8 + 1 * 2 = 18 bytes from p.
    const std::size_t stride = view.byteStride != 0 ? view.byteStride : element;
    const char* p = ViewData(doc, static_cast<std::uint32_t>(a.bufferView)) + a.byteOffset;
    if (a.componentType == gcFloat && stride == element) {
      std::memcpy(out.data(), p, out.size() * sizeof(float));
    } else if (a.componentType == gcFloat) {
      for (std::size_t i = 0; i < a.count; ++i) std::memcpy(&out[i * n], p + i * stride, element);
    } else {
      for (std::size_t i = 0; i < a.count; ++i)
        for (std::size_t c = 0; c < n; ++c) out[i * n + c] = ComponentValue(p + i * stride + c * size, a.componentType, a.normalized);
    }
  } else {
    // Needed although resize zeroes new elements: a reused vector keeps its old values in the part
    // it already had.
    std::fill(out.begin(), out.end(), 0.0f);
  }
  const std::uint32_t size = GltfComponentSize(a.componentType);
  ForEachSparseItem(doc, accessorIndex, [&](std::uint32_t at, const char* value) {
    for (std::size_t c = 0; c < n; ++c) out[at * n + c] = ComponentValue(value + c * size, a.componentType, a.normalized);
  });
}

void ReadGltfPrimitive(const GltfDocument& doc, const GltfPrimitive& p, std::uint32_t texCoordSet, GltfPrimitiveData& data) {
  data.positions.clear();
  data.normals.clear();
  data.tangents.clear();
  data.texCoords.clear();
  data.triangles.clear();
  std::vector<std::uint32_t>& order = data.order;
  order.clear();
  bool indexed = false;
  if (p.hasDraco) {
    DecodeDracoPrimitive(doc, p, texCoordSet, data);
    order.swap(data.triangles);
    indexed = true;
  } else {
    ReadAccessorFloats(doc, static_cast<std::uint32_t>(p.position), data.positions);
    const std::uint32_t count = data.VertexCount();
    if (p.normal >= 0) {
      ReadAccessorFloats(doc, static_cast<std::uint32_t>(p.normal), data.normals);
      if (data.normals.size() != data.positions.size()) Fail(doc, "a primitive's NORMAL and POSITION differ in count");
    }
    if (p.tangent >= 0) {
      ReadAccessorFloats(doc, static_cast<std::uint32_t>(p.tangent), data.tangents);
      if (data.tangents.size() / 4 != count) Fail(doc, "a primitive's TANGENT and POSITION differ in count");
    }
    const std::int32_t tex = p.texCoord[texCoordSet < 2 ? texCoordSet : 0];
    if (tex >= 0) {
      ReadAccessorFloats(doc, static_cast<std::uint32_t>(tex), data.texCoords);
      if (data.texCoords.size() / 2 != count) Fail(doc, "a primitive's TEXCOORD and POSITION differ in count");
    }
    if (p.indices >= 0) {
      ReadIndices(doc, static_cast<std::uint32_t>(p.indices), order);
      indexed = true;
    }
  }
  const std::uint32_t count = data.VertexCount();
  if (indexed) {
    for (const std::uint32_t i : order)
      if (i >= count) Fail(doc, "a primitive's index " + std::to_string(i) + " lies past its " + std::to_string(count) + " vertices");
  } else {
    order.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) order[i] = i;
  }
  const std::size_t n = order.size();
  switch (p.mode) {
    case gmTriangles:
      order.resize(n / 3 * 3);
      data.triangles.swap(order);
      break;
    case gmTriangleStrip:
      data.triangles.reserve(n > 2 ? (n - 2) * 3 : 0);
      // Odd triangles swap two corners so that every triangle keeps the strip's facing.
      for (std::size_t k = 0; k + 2 < n; ++k)
        if (k % 2 == 0) AddTriangle(data.triangles, order[k], order[k + 1], order[k + 2]);
        else AddTriangle(data.triangles, order[k + 1], order[k], order[k + 2]);
      break;
    case gmTriangleFan:
      data.triangles.reserve(n > 2 ? (n - 2) * 3 : 0);
      for (std::size_t k = 1; k + 1 < n; ++k) AddTriangle(data.triangles, order[0], order[k], order[k + 1]);
      break;
    default:
      break;
  }
}

}  // namespace paseo

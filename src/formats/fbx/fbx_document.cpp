#include "formats/fbx/fbx_document.h"

#include <zlib.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace paseo {

static_assert(std::endian::native == std::endian::little, "arrays are copied as the file stores them, little-endian");

namespace {

// deflate cannot make more than about 1032 bytes of one; a claim beyond it is a lie.
constexpr std::uint64_t kMaxInflateRatio = 1032;
// One array may not inflate to more than this, whatever its stored bytes.
constexpr std::uint64_t kMaxArrayBytes = std::uint64_t{1} << 31;

std::size_t ItemSize(char type) {
  switch (type) {
    case 'd': case 'l': return 8;
    case 'f': case 'i': return 4;
    case 'b': case 'c': return 1;
    default: return 0;
  }
}

template <class T>
T Load(const std::uint8_t* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// A number as a text file writes it; false for anything else.
bool ParseNumber(std::string_view text, double& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last;
}

bool ParseInteger(std::string_view text, std::int64_t& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last;
}

}  // namespace

void FbxDocument::Fail(const std::string& what) const { throw EFBXError(fileName + ": " + what); }

void FbxDocument::Fail(int node, const std::string& what) const {
  throw EFBXError(fileName + ": " + std::string(nodes[static_cast<std::size_t>(node)].name) + ": " + what);
}

int FbxDocument::Child(int node, std::string_view name) const {
  for (int c = nodes[static_cast<std::size_t>(node)].firstChild; c >= 0; c = nodes[static_cast<std::size_t>(c)].nextSibling)
    if (nodes[static_cast<std::size_t>(c)].name == name) return c;
  return -1;
}

const FbxProperty* FbxDocument::Property(int node, std::uint32_t index) const {
  const FbxNode& n = nodes[static_cast<std::size_t>(node)];
  return index < n.propertyCount ? &properties[n.firstProperty + index] : nullptr;
}

double FbxDocument::Number(const FbxProperty& p) const {
  switch (p.type) {
    case 'Y': return Load<std::int16_t>(p.data);
    case 'C': return p.data[0] != 0 ? 1 : 0;
    case 'I': return Load<std::int32_t>(p.data);
    case 'F': return Load<float>(p.data);
    case 'D': return Load<double>(p.data);
    case 'L': return static_cast<double>(Load<std::int64_t>(p.data));
    case 'N': {
      double value = 0;
      const std::string_view text(reinterpret_cast<const char*>(p.data), p.count);
      if (!ParseNumber(text, value)) Fail("\"" + std::string(text) + "\" is not a number");
      return value;
    }
    case 'W':
      if (p.count == 1 && (p.data[0] == 'T' || p.data[0] == 'Y')) return 1;
      if (p.count == 1 && (p.data[0] == 'F' || p.data[0] == 'N')) return 0;
      break;
    default: break;
  }
  Fail(std::string("a value of type '") + p.type + "' where a number belongs");
}

std::int64_t FbxDocument::Integer(const FbxProperty& p) const {
  if (p.type == 'L') return Load<std::int64_t>(p.data);
  if (p.type == 'N') {
    std::int64_t value = 0;
    if (ParseInteger(std::string_view(reinterpret_cast<const char*>(p.data), p.count), value)) return value;
  }
  const double value = Number(p);
  // 2^63 is the first double past the range.
  if (!(value >= -9.2233720368547758e18 && value < 9.2233720368547758e18) || std::trunc(value) != value)
    Fail("a value that is not a whole number where one belongs");
  return static_cast<std::int64_t>(value);
}

std::string_view FbxDocument::Text(const FbxProperty& p) const {
  if (!IsText(p)) Fail(std::string("a value of type '") + p.type + "' where a string belongs");
  return {reinterpret_cast<const char*>(p.data), p.count};
}

std::uint64_t FbxArrays::Count(int node) const {
  const FbxProperty* first = doc_.Property(node, 0);
  if (first == nullptr) return 0;
  if (ItemSize(first->type) != 0 || first->type == '*') return first->count;
  return doc_.PropertyCount(node);
}

std::span<const std::uint8_t> FbxArrays::Raw(const FbxProperty& p, const char* what) {
  const std::size_t size = ItemSize(p.type);
  const std::uint64_t bytes = std::uint64_t{p.count} * size;
  if (p.encoding == 0) return {p.data, static_cast<std::size_t>(bytes)};  // the parser checked the stored size
  if (bytes > kMaxArrayBytes || bytes > std::uint64_t{p.bytes} * kMaxInflateRatio + 64)
    doc_.Fail(std::string(what) + ": the array claims " + std::to_string(p.count) + " items, more than its " +
              std::to_string(p.bytes) + " compressed bytes can hold");
  inflated_.resize(static_cast<std::size_t>(bytes));
  z_stream z{};
  if (inflateInit(&z) != Z_OK) doc_.Fail(std::string(what) + ": zlib cannot start");
  z.next_in = const_cast<Bytef*>(p.data);
  z.avail_in = p.bytes;
  z.next_out = inflated_.data();
  z.avail_out = static_cast<uInt>(bytes);
  const int result = inflate(&z, Z_FINISH);
  const std::uint64_t made = z.total_out;
  inflateEnd(&z);
  if (result != Z_STREAM_END || made != bytes)
    doc_.Fail(std::string(what) + ": the compressed array is damaged or does not hold its " + std::to_string(p.count) + " items");
  return {inflated_.data(), static_cast<std::size_t>(bytes)};
}

template <class T>
void FbxArrays::Decode(int node, std::vector<T>& out, const char* what) {
  out.clear();
  const FbxProperty* first = doc_.Property(node, 0);
  if (first == nullptr) return;
  const auto give = [&](double value) {
    if constexpr (std::is_integral_v<T>) {
      if (!(value >= -2147483648.0 && value <= 2147483647.0) || std::trunc(value) != value)
        doc_.Fail(std::string(what) + ": a value that is not a 32-bit whole number");
      return static_cast<T>(value);
    } else {
      return static_cast<T>(value);
    }
  };
  if (const std::size_t size = ItemSize(first->type); size != 0) {
    const std::span<const std::uint8_t> raw = Raw(*first, what);
    const std::size_t n = first->count;
    out.resize(n);
    T* o = out.data();
    const std::uint8_t* r = raw.data();
    switch (first->type) {
      case 'd':
        if constexpr (std::is_same_v<T, double>) {
          std::memcpy(o, r, n * 8);
        } else {
          for (std::size_t i = 0; i < n; ++i) o[i] = give(Load<double>(r + i * 8));
        }
        break;
      case 'f':
        for (std::size_t i = 0; i < n; ++i) o[i] = give(Load<float>(r + i * 4));
        break;
      case 'i':
        if constexpr (std::is_same_v<T, std::int32_t>) {
          std::memcpy(o, r, n * 4);
        } else {
          for (std::size_t i = 0; i < n; ++i) o[i] = static_cast<T>(Load<std::int32_t>(r + i * 4));
        }
        break;
      case 'l':
        for (std::size_t i = 0; i < n; ++i) {
          const std::int64_t v = Load<std::int64_t>(r + i * 8);
          if constexpr (std::is_integral_v<T>) {
            if (v < INT32_MIN || v > INT32_MAX) doc_.Fail(std::string(what) + ": a value that is not a 32-bit whole number");
          }
          o[i] = static_cast<T>(v);
        }
        break;
      default:  // 'b', 'c'
        for (std::size_t i = 0; i < n; ++i) o[i] = static_cast<T>(r[i] != 0 ? 1 : 0);
        break;
    }
    return;
  }
  // Text: the values of the child "a" (version 7) or the node's own (version 6).
  int holder = node;
  if (first->type == '*') {
    holder = doc_.Child(node, "a");
    if (holder < 0) {
      if (first->count != 0) doc_.Fail(std::string(what) + ": the array's values are missing");
      return;
    }
    if (doc_.PropertyCount(holder) != first->count)
      doc_.Fail(std::string(what) + ": the array declares " + std::to_string(first->count) + " values but holds " +
                std::to_string(doc_.PropertyCount(holder)));
  }
  const std::uint32_t n = doc_.PropertyCount(holder);
  out.resize(n);
  const FbxProperty* values = doc_.Property(holder, 0);
  for (std::uint32_t i = 0; i < n; ++i) {
    if constexpr (std::is_integral_v<T>) {
      std::int64_t v = 0;
      if (values[i].type == 'N' &&
          ParseInteger(std::string_view(reinterpret_cast<const char*>(values[i].data), values[i].count), v) && v >= INT32_MIN &&
          v <= INT32_MAX) {
        out[i] = static_cast<T>(v);
        continue;
      }
    }
    out[i] = give(doc_.Number(values[i]));
  }
}

void FbxArrays::Doubles(int node, std::vector<double>& out, const char* what) { Decode(node, out, what); }
void FbxArrays::Ints(int node, std::vector<std::int32_t>& out, const char* what) { Decode(node, out, what); }

void FbxArrays::Doubles(int node, FbxArray<double>& out, const char* what) {
  const FbxProperty* first = doc_.Property(node, 0);
  if (first != nullptr && first->type == 'd' && first->encoding == 0) return out.InPlace(first->data, first->count);
  std::vector<double> items;
  Decode(node, items, what);
  out.Own(std::move(items));
}

void FbxArrays::Ints(int node, FbxArray<std::int32_t>& out, const char* what) {
  const FbxProperty* first = doc_.Property(node, 0);
  if (first != nullptr && first->type == 'i' && first->encoding == 0) return out.InPlace(first->data, first->count);
  std::vector<std::int32_t> items;
  Decode(node, items, what);
  out.Own(std::move(items));
}

}  // namespace paseo

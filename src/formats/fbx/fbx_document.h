#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/exceptions.h"

namespace paseo {

// Raised for a file that breaks the format's rules or Paseo's bounds; the message names the
// file (and, for text files, the line).
class EFBXError : public Exception {
public:
  explicit EFBXError(const std::string& message) : Exception(message) {}
};

// The most bytes a file may hold; files of more than 4 GiB are refused before anything is read.
inline constexpr std::uint64_t kMaxFbxFileBytes = std::uint64_t{1} << 32;
// Nodes nest no deeper than this: real files stay below ten levels.
inline constexpr int kMaxFbxDepth = 64;

// One value of a node. Nothing is copied: the value points into the file's bytes and is decoded
// when asked for.
//   Binary files: the type letter of the file (Y C I F D L scalars, S R bytes, f d l i b c
//   arrays); data is the value's bytes, count the array's items or the string's bytes.
//   Text files: 'S' a quoted string (without its quotes), 'N' a number as written, 'W' a bare
//   word (T, Y, ...), '*' the item count of an array whose values follow in the node's child
//   "a" (count holds it).
struct FbxProperty {
  char type = 0;
  std::uint8_t encoding = 0;   // arrays: 0 plain, 1 zlib
  std::uint32_t count = 0;
  std::uint32_t bytes = 0;     // arrays: the bytes stored in the file
  const std::uint8_t* data = nullptr;
};

struct FbxNode {
  std::string_view name;
  std::uint32_t firstProperty = 0;
  std::uint32_t propertyCount = 0;
  std::int32_t firstChild = -1;
  std::int32_t nextSibling = -1;
};

// The node tree of an FBX file, binary or text. Node 0 is a root without a name whose children
// are the file's top-level nodes.
class FbxDocument {
public:
  std::string fileName;
  bool binary = false;
  std::uint32_t version = 0;  // 7400, 7500, 6100, ...; 0 when a text file does not say
  std::uint64_t inputBytes = 0;
  std::vector<FbxNode> nodes;
  std::vector<FbxProperty> properties;

  // The first child of a node with that name; -1 when there is none.
  int Child(int node, std::string_view name) const;
  // The node's index-th value; nullptr when it has fewer.
  const FbxProperty* Property(int node, std::uint32_t index) const;
  std::uint32_t PropertyCount(int node) const { return nodes[static_cast<std::size_t>(node)].propertyCount; }

  // A scalar value as a number: integers, floats and booleans of binary files, numbers of text
  // files (a bare T or Y is 1, F or N 0). EFBXError for anything else.
  double Number(const FbxProperty& property) const;
  // As Number, for integers: a float is refused unless it holds a whole number within 64 bits.
  std::int64_t Integer(const FbxProperty& property) const;
  // A string value (S or R bytes, a quoted string or bare word of text files); EFBXError for
  // anything else.
  std::string_view Text(const FbxProperty& property) const;
  bool IsText(const FbxProperty& property) const { return property.type == 'S' || property.type == 'R' || property.type == 'W'; }

  [[noreturn]] void Fail(const std::string& what) const;
  [[noreturn]] void Fail(int node, const std::string& what) const;
};

// An array's items: read in place from a binary file's plain array (with unaligned loads: the
// file places them anywhere), or held after they were inflated or parsed.
template <class T>
class FbxArray {
public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T operator[](std::size_t i) const {
    if (raw_ == nullptr) return owned_[i];
    T v;
    std::memcpy(&v, raw_ + i * sizeof(T), sizeof(T));
    return v;
  }
  void InPlace(const std::uint8_t* raw, std::size_t count) {
    raw_ = raw;
    size_ = count;
    owned_.clear();
  }
  void Own(std::vector<T> items) {
    owned_ = std::move(items);
    raw_ = nullptr;
    size_ = owned_.size();
  }

private:
  const std::uint8_t* raw_ = nullptr;
  std::vector<T> owned_;
  std::size_t size_ = 0;
};

// Reads arrays out of a document: a binary file's array value (plain or inflated), a text
// file's "*N { a: ... }", or, in files of version 6, all the node's own values. Inflated arrays
// must give exactly their declared bytes, and may not claim more than deflate can make of the
// bytes stored (a ratio of 1032), so no allocation is sized by a count the file cannot back.
class FbxArrays {
public:
  explicit FbxArrays(const FbxDocument& doc) : doc_(doc) {}

  // The values of a node's array as doubles or as 32-bit integers (64-bit ones within range);
  // what names the array in messages. A node that holds no values gives an empty list.
  void Doubles(int node, std::vector<double>& out, const char* what);
  void Ints(int node, std::vector<std::int32_t>& out, const char* what);
  // The same, left in the file's bytes where they are stored as they are wanted.
  void Doubles(int node, FbxArray<double>& out, const char* what);
  void Ints(int node, FbxArray<std::int32_t>& out, const char* what);
  // The item count of the array, read without decoding it.
  std::uint64_t Count(int node) const;

private:
  // The array's raw items as stored (inflated when compressed); type is its letter.
  std::span<const std::uint8_t> Raw(const FbxProperty& property, const char* what);
  template <class T>
  void Decode(int node, std::vector<T>& out, const char* what);

  const FbxDocument& doc_;
  std::vector<std::uint8_t> inflated_;
};

// Parses a binary file (magic "Kaydara FBX Binary  "), checking every record against its
// parent's end and the file's; EFBXError naming the file for anything that does not fit.
FbxDocument ParseBinaryFbx(std::span<const std::uint8_t> bytes, const std::string& fileName);
// True when the bytes start as a binary file does.
bool IsBinaryFbx(std::span<const std::uint8_t> bytes);

// Parses a text file: nodes "Name: value, value {" ... "}" with ';' comments, nesting at most
// kMaxFbxDepth deep; EFBXError "<file>:<line>: ..." for anything else.
FbxDocument ParseTextFbx(std::span<const std::uint8_t> bytes, const std::string& fileName);

}  // namespace paseo

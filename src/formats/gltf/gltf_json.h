#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace paseo {

// The JSON of a glTF file as a compact tree. A file of many small primitives is mostly JSON,
// and a general JSON value (a map per object, a string per key) cost more to build and free
// than everything else the reader does; here every value is one record of 24 bytes, strings
// point into the text (or, when they hold escapes, into the document's own store), and an
// object's members are found by a short scan. The values are kept in blocks, so that a large
// document is neither copied as it grows nor held in one allocation of its size.
//
// The parser accepts exactly the documents nlohmann::json::parse accepts, with the same
// values: numbers are unsigned, negative integers or floats as there (an integer too large for
// 64 bits is a float, a float that overflows is malformed), strings are well-formed UTF-8 with
// their escapes decoded, a byte order mark may start the text, and of two members of one name
// the last counts. A malformed document is told with ParseJsonDocument's message, so the
// errors are the ones the reader has always given.

enum GltfJsonType : std::uint8_t { gjNull, gjBoolean, gjUnsigned, gjInteger, gjFloat, gjString, gjArray, gjObject };

class GltfJson {
public:
  GltfJsonType Type() const { return type_; }
  bool IsObject() const { return type_ == gjObject; }
  bool IsArray() const { return type_ == gjArray; }
  bool IsString() const { return type_ == gjString; }
  bool IsBoolean() const { return type_ == gjBoolean; }
  bool IsNumber() const { return type_ == gjUnsigned || type_ == gjInteger || type_ == gjFloat; }
  bool IsUnsigned() const { return type_ == gjUnsigned; }
  bool IsFloat() const { return type_ == gjFloat; }

  // Any number as a double (a 64-bit integer rounded to the nearest).
  double Number() const {
    return type_ == gjUnsigned ? static_cast<double>(unsigned_) : type_ == gjInteger ? static_cast<double>(integer_) : float_;
  }
  std::uint64_t Unsigned() const { return unsigned_; }  // IsUnsigned()
  std::int64_t Integer() const { return integer_; }     // type gjInteger
  bool Boolean() const { return boolean_; }             // IsBoolean()
  std::string_view Text() const { return {text_, size_}; }  // IsString(), UTF-8

  // An array's items or an object's members.
  std::size_t Size() const { return IsArray() || IsObject() ? size_ : 0; }
  const GltfJson& operator[](std::size_t i) const { return children_[i]; }
  const GltfJson* begin() const { return IsArray() || IsObject() ? children_ : nullptr; }
  const GltfJson* end() const { return begin() + Size(); }
  // An object member's name.
  std::string_view Key() const { return {key_, key_size_}; }
  // The object's member of that name (the last, when there are several); none when there is
  // none or this is no object.
  const GltfJson* Find(std::string_view key) const {
    if (type_ != gjObject) return nullptr;
    for (std::size_t i = size_; i-- > 0;) {
      const GltfJson& member = children_[i];
      if (member.key_size_ == key.size() && (key.empty() || member.key_[0] == key[0]) &&
          std::memcmp(member.key_, key.data(), key.size()) == 0)
        return &member;
    }
    return nullptr;
  }

private:
  friend class GltfJsonParser;

  // 24 bytes a value: the union, the key, the size, and the key's length and the type in one
  // word. A key longer than kLongKey bytes keeps kLongKey as its length, so it never equals a
  // name the reader asks for (and Key() shows its start only).
  static constexpr std::uint32_t kLongKey = (1u << 24) - 1;

  union {
    bool boolean_;
    std::uint64_t unsigned_ = 0;
    std::int64_t integer_;
    double float_;
    const char* text_;
    const GltfJson* children_;
  };
  const char* key_ = nullptr;
  std::uint32_t size_ = 0;  // bytes of a string, items or members of a container
  std::uint32_t key_size_ : 24 = 0;
  GltfJsonType type_ : 8 = gjNull;
};

// A parsed document; its strings may point into the text it was parsed from, which must
// outlive it.
class GltfJsonDocument {
public:
  const GltfJson& Root() const { return root_; }

private:
  friend class GltfJsonParser;

  // Room for n values side by side (a container's children).
  GltfJson* Place(std::size_t n);

  GltfJson root_;
  std::vector<std::unique_ptr<GltfJson[]>> blocks_;
  GltfJson* free_ = nullptr;  // the unused end of the last block
  std::size_t left_ = 0;
  std::deque<std::string> decoded_;  // strings that held escapes, decoded
};

// Parses a whole JSON document nested at most maxDepth deep into document. Malformed text
// raises EJsonError with ParseJsonDocument's message for it (place names the document).
void ParseGltfJson(std::string_view text, const std::string& place, int maxDepth, GltfJsonDocument& document);

}  // namespace paseo

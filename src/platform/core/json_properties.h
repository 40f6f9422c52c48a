#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/exceptions.h"
#include "platform/core/vector_types.h"

namespace paseo {

// A JSON document (a scene file, a material description) that cannot be read: malformed JSON,
// an unknown class or field, a wrong type or a bad value. The message names the document, the
// place within it (an object by its path of names, a material) and the field.
class EJsonError : public Exception {
public:
  using Exception::Exception;
};

// Parses a whole JSON document, refusing a zero byte (the parser would take it for the end of
// the text) and nesting deeper than maxDepth before the parser sees the text. place names the
// document in messages ("Scene file \"a.json\"").
nlohmann::json ParseJsonDocument(std::string_view text, const std::string& place, int maxDepth);

// One name of an enumeration as a JSON document writes it ("lsSpot").
template <class E>
struct TEnumName {
  const char* name;
  E value;
};

// The fields of one JSON object, as a scene object, a behaviour or a material writes them.
class TPropertyWriter {
public:
  explicit TPropertyWriter(nlohmann::ordered_json& object) : object_(&object) {}

  void WriteString(const char* field, std::string_view value);
  void WriteBoolean(const char* field, bool value);
  void WriteInteger(const char* field, std::int32_t value);
  void WriteFloat(const char* field, float value);
  void WriteVector(const char* field, const TAffineVector& value);
  // Four numbers: a colour (r, g, b, a) or a homogeneous vector.
  void WriteVector4(const char* field, const TVector& value);
  void WriteStringList(const char* field, const std::vector<std::string>& values);
  template <class E>
  void WriteEnum(const char* field, E value, std::initializer_list<TEnumName<E>> names) {
    for (const auto& n : names)
      if (n.value == value) return WriteString(field, n.name);
    PASEO_ASSERT(false);
  }
  // A nested object, created empty.
  TPropertyWriter Object(const char* field);
  // A new empty object at the end of an array field (the array is made on first use).
  TPropertyWriter AppendObject(const char* field);

private:
  nlohmann::ordered_json* object_;
};

// The fields of one JSON object, read by the object, behaviour or material they belong to. A
// Read call leaves the value untouched and answers false when the field is missing; a field of
// the wrong type or with a bad value raises EJsonError naming the
// place and the field. Every field must be read by someone: CheckAllFieldsRead reports the
// first one nobody asked for, so that a misspelt field does not pass unnoticed.
class TPropertyReader {
public:
  // place: the text that says where the object is, as it appears in messages
  // ("Scene file \"a.json\": object \"Actor/personaje\"").
  TPropertyReader(const nlohmann::json& object, std::string place);
  // The place formed only when a message needs it: a large file reads without working out a
  // path for every object.
  TPropertyReader(const nlohmann::json& object, std::function<std::string()> place);

  const std::string& Place() const;
  bool Has(const char* field) const;

  // Converted from UTF-8 to the single-byte code page, as names are kept.
  bool ReadString(const char* field, std::string& value);
  // The UTF-8 text as the document holds it, for file names (the file system's own text).
  bool ReadUtf8(const char* field, std::string& value);
  bool ReadBoolean(const char* field, bool& value);
  bool ReadInteger(const char* field, std::int32_t& value);
  // A finite number within single precision.
  bool ReadFloat(const char* field, float& value);
  bool ReadVector(const char* field, TAffineVector& value);
  bool ReadVector4(const char* field, TVector& value);
  template <class E>
  bool ReadEnum(const char* field, E& value, std::initializer_list<TEnumName<E>> names) {
    std::string text;
    if (!ReadString(field, text)) return false;
    for (const auto& n : names)
      if (text == n.name) {
        value = n.value;
        return true;
      }
    std::string allowed;
    for (const auto& n : names) allowed += std::string(allowed.empty() ? "" : ", ") + n.name;
    Fail(field, "unknown value \"" + text + "\" (expected one of " + allowed + ")");
  }
  // The nested object of a field; nothing when the field is missing.
  std::optional<TPropertyReader> ReadObject(const char* field);
  // The JSON array of a field; none when the field is missing.
  const nlohmann::json* ReadArray(const char* field);

  // The Required forms raise "missing field" when the field is absent.
  std::string RequireString(const char* field);
  std::int32_t RequireInteger(const char* field);

  void MarkRead(const char* field);
  void CheckAllFieldsRead() const;

  [[noreturn]] void Fail(const char* field, const std::string& problem) const;

private:
  const nlohmann::json* Field(const char* field);

  const nlohmann::json* object_;
  mutable std::string place_;
  mutable std::function<std::string()> make_place_;
  std::vector<std::string> read_;
};

}  // namespace paseo

/*
 * Parses JSON text into a document and moves typed fields between C++ values and JSON objects. The
 * text is checked for zero bytes and for nesting before the library parses it, and the library's
 * own errors are rethrown as EJsonError. Writers and readers hold pointers to JSON nodes they do
 * not own, so the document must outlive them. A reader notes the fields it finds as they are
 * looked up, and CheckAllFieldsRead compares those notes with the object's keys, so it belongs
 * after the last read.
 */
#include "platform/core/json_properties.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/core/code_page.h"

namespace paseo {

namespace {

nlohmann::ordered_json VectorJson(std::initializer_list<float> items) {
  auto array = nlohmann::ordered_json::array();
  for (float f : items) array.push_back(f);
  return array;
}

// Leaves out untouched on failure. The range is tested in double before narrowing, since
// converting a double beyond float's range is undefined: 1e39 is refused here.
bool AsFloat(const nlohmann::json& value, float& out) {
  if (!value.is_number()) return false;
  const double d = value.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
    return false;
  out = static_cast<float>(d);
  return true;
}

// The deepest nesting of arrays and objects in the text, brackets inside strings not counted.
// A scan of its own: the parser's callback mode would bound it too, but rescans every parent
// after each value, which makes files of many objects quadratic.
int JsonNesting(std::string_view text) {
  int depth = 0, deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped character, so that \" does not end the string and a bracket after it is
      // still taken as text.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // For [{"a":[1]}] depth goes 1, 2, 3 and the answer is 3. A stray closing bracket can take
      // depth below zero, but the parser stops at that bracket, before any nesting that follows
      // it.
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

nlohmann::json ParseJsonDocument(std::string_view text, const std::string& place, int maxDepth) {
  // The parser takes a zero byte for the end of the text, which would accept whatever follows.
  const std::size_t zero = text.find('\0');
  if (zero != std::string_view::npos)
    throw EJsonError(place + ": malformed JSON: a zero byte at offset " + std::to_string(zero));
  if (JsonNesting(text) > maxDepth)
    throw EJsonError(place + ": JSON nested deeper than " + std::to_string(maxDepth) + " levels");
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    // Drop the library's "[json.exception...] " tag; the rest says where and what.
    std::string what = e.what();
    const auto tagEnd = what.find("] ");
    if (tagEnd != std::string::npos) what.erase(0, tagEnd + 2);
    throw EJsonError(place + ": malformed JSON: " + what);
  }
}

// Assigning through [] adds the field or replaces its earlier value. ordered_json keeps fields in
// the order they were first written, so the order of the Write calls is the order in the document.
void TPropertyWriter::WriteString(const char* field, std::string_view value) {
  (*object_)[field] = Cp1252ToUtf8(value);
}

void TPropertyWriter::WriteBoolean(const char* field, bool value) { (*object_)[field] = value; }

void TPropertyWriter::WriteInteger(const char* field, std::int32_t value) { (*object_)[field] = value; }

void TPropertyWriter::WriteFloat(const char* field, float value) { (*object_)[field] = value; }

void TPropertyWriter::WriteVector(const char* field, const TAffineVector& value) {
  (*object_)[field] = VectorJson({value.x, value.y, value.z});
}

void TPropertyWriter::WriteVector4(const char* field, const TVector& value) {
  (*object_)[field] = VectorJson({value.x, value.y, value.z, value.w});
}

void TPropertyWriter::WriteStringList(const char* field, const std::vector<std::string>& values) {
  auto array = nlohmann::ordered_json::array();
  for (const auto& v : values) array.push_back(Cp1252ToUtf8(v));
  (*object_)[field] = std::move(array);
}

// Replaces whatever the field held. The returned writer points into the parent's storage, which
// ordered_json keeps in a vector: adding another field to the parent may move it, so finish the
// nested object first.
TPropertyWriter TPropertyWriter::Object(const char* field) {
  nlohmann::ordered_json& nested = (*object_)[field];
  nested = nlohmann::ordered_json::object();
  return TPropertyWriter(nested);
}

TPropertyWriter TPropertyWriter::AppendObject(const char* field) {
  nlohmann::ordered_json& array = (*object_)[field];
  // [] creates a missing field as null, so the first call makes the array here; a value of another
  // type is replaced.
  if (!array.is_array()) array = nlohmann::ordered_json::array();
  array.push_back(nlohmann::ordered_json::object());
  // Points at the array's last item; the next append may move the items, so fill this object
  // before asking for another.
  return TPropertyWriter(array.back());
}

TPropertyReader::TPropertyReader(const nlohmann::json& object, std::string place)
    : object_(&object), place_(std::move(place)) {
  // The lookups by name and the walk over the keys rely on this being a JSON object, not an array
  // or a plain value.
  PASEO_ASSERT(object.is_object());
}

TPropertyReader::TPropertyReader(const nlohmann::json& object, std::function<std::string()> place)
    : object_(&object), make_place_(std::move(place)) {
  PASEO_ASSERT(object.is_object());
}

// Calls the function at most once, keeps its text and drops it. The members are mutable so that
// Fail, which is const, can form the place at the moment of an error.
const std::string& TPropertyReader::Place() const {
  if (make_place_) {
    place_ = make_place_();
    make_place_ = nullptr;
  }
  return place_;
}

// Does not count as a read: a field only asked about here is still reported by CheckAllFieldsRead.
bool TPropertyReader::Has(const char* field) const { return object_->contains(field); }

// The Read calls look fields up through here, which marks a field before its type is checked. A
// JSON null counts as present, so it fails the type check instead of passing for a missing field.
const nlohmann::json* TPropertyReader::Field(const char* field) {
  const auto it = object_->find(field);
  if (it == object_->end()) return nullptr;
  MarkRead(field);
  return &*it;
}

void TPropertyReader::MarkRead(const char* field) {
  if (std::find(read_.begin(), read_.end(), field) == read_.end()) read_.emplace_back(field);
}

bool TPropertyReader::ReadString(const char* field, std::string& value) {
  std::string text;
  if (!ReadUtf8(field, text)) return false;
  // JSON documents are UTF-8; names everywhere else are single-byte text.
  value = Utf8ToCp1252(text);
  return true;
}

bool TPropertyReader::ReadUtf8(const char* field, std::string& value) {
  const nlohmann::json* v = Field(field);
  if (v == nullptr) return false;
  if (!v->is_string()) Fail(field, "expected a string");
  value = v->get<std::string>();
  return true;
}

bool TPropertyReader::ReadBoolean(const char* field, bool& value) {
  const nlohmann::json* v = Field(field);
  if (v == nullptr) return false;
  if (!v->is_boolean()) Fail(field, "expected true or false");
  value = v->get<bool>();
  return true;
}

bool TPropertyReader::ReadInteger(const char* field, std::int32_t& value) {
  const nlohmann::json* v = Field(field);
  if (v == nullptr) return false;
  // The parser stores non-negative integers as unsigned, so 5 comes here and -5 goes on below.
  // This test must be first: is_number_integer is true for unsigned values too, and a huge one
  // would wrap when taken as int64.
  if (v->is_number_unsigned()) {
    const auto u = v->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
      Fail(field, "integer out of range");
    value = static_cast<std::int32_t>(u);
    return true;
  }
  // A number written with a fraction or an exponent, such as 5.0, is stored as floating point and
  // refused here.
  if (!v->is_number_integer()) Fail(field, "expected an integer");
  const auto i = v->get<std::int64_t>();
  if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max())
    Fail(field, "integer out of range");
  value = static_cast<std::int32_t>(i);
  return true;
}

bool TPropertyReader::ReadFloat(const char* field, float& value) {
  const nlohmann::json* v = Field(field);
  if (v == nullptr) return false;
  if (!v->is_number()) Fail(field, "expected a number");
  // The type was checked above, so a false answer here can only mean the range.
  if (!AsFloat(*v, value)) Fail(field, "number out of range");
  return true;
}

bool TPropertyReader::ReadVector(const char* field, TAffineVector& value) {
  const nlohmann::json* v = Field(field);
  if (v == nullptr) return false;
  // Filled aside and copied at the end, so that a bad third item leaves the caller's vector as it
  // was.
  TAffineVector r;
  if (!v->is_array() || v->size() != 3) Fail(field, "expected an array of 3 numbers");
  for (int i = 0; i < 3; ++i)
    if (!AsFloat((*v)[static_cast<std::size_t>(i)], r[i])) Fail(field, "expected an array of 3 numbers");
  value = r;
  return true;
}

bool TPropertyReader::ReadVector4(const char* field, TVector& value) {
  const nlohmann::json* v = Field(field);
  if (v == nullptr) return false;
  TVector r;
  if (!v->is_array() || v->size() != 4) Fail(field, "expected an array of 4 numbers");
  for (int i = 0; i < 4; ++i)
    if (!AsFloat((*v)[static_cast<std::size_t>(i)], r[i])) Fail(field, "expected an array of 4 numbers");
  value = r;
  return true;
}

// The nested reader keeps its own list of fields read, so it needs its own CheckAllFieldsRead; the
// one here only sees that this field was read.
std::optional<TPropertyReader> TPropertyReader::ReadObject(const char* field) {
  const nlohmann::json* v = Field(field);
  if (v == nullptr) return std::nullopt;
  if (!v->is_object()) Fail(field, "expected an object");
  if (!make_place_) return TPropertyReader(*v, place_ + ", field \"" + field + "\"");
  // Captures copies of the outer function and the name, not this reader, so the nested reader may
  // outlive it. The path is put together only if the function is called.
  return TPropertyReader(*v, [outer = make_place_, f = std::string(field)] { return outer() + ", field \"" + f + "\""; });
}

// Checks only that the field is an array; the types of its items are left to the caller.
const nlohmann::json* TPropertyReader::ReadArray(const char* field) {
  const nlohmann::json* v = Field(field);
  if (v != nullptr && !v->is_array()) Fail(field, "expected an array");
  return v;
}

std::string TPropertyReader::RequireString(const char* field) {
  std::string value;
  // A wrong type has already been raised inside ReadString, so false means the field is absent.
  if (!ReadString(field, value)) Fail(field, "missing field");
  return value;
}

std::int32_t TPropertyReader::RequireInteger(const char* field) {
  std::int32_t value = 0;
  if (!ReadInteger(field, value)) Fail(field, "missing field");
  return value;
}

void TPropertyReader::CheckAllFieldsRead() const {
  // nlohmann::json keeps its keys sorted, so of several unknown fields the first by key order is
  // reported, not the first in the document.
  for (const auto& item : object_->items())
    if (std::find(read_.begin(), read_.end(), item.key()) == read_.end())
      Fail(item.key().c_str(), "unknown field");
}

void TPropertyReader::Fail(const char* field, const std::string& problem) const {
  throw EJsonError(Place() + ", field \"" + field + "\": " + problem);
}

}  // namespace paseo

#include "maker/json_numbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace paseo {

nlohmann::ordered_json JsonNumber(float value) {
  // JSON has no infinities or NaN: they are written as the strings JavaScript names them.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // Whole numbers as integers (-1, not -1.0); -0 keeps its sign as a float.
  if (value == std::trunc(value) && std::fabs(value) < 9007199254740992.0f && !(value == 0 && std::signbit(value)))
    return static_cast<std::int64_t>(value);
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::strtod(std::string(text, result.ptr).c_str(), nullptr);
}

nlohmann::ordered_json JsonVector(const TAffineVector& v) {
  return nlohmann::ordered_json::array({JsonNumber(v.x), JsonNumber(v.y), JsonNumber(v.z)});
}

nlohmann::ordered_json JsonVector(const TVector& v) {
  return nlohmann::ordered_json::array({JsonNumber(v.x), JsonNumber(v.y), JsonNumber(v.z), JsonNumber(v.w)});
}

}  // namespace paseo

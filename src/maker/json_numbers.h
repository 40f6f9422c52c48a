#pragma once

#include <nlohmann/json.hpp>

#include "platform/core/vector_types.h"

namespace paseo {

// A single-precision number as JSON, written with the fewest digits that read back to it; a
// whole number as an integer; "Infinity", "-Infinity" or "NaN" when it is not finite.
nlohmann::ordered_json JsonNumber(float value);
nlohmann::ordered_json JsonVector(const TAffineVector& v);
nlohmann::ordered_json JsonVector(const TVector& v);

}  // namespace paseo
